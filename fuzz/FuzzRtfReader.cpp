// libFuzzer entry: reads the input as RTF (with an RTF header put in front
// when it has none), writes the document and reads the result again. The
// reader must never crash or hang, and what the writer writes must read back
// with the same text.
#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_rtf_reader";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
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
  if (again.toRawText() != doc.toRawText()) {
    fprintf(stderr, "round trip changed the text\n--- first\n%s\n--- again\n%s\n", qPrintable(doc.toRawText()),
            qPrintable(again.toRawText()));
    abort();
  }
  return 0;
}
