#pragma once
// Qt's PDF engine embeds each font of a file as the file ends, at a cost of
// its own for every font of every file, a third of what a batch of documents
// costs beyond its pages. Two of its steps ask FreeType for far more than
// they need:
// - the map back from glyphs to characters asks for the glyph of each of the
//   65,536 characters of the Basic Multilingual Plane, one call each (about
//   17 M instructions a font);
// - each glyph's width is read from the glyph loaded at the font's own
//   design size with its hinting program run, after FreeType has set the size
//   anew (and so runs the font's size program again) for every glyph.
//
// While a TFastFontEmbedding lives in a thread:
// - that thread's questions to FreeType for the glyph of a character are
//   answered from a table kept for the process, one for each character map: a
//   font's second file, in this thread or another, asks FreeType nothing it
//   was asked before. A character map is told by its own bytes (the font's
//   "cmap" table), the subtable the face has selected and the face's glyph
//   count, which are all FreeType reads to answer; faces of other kinds than
//   TrueType and OpenType, and characters past the plane, are passed on;
// - glyphs that thread loads are loaded without hinting. The widths are the
//   same: FreeType's hinting (its default interpreter) leaves advance widths
//   as the font designs them, and at the design size they are whole units.
// Outside such a scope every question goes to FreeType as it comes.
namespace quelvo::report {

class TFastFontEmbedding {
 public:
  TFastFontEmbedding();
  ~TFastFontEmbedding();
  TFastFontEmbedding(const TFastFontEmbedding&) = delete;
  TFastFontEmbedding& operator=(const TFastFontEmbedding&) = delete;
};

}  // namespace quelvo::report
