#pragma once
// Qt lays text out by handing each run of one font and script to HarfBuzz
// (hb_shape_full), and the documents of a run repeat the same paragraphs,
// headings and labels contract after contract: shaping them anew was a
// sixteenth of a parallel run's time.
//
// While a TKeptShapes lives in a thread, the glyphs HarfBuzz gives for a run
// shaped in that thread are kept, and the same run shaped again is answered
// with them. The same run is everything the glyphs depend on: the font
// object and its settings (face, scale, sizes, slant, variations, and Qt's
// design-metrics choice kept on the font), the text, the buffer's direction,
// script, language, flags, cluster level and special glyphs, its Unicode
// functions, the features and the shapers asked for. Only a buffer that
// holds exactly one text added whole by hb_buffer_add_utf16 (no context
// around it), as Qt's layout fills its own, is answered from kept glyphs;
// any other is shaped by HarfBuzz as always. A run not kept whole is made of
// the kept glyphs of its words where the font lets that give exactly what
// HarfBuzz gives for the whole run (KeptShapes.cpp says when). The kept
// glyphs are forgotten when the thread's last scope ends, and a thread keeps
// a bounded number.
namespace quelvo::report {

class TKeptShapes {
 public:
  TKeptShapes();
  ~TKeptShapes();
  TKeptShapes(const TKeptShapes&) = delete;
  TKeptShapes& operator=(const TKeptShapes&) = delete;

  // The runs answered from kept glyphs since the process started (for tests).
  static long Answered();
  // The runs made of the kept glyphs of their words (for tests).
  static long MadeOfWords();
};

}  // namespace quelvo::report
