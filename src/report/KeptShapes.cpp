#include "report/KeptShapes.h"

#include <harfbuzz/hb.h>

#include <QChar>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "report/NextFunction.h"

namespace {

using TShapeFull = hb_bool_t (*)(hb_font_t*, hb_buffer_t*, const hb_feature_t*, unsigned int, const char* const*);
using TAddUtf16 = void (*)(hb_buffer_t*, const uint16_t*, int, unsigned int, int);
using TDesignMetrics = unsigned int (*)(hb_font_t*);

TShapeFull RealShapeFull() {
  static const TShapeFull real = quelvo::report::NextFunction<TShapeFull>("HarfBuzz", "hb_shape_full");
  return real;
}

TAddUtf16 RealAddUtf16() {
  static const TAddUtf16 real = quelvo::report::NextFunction<TAddUtf16>("HarfBuzz", "hb_buffer_add_utf16");
  return real;
}

// Qt keeps its design-metrics choice as user data of the font, under a key
// of its own, which the advances its font functions give depend on; Qt's
// own reader of it is exported. Without it no run is kept.
TDesignMetrics QtDesignMetrics() {
  static const TDesignMetrics read = reinterpret_cast<TDesignMetrics>(
      dlsym(RTLD_DEFAULT, "_Z33hb_qt_font_get_use_design_metricsP9hb_font_t"));
  return read;
}

constexpr size_t kMostShapes = 2048;
constexpr size_t kMostKeptBytes = 2u << 20;
constexpr int kLongestText = 4096;  // code units; a longer run is shaped as always

std::atomic<long> gAnswered{0};
std::atomic<uintptr_t> gNextFontId{1};
hb_user_data_key_t gFontIdKey;

// A font object's own number, given the first time it is seen: an address
// freed and taken again by another font gives that one a new number.
uintptr_t FontId(hb_font_t* font) {
  if (void* id = hb_font_get_user_data(font, &gFontIdKey)) return reinterpret_cast<uintptr_t>(id);
  const uintptr_t id = gNextFontId.fetch_add(1);
  if (hb_font_set_user_data(font, &gFontIdKey, reinterpret_cast<void*>(id), nullptr, false)) return id;
  return reinterpret_cast<uintptr_t>(hb_font_get_user_data(font, &gFontIdKey));  // another thread gave one first
}

struct TShape {
  std::vector<hb_glyph_info_t> infos;
  std::vector<hb_glyph_position_t> positions;
};

struct TThreadShapes {
  // The one text last added to a buffer, whole, to a buffer that was empty.
  hb_buffer_t* added = nullptr;
  std::u16string addedText;
  std::unordered_map<std::string, TShape> kept;
  size_t keptBytes = 0;
};

TThreadShapes& Shapes() {
  // On the heap, so that the thread storage of a module this is linked into
  // stays small.
  thread_local const std::unique_ptr<TThreadShapes> shapes = std::make_unique<TThreadShapes>();
  return *shapes;
}

thread_local int tScopes = 0;  // this thread's scopes, read before anything else on every call

template <typename T>
void Put(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Whether the buffer holds the text recorded when it was added, character
// for character: a buffer filled another way since (or another buffer at the
// same address) is not taken for it.
bool HoldsAdded(const TThreadShapes& s, hb_buffer_t* buffer) {
  unsigned int n = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
  const std::u16string& text = s.addedText;
  size_t at = 0;
  for (unsigned int i = 0; i < n; ++i) {
    if (at >= text.size()) return false;
    char32_t c = text[at];
    size_t units = 1;
    if (QChar::isHighSurrogate(c) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1])) {
      c = QChar::surrogateToUcs4(text[at], text[at + 1]);
      units = 2;
    } else if (QChar::isSurrogate(c)) {
      return false;  // HarfBuzz puts its replacement there: not kept
    }
    if (infos[i].codepoint != c || infos[i].cluster != at) return false;
    at += units;
  }
  return at == text.size();
}

// Everything the glyphs of the buffer's text depend on, or empty when the
// run is not one to keep.
std::string KeyOf(TThreadShapes& s, hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features,
                  unsigned int featureCount, const char* const* shapers) {
  if (!font || !buffer || s.added != buffer || !QtDesignMetrics()) return {};
  if (hb_buffer_get_content_type(buffer) != HB_BUFFER_CONTENT_TYPE_UNICODE || !HoldsAdded(s, buffer))
    return {};
  std::string key;
  key.reserve(128 + s.addedText.size() * 2 + featureCount * sizeof(hb_feature_t));
  // The font object, and every setting of it that shaping reads (Qt sets
  // some of them again before each run, which moves HarfBuzz's serial
  // number of the font's settings even when nothing changed).
  Put(key, FontId(font));
  Put(key, hb_font_get_face(font));
  int xScale = 0, yScale = 0;
  hb_font_get_scale(font, &xScale, &yScale);
  Put(key, xScale);
  Put(key, yScale);
  unsigned int xPpem = 0, yPpem = 0;
  hb_font_get_ppem(font, &xPpem, &yPpem);
  Put(key, xPpem);
  Put(key, yPpem);
  Put(key, hb_font_get_ptem(font));
  Put(key, hb_font_get_synthetic_slant(font));
  unsigned int coords = 0;
  const int* coord = hb_font_get_var_coords_normalized(font, &coords);
  Put(key, coords);
  if (coords && coord) key.append(reinterpret_cast<const char*>(coord), coords * sizeof(int));
  Put(key, QtDesignMetrics()(font));
  hb_segment_properties_t props;
  hb_buffer_get_segment_properties(buffer, &props);
  Put(key, props.direction);
  Put(key, props.script);
  Put(key, props.language);
  Put(key, hb_buffer_get_flags(buffer));
  Put(key, hb_buffer_get_cluster_level(buffer));
  Put(key, hb_buffer_get_replacement_codepoint(buffer));
  Put(key, hb_buffer_get_invisible_glyph(buffer));
  Put(key, hb_buffer_get_not_found_glyph(buffer));
  Put(key, hb_buffer_get_unicode_funcs(buffer));
  Put(key, featureCount);
  if (featureCount) key.append(reinterpret_cast<const char*>(features), featureCount * sizeof(hb_feature_t));
  for (const char* const* shaper = shapers; shaper && *shaper; ++shaper) key.append(*shaper).push_back('\0');
  key.push_back('\0');
  key.append(reinterpret_cast<const char*>(s.addedText.data()), s.addedText.size() * sizeof(char16_t));
  return key;
}

// Puts kept glyphs in the buffer as shaping leaves them: glyph content,
// the glyphs' infos and positions. False when the buffer cannot hold them,
// in which case it holds its text again, to be shaped as always.
bool PutShape(hb_buffer_t* buffer, const TShape& shape, const std::u16string& text) {
  const unsigned int n = unsigned(shape.infos.size());
  if (!hb_buffer_pre_allocate(buffer, n)) return false;
  hb_buffer_set_length(buffer, 0);
  hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_GLYPHS);
  unsigned int length = 0;
  hb_glyph_info_t* infos = hb_buffer_set_length(buffer, n) ? hb_buffer_get_glyph_infos(buffer, &length) : nullptr;
  hb_glyph_position_t* positions = infos ? hb_buffer_get_glyph_positions(buffer, &length) : nullptr;
  if (length != n || (n && (!infos || !positions))) {
    hb_buffer_set_length(buffer, 0);
    hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
    RealAddUtf16()(buffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0, int(text.size()));
    return false;
  }
  if (n) {
    std::memcpy(infos, shape.infos.data(), n * sizeof(hb_glyph_info_t));
    std::memcpy(positions, shape.positions.data(), n * sizeof(hb_glyph_position_t));
  }
  return true;
}

void Keep(TThreadShapes& s, std::string key, hb_buffer_t* buffer) {
  unsigned int n = 0, m = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &m);
  if (n != m || (n && (!infos || !positions))) return;
  const size_t bytes = key.size() + n * (sizeof(hb_glyph_info_t) + sizeof(hb_glyph_position_t));
  if (s.kept.size() >= kMostShapes || s.keptBytes + bytes > kMostKeptBytes) {
    s.kept.clear();
    s.keptBytes = 0;
  }
  TShape shape{std::vector<hb_glyph_info_t>(infos, infos + n), std::vector<hb_glyph_position_t>(positions, positions + n)};
  if (s.kept.emplace(std::move(key), std::move(shape)).second) s.keptBytes += bytes;
}

}  // namespace

namespace quelvo::report {

TKeptShapes::TKeptShapes() { ++tScopes; }

TKeptShapes::~TKeptShapes() {
  if (--tScopes == 0) {
    TThreadShapes& s = Shapes();
    s.kept.clear();
    s.keptBytes = 0;
    s.added = nullptr;
    s.addedText.clear();
  }
}

long TKeptShapes::Answered() { return gAnswered.load(); }

}  // namespace quelvo::report

// HarfBuzz's functions, reached by Qt through the dynamic linker: defined in
// the program, these come first, and pass everything on to HarfBuzz's own.
extern "C" void hb_buffer_add_utf16(hb_buffer_t* buffer, const uint16_t* text, int textLength,
                                    unsigned int itemOffset, int itemLength) {
  if (tScopes == 0) return RealAddUtf16()(buffer, text, textLength, itemOffset, itemLength);
  TThreadShapes& s = Shapes();
  const bool wasEmpty = hb_buffer_get_length(buffer) == 0;
  RealAddUtf16()(buffer, text, textLength, itemOffset, itemLength);
  // Only a whole text (no context before or after it) into an empty buffer
  // is known here whole; anything else leaves the buffer unknown.
  const int length = textLength < 0 || !text ? -1 : textLength;
  const bool whole = wasEmpty && text && length >= 0 && length <= kLongestText && itemOffset == 0 &&
                     (itemLength == length || itemLength < 0);
  s.added = whole ? buffer : nullptr;
  if (!whole) return;
  s.addedText.assign(reinterpret_cast<const char16_t*>(text), size_t(length));
}

extern "C" hb_bool_t hb_shape_full(hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features,
                                   unsigned int featureCount, const char* const* shapers) {
  if (tScopes == 0) return RealShapeFull()(font, buffer, features, featureCount, shapers);
  TThreadShapes& s = Shapes();
  std::string key = KeyOf(s, font, buffer, features, featureCount, shapers);
  if (s.added == buffer) s.added = nullptr;  // shaped: its text is known no more
  if (key.empty()) return RealShapeFull()(font, buffer, features, featureCount, shapers);
  const auto found = s.kept.find(key);
  if (found != s.kept.end() && PutShape(buffer, found->second, s.addedText)) {
    gAnswered.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  const hb_bool_t shaped = RealShapeFull()(font, buffer, features, featureCount, shapers);
  if (shaped && hb_buffer_allocation_successful(buffer)) Keep(s, std::move(key), buffer);
  return shaped;
}
