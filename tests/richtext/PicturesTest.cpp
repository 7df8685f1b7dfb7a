// Template pictures: the picture group, bitmap conversion, checks and the fetch.
#include <gtest/gtest.h>

#include <cctype>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <map>

#include "DocumentDump.h"
#include "common/TestSupport.h"
#include "richtext/Pictures.h"
#include "richtext/RtfCodec.h"
#include "richtext/RtfDocument.h"
#include "richtext/RtfReader.h"
#include "util/Paths.h"

using namespace quelvo::richtext;
using quelvo::test::CorpusPath;
using quelvo::test::NewTempDir;
using quelvo::test::ReadFileBytes;
using quelvo::test::WriteFileBytes;

namespace {

const QChar CR(13);

// The hexadecimal lines of the group, built from the rule: 16 bytes per line,
// upper-case digits, each line ended by CR.
QString HexLines(const QByteArray& bytes) {
  QString s;
  for (qsizetype i = 0; i < bytes.size(); i += 16) s += QString::fromLatin1(bytes.mid(i, 16).toHex().toUpper()) + CR;
  return s;
}

QString ExpectedGroup(const QByteArray& bytes, const char* kw) {
  return QStringLiteral("{\\pict{\\*\\picprop}") + QLatin1String(kw) + QStringLiteral("\\picw10\\pich10") + CR +
         HexLines(bytes) + QStringLiteral("}");
}

QString WritePng(const QString& path, int w = 8, int h = 4) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  EXPECT_TRUE(image.save(path, "PNG"));
  return path;
}

std::string Message(const std::exception& e) { return e.what(); }

// Records the error boxes shown while it lives.
struct BoxRecorder {
  QStringList shown;
  BoxRecorder() {
    SetPictureErrorBox([this](const QString& m) { shown << m; });
  }
  ~BoxRecorder() { SetPictureErrorBox({}); }
};

}  // namespace

TEST(PictureGroup, ExactFormForZeroSixteenAndTwentyBytes) {
  EXPECT_EQ(PictureGroup(QByteArray(), QStringLiteral("\\jpegblip")),
            QStringLiteral("{\\pict{\\*\\picprop}\\jpegblip\\picw10\\pich10") + CR + QStringLiteral("}"));

  QByteArray sixteen;
  for (int i = 0; i < 16; ++i) sixteen.append(char(0xF0 + i));
  EXPECT_EQ(PictureGroup(sixteen, QStringLiteral("\\pngblip")),
            QStringLiteral("{\\pict{\\*\\picprop}\\pngblip\\picw10\\pich10") + CR +
                QStringLiteral("F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF") + CR + QStringLiteral("}"));

  QByteArray twenty("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x01", 20);
  EXPECT_EQ(PictureGroup(twenty, QStringLiteral("\\pngblip")),
            QStringLiteral("{\\pict{\\*\\picprop}\\pngblip\\picw10\\pich10") + CR +
                QStringLiteral("89504E470D0A1A0A0000000D49484452") + CR + QStringLiteral("00000001") + CR +
                QStringLiteral("}"));
}

// Groups made again come from the thread's last ones: each is the group of
// its own bytes and keyword, however the pictures and keywords alternate and
// however many there are.
TEST(PictureGroup, GroupsMadeAgainAreThoseOfTheirOwnBytes) {
  auto expected = [](const QByteArray& bytes, const QString& keyword) {
    QString hex;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      hex += QString::fromLatin1(bytes.mid(i, 1).toHex().toUpper());
      if (i % 16 == 15 || i + 1 == bytes.size()) hex += CR;
    }
    return QStringLiteral("{\\pict{\\*\\picprop}") + keyword + QStringLiteral("\\picw10\\pich10") + CR + hex +
           QStringLiteral("}");
  };
  QList<QByteArray> pictures;
  for (int p = 0; p < 6; ++p) pictures << QByteArray(40 + p, char(0x10 * p + 1));
  pictures << QByteArray(41, char(0x7F));  // the second's size, other bytes
  for (int round = 0; round < 3; ++round)
    for (const QByteArray& bytes : pictures)
      for (const QString keyword : {QStringLiteral("\\jpegblip"), QStringLiteral("\\pngblip")})
        EXPECT_EQ(PictureGroup(bytes, keyword), expected(bytes, keyword)) << round;
}

// A picture's hexadecimal data arrives in pieces (a line at a time, a digit
// pair cut between two), in either case, with line breaks and blanks between.
TEST(PictureHex, PiecesDecodeAsTheWholeAndStopAtTheLimit) {
  const QByteArray whole("89504e47 0D0A\r\n1a0A\n00ff F0f\r\n1");
  const QByteArray expected = QByteArray::fromHex("89504E470D0A1A0A00FFF0F1");
  for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
    QByteArray out;
    int nibble = -1;
    detail::AppendHexBytes(whole.constData(), cut, out, nibble);
    detail::AppendHexBytes(whole.constData() + cut, whole.size() - cut, out, nibble);
    EXPECT_EQ(out.toHex(), expected.toHex()) << "cut at " << cut;
    EXPECT_EQ(nibble, -1);
  }
  QByteArray head;
  int nibble = -1;
  detail::AppendHexBytes(whole.constData(), whole.size(), head, nibble, 4);
  EXPECT_EQ(head.toHex(), expected.left(4).toHex());
}

// Long lines of digits as a writer saves them (decoded sixteen digits at a
// time where the build can): every line length, case and break, digits cut
// by anything else, pieces cut anywhere and limits give what a digit-by-digit
// reading gives.
TEST(PictureHex, LongLinesDecodeAsDigitByDigit) {
  auto digitByDigit = [](const QByteArray& text, qsizetype limit) {
    QByteArray out;
    int nibble = -1;
    for (char c : text) {
      if (limit >= 0 && out.size() >= limit) break;
      const int v = std::isxdigit(static_cast<unsigned char>(c)) ? QByteArray(1, c).toInt(nullptr, 16) : -1;
      if (v < 0) continue;
      if (nibble < 0) {
        nibble = v;
      } else {
        out.append(char(nibble * 16 + v));
        nibble = -1;
      }
    }
    return out;
  };
  QByteArray bytes;
  for (int b = 0; b < 700; ++b) bytes.append(char((b * 37 + 11) & 0xFF));
  const QByteArray lower = bytes.toHex(), upper = bytes.toHex().toUpper();
  QList<QByteArray> texts;
  for (int line : {1, 7, 15, 16, 17, 31, 32, 33, 64, 128, 129}) {
    QByteArray text;
    for (qsizetype i = 0; i < lower.size(); i += line) text += ((i / line) % 2 ? upper : lower).mid(i, line) + "\r\n";
    texts << text;
  }
  // Anything else among the digits, at every place of a 16-digit block.
  for (int at = 0; at < 17; ++at)
    for (const char other : {' ', 'g', 'G', '/', ':', '@', '`', char(0x80), char(0xB0), char(0xFF), '\0'}) {
      QByteArray text = lower.left(64);
      text.insert(at, other);
      texts << text;
    }
  texts << lower + "0";  // a digit left over
  for (const QByteArray& text : texts) {
    const QByteArray expected = digitByDigit(text, -1);
    for (qsizetype cut : {qsizetype(0), qsizetype(5), qsizetype(16), qsizetype(33), text.size() / 2, text.size()}) {
      if (cut > text.size()) continue;
      QByteArray out;
      int nibble = -1;
      detail::AppendHexBytes(text.constData(), cut, out, nibble);
      detail::AppendHexBytes(text.constData() + cut, text.size() - cut, out, nibble);
      ASSERT_EQ(out.toHex(), expected.toHex()) << text.left(40).toStdString() << " cut at " << cut;
    }
    for (qsizetype limit : {0, 3, 8, 9, 100}) {
      QByteArray head;
      int nibble = -1;
      detail::AppendHexBytes(text.constData(), text.size(), head, nibble, limit);
      ASSERT_EQ(head.toHex(), digitByDigit(text, limit).toHex()) << "limit " << limit;
    }
  }
}

TEST(ReplacePicture, PngAndJpegReplaceEveryOccurrenceCaseSensitive) {
  const QString dir = NewTempDir(QStringLiteral("pic"));
  const QString png = WritePng(dir + QStringLiteral("/f1.png"));
  const QString marker = QStringLiteral("D:\\plantillas\\firmas\\f1.png");
  QString doc = QStringLiteral("{\\rtf1 a ") + marker + QStringLiteral(" b ") + marker + QStringLiteral(" c ") +
                marker.toUpper() + QStringLiteral("}");
  ReplaceRTFStringWithJPGOrPNGImage(doc, png, marker);
  const QString group = ExpectedGroup(ReadFileBytes(png), "\\pngblip");
  EXPECT_EQ(doc, QStringLiteral("{\\rtf1 a ") + group + QStringLiteral(" b ") + group + QStringLiteral(" c ") +
                     marker.toUpper() + QStringLiteral("}"));

  // A JPEG, with an upper-case extension and "\" separators in its path.
  QFile::copy(CorpusPath(QStringLiteral("img/logo.jpg")), dir + QStringLiteral("/LOGO.JPG"));
  QString doc2 = QStringLiteral("x<<logo>>y");
  ReplaceRTFStringWithJPGOrPNGImage(doc2, QString(dir + QStringLiteral("/LOGO.JPG")).replace('/', '\\'),
                                    QStringLiteral("<<logo>>"));
  EXPECT_EQ(doc2, QStringLiteral("x") + ExpectedGroup(ReadFileBytes(dir + QStringLiteral("/LOGO.JPG")), "\\jpegblip") +
                      QStringLiteral("y"));
}

TEST(ReplacePicture, BitmapsAreConvertedBesideThemAsJpg) {
  struct Case {
    const char* bitmap;
    const char* jpg;
  };
  // The last case keeps "firma.Bmp" instead of overwriting it with a JPEG.
  for (const Case& c : {Case{"FIRMA.BMP", "FIRMA.jpg"}, Case{"firma.bmp", "firma.jpg"},
                        Case{"bmpfirma.bmp", "jpgfirma.jpg"}, Case{"firma.Bmp", "firma.jpg"}}) {
    const QString dir = NewTempDir(QStringLiteral("bmp"));
    const QString bmp = dir + QStringLiteral("/") + QLatin1String(c.bitmap);
    ASSERT_TRUE(QFile::copy(CorpusPath(QStringLiteral("img/firma.bmp")), bmp));
    EXPECT_EQ(NombreJpgDeBmp(QLatin1String(c.bitmap)), QLatin1String(c.jpg));
    QString doc = QStringLiteral("[m]");
    ReplaceRTFStringWithJPGOrPNGImage(doc, bmp, QStringLiteral("[m]"));
    const QString jpg = dir + QStringLiteral("/") + QLatin1String(c.jpg);
    ASSERT_TRUE(QFile::exists(jpg)) << c.bitmap;
    EXPECT_EQ(ReadFileBytes(bmp), ReadFileBytes(CorpusPath(QStringLiteral("img/firma.bmp")))) << c.bitmap;
    EXPECT_EQ(QImage(jpg).size(), QImage(bmp).size());
    EXPECT_EQ(doc, ExpectedGroup(ReadFileBytes(jpg), "\\jpegblip")) << c.bitmap;
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2) << c.bitmap;
  }
}

TEST(ReplacePicture, UnsupportedMissingAndCorruptPictures) {
  const QString dir = NewTempDir(QStringLiteral("bad"));
  BoxRecorder boxes;

  // ".gif": the box, and the document keeps its marker.
  WriteFileBytes(dir + QStringLiteral("/logo.gif"), "GIF89a....");
  QString doc = QStringLiteral("a <<m>> b");
  ReplaceRTFStringWithJPGOrPNGImage(doc, dir + QStringLiteral("/logo.gif"), QStringLiteral("<<m>>"));
  EXPECT_EQ(doc, QStringLiteral("a <<m>> b"));
  EXPECT_EQ(boxes.shown, QStringList{QStringLiteral("ReplaceRTFStringWithImage: Image format is not supported.")});

  // A missing file: the marker stays, without a message.
  ReplaceRTFStringWithJPGOrPNGImage(doc, dir + QStringLiteral("/no.png"), QStringLiteral("<<m>>"));
  EXPECT_EQ(doc, QStringLiteral("a <<m>> b"));
  EXPECT_EQ(boxes.shown.size(), 1);

  // An empty marker never changes the document.
  const QString png = WritePng(dir + QStringLiteral("/ok.png"));
  ReplaceRTFStringWithJPGOrPNGImage(doc, png, QString());
  EXPECT_EQ(doc, QStringLiteral("a <<m>> b"));

  // Corrupt pictures stop with the message naming the file as given.
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  for (const Case& c : {Case{"roto.png", "no es un png"}, Case{"roto.jpg", "\xFF\xD8\xFF garbage"},
                        Case{"vacio.jpg", ""}, Case{"roto.bmp", "BM garbage"}}) {
    const QString path = dir + QStringLiteral("/") + QLatin1String(c.name);
    WriteFileBytes(path, c.bytes);
    QString d = QStringLiteral("<<m>>");
    try {
      ReplaceRTFStringWithJPGOrPNGImage(d, path, QStringLiteral("<<m>>"));
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const EPictureError& e) {
      EXPECT_EQ(Message(e), "No se puede cargar el archivo " + std::string(c.name) +
                                ". El archivo se encuentra corrupto.");
    }
    EXPECT_EQ(d, QStringLiteral("<<m>>"));
  }

  // A sound picture placed, then its file replaced by a broken copy of the
  // same length: the copy is checked again and refused.
  const QByteArray jpg = ReadFileBytes(CorpusPath(QStringLiteral("img/logo.jpg")));
  const QString logo = dir + QStringLiteral("/logo.jpg");
  WriteFileBytes(logo, jpg);
  QString placed = QStringLiteral("<<m>>");
  ReplaceRTFStringWithJPGOrPNGImage(placed, logo, QStringLiteral("<<m>>"));
  EXPECT_NE(placed, QStringLiteral("<<m>>"));
  QByteArray broken = jpg;
  broken[0] = 'X';
  WriteFileBytes(logo, broken);
  QString refused = QStringLiteral("<<m>>");
  EXPECT_THROW(ReplaceRTFStringWithJPGOrPNGImage(refused, logo, QStringLiteral("<<m>>")), EPictureError);
  EXPECT_EQ(refused, QStringLiteral("<<m>>"));
}

TEST(ValidaImg, DecodesJpgAndPngInAnyCaseAndIgnoresOthers) {
  const QString dir = NewTempDir(QStringLiteral("val"));
  QFile::copy(CorpusPath(QStringLiteral("img/logo.jpg")), dir + QStringLiteral("/logo.jpg"));
  QFile::copy(CorpusPath(QStringLiteral("img/logo.jpg")), dir + QStringLiteral("/logo.JPG"));
  QFile::copy(CorpusPath(QStringLiteral("img/firma.png")), dir + QStringLiteral("/firma.PnG"));
  WriteFileBytes(dir + QStringLiteral("/logo.gif"), "not even a gif");
  EXPECT_NO_THROW(ValidaImg(dir + QStringLiteral("/logo.jpg")));
  EXPECT_NO_THROW(ValidaImg(dir + QStringLiteral("/logo.JPG")));
  EXPECT_NO_THROW(ValidaImg(dir + QStringLiteral("/firma.PnG")));
  EXPECT_NO_THROW(ValidaImg(dir + QStringLiteral("/logo.gif")));

  quint16 w = 0, h = 0;
  GetJPGDimensions(dir + QStringLiteral("/logo.jpg"), w, h);
  const QImage logo(dir + QStringLiteral("/logo.jpg"));
  EXPECT_EQ(w, logo.width());
  EXPECT_EQ(h, logo.height());
  GetPNGDimensions(dir + QStringLiteral("/firma.PnG"), w, h);
  EXPECT_EQ(QSize(w, h), QImage(dir + QStringLiteral("/firma.PnG")).size());
  // A PNG named .jpg is not a JPEG.
  QFile::copy(CorpusPath(QStringLiteral("img/firma.png")), dir + QStringLiteral("/falso.jpg"));
  EXPECT_THROW(GetJPGDimensions(dir + QStringLiteral("/falso.jpg"), w, h), EPictureError);
  try {
    ValidaImg(dir + QStringLiteral("/falso.jpg"));
    ADD_FAILURE();
  } catch (const EPictureError& e) {
    EXPECT_EQ(Message(e), "No se puede cargar el archivo falso.jpg. El archivo se encuentra corrupto.");
  }
}

TEST(RecibeArchivo, FetchesIntoTheWorkFolderUnderItsOwnName) {
  QStringList calls;
  auto fetch = [&calls](const QString& server, const QString& local, QString&) {
    calls << server << local;
    WriteFileBytes(local, "datos");
    return true;
  };
  const QString local = RecibeArchivo(QStringLiteral("D:/plantillas/firmas/f1.png"), fetch);
  const QString work = quelvo::CarpetaTrabajoModulo();
  EXPECT_TRUE(work.endsWith(QStringLiteral("Pentavox/Quelvo/QNmRpcon/"))) << work.toStdString();
  EXPECT_EQ(local, work + QStringLiteral("f1.png"));
  EXPECT_EQ(calls, (QStringList{QStringLiteral("D:\\plantillas\\firmas\\f1.png"), work + QStringLiteral("f1.png")}));
  EXPECT_EQ(ReadFileBytes(local), QByteArray("datos"));

  // A name with characters that could change the path is made safe.
  calls.clear();
  const QString dir = NewTempDir(QStringLiteral("work")) + QStringLiteral("/sub");
  EXPECT_EQ(RecibeArchivo(QStringLiteral("\\\\srv\\x\\mi firma$*.png"), fetch, dir),
            dir + QStringLiteral("/mi_firma__.png"));
  EXPECT_EQ(calls.value(0), QStringLiteral("\\\\srv\\x\\mi firma$*.png"));
  EXPECT_EQ(RecibeArchivo(QStringLiteral("c:\\x\\.."), fetch, dir), dir + QStringLiteral("/_"));

  try {
    RecibeArchivo(QStringLiteral("D:\\x\\f.png"), [](const QString&, const QString&, QString& error) {
      error = QStringLiteral("El archivo no existe");
      return false;
    });
    ADD_FAILURE();
  } catch (const quelvo::EQuelvoError& e) {
    EXPECT_EQ(Message(e), "Error al recuperar el archivo: El archivo no existe");
  }
}

TEST(ProcesarImagen, RecordsLogoBytesAndOtherPaths) {
  const QString source = NewTempDir(QStringLiteral("srv"));
  WritePng(source + QStringLiteral("/logo.png"));
  WriteFileBytes(source + QStringLiteral("/roto.png"), "xx");
  auto fetch = [&source](const QString& server, const QString& local, QString&) {
    const QString name = server.mid(server.lastIndexOf('\\') + 1);
    QFile::remove(local);
    return QFile::copy(source + QStringLiteral("/") + name, local);
  };
  const QString work = NewTempDir(QStringLiteral("wk"));
  std::map<QString, QVariant> row;
  auto record = [&row](const QString& field, const QVariant& value) { row[field] = value; };

  ProcesarImagen(QStringLiteral("RUT_ADIC"), QString(), true, fetch, record, work);
  EXPECT_TRUE(row.empty());
  ProcesarImagen(QStringLiteral("RUT_LOGO"), QStringLiteral("E:\\img\\logo.png"), true, fetch, record, work);
  EXPECT_EQ(row[QStringLiteral("RUT_LOGO")].toByteArray(), ReadFileBytes(source + QStringLiteral("/logo.png")));
  ProcesarImagen(QStringLiteral("RUT_FIR1"), QStringLiteral("E:/img/logo.png"), false, fetch, record, work);
  EXPECT_EQ(row[QStringLiteral("RUT_FIR1")].toString(), work + QStringLiteral("/logo.png"));
  // Not checked: recorded as it is; checked: the corrupt-file error.
  ProcesarImagen(QStringLiteral("RUT_MARC"), QStringLiteral("E:/img/roto.png"), false, fetch, record, work);
  EXPECT_EQ(row[QStringLiteral("RUT_MARC")].toString(), work + QStringLiteral("/roto.png"));
  try {
    ProcesarImagen(QStringLiteral("RUT_FIR2"), QStringLiteral("E:/img/roto.png"), true, fetch, record, work);
    ADD_FAILURE();
  } catch (const EPictureError& e) {
    EXPECT_EQ(Message(e), "No se puede cargar el archivo roto.png. El archivo se encuentra corrupto.");
  }
  EXPECT_EQ(row.count(QStringLiteral("RUT_FIR2")), 0u);
}

TEST(DecodedPicture, SameBytesAreDecodedOnceAndAChangedFileAgain) {
  const QByteArray jpg = ReadFileBytes(CorpusPath(QStringLiteral("img/logo.jpg")));
  const QImage first = DecodedPicture(jpg);
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first, QImage::fromData(jpg));
  EXPECT_EQ(DecodedPicture(jpg).cacheKey(), first.cacheKey());
  // Asked for as the format its bytes show, it is the same decoding.
  EXPECT_EQ(DecodedPicture(jpg, "jpeg").cacheKey(), first.cacheKey());
  const QByteArray png = ReadFileBytes(CorpusPath(QStringLiteral("img/firma.png")));
  EXPECT_EQ(DecodedPicture(png, "png").cacheKey(), DecodedPicture(png).cacheKey());
  EXPECT_TRUE(DecodedPicture("not a picture").isNull());

  // Keyed by content, not by path: a file replaced on disk gives its new picture.
  const QString path = NewTempDir(QStringLiteral("dec")) + QStringLiteral("/marca.png");
  WritePng(path, 8, 4);
  EXPECT_EQ(DecodedPictureFile(path).size(), QSize(8, 4));
  WritePng(path, 5, 7);
  EXPECT_EQ(DecodedPictureFile(path).size(), QSize(5, 7));
  EXPECT_TRUE(DecodedPictureFile(path + QStringLiteral(".falta")).isNull());
}

TEST(DecodedPicture, DocumentsOfOnePictureShareItsDecodingAndKeepItsFile) {
  const QByteArray png = ReadFileBytes(CorpusPath(QStringLiteral("img/firma.png")));
  QString rtf = QStringLiteral("{\\rtf1\\ansi <<firma>>\\par}");
  rtf.replace(QStringLiteral("<<firma>>"), PictureGroup(png, QStringLiteral("\\pngblip")));
  qint64 key = 0;
  for (int i = 0; i < 2; ++i) {
    QTextDocument doc;
    ReadRtf(rtf.toLatin1(), &doc);
    QTextImageFormat image;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) image = it.fragment().charFormat().toImageFormat();
    ASSERT_TRUE(image.isValid());
    // What layouts paint is the decoded picture, not bytes to decode again.
    const QVariant painted = doc.resource(QTextDocument::ImageResource, QUrl(image.name()));
    ASSERT_EQ(painted.userType(), QMetaType::QImage);
    if (i == 0) key = painted.value<QImage>().cacheKey();
    else EXPECT_EQ(painted.value<QImage>().cacheKey(), key);
    QByteArray kind;
    EXPECT_EQ(PictureBytes(doc, image, &kind), png);
    EXPECT_EQ(kind, "png");
  }
}

TEST(PictureSize, EveryMeasureIsTheReadersOwnWhateverTheThreadKeptBefore) {
  auto readers = [](const QByteArray& bytes, const QByteArray& format) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, format).size();
  };
  const QByteArray jpg = ReadFileBytes(CorpusPath(QStringLiteral("img/logo.jpg")));
  const QByteArray png = ReadFileBytes(CorpusPath(QStringLiteral("img/firma.png")));
  const QByteArray bmp = ReadFileBytes(CorpusPath(QStringLiteral("img/firma.bmp")));
  // Two pictures of the same length, told apart by their bytes.
  auto solid = [](int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
  };
  const QByteArray wide = solid(8, 4), tall = solid(4, 8);
  ASSERT_EQ(wide.size(), tall.size());
  struct TCase {
    QByteArray bytes, format;
  };
  const std::vector<TCase> cases = {
      {jpg, {}},       {jpg, "jpeg"},   {png, {}},   {png, "png"},    {bmp, "bmp"},
      {jpg.left(600), {}},  // the head the normaliser reads
      {wide, {}},      {tall, {}},      {jpg, "png"},  // a stated format the bytes are not
      {QByteArray("no es una imagen"), {}},
  };
  // Twice over, the second time from copies (other bytes in memory, same content).
  for (int round = 0; round < 2; ++round) {
    for (const TCase& c : cases) {
      const QByteArray bytes = round == 0 ? c.bytes : QByteArray(c.bytes.constData(), c.bytes.size());
      EXPECT_EQ(PictureSize(bytes, c.format), readers(c.bytes, c.format))
          << "round " << round << ", " << c.bytes.size() << " bytes, format \"" << c.format.constData() << "\"";
    }
  }
  EXPECT_EQ(PictureSize(wide), QSize(8, 4));
  EXPECT_EQ(PictureSize(tall), QSize(4, 8));
  EXPECT_FALSE(PictureSize({}).isValid());
}
