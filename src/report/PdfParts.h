#pragma once
// The documents of a PDF batch as files of their own, copied straight from
// the file Qt's PDF engine wrote for the batch: each file holds its pages and
// the objects they reach (content, fonts, pictures), byte for byte and
// numbered anew, the batch's colour profile, and a catalogue, page tree,
// information dictionary and XMP packet of its own. The engine's files are of
// one plain form (a cross-reference table, one page tree, nothing shared
// between pages but resources); a file of any other form is not copied, and
// the caller splits it otherwise.
#include <QByteArray>
#include <QList>
#include <optional>

#include "report/PdfDocumentInfo.h"

namespace quelvo::report {

class TPdfPictures;

struct TPdfPart {
  int firstPage = 0;  // in the batch's page order
  int pageCount = 0;
  TPdfDocumentInfo info;
};

// One file for each part of pdf, in the parts' order; none when pdf is not of
// the form Qt's engine writes, or a part reaches what is not its own (another
// document's page, say).
// The image objects that are stand-ins of pictures (PdfPictures) are given
// the pictures' JPEG files instead.
std::optional<QList<QByteArray>> CopiedParts(const QByteArray& pdf, const QList<TPdfPart>& parts,
                                             const TPdfPictures* pictures = nullptr);

}  // namespace quelvo::report
