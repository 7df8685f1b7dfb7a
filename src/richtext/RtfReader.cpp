#include "richtext/RtfReader.h"

#include <QTextCursor>
#include <QTextDocument>

namespace quelvo::richtext {

void ReadRtf(const QByteArray& rtf, QTextDocument* doc) {
  if (!rtf.trimmed().startsWith("{\\rtf"))
    throw ERtfError("El texto no es un documento RTF");
  doc->clear();
}

}  // namespace quelvo::richtext
