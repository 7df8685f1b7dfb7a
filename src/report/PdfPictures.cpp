#include "report/PdfPictures.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTextDocument>
#include <QTextFragment>
#include <QThread>

#include <algorithm>
#include <cstring>

#include "richtext/Pictures.h"

namespace quelvo::report {

namespace {

// The engine's encoding of an image (Qt's PDF engine writes a picture as a
// JPEG of quality 94, made by Qt's own image writer).
QByteArray EngineEncoding(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(94);
  return writer.write(image) ? data : QByteArray();
}

// The stand-in of the batch's k-th picture: a row of k + 1 pixels, so that no
// two stand-ins of a batch are written alike, in colours no picture of a
// document draws at that size.
QImage StandIn(size_t k) {
  QImage image(int(k) + 1, 1, QImage::Format_RGB32);
  for (int x = 0; x < image.width(); ++x) image.setPixel(x, 0, qRgb(0x5A, (x * 53 + 7) & 0xFF, 0xC3));
  return image;
}

// The file drawn as image is one PDF shows as Qt drew it: Qt's reader
// turns no picture by the file's orientation, or this one needs no turning.
bool DrawnAsTheFileShows(const QByteArray& bytes, const QImage& image, const TJpegPicture& facts) {
  if (image.width() != facts.width || image.height() != facts.height) return false;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  return !reader.autoTransform() || reader.transformation() == QImageIOHandler::TransformationNone;
}

}  // namespace

bool PdfJpegFacts(const QByteArray& bytes, TJpegPicture& facts) {
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  bool frame = false;
  qsizetype i = 2;
  while (i + 4 <= n) {
    if (d[i] != 0xFF) return false;
    const unsigned char marker = d[i + 1];
    if (marker == 0xFF) {  // fill before a marker
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      i += 2;
      continue;
    }
    const int length = (d[i + 2] << 8) | d[i + 3];
    if (length < 2 || i + 2 + length > n) return false;
    const unsigned char* segment = d + i + 4;
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {  // sequential or progressive, Huffman
      if (frame || length < 8 || segment[0] != 8) return false;
      facts.height = (segment[1] << 8) | segment[2];
      facts.width = (segment[3] << 8) | segment[4];
      facts.components = segment[5];
      if (facts.width <= 0 || facts.height <= 0 || (facts.components != 1 && facts.components != 3)) return false;
      frame = true;
    } else if (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      return false;  // lossless, hierarchical or arithmetic coding
    } else if (marker == 0xEE && length >= 7 && std::memcmp(segment, "Adobe", 5) == 0) {
      return false;  // Adobe's colour transform, which PDF states otherwise
    } else if (marker == 0xDA) {  // the first scan: every header read
      if (!frame) return false;
      facts.bytes = bytes;
      return true;
    }
    i += 2 + length;
  }
  return false;
}

QImage TPdfPictures::Drawn(const QImage& image) {
  if (image.isNull()) return image;
  const qint64 key = image.cacheKey();
  for (const TPicture& p : mPictures)
    if (p.imageKey == key) return p.standIn;
  if (std::find(mOthers.begin(), mOthers.end(), key) != mOthers.end()) return image;
  TPicture picture;
  const QByteArray bytes = richtext::DecodedPictureBytes(image);
  if (!bytes.isEmpty() && PdfJpegFacts(bytes, picture.jpeg) && DrawnAsTheFileShows(bytes, image, picture.jpeg)) {
    picture.imageKey = key;
    picture.standIn = StandIn(mPictures.size());
    picture.standInData = EngineEncoding(picture.standIn);
    if (!picture.standInData.isEmpty()) {
      mPictures.push_back(std::move(picture));
      return mPictures.back().standIn;
    }
  }
  mOthers.push_back(key);
  return image;
}

QPixmap TPdfPictures::DrawnPixmap(const QImage& image) {
  const QImage drawn = Drawn(image);
  for (TPicture& p : mPictures) {
    if (p.standIn.cacheKey() != drawn.cacheKey()) continue;
    if (p.standInPixmap.isNull()) p.standInPixmap = QPixmap::fromImage(p.standIn);
    return p.standInPixmap;
  }
  return {};
}

const TJpegPicture* TPdfPictures::ForImageData(QByteArrayView data) const {
  for (const TPicture& p : mPictures) {
    if (QByteArrayView(p.standInData) != data) continue;
    p.found = true;
    return &p.jpeg;
  }
  return nullptr;
}

bool TPdfPictures::AllFound() const {
  return std::all_of(mPictures.begin(), mPictures.end(), [](const TPicture& p) { return p.found; });
}

TStandInPictures::TStandInPictures(QTextDocument& doc, QTextBlock first, double bottom, TPdfPictures* pictures)
    : mDoc(doc) {
  if (!pictures) return;
  // Qt draws a document's pictures as pixmaps in the application's thread,
  // as images in any other.
  const bool asPixmaps = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    if (layout->blockBoundingRect(block).top() >= bottom) break;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      const QString name = format.toImageFormat().name();
      const QUrl url(name);
      const QVariant own = doc.resource(QTextDocument::ImageResource, url);
      if (own.typeId() != QMetaType::QImage) continue;
      const QImage image = own.value<QImage>();
      const QVariant standIn = asPixmaps ? QVariant(pictures->DrawnPixmap(image)) : QVariant(pictures->Drawn(image));
      if (asPixmaps ? standIn.value<QPixmap>().isNull() : standIn.value<QImage>().cacheKey() == image.cacheKey())
        continue;
      mSaved.emplace_back(name, own);
      doc.addResource(QTextDocument::ImageResource, url, standIn);
    }
  }
}

TStandInPictures::~TStandInPictures() {
  for (const auto& [name, own] : mSaved) mDoc.addResource(QTextDocument::ImageResource, QUrl(name), own);
}

}  // namespace quelvo::report
