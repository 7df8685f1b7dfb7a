#include "richtext/RtfNormalizer.h"

#include <QTextDocument>

#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

namespace quelvo::richtext {

QByteArray NormalizeRtf(const QByteArray& rtf) {
  QTextDocument doc;
  ReadRtf(rtf, &doc);
  return WriteRtf(doc);
}

void NormalizeRtfFile(const QString&, const QString&) {}

}  // namespace quelvo::richtext
