#include "richtext/RtfWriter.h"

#include <QTextDocument>

namespace quelvo::richtext {

QByteArray WriteRtf(const QTextDocument& doc) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0 " + doc.toPlainText().toLatin1() + "}";
}

}  // namespace quelvo::richtext
