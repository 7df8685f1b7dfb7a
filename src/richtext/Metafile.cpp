#include "richtext/Metafile.h"

#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <emf2svg.h>
extern "C" {
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace quelvo::richtext {

namespace {

// Neither converter says it may run in two threads at once; runs of the
// module can lay documents out side by side.
QMutex gConverterMutex;

quint32 LeU32(const QByteArray& b, qsizetype at) {
  const auto* d = reinterpret_cast<const unsigned char*>(b.constData()) + at;
  return d[0] | (d[1] << 8) | (d[2] << 16) | (quint32(d[3]) << 24);
}
qint32 LeI32(const QByteArray& b, qsizetype at) { return static_cast<qint32>(LeU32(b, at)); }
qint16 LeI16(const QByteArray& b, qsizetype at) {
  const auto* d = reinterpret_cast<const unsigned char*>(b.constData()) + at;
  return static_cast<qint16>(d[0] | (d[1] << 8));
}

constexpr quint32 kEmrHeader = 1;
constexpr quint32 kEmfSignature = 0x464D4520;  // " EMF"
constexpr quint32 kPlaceableKey = 0x9AC6CDD7;

bool IsEmf(const QByteArray& b) { return b.size() >= 88 && LeU32(b, 0) == kEmrHeader && LeU32(b, 40) == kEmfSignature; }
bool IsPlaceableWmf(const QByteArray& b) { return b.size() >= 40 && LeU32(b, 0) == kPlaceableKey; }
bool IsWmf(const QByteArray& b) {
  if (IsPlaceableWmf(b)) return true;
  // A standard header: type 1 (memory) or 2 (disk), a header of 9 words.
  return b.size() >= 18 && (LeI16(b, 0) == 1 || LeI16(b, 0) == 2) && LeI16(b, 2) == 9;
}

QByteArray EmfToSvg(const QByteArray& bytes, const QSize& pixels, QString* reason) {
  generatorOptions options{};
  char nameSpace[] = "";
  options.nameSpace = nameSpace;
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  options.imgWidth = pixels.width();
  options.imgHeight = pixels.height();
  std::vector<char> input(bytes.begin(), bytes.end());
  char* out = nullptr;
  size_t outLength = 0;
  const int ok = emf2svg(input.data(), input.size(), &out, &outLength, &options);
  QByteArray svg;
  if (ok && out) svg = QByteArray(out, qsizetype(outLength));
  std::free(out);
  if (svg.isEmpty()) *reason = QStringLiteral("el metarchivo EMF no se puede convertir");
  return svg;
}

// libwmf measures text with PostScript fonts it must find as files; the
// Liberation fonts (metric-compatible with Times, Arial and Courier) stand
// in for the standard ones.
char kLiberation[] = "/usr/share/fonts/truetype/liberation";
char kLiberation2[] = "/usr/share/fonts/truetype/liberation2";
char* kFontDirs[] = {kLiberation, kLiberation2, nullptr};
wmfMapping kPostScriptFonts[] = {
    {const_cast<char*>("Times-Roman"), const_cast<char*>("LiberationSerif-Regular.ttf"), FT_ENCODING_NONE},
    {const_cast<char*>("Times-Italic"), const_cast<char*>("LiberationSerif-Italic.ttf"), FT_ENCODING_NONE},
    {const_cast<char*>("Times-Bold"), const_cast<char*>("LiberationSerif-Bold.ttf"), FT_ENCODING_NONE},
    {const_cast<char*>("Times-BoldItalic"), const_cast<char*>("LiberationSerif-BoldItalic.ttf"), FT_ENCODING_NONE},
    {const_cast<char*>("Helvetica"), const_cast<char*>("LiberationSans-Regular.ttf"), FT_ENCODING_NONE},
    {const_cast<char*>("Helvetica-Oblique"), const_cast<char*>("LiberationSans-Italic.ttf"), FT_ENCODING_NONE},
    {const_cast<char*>("Helvetica-Bold"), const_cast<char*>("LiberationSans-Bold.ttf"), FT_ENCODING_NONE},
    {const_cast<char*>("Helvetica-BoldOblique"), const_cast<char*>("LiberationSans-BoldItalic.ttf"), FT_ENCODING_NONE},
    {const_cast<char*>("Courier"), const_cast<char*>("LiberationMono-Regular.ttf"), FT_ENCODING_NONE},
    {const_cast<char*>("Courier-Oblique"), const_cast<char*>("LiberationMono-Italic.ttf"), FT_ENCODING_NONE},
    {const_cast<char*>("Courier-Bold"), const_cast<char*>("LiberationMono-Bold.ttf"), FT_ENCODING_NONE},
    {const_cast<char*>("Courier-BoldOblique"), const_cast<char*>("LiberationMono-BoldItalic.ttf"), FT_ENCODING_NONE},
    {nullptr, nullptr, FT_ENCODING_NONE}};

QByteArray WmfToSvg(const QByteArray& bytes, const QSize& pixels, QString* reason) {
  wmfAPI* api = nullptr;
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  options.fontdirs = kFontDirs;
  options.font.ps = kPostScriptFonts;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG |
                              WMF_OPT_FONTDIRS | WMF_OPT_FONTMAP;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api) wmf_api_destroy(api);
    *reason = QStringLiteral("el lector de metarchivos WMF no se puede iniciar");
    return {};
  }
  std::vector<unsigned char> input(bytes.begin(), bytes.end());
  QByteArray svg;
  wmfD_Rect bbox{};
  if (wmf_mem_open(api, input.data(), long(input.size())) == wmf_E_None) {
    if (wmf_scan(api, 0, &bbox) == wmf_E_None) {
      wmf_svg_t* svgData = WMF_SVG_GetData(api);
      svgData->bbox = bbox;
      svgData->width = unsigned(pixels.width());
      svgData->height = unsigned(pixels.height());
      svgData->flags |= WMF_SVG_INLINE_IMAGES;
      svgData->Description = nullptr;
      svgData->out = wmf_stream_create(api, nullptr);
      const bool played = wmf_play(api, 0, &bbox) == wmf_E_None;
      char* memory = nullptr;
      unsigned long length = 0;
      wmf_stream_destroy(api, svgData->out, &memory, &length);
      if (played && memory) svg = QByteArray(memory, qsizetype(length));
      // The stream's memory belongs to the library's allocator, freed with the API.
    }
    wmf_mem_close(api);
  }
  wmf_api_destroy(api);
  if (svg.isEmpty()) *reason = QStringLiteral("el metarchivo WMF no se puede convertir");
  return svg;
}

}  // namespace

QSizeF MetafileSize(const QByteArray& bytes, TMetafileKind kind) {
  if (kind == TMetafileKind::Emf && IsEmf(bytes)) {
    // rclFrame, in hundredths of a millimetre.
    const double w = double(LeI32(bytes, 32)) - LeI32(bytes, 24);
    const double h = double(LeI32(bytes, 36)) - LeI32(bytes, 28);
    if (w > 0 && h > 0) return {w * 96.0 / 2540.0, h * 96.0 / 2540.0};
  }
  if (kind == TMetafileKind::Wmf && IsPlaceableWmf(bytes)) {
    const double w = double(LeI16(bytes, 10)) - LeI16(bytes, 6);
    const double h = double(LeI16(bytes, 12)) - LeI16(bytes, 8);
    const int inch = static_cast<quint16>(LeI16(bytes, 14));
    if (w > 0 && h > 0 && inch > 0) return {w * 96.0 / inch, h * 96.0 / inch};
  }
  return {};
}

QImage DrawMetafile(const QByteArray& bytes, TMetafileKind kind, const QSize& pixels, QString* reason) {
  QString why;
  if (!reason) reason = &why;
  if (pixels.isEmpty()) {
    *reason = QStringLiteral("la imagen no tiene tamaño");
    return {};
  }
  QByteArray svg;
  {
    QMutexLocker lock(&gConverterMutex);
    if (kind == TMetafileKind::Emf) {
      if (!IsEmf(bytes)) {
        *reason = QStringLiteral("los datos no son un metarchivo EMF");
        return {};
      }
      svg = EmfToSvg(bytes, pixels, reason);
    } else {
      if (!IsWmf(bytes)) {
        *reason = QStringLiteral("los datos no son un metarchivo WMF");
        return {};
      }
      svg = WmfToSvg(bytes, pixels, reason);
    }
  }
  if (svg.isEmpty()) return {};
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) {
    *reason = QStringLiteral("el dibujo del metarchivo no se puede leer");
    return {};
  }
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
  painter.end();
  return image;
}

}  // namespace quelvo::richtext
