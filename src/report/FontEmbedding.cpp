#include "report/FontEmbedding.h"

#include "report/NextFunction.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr FT_ULong kPlane = 0x10000;                // the characters a table holds
constexpr FT_UInt kNotAsked = 0xFFFFFFFFu;          // a glyph count is never this large
constexpr size_t kMostMaps = 64;                    // tables kept, 256 KiB each
constexpr FT_ULong kLargestMapBytes = 4u << 20;     // a larger "cmap" table is passed on

using TGetCharIndex = FT_UInt (*)(FT_Face, FT_ULong);
using TDoneFace = FT_Error (*)(FT_Face);
using TLoadGlyph = FT_Error (*)(FT_Face, FT_UInt, FT_Int32);

TGetCharIndex RealGetCharIndex() {
  static const TGetCharIndex real = quelvo::report::NextFunction<TGetCharIndex>("FreeType", "FT_Get_Char_Index");
  return real;
}

TDoneFace RealDoneFace() {
  static const TDoneFace real = quelvo::report::NextFunction<TDoneFace>("FreeType", "FT_Done_Face");
  return real;
}

TLoadGlyph RealLoadGlyph() {
  static const TLoadGlyph real = quelvo::report::NextFunction<TLoadGlyph>("FreeType", "FT_Load_Glyph");
  return real;
}

// The glyphs of one character map, filled as they are asked for. Two threads
// asking for one character both get FreeType's one answer, so either store
// stands.
struct TMapTable {
  std::string key;
  std::unique_ptr<std::atomic<FT_UInt>[]> glyphs{new std::atomic<FT_UInt>[kPlane]};
  TMapTable() {
    for (FT_ULong c = 0; c < kPlane; ++c) glyphs[c].store(kNotAsked, std::memory_order_relaxed);
  }
};

struct TMapStore {
  std::mutex mutex;
  std::vector<std::unique_ptr<TMapTable>> tables;
};

TMapStore& Store() {
  static TMapStore store;
  return store;
}

// What FreeType reads to tell a character's glyph: the font's "cmap" table,
// the subtable the face selected and the face's glyph count. Empty when the
// face is of another kind (no such table) or its map is too large to keep.
std::string MapKey(FT_Face face) {
  if (!face->charmap || !FT_IS_SFNT(face)) return {};
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, TTAG_cmap, 0, nullptr, &length) != 0 || length == 0 || length > kLargestMapBytes)
    return {};
  std::string key(length, '\0');
  if (FT_Load_Sfnt_Table(face, TTAG_cmap, 0, reinterpret_cast<FT_Byte*>(key.data()), &length) != 0) return {};
  const long ids[] = {FT_Get_Charmap_Index(face->charmap), face->charmap->platform_id, face->charmap->encoding_id,
                      long(face->charmap->encoding), face->num_glyphs};
  key.append(reinterpret_cast<const char*>(ids), sizeof ids);
  return key;
}

TMapTable* TableOf(const std::string& key) {
  TMapStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mutex);
  for (const auto& table : store.tables)
    if (table->key == key) return table.get();
  if (store.tables.size() >= kMostMaps) return nullptr;
  auto table = std::make_unique<TMapTable>();
  table->key = key;
  store.tables.push_back(std::move(table));
  return store.tables.back().get();
}

// A face this thread asked about in its scope, with the map it had selected
// and its table (null: passed on). A face is forgotten when it is done with,
// and all of them when the scope ends, so that a face made later at the same
// address is never taken for one seen before. Plain data, with nothing to
// destroy: Qt lets go of a thread's faces after the thread's own variables
// are gone.
struct TFaceSeen {
  FT_Face face;
  FT_CharMap charmap;
  TMapTable* table;
};

// A thread's scopes and faces. Linked into a program, the linker reaches
// them at a fixed offset of the thread, without a call to find them at each
// of the 65,536 questions of a font. No model is forced: in the module, which
// is loaded with dlopen, a forced fixed offset would put all of the module's
// thread storage in the little static room the loader keeps, and the module
// would not load once that storage outgrew it (there Qt reaches FreeType
// directly, and none of these answers is used).
struct TThreadMaps {
  static constexpr int kFaces = 16;
  int scopes = 0;
  int count = 0;
  TFaceSeen faces[kFaces];

  void Forget(FT_Face face) {
    int kept = 0;
    for (int i = 0; i < count; ++i)
      if (faces[i].face != face) faces[kept++] = faces[i];
    count = kept;
  }

  // The table of face: a font asks its 65,536 questions in a row, so the last
  // face asked about comes first.
  TMapTable* TableFor(FT_Face face) {
    if (count > 0 && faces[count - 1].face == face && faces[count - 1].charmap == face->charmap)
      return faces[count - 1].table;
    return Seen(face);
  }

  __attribute__((noinline)) TMapTable* Seen(FT_Face face) {
    for (int i = 0; i < count; ++i) {
      if (faces[i].face == face && faces[i].charmap == face->charmap) {
        const TFaceSeen seen = faces[i];  // moved last
        std::copy(faces + i + 1, faces + count, faces + i);
        faces[count - 1] = seen;
        return seen.table;
      }
    }
    const std::string key = MapKey(face);
    TMapTable* table = key.empty() ? nullptr : TableOf(key);
    Forget(face);
    if (count == kFaces) {  // the oldest goes
      std::copy(faces + 1, faces + kFaces, faces);
      --count;
    }
    faces[count++] = {face, face->charmap, table};
    return table;
  }
};

thread_local TThreadMaps tMaps;

}  // namespace

namespace quelvo::report {

TFastFontEmbedding::TFastFontEmbedding() { ++tMaps.scopes; }

TFastFontEmbedding::~TFastFontEmbedding() {
  if (--tMaps.scopes == 0) tMaps.count = 0;
}

}  // namespace quelvo::report

// FreeType's FT_Get_Char_Index, FT_Load_Glyph and FT_Done_Face, which Qt's
// font engine reaches through the dynamic linker. Defined in the program,
// these come first; each does what FreeType's does, by way of it.
extern "C" FT_UInt FT_Get_Char_Index(FT_Face face, FT_ULong charcode) {
  TThreadMaps& maps = tMaps;
  if (maps.scopes > 0 && face && charcode < kPlane) {
    if (TMapTable* table = maps.TableFor(face)) {
      std::atomic<FT_UInt>& slot = table->glyphs[charcode];
      FT_UInt glyph = slot.load(std::memory_order_relaxed);
      if (glyph == kNotAsked) [[unlikely]] {
        glyph = RealGetCharIndex()(face, charcode);
        slot.store(glyph, std::memory_order_relaxed);
      }
      return glyph;
    }
  }
  return RealGetCharIndex()(face, charcode);
}

extern "C" FT_Error FT_Done_Face(FT_Face face) {
  tMaps.Forget(face);
  return RealDoneFace()(face);
}

extern "C" FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyph, FT_Int32 flags) {
  if (tMaps.scopes > 0) flags |= FT_LOAD_NO_HINTING;
  return RealLoadGlyph()(face, glyph, flags);
}
