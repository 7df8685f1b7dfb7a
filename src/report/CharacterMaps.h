#pragma once
// When Qt's PDF engine embeds a font, it writes the font's map back from
// glyphs to characters by asking FreeType for the glyph of each of the 65,536
// characters of the Basic Multilingual Plane, one call each, for every font
// of every file it writes: about 17 M instructions a font, half of what a
// batch of documents costs beyond its pages.
//
// While a TCachedCharacterMaps lives in a thread, that thread's questions to
// FreeType for the glyph of a character are answered from a table kept for
// the process, one for each character map: a font's second file, in this
// thread or another, asks FreeType nothing it was asked before. A character
// map is told by its own bytes (the font's "cmap" table), the subtable the
// face has selected and the face's glyph count, which are all FreeType reads
// to answer; faces of other kinds than TrueType and OpenType, characters past
// the plane, and all questions outside such a scope are passed on as they
// come.
namespace quelvo::report {

class TCachedCharacterMaps {
 public:
  TCachedCharacterMaps();
  ~TCachedCharacterMaps();
  TCachedCharacterMaps(const TCachedCharacterMaps&) = delete;
  TCachedCharacterMaps& operator=(const TCachedCharacterMaps&) = delete;
};

}  // namespace quelvo::report
