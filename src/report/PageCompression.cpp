#include "report/PageCompression.h"

#include <zlib.h>

namespace {

thread_local int tFastScopes = 0;

}  // namespace

namespace quelvo::report {

TFastPageCompression::TFastPageCompression() { ++tFastScopes; }

TFastPageCompression::~TFastPageCompression() { --tFastScopes; }

}  // namespace quelvo::report

// zlib's deflateInit() is a macro over deflateInit_(), which Qt's PDF engine
// reaches through the dynamic linker. Defined in the program, this one comes
// first; it begins the stream as zlib's own does (deflateInit2_ with zlib's
// defaults for method, window and memory), at the fastest level when a scope
// above asks for it.
extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize) {
  if (level == Z_DEFAULT_COMPRESSION && tFastScopes > 0) level = Z_BEST_SPEED;
  return deflateInit2_(stream, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version, streamSize);
}
