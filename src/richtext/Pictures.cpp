#include "richtext/Pictures.h"

#include "richtext/RtfEscape.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QBuffer>
#include <QCache>
#include <QtDebug>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "util/Paths.h"
#include "util/WholeFile.h"

namespace quelvo::richtext {

namespace {

// Folder (ending in "/"), file name and extension (with its dot, or empty)
// of a path given with "\" or "/" separators.
struct PathParts {
  QString folder, name, ext;
};

PathParts SplitPath(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  PathParts parts;
  const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
  parts.folder = p.left(slash + 1);
  parts.name = p.mid(slash + 1);
  const qsizetype dot = parts.name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) parts.ext = parts.name.mid(dot);
  return parts;
}

QString CorruptMessage(const QString& name) {
  return QStringLiteral("No se puede cargar el archivo ") + name + QStringLiteral(". El archivo se encuentra corrupto.");
}

// Decoded pictures by their format and bytes; the cost of an entry is its
// pixels in KiB. Each decoding's key is also found from the decoding (its
// cache key, which its unchanged copies share); an entry the cache has
// dropped is forgotten when found.
struct TPictureCache {
  QMutex mutex;
  QCache<QByteArray, QImage> images{int(kPictureCacheBytes >> 10)};
  QHash<qint64, QByteArray> keys;
};

TPictureCache& Cache() {
  static TPictureCache cache;
  return cache;
}

// A thread's last pictures of up to 1 MB, each with what was made of it in
// a given form (a format, a group's keyword): the same few pictures of a
// template come back for every contract. The entries lie on the heap: the
// module is loaded with dlopen, and a thread's own storage of its code has
// to fit in the little static room the loader keeps.
template <typename Form, typename Made, size_t kKept>
class TRecentPictures {
 public:
  const Made* Find(const QByteArray& bytes, const Form& form) const {
    if (!mEntries) return nullptr;
    for (const TEntry& e : *mEntries)
      if (e.bytes.size() == bytes.size() && !e.bytes.isEmpty() && e.form == form &&
          (e.bytes.constData() == bytes.constData() || e.bytes == bytes))
        return &e.made;
    return nullptr;
  }
  void Keep(const QByteArray& bytes, const Form& form, Made made) {
    if (bytes.isEmpty() || bytes.size() > kLargestKept) return;
    if (!mEntries) mEntries = std::make_unique<std::array<TEntry, kKept>>();
    (*mEntries)[mNext] = TEntry{form, bytes, std::move(made)};
    mNext = (mNext + 1) % kKept;
  }

 private:
  static constexpr qsizetype kLargestKept = 1 << 20;
  struct TEntry {
    Form form;
    QByteArray bytes;
    Made made;
  };
  std::unique_ptr<std::array<TEntry, kKept>> mEntries;
  size_t mNext = 0;
};

using TRecentSizes = TRecentPictures<QByteArray, QSize, 8>;

// The size of a picture file that decodes in the given format; bytes, when
// given, are the file's, and a picture of the same bytes this thread found
// sound before is not decoded again.
void Dimensions(const QString& file, const char* format, quint16& width, quint16& height,
                const QByteArray* bytes = nullptr) {
  thread_local TRecentSizes tSound;
  if (bytes) {
    if (const QSize* known = tSound.Find(*bytes, format)) {
      width = quint16(known->width());
      height = quint16(known->height());
      return;
    }
  }
  QImageReader reader(file, format);
  reader.setDecideFormatFromContent(false);
  reader.setAutoDetectImageFormat(false);
  // The image reader refuses to hold a picture beyond its allocation limit
  // (128 MB: a page scanned at 600 dpi already passes it), which would report
  // a sound picture as corrupt. Such a picture is decoded scaled down to fit
  // well within the limit: the decoder still reads every byte of its data,
  // so a damaged file is still found, and the size reported is the file's.
  const QSize declared = reader.size();
  const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
  const bool scaled = declared.isValid() && !declared.isEmpty() && limit > 0 &&
                      qint64(declared.width()) * declared.height() * 4 > limit;
  if (scaled) {
    const double f = std::sqrt(double(limit) / 8.0 / (double(declared.width()) * declared.height()));
    reader.setScaledSize(QSize(std::max(1, int(declared.width() * f)), std::max(1, int(declared.height() * f))));
  }
  QImage image;
  // A header that reads as the stated format: the shared decoding serves.
  if (!scaled && declared.isValid()) {
    QFile in(file);
    if (in.open(QIODevice::ReadOnly)) image = DecodedPicture(in.readAll(), format);
  }
  if (image.isNull()) image = reader.read();
  if (image.isNull())
    throw EPictureError(QStringLiteral("No se puede decodificar la imagen ") + file + QStringLiteral(": ") +
                        reader.errorString());
  const QSize size = scaled ? declared : image.size();
  width = quint16(std::min(size.width(), 65535));
  height = quint16(std::min(size.height(), 65535));
  if (bytes) tSound.Keep(*bytes, format, QSize(width, height));
}

QMutex gBoxMutex;
TErrorBox gErrorBox;

void ShowErrorBox(const QString& message) {
  TErrorBox box;
  {
    QMutexLocker lock(&gBoxMutex);
    box = gErrorBox;
  }
  if (box) box(message);
  else qWarning().noquote() << message;
}

}  // namespace

QByteArray RasterKindOfBytes(const QByteArray& bytes) {
  if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return "png";
  if (bytes.startsWith("\xFF\xD8")) return "jpeg";
  return {};
}

QImage DecodedPicture(const QByteArray& bytes, const QByteArray& givenFormat) {
  if (bytes.isEmpty()) return {};
  // Without a format, a JPEG or PNG picture is decoded as the one its bytes
  // show, as the reader's own detection would: the same picture asked for
  // with and without its format is then one decoding (the run's preparation
  // checks the watermark as a JPEG, the report loads it from its file).
  const QByteArray format = givenFormat.isEmpty() ? RasterKindOfBytes(bytes) : givenFormat;
  // The picture's own bytes are its key: hashed and compared at the speed of
  // memory, where a digest of them cost more than all the rest of a hit.
  QByteArray key;
  key.reserve(format.size() + 1 + bytes.size());
  key.append(format).append('/').append(bytes);
  TPictureCache& cache = Cache();
  {
    QMutexLocker lock(&cache.mutex);
    if (const QImage* found = cache.images.object(key)) return *found;
  }
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  const QImage image = reader.read();
  if (image.isNull()) return {};
  const qint64 cost = std::max<qint64>(1, (image.sizeInBytes() + key.size()) >> 10);
  if (cost <= (kPictureCacheBytes >> 10)) {
    QMutexLocker lock(&cache.mutex);
    if (cache.keys.size() > 4 * cache.images.count() + 64) {  // the dropped ones go
      for (auto it = cache.keys.begin(); it != cache.keys.end();)
        it = cache.images.contains(it.value()) ? std::next(it) : cache.keys.erase(it);
    }
    cache.keys.insert(image.cacheKey(), key);
    cache.images.insert(key, new QImage(image), int(cost));
  }
  return image;
}

QSize PictureSize(const QByteArray& bytes, const QByteArray& format) {
  // A reader made for each measure looks its format's plugin up under one
  // lock of the whole process, on which workers side by side queue.
  thread_local TRecentSizes tMeasured;
  if (bytes.isEmpty()) return {};
  if (const QSize* known = tMeasured.Find(bytes, format)) return *known;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  const QSize size = QImageReader(&buffer, format).size();
  tMeasured.Keep(bytes, format, size);
  return size;
}

QByteArray DecodedPictureBytes(const QImage& image) {
  if (image.isNull()) return {};
  TPictureCache& cache = Cache();
  QMutexLocker lock(&cache.mutex);
  const auto it = cache.keys.constFind(image.cacheKey());
  if (it == cache.keys.cend()) return {};
  const QImage* found = cache.images.object(it.value());
  if (!found || found->cacheKey() != image.cacheKey()) {
    cache.keys.erase(it);
    return {};
  }
  const QByteArray& key = it.value();
  return key.sliced(key.indexOf('/') + 1);
}

QImage DecodedPictureFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return DecodedPicture(file.readAll());
}

void GetJPGDimensions(const QString& sFile, quint16& wWidth, quint16& wHeight) {
  Dimensions(sFile, "jpeg", wWidth, wHeight);
}

void GetPNGDimensions(const QString& sFile, quint16& wWidth, quint16& wHeight) {
  Dimensions(sFile, "png", wWidth, wHeight);
}

void Bmp2Jpeg(const QString& BmpFileName, const QString& JpgFileName) {
  QImageReader reader(BmpFileName, "bmp");
  const QImage image = reader.read();
  if (image.isNull())
    throw EPictureError(QStringLiteral("No se puede leer el mapa de bits ") + BmpFileName + QStringLiteral(": ") +
                        reader.errorString());
  // A JPEG that cannot be written is a failure of the work folder, not of the
  // bitmap: it raises a file error naming the JPEG, so the user is not told
  // that a sound bitmap is corrupt. The JPEG is written to a temporary file
  // and renamed, so a failed write never leaves a truncated picture behind.
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
    throw EFileError(QStringLiteral("No se puede escribir el archivo ") + JpgFileName + QStringLiteral(": ") +
                     writer.errorString());
  try {
    WriteFileWhole(JpgFileName, jpeg);
  } catch (const EFileError& e) {
    // The message names the JPEG first, then the cause.
    throw EFileError(QStringLiteral("No se puede escribir el archivo ") + JpgFileName + QStringLiteral(": ") +
                     e.Message().section(QStringLiteral("\": "), -1));
  }
}

QString NombreJpgDeBmp(const QString& fileName) {
  const QString ext = SplitPath(fileName).ext;
  QString name = fileName;
  if (ext == QStringLiteral(".bmp")) name.replace(QStringLiteral("bmp"), QStringLiteral("jpg"), Qt::CaseSensitive);
  else name.replace(QStringLiteral("BMP"), QStringLiteral("jpg"), Qt::CaseSensitive);
  if (!name.endsWith(QStringLiteral(".jpg"))) name = name.left(name.size() - ext.size()) + QStringLiteral(".jpg");
  return name;
}

void ValidaImg(const QString& Imagen) {
  const PathParts parts = SplitPath(Imagen);
  const QString ext = parts.ext.toUpper();
  quint16 w = 0, h = 0;
  try {
    if (ext == QStringLiteral(".JPG")) GetJPGDimensions(parts.folder + parts.name, w, h);
    else if (ext == QStringLiteral(".PNG")) GetPNGDimensions(parts.folder + parts.name, w, h);
  } catch (const EPictureError&) {
    throw EPictureError(CorruptMessage(parts.name));
  }
}

namespace {

QString NewPictureGroup(const QByteArray& bytes, const QString& keyword) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  const QString head = QStringLiteral("{\\pict{\\*\\picprop}") + keyword + QStringLiteral("\\picw10\\pich10") + QChar(13);
  // Two digits a byte, a line end after every 16 bytes and after the last.
  const qsizetype lines = (bytes.size() + 15) / 16;
  QString group(head.size() + bytes.size() * 2 + lines + 1, Qt::Uninitialized);
  char16_t* out = std::copy_n(head.utf16(), head.size(), reinterpret_cast<char16_t*>(group.data()));
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    *out++ = kDigits[in[i] >> 4];
    *out++ = kDigits[in[i] & 15];
    if (i % 16 == 15 || i + 1 == bytes.size()) *out++ = u'\r';
  }
  *out = u'}';
  return group;
}

}  // namespace

QString PictureGroup(const QByteArray& bytes, const QString& keyword) {
  // Every contract of a run embeds the same logo and signature, whose digits
  // need only be written once (a group is five times its picture's size).
  thread_local TRecentPictures<QString, QString, 4> tGroupsMade;
  if (const QString* made = tGroupsMade.Find(bytes, keyword)) return *made;
  QString group = NewPictureGroup(bytes, keyword);
  tGroupsMade.Keep(bytes, keyword, group);
  return group;
}

void SetPictureErrorBox(TErrorBox box) {
  QMutexLocker lock(&gBoxMutex);
  gErrorBox = std::move(box);
}

void ReplaceRTFStringWithJPGOrPNGImage(QString& strRTFFile, const QString& strImageFile,
                                       const QString& strStringToReplace) {
  const PathParts parts = SplitPath(strImageFile);
  if (parts.name.isEmpty() || !QFileInfo(parts.folder + parts.name).isFile()) return;
  // An empty marker would match between every two characters of the document.
  if (strStringToReplace.isEmpty()) return;
  QString picture = parts.folder + parts.name;
  if (parts.ext.toUpper() == QStringLiteral(".BMP")) {
    const QString jpg = parts.folder + NombreJpgDeBmp(parts.name);
    // A bitmap that does not decode is corrupt; a JPEG that cannot be
    // written raises its own file error.
    try {
      Bmp2Jpeg(picture, jpg);
    } catch (const EPictureError&) {
      throw EPictureError(CorruptMessage(parts.name));
    }
    picture = jpg;
  }

  QFile file(picture);
  if (!file.open(QIODevice::ReadOnly)) throw EPictureError(CorruptMessage(parts.name));
  const QByteArray bytes = file.readAll();
  file.close();

  const QString ext = SplitPath(picture).ext.toUpper();
  QString keyword;
  quint16 w = 0, h = 0;
  try {
    if (ext == QStringLiteral(".JPG")) {
      Dimensions(picture, "jpeg", w, h, &bytes);
      keyword = QStringLiteral("\\jpegblip");
    } else if (ext == QStringLiteral(".PNG")) {
      Dimensions(picture, "png", w, h, &bytes);
      keyword = QStringLiteral("\\pngblip");
    } else {
      ShowErrorBox(QStringLiteral("ReplaceRTFStringWithImage: Image format is not supported."));
      return;
    }
  } catch (const EPictureError&) {
    throw EPictureError(CorruptMessage(parts.name));
  }
  const QString group = PictureGroup(bytes, keyword);
  // The merge writes a path as every plain value (PlainToRtf: "\" doubled,
  // braces escaped, accents as escapes of the document's code page); that
  // form is looked for first, then the marker as given, for documents whose
  // marker was written by others.
  const QString written = PlainToRtf(strStringToReplace, DocumentCodepage(strRTFFile));
  if (written != strStringToReplace) strRTFFile.replace(written, group, Qt::CaseSensitive);
  strRTFFile.replace(strStringToReplace, group, Qt::CaseSensitive);
}

QString RecibeArchivo(const QString& gStNomArchivo, const TBajarArchivo& bajar, const QString& workFolder) {
  QString folder = workFolder.isEmpty() ? CarpetaTrabajoModulo() : workFolder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  QDir().mkpath(folder);
  QString server = gStNomArchivo;
  server.replace(QLatin1Char('/'), QLatin1Char('\\'));
  const qsizetype slash = server.lastIndexOf(QLatin1Char('\\'));
  const QString name = server.mid(slash + 1);
  const QString serverPath = server.left(slash + 1) + name;
  const QString local = folder + NombreArchivoSeguro(name);
  QString error;
  if (!bajar || !bajar(serverPath, local, error)) throw EQuelvoError(QStringLiteral("Error al recuperar el archivo: ") + error);
  return local;
}

void ProcesarImagen(const QString& pCampo, const QString& pValor, bool pBoValidarImg, const TBajarArchivo& bajar,
                    const TRegistrarCampo& registrar, const QString& workFolder) {
  if (pValor.isEmpty()) return;
  const QString local = RecibeArchivo(pValor, bajar, workFolder);
  if (pBoValidarImg) ValidaImg(local);
  if (pCampo.compare(QStringLiteral("RUT_LOGO"), Qt::CaseInsensitive) == 0) {
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
      throw EFileError(QStringLiteral("No se puede abrir el archivo ") + local);
    registrar(pCampo, QVariant(file.readAll()));
  } else {
    registrar(pCampo, QVariant(local));
  }
}

}  // namespace quelvo::richtext
