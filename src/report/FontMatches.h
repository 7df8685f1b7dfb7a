#pragma once
// Each thread that lays out text keeps font engines of its own, and Qt makes
// each engine under one lock for the whole process, asking fontconfig to
// apply its configuration to the font's pattern and to match it against the
// installed fonts: a few milliseconds a font, spent again by every thread.
// Workers that start together queue on that lock for their first document.
//
// While a TSharedFontMatches lives, in any thread, fontconfig's answers to
// those questions (FcConfigSubstitute, FcFontMatch, FcFontRenderPrepare) are
// kept for the process: a pattern asked again, value for value and binding
// for binding, under the same configuration and kind, gets the first answer
// again without fontconfig working it out anew. The answers are forgotten
// when the last scope ends, so a configuration changed between runs (a font
// added to the application) is asked again. Outside every scope each question
// goes to fontconfig as it comes.
namespace quelvo::report {

class TSharedFontMatches {
 public:
  TSharedFontMatches();
  ~TSharedFontMatches();
  TSharedFontMatches(const TSharedFontMatches&) = delete;
  TSharedFontMatches& operator=(const TSharedFontMatches&) = delete;

  // The questions answered from the kept ones since the process started (for tests).
  static long Answered();
};

}  // namespace quelvo::report
