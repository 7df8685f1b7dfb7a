#pragma once
// Qt's PDF engine compresses the content of every page with zlib at zlib's
// default level, and offers no setting for it. The page content is drawing
// operators written glyph by glyph; at zlib's default level its compression
// was an eighth of the time a batch of contracts takes from merge to PDF
// file, and still the largest single cost at zlib's fastest level.
//
// While a TFastPageCompression lives in a thread, every zlib stream begun in
// that thread at the default level is compressed whole, when it finishes, by
// libdeflate's fastest level: the same zlib format (any reader inflates it),
// about as small as zlib's fastest level, in a fraction of its time. Such a
// stream takes the two flushes Qt's engine gives, none and Z_FINISH; any
// other flush is refused (Z_STREAM_ERROR), as only the whole stream can be
// given. Streams begun at a level of their own, and all streams of other
// threads or outside such a scope, are zlib's own.
namespace quelvo::report {

class TFastPageCompression {
 public:
  TFastPageCompression();
  ~TFastPageCompression();
  TFastPageCompression(const TFastPageCompression&) = delete;
  TFastPageCompression& operator=(const TFastPageCompression&) = delete;
};

}  // namespace quelvo::report
