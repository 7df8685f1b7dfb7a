#pragma once
// Conventions of the documents the RTF reader builds and the writer reads.
//
// Lengths in block, frame, table and image formats are in pixels of 1/96 inch
// (Qt's layout unit), so one pixel is 15 twips. Each picture is kept twice in
// the document's resources: the decoded QImage under the image's name (what
// layouts paint) and the file's own bytes (PNG or JPEG) under
// PictureFileUrl, so writing the document again keeps the picture as it was
// embedded.
#include <QByteArray>
#include <QImage>
#include <QString>

class QTextDocument;
class QTextImageFormat;
class QUrl;

namespace quelvo::richtext {

inline constexpr double kTwipsPerPixel = 15.0;

inline double TwipsToPixels(double twips) { return twips / kTwipsPerPixel; }
inline int PixelsToTwips(double px) { return static_cast<int>(px * kTwipsPerPixel + (px >= 0 ? 0.5 : -0.5)); }

// The bytes of the picture of an image format: the embedded file when the
// reader kept it, else the image resource encoded as PNG. kind receives
// "png", "jpeg", or "emf" / "wmf" for a metafile kept as it was embedded
// (its image resource is the metafile drawn). Empty when the document has no
// such picture.
QByteArray PictureBytes(const QTextDocument& doc, const QTextImageFormat& format, QByteArray* kind);

// Where a document keeps the bytes of the metafile whose drawing is the
// image resource of the given name.
QUrl MetafileUrl(const QString& imageName);

// Where a document keeps the embedded PNG or JPEG file of the image resource
// of the given name.
QUrl PictureFileUrl(const QString& imageName);

// The decoded picture of an image format (null when there is none).
QImage PictureImage(const QTextDocument& doc, const QTextImageFormat& format);

}  // namespace quelvo::richtext
