#include "report/KeptShapes.h"

#include <harfbuzz/hb-ot.h>
#include <harfbuzz/hb.h>

#include <QChar>

#include <array>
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

constexpr size_t kMostShapes = 4096;
constexpr size_t kMostKeptBytes = 2u << 20;
constexpr int kLongestText = 4096;  // code units; a longer run is shaped as always

std::atomic<long> gAnswered{0};
std::atomic<long> gMadeOfWords{0};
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

// Whether the runs of a font and settings may be made of the runs of their
// words, and before which characters a run may be cut (WordsOf).
struct TWordCuts {
  bool possible = false;
  hb_set_t* substituted = nullptr;  // the glyphs the font's substitutions read or write
  TShape space;                     // the space shaped alone
  std::array<signed char, 256> before{};  // each character of Latin-1: 0 not yet asked, 1 a cut, -1 none
  TWordCuts() = default;
  TWordCuts(const TWordCuts&) = delete;
  TWordCuts& operator=(const TWordCuts&) = delete;
  ~TWordCuts() { hb_set_destroy(substituted); }
};

struct TThreadShapes {
  // The one text last added to a buffer, whole, to a buffer that was empty.
  hb_buffer_t* added = nullptr;
  std::u16string addedText;
  std::unordered_map<std::string, TShape> kept;
  size_t keptBytes = 0;
  // By the settings of the runs (SettingsOf).
  std::unordered_map<std::string, std::unique_ptr<TWordCuts>> words;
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

// Everything the glyphs of the buffer's text depend on but the text itself,
// or empty when the run is not one to keep. A run's key is this followed by
// its text.
std::string SettingsOf(TThreadShapes& s, hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features,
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
  return key;
}

std::string KeyOf(const std::string& settings, const char16_t* text, size_t length) {
  std::string key;
  key.reserve(settings.size() + length * sizeof(char16_t));
  key.append(settings);
  key.append(reinterpret_cast<const char*>(text), length * sizeof(char16_t));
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

void KeepShape(TThreadShapes& s, std::string key, TShape shape) {
  const size_t bytes = key.size() + shape.infos.size() * (sizeof(hb_glyph_info_t) + sizeof(hb_glyph_position_t));
  if (s.kept.size() >= kMostShapes || s.keptBytes + bytes > kMostKeptBytes) {
    s.kept.clear();
    s.keptBytes = 0;
  }
  if (s.kept.emplace(std::move(key), std::move(shape)).second) s.keptBytes += bytes;
}

// The glyphs HarfBuzz left in a shaped buffer; false when it holds none it can give.
bool ShapeOf(hb_buffer_t* buffer, TShape& shape) {
  unsigned int n = 0, m = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &m);
  if (n != m || (n && (!infos || !positions))) return false;
  shape.infos.assign(infos, infos + n);
  shape.positions.assign(positions, positions + n);
  return true;
}

void Keep(TThreadShapes& s, std::string key, hb_buffer_t* buffer) {
  TShape shape;
  if (ShapeOf(buffer, shape)) KeepShape(s, std::move(key), std::move(shape));
}

// ---------------------------------------------------------------------------
// Runs made of their words.
//
// A paragraph of a contract holds the contract's own values among the
// template's words, so its run is new in every document although nearly all
// of its words were shaped before. In a font where a run may be cut after a
// space without changing any glyph or position of either part, a run not
// kept whole is made of the runs of its parts, each kept (or shaped alone
// and kept): the same glyphs, clusters and positions HarfBuzz gives for the
// whole run.
//
// A cut after a space and before a character c changes nothing when no step
// of the shaping reads across it:
// - the font's substitutions and positionings as the run's shaping plan
//   applies them: none of them is contextual (those read glyphs around the
//   ones they change, through classes that may take in the space without
//   naming it), none skips base glyphs (it could reach over the space), none
//   but a positioning of one glyph or of a pair reads or writes the space,
//   and no substitution reads or writes c's glyph (so the part after the cut
//   begins with that glyph);
// - the pair of the space and c's glyph: the pair shaped together gives what
//   each gives alone (a pair positioning, the font's old kerning table or
//   HarfBuzz's own kerning would show there);
// - both glyphs are base glyphs (a mark after the cut would attach to the
//   space), the run goes left to right, the buffer marks no start or end of
//   text, every feature is asked for the whole run, and the font has no
//   tables of Apple's layout (which the plan does not list).
// Otherwise the run is shaped whole, as always.
// ---------------------------------------------------------------------------

// Shapes text[0, length) alone, in a buffer set as like is (HarfBuzz's
// similar buffer: the same Unicode functions, flags, cluster level and
// special glyphs) with like's direction, script and language.
bool ShapeAlone(hb_font_t* font, hb_buffer_t* like, const char16_t* text, size_t length, const hb_feature_t* features,
                unsigned int featureCount, const char* const* shapers, TShape& shape) {
  hb_buffer_t* buffer = hb_buffer_create_similar(like);
  RealAddUtf16()(buffer, reinterpret_cast<const uint16_t*>(text), int(length), 0, int(length));
  hb_segment_properties_t props;
  hb_buffer_get_segment_properties(like, &props);
  hb_buffer_set_segment_properties(buffer, &props);
  const bool shaped = RealShapeFull()(font, buffer, features, featureCount, shapers) &&
                      hb_buffer_allocation_successful(buffer) && ShapeOf(buffer, shape);
  hb_buffer_destroy(buffer);
  return shaped;
}

// The type (through an extension lookup, the type it extends) and the flag
// of lookup index of a GSUB or GPOS table; false when the table does not
// read as one.
bool LookupKind(const hb_blob_t* table, unsigned int index, bool positioning, unsigned int& type, unsigned int& flag) {
  unsigned int length = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(hb_blob_get_data(const_cast<hb_blob_t*>(table), &length));
  auto u16 = [&](size_t at, unsigned int& value) {
    if (!data || at + 2 > length) return false;
    value = (unsigned(data[at]) << 8) | data[at + 1];
    return true;
  };
  unsigned int list = 0, count = 0, offset = 0, subtables = 0;
  if (!u16(8, list) || !u16(list, count) || index >= count || !u16(list + 2 + 2 * size_t(index), offset)) return false;
  const size_t lookup = size_t(list) + offset;
  if (!u16(lookup, type) || !u16(lookup + 2, flag) || !u16(lookup + 4, subtables)) return false;
  if (type != (positioning ? 9u : 7u)) return true;
  if (subtables == 0) return false;
  unsigned int extended = 0;
  for (unsigned int i = 0; i < subtables; ++i) {
    unsigned int subtable = 0, kind = 0;
    if (!u16(lookup + 6 + 2 * size_t(i), subtable) || !u16(lookup + subtable + 2, kind)) return false;
    if (i > 0 && kind != extended) return false;
    extended = kind;
  }
  type = extended;
  return true;
}

bool BaseGlyph(hb_face_t* face, hb_codepoint_t glyph) {
  const hb_ot_layout_glyph_class_t kind = hb_ot_layout_get_glyph_class(face, glyph);
  return kind == HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED || kind == HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH;
}

bool HasTable(hb_face_t* face, const char* tag) {
  hb_blob_t* table = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
  const bool has = hb_blob_get_length(table) > 0;
  hb_blob_destroy(table);
  return has;
}

// Whether the font's layout tables and the run's plan let a run be cut after
// its spaces (the first rules above); the glyphs its substitutions touch go
// into cuts.substituted.
bool PlanAllowsCuts(hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features, unsigned int featureCount,
                    const char* const* shapers, TWordCuts& cuts) {
  hb_segment_properties_t props;
  hb_buffer_get_segment_properties(buffer, &props);
  if (props.direction != HB_DIRECTION_LTR) return false;
  if (hb_buffer_get_flags(buffer) & (HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT)) return false;
  for (unsigned int i = 0; i < featureCount; ++i)
    if (features[i].start != HB_FEATURE_GLOBAL_START || features[i].end != HB_FEATURE_GLOBAL_END) return false;
  hb_face_t* face = hb_font_get_face(font);
  for (const char* tag : {"morx", "mort", "kerx"})
    if (HasTable(face, tag)) return false;
  hb_codepoint_t space = 0;
  if (!hb_font_get_nominal_glyph(font, ' ', &space) || !BaseGlyph(face, space)) return false;
  unsigned int coords = 0;
  const int* coord = hb_font_get_var_coords_normalized(font, &coords);
  hb_shape_plan_t* plan = hb_shape_plan_create_cached2(face, &props, features, featureCount, coord, coords, shapers);
  bool allowed = plan && std::strcmp(hb_shape_plan_get_shaper(plan), "ot") == 0;
  cuts.substituted = hb_set_create();
  for (const bool positioning : {false, true}) {
    if (!allowed) break;
    const hb_tag_t tag = positioning ? HB_OT_TAG_GPOS : HB_OT_TAG_GSUB;
    hb_set_t* lookups = hb_set_create();
    hb_ot_shape_plan_collect_lookups(plan, tag, lookups);
    hb_blob_t* table = hb_face_reference_table(face, tag);
    hb_set_t* glyphs = hb_set_create();
    for (hb_codepoint_t index = HB_SET_VALUE_INVALID; allowed && hb_set_next(lookups, &index);) {
      unsigned int type = 0, flag = 0;
      constexpr unsigned int kIgnoreBaseGlyphs = 0x0002;
      if (!LookupKind(table, index, positioning, type, flag) || (flag & kIgnoreBaseGlyphs)) {
        allowed = false;
        break;
      }
      // Substitutions of one glyph, of one glyph by several, alternates,
      // ligatures; positionings of one glyph, pairs, cursive, marks.
      if (positioning ? type < 1 || type > 6 : type < 1 || type > 4) {
        allowed = false;
        break;
      }
      hb_set_clear(glyphs);
      hb_ot_layout_lookup_collect_glyphs(face, tag, index, glyphs, glyphs, glyphs, glyphs);
      if (hb_set_has(glyphs, space) && (!positioning || type > 2)) allowed = false;
      if (!positioning) hb_set_union(cuts.substituted, glyphs);
    }
    hb_set_destroy(glyphs);
    hb_blob_destroy(table);
    hb_set_destroy(lookups);
  }
  hb_shape_plan_destroy(plan);
  return allowed;
}

TWordCuts& WordsOf(TThreadShapes& s, const std::string& settings, hb_font_t* font, hb_buffer_t* buffer,
                   const hb_feature_t* features, unsigned int featureCount, const char* const* shapers) {
  std::unique_ptr<TWordCuts>& cuts = s.words[settings];
  if (!cuts) {
    cuts = std::make_unique<TWordCuts>();
    const char16_t space = u' ';
    cuts->possible = PlanAllowsCuts(font, buffer, features, featureCount, shapers, *cuts) &&
                     ShapeAlone(font, buffer, &space, 1, features, featureCount, shapers, cuts->space) &&
                     cuts->space.infos.size() == 1;
  }
  return *cuts;
}

// Whether a run may be cut between a space and c (the last rules above),
// asked once for each character.
bool CutBefore(TWordCuts& cuts, char16_t c, hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features,
               unsigned int featureCount, const char* const* shapers) {
  // Latin-1's printable characters but the space and the soft hyphen.
  if (c > 0xFF || c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD) return false;
  signed char& verdict = cuts.before[c];
  if (verdict == 0) {
    verdict = -1;
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(font, c, &glyph) && glyph != 0 && BaseGlyph(hb_font_get_face(font), glyph) &&
        !hb_set_has(cuts.substituted, glyph)) {
      const char16_t pair[] = {u' ', c};
      TShape both, alone;
      const TShape& space = cuts.space;
      if (ShapeAlone(font, buffer, pair, 2, features, featureCount, shapers, both) &&
          ShapeAlone(font, buffer, pair + 1, 1, features, featureCount, shapers, alone) && both.infos.size() == 2 &&
          alone.infos.size() == 1) {
        auto same = [](const hb_glyph_info_t& a, const hb_glyph_position_t& pa, const hb_glyph_info_t& b,
                       const hb_glyph_position_t& pb, unsigned int cluster) {
          return a.codepoint == b.codepoint && a.cluster == b.cluster + cluster && a.mask == b.mask &&
                 pa.x_advance == pb.x_advance && pa.y_advance == pb.y_advance && pa.x_offset == pb.x_offset &&
                 pa.y_offset == pb.y_offset;
        };
        if (same(both.infos[0], both.positions[0], space.infos[0], space.positions[0], 0) &&
            same(both.infos[1], both.positions[1], alone.infos[0], alone.positions[0], 1))
          verdict = 1;
      }
    }
  }
  return verdict > 0;
}

// Makes the buffer's run (of that key) of the runs of its words, when the
// font allows it and the run has more than one, and keeps it whole too;
// false leaves the buffer as it was.
bool MadeOfWords(TThreadShapes& s, const std::string& settings, std::string& key, hb_font_t* font,
                 hb_buffer_t* buffer, const hb_feature_t* features, unsigned int featureCount,
                 const char* const* shapers) {
  const std::u16string& text = s.addedText;
  std::vector<size_t> starts{0};
  TWordCuts* cuts = nullptr;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i - 1] != u' ' || text[i] == u' ') continue;
    if (!cuts) {
      cuts = &WordsOf(s, settings, font, buffer, features, featureCount, shapers);
      if (!cuts->possible) return false;
    }
    if (CutBefore(*cuts, text[i], font, buffer, features, featureCount, shapers)) starts.push_back(i);
  }
  if (starts.size() < 2) return false;
  starts.push_back(text.size());
  TShape whole;
  for (size_t w = 0; w + 1 < starts.size(); ++w) {
    const char16_t* word = text.data() + starts[w];
    const size_t length = starts[w + 1] - starts[w];
    std::string wordKey = KeyOf(settings, word, length);
    auto found = s.kept.find(wordKey);
    const TShape* shape = found != s.kept.end() ? &found->second : nullptr;
    TShape shaped;
    if (!shape) {
      if (!ShapeAlone(font, buffer, word, length, features, featureCount, shapers, shaped)) return false;
      shape = &shaped;
    }
    for (size_t g = 0; g < shape->infos.size(); ++g) {
      whole.infos.push_back(shape->infos[g]);
      whole.infos.back().cluster += unsigned(starts[w]);
      whole.positions.push_back(shape->positions[g]);
    }
    if (shape == &shaped) KeepShape(s, std::move(wordKey), std::move(shaped));
  }
  if (!PutShape(buffer, whole, text)) return false;
  gMadeOfWords.fetch_add(1, std::memory_order_relaxed);
  KeepShape(s, std::move(key), std::move(whole));
  return true;
}

}  // namespace

namespace quelvo::report {

TKeptShapes::TKeptShapes() { ++tScopes; }

TKeptShapes::~TKeptShapes() {
  if (--tScopes == 0) {
    TThreadShapes& s = Shapes();
    s.kept.clear();
    s.keptBytes = 0;
    s.words.clear();
    s.added = nullptr;
    s.addedText.clear();
  }
}

long TKeptShapes::Answered() { return gAnswered.load(); }

long TKeptShapes::MadeOfWords() { return gMadeOfWords.load(); }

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
  const std::string settings = SettingsOf(s, font, buffer, features, featureCount, shapers);
  if (s.added == buffer) s.added = nullptr;  // shaped: its text is known no more
  if (settings.empty()) return RealShapeFull()(font, buffer, features, featureCount, shapers);
  std::string key = KeyOf(settings, s.addedText.data(), s.addedText.size());
  const auto found = s.kept.find(key);
  if (found != s.kept.end() && PutShape(buffer, found->second, s.addedText)) {
    gAnswered.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  if (MadeOfWords(s, settings, key, font, buffer, features, featureCount, shapers)) return true;
  const hb_bool_t shaped = RealShapeFull()(font, buffer, features, featureCount, shapers);
  if (shaped && hb_buffer_allocation_successful(buffer)) Keep(s, std::move(key), buffer);
  return shaped;
}
