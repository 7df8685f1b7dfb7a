// The RTF reader, writer and normaliser. Each input is read as RTF (with an
// RTF header put in front when it has none), the document written and read
// again, and the input normalised and the result read. The reader must never
// crash or hang, what the writer writes must read back with the same text,
// and what the normaliser gives must read as RTF.
#include <QTextDocument>
#include <cstdint>

#include "FuzzSupport.h"
#include "richtext/RtfError.h"
#include "richtext/RtfNormalizer.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quelvo::fuzz::StartQt(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  if (!input.startsWith("{\\rtf")) input.prepend("{\\rtf1 ");
  QTextDocument doc;
  quelvo::richtext::ReadRtf(input, &doc);
  const QByteArray written = quelvo::richtext::WriteRtf(doc);
  QTextDocument again;
  quelvo::richtext::ReadRtf(written, &again);
  if (again.toRawText() != doc.toRawText())
    quelvo::fuzz::Finding("the writer's document reads back with another text",
                          "--- first\n" + doc.toRawText() + "\n--- again\n" + again.toRawText());

  QByteArray normalized;
  try {
    normalized = quelvo::richtext::NormalizeRtf(input);
  } catch (const quelvo::richtext::ERtfError&) {
    return 0;  // refused with its message
  }
  if (!normalized.startsWith("{\\rtf")) quelvo::fuzz::Finding("the normaliser gave no RTF", QString::fromLatin1(normalized.left(200)));
  QTextDocument fromNormalized;
  quelvo::richtext::ReadRtf(normalized, &fromNormalized);
  return 0;
}
