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
#include <functional>
#include <optional>

#include "report/PdfDocumentInfo.h"

namespace quelvo::report {

class TPdfPictures;

struct TPdfPart {
  int firstPage = 0;  // in the batch's page order
  int pageCount = 0;
  TPdfDocumentInfo info;
};

// Takes the file of the part at index of a batch's parts.
using TPartFileSink = std::function<void(qsizetype index, QByteArray file)>;
// A sink that appends each file it takes to files.
TPartFileSink FilesInto(QList<QByteArray>& files);

// Gives each the file of each part of pdf, in the parts' order, each as soon
// as it is made; false, having given none, when pdf is not of the form Qt's
// engine writes, or a part reaches what is not its own (another document's
// page, say). The image objects that are stand-ins of pictures (PdfPictures)
// are given the pictures' JPEG files instead; every stand-in of pictures has
// been looked for when the first file is given.
bool CopyParts(const QByteArray& pdf, const QList<TPdfPart>& parts, const TPdfPictures* pictures,
               const TPartFileSink& each);

// The same files in a list; none when CopyParts gives none.
std::optional<QList<QByteArray>> CopiedParts(const QByteArray& pdf, const QList<TPdfPart>& parts,
                                             const TPdfPictures* pictures = nullptr);

}  // namespace quelvo::report
