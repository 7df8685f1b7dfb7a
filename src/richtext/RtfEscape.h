#pragma once
// Plain text made safe for insertion into a rich-text source.
#include <QString>

namespace quelvo::richtext {

// A plain value made safe for a rich-text source: "\", "{" and "}" are
// escaped so that data can never change the document's structure. Every
// other character, line breaks included, is kept as it is.
QString EscapeRtf(const QString& value);

}  // namespace quelvo::richtext
