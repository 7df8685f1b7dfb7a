#pragma once
// The split of a batch PDF of a form other than the one Qt's engine writes,
// made with qpdf. qpdf, and the TLS libraries it brings, are in a module of
// their own (libquelvo_qpdf.so), loaded the first time such a file is split:
// linked to the programs, they cost every start of every program about a
// quarter of its loading time, and the engine's own files never need them.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

#include "report/PdfPictures.h"

namespace quelvo::report {

// One document of the batch: its pages, its XMP packet and its information
// dictionary's entries (the key without its "/", the value as the bytes of a
// PDF string).
struct TQpdfPart {
  int firstPage = 0;
  int pageCount = 0;
  QByteArray xmp;
  QList<std::pair<QByteArray, QByteArray>> information;
};

// The picture whose stand-in has the image data given, or null.
using TPictureOfData = std::function<const TJpegPicture*(QByteArrayView data)>;

// The module's file and its function, of type TQpdfSplit: the file of each
// part of pdf, stand-ins given their pictures, in files; false, with the
// Spanish text of the failure in error, when pdf cannot be split.
inline constexpr char kQpdfModule[] = "libquelvo_qpdf.so";
inline constexpr char kQpdfSplitFunction[] = "quelvo_qpdf_split";
using TQpdfSplit = bool (*)(const QByteArray& pdf, const QList<TQpdfPart>& parts, const TPictureOfData& pictureOf,
                            QList<QByteArray>& files, QString& error);

}  // namespace quelvo::report
