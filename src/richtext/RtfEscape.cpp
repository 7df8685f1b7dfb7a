#include "richtext/RtfEscape.h"

namespace quelvo::richtext {

QString EscapeRtf(const QString& value) {
  QString out;
  out.reserve(value.size() + 8);
  for (QChar c : value) {
    if (c == u'\\' || c == u'{' || c == u'}') out += u'\\';
    out += c;
  }
  return out;
}

}  // namespace quelvo::richtext
