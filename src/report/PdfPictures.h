#pragma once
// The JPEG pictures of a PDF batch, put into its files as they are. Qt's PDF
// engine encodes every picture as a JPEG of its own again (quality 94), once
// for each writer: a third of what a batch costs beyond its pages, and a
// second loss of quality. A picture decoded from a JPEG file that PDF takes
// as it is (8 bits, grey or colour, sequential or progressive) is drawn as a
// small stand-in of its own instead; when the batch is split, each
// stand-in's image is the JPEG file itself, of the picture's size.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTextBlock>
#include <QVariant>
#include <utility>
#include <vector>

class QTextDocument;

namespace quelvo::report {

struct TJpegPicture {
  QByteArray bytes;  // the file
  int width = 0;
  int height = 0;
  int components = 0;  // 1: grey, 3: colour

  // The PDF colour space of its samples.
  const char* ColorSpace() const { return components == 1 ? "/DeviceGray" : "/DeviceRGB"; }
};

class TPdfPictures {
 public:
  // What to draw for image: its stand-in when it is such a picture, else
  // image itself.
  QImage Drawn(const QImage& image);
  // The same as a pixmap, for a document drawn in the application's thread,
  // where Qt draws a document's pictures as pixmaps: one pixmap for every
  // drawing, so that the engine writes it once. Null when image has none.
  QPixmap DrawnPixmap(const QImage& image);

  // The picture whose stand-in the engine wrote as this image data (the
  // stream of an image object, as it lies in the file), if any.
  const TJpegPicture* ForImageData(QByteArrayView data) const;

  bool Empty() const { return mPictures.empty(); }
  // Whether every stand-in drawn was found as image data since: a stand-in
  // the engine wrote otherwise would be left in a file in place of its picture.
  bool AllFound() const;

 private:
  struct TPicture {
    qint64 imageKey = 0;  // the picture's QImage::cacheKey
    QImage standIn;
    QPixmap standInPixmap;  // made when first asked for
    QByteArray standInData;  // the stand-in as the engine encodes it
    TJpegPicture jpeg;
    mutable bool found = false;
  };
  std::vector<TPicture> mPictures;
  std::vector<qint64> mOthers;  // images drawn as they are
};

// While it lives, the pictures of doc's blocks from first to the one that
// begins at or below bottom (the layout's place) that have stand-ins in
// pictures are drawn as their stand-ins; the document's own pictures come
// back after.
class TStandInPictures {
 public:
  TStandInPictures(QTextDocument& doc, QTextBlock first, double bottom, TPdfPictures* pictures);
  ~TStandInPictures();
  TStandInPictures(const TStandInPictures&) = delete;
  TStandInPictures& operator=(const TStandInPictures&) = delete;

 private:
  QTextDocument& mDoc;
  std::vector<std::pair<QString, QVariant>> mSaved;
};

// The facts of a JPEG file that PDF can hold as it is; false for any other
// file (another format, 12 bits, four components, lossless or arithmetic
// coding, Adobe's colour transform).
bool PdfJpegFacts(const QByteArray& bytes, TJpegPicture& facts);

}  // namespace quelvo::report
