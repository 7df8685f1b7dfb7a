#include "richtext/RtfDocument.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include "richtext/Pictures.h"

namespace quelvo::richtext {

namespace {

QByteArray KindOfBytes(const QByteArray& bytes) {
  if (QByteArray raster = RasterKindOfBytes(bytes); !raster.isEmpty()) return raster;
  // An enhanced metafile starts with its header record (type 1) and carries
  // the signature " EMF" at byte 40.
  if (bytes.size() >= 88 && bytes.startsWith(QByteArray("\x01\x00\x00\x00", 4)) && bytes.mid(40, 4) == " EMF")
    return "emf";
  // A Windows metafile: placeable (its key) or a plain header of 9 words.
  if (bytes.startsWith("\xD7\xCD\xC6\x9A")) return "wmf";
  if (bytes.size() >= 18 && (bytes[0] == 1 || bytes[0] == 2) && bytes[1] == 0 && bytes[2] == 9 && bytes[3] == 0)
    return "wmf";
  return {};
}

}  // namespace

QImage PictureImage(const QTextDocument& doc, const QTextImageFormat& format) {
  const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(format.name()));
  if (v.userType() == QMetaType::QImage) return v.value<QImage>();
  if (v.userType() == QMetaType::QPixmap) return v.value<QImage>();
  if (v.userType() == QMetaType::QByteArray) return QImage::fromData(v.toByteArray());
  return {};
}

QUrl MetafileUrl(const QString& imageName) { return QUrl(imageName + QStringLiteral("#metafile")); }

QUrl PictureFileUrl(const QString& imageName) { return QUrl(imageName + QStringLiteral("#file")); }

QByteArray PictureBytes(const QTextDocument& doc, const QTextImageFormat& format, QByteArray* kind) {
  const QVariant metafile = doc.resource(QTextDocument::UserResource, MetafileUrl(format.name()));
  if (metafile.userType() == QMetaType::QByteArray) {
    const QByteArray bytes = metafile.toByteArray();
    const QByteArray k = KindOfBytes(bytes);
    if (k == "emf" || k == "wmf") {
      if (kind) *kind = k;
      return bytes;
    }
  }
  for (const QUrl& url : {PictureFileUrl(format.name()), QUrl(format.name())}) {
    const QVariant raw = doc.resource(QTextDocument::UserResource, url);
    if (raw.userType() != QMetaType::QByteArray) continue;
    const QByteArray bytes = raw.toByteArray();
    const QByteArray k = KindOfBytes(bytes);
    if (!k.isEmpty()) {
      if (kind) *kind = k;
      return bytes;
    }
  }
  const QImage image = PictureImage(doc, format);
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  if (kind) *kind = "png";
  return bytes;
}

}  // namespace quelvo::richtext
