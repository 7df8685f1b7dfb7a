#pragma once
// Qt's PDF engine compresses the content of every page with zlib at zlib's
// default level, and offers no setting for it. The page content is drawing
// operators written glyph by glyph, which zlib's fastest level packs almost
// as well (about 4 % more bytes for a whole contract with its pictures) in a
// fraction of the time: at the default level the compression was an eighth
// of the time a batch of contracts takes from merge to PDF file.
//
// While a TFastPageCompression lives in a thread, every zlib stream begun in
// that thread at the default level is begun at the fastest level instead.
// Streams begun at a level of their own, and all streams of other threads or
// outside such a scope, keep the level they ask for.
namespace quelvo::report {

class TFastPageCompression {
 public:
  TFastPageCompression();
  ~TFastPageCompression();
  TFastPageCompression(const TFastPageCompression&) = delete;
  TFastPageCompression& operator=(const TFastPageCompression&) = delete;
};

}  // namespace quelvo::report
