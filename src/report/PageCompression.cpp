#include "report/PageCompression.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "report/NextFunction.h"

namespace {

thread_local int tFastScopes = 0;
thread_local int tWholeStreams = 0;  // open in this thread

using TDeflate = int (*)(z_streamp, int);
using TDeflateEnd = int (*)(z_streamp);

TDeflate RealDeflate() {
  static const TDeflate real = quelvo::report::NextFunction<TDeflate>("zlib", "deflate");
  return real;
}

TDeflateEnd RealDeflateEnd() {
  static const TDeflateEnd real = quelvo::report::NextFunction<TDeflateEnd>("zlib", "deflateEnd");
  return real;
}

// A stream compressed whole when it finishes: its input is kept until then,
// and its output handed out in as many calls as the caller's buffer needs.
struct TWholeStream {
  z_streamp stream = nullptr;
  std::vector<unsigned char> in;
  std::vector<unsigned char> out;
  size_t handed = 0;
  bool compressed = false;
};

struct TCompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// The whole streams a thread has open (Qt's PDF engine has one at a time),
// the finished ones kept for their buffers, and the thread's compressor.
struct TThreadStreams {
  std::vector<std::unique_ptr<TWholeStream>> open;
  std::unique_ptr<TWholeStream> spare;
  std::unique_ptr<libdeflate_compressor, TCompressorDeleter> compressor;
};

TThreadStreams& Streams() {
  // On the heap, so that the thread storage of a module this is linked into
  // stays small.
  thread_local const std::unique_ptr<TThreadStreams> streams = std::make_unique<TThreadStreams>();
  return *streams;
}

TWholeStream* WholeStreamOf(z_streamp stream) {
  if (!stream || tWholeStreams == 0) return nullptr;
  for (const auto& w : Streams().open)
    if (w->stream == stream) return w.get();
  return nullptr;
}

void BeginWholeStream(z_streamp stream) {
  TThreadStreams& streams = Streams();
  std::unique_ptr<TWholeStream> w = streams.spare ? std::move(streams.spare) : std::make_unique<TWholeStream>();
  w->stream = stream;
  w->in.clear();
  w->out.clear();
  w->handed = 0;
  w->compressed = false;
  streams.open.push_back(std::move(w));
  ++tWholeStreams;
  // zlib's state stays empty: any other zlib call on the stream is refused
  // as one on a stream zlib never began, instead of reading our buffers.
  stream->state = Z_NULL;
  stream->msg = Z_NULL;
  stream->total_in = stream->total_out = 0;
  stream->data_type = Z_UNKNOWN;
  stream->adler = 1;
}

void EndWholeStream(TWholeStream* w) {
  TThreadStreams& streams = Streams();
  const auto at = std::find_if(streams.open.begin(), streams.open.end(), [w](const auto& o) { return o.get() == w; });
  std::unique_ptr<TWholeStream> ended = std::move(*at);
  streams.open.erase(at);
  --tWholeStreams;
  ended->stream = nullptr;
  if (ended->in.capacity() <= (4u << 20)) streams.spare = std::move(ended);  // a huge one is not kept
}

void CompressWhole(TWholeStream& w) {
  TThreadStreams& streams = Streams();
  if (!streams.compressor) streams.compressor.reset(libdeflate_alloc_compressor(1));
  if (!streams.compressor) throw std::bad_alloc();
  w.out.resize(libdeflate_zlib_compress_bound(streams.compressor.get(), w.in.size()));
  const size_t size =
      libdeflate_zlib_compress(streams.compressor.get(), w.in.data(), w.in.size(), w.out.data(), w.out.size());
  w.out.resize(size);
  w.compressed = true;
  w.stream->adler = uLong(libdeflate_adler32(1, w.in.data(), w.in.size()));
}

// zlib's deflate() on a whole stream: input is taken until Z_FINISH, then
// the compressed stream is given out, Z_OK while some is left, Z_STREAM_END
// with the last of it.
int DeflateWhole(TWholeStream& w, int flush) {
  z_streamp s = w.stream;
  if (flush != Z_NO_FLUSH && flush != Z_FINISH) return Z_STREAM_ERROR;  // only the whole stream can be given
  if ((s->avail_in > 0 && !s->next_in) || (s->avail_out > 0 && !s->next_out)) return Z_STREAM_ERROR;
  if (w.compressed && (flush != Z_FINISH || s->avail_in > 0)) return Z_STREAM_ERROR;
  bool progress = false;
  if (s->avail_in > 0) {
    w.in.insert(w.in.end(), s->next_in, s->next_in + s->avail_in);
    s->total_in += s->avail_in;
    s->next_in += s->avail_in;
    s->avail_in = 0;
    progress = true;
  }
  if (flush != Z_FINISH) return progress ? Z_OK : Z_BUF_ERROR;
  if (!w.compressed) {
    try {
      CompressWhole(w);
    } catch (const std::bad_alloc&) {
      return Z_MEM_ERROR;
    }
  }
  const size_t n = std::min(size_t(s->avail_out), w.out.size() - w.handed);
  if (n > 0) {
    std::memcpy(s->next_out, w.out.data() + w.handed, n);
    w.handed += n;
    s->next_out += n;
    s->avail_out -= uInt(n);
    s->total_out += n;
    progress = true;
  }
  if (w.handed == w.out.size()) return Z_STREAM_END;
  return progress ? Z_OK : Z_BUF_ERROR;
}

}  // namespace

namespace quelvo::report {

TFastPageCompression::TFastPageCompression() { ++tFastScopes; }

TFastPageCompression::~TFastPageCompression() { --tFastScopes; }

}  // namespace quelvo::report

// zlib's deflateInit() is a macro over deflateInit_(), which Qt's PDF engine
// reaches through the dynamic linker, and so are deflate() and deflateEnd().
// Defined in the program, these come first. A stream begun at the default
// level inside a scope is a whole stream; any other is begun as zlib's own
// deflateInit_ begins it (deflateInit2_ with zlib's defaults for method,
// window and memory) and passed on to zlib.
extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize) {
  // A stream begun anew is not the whole stream an earlier one at its
  // address was (one its caller never ended).
  if (TWholeStream* stale = WholeStreamOf(stream)) EndWholeStream(stale);
  if (level == Z_DEFAULT_COMPRESSION && tFastScopes > 0) {
    if (!version || version[0] != ZLIB_VERSION[0] || streamSize != int(sizeof(z_stream))) return Z_VERSION_ERROR;
    if (!stream) return Z_STREAM_ERROR;
    try {
      BeginWholeStream(stream);
    } catch (const std::bad_alloc&) {
      return Z_MEM_ERROR;
    }
    return Z_OK;
  }
  return deflateInit2_(stream, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version, streamSize);
}

extern "C" int deflate(z_streamp stream, int flush) {
  if (TWholeStream* w = WholeStreamOf(stream)) return DeflateWhole(*w, flush);
  return RealDeflate()(stream, flush);
}

extern "C" int deflateEnd(z_streamp stream) {
  if (TWholeStream* w = WholeStreamOf(stream)) {
    // As zlib: ending a stream that took input before all its output was
    // taken discards it, and says so.
    const bool whole = w->compressed ? w->handed == w->out.size() : w->in.empty();
    EndWholeStream(w);
    return whole ? Z_OK : Z_DATA_ERROR;
  }
  return RealDeflateEnd()(stream);
}
