// Inside a fast page compression scope, zlib streams begun at the default
// level are compressed whole by libdeflate's fastest level, given out in as
// many calls as the caller's buffer needs; nothing else changes.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <QByteArray>
#include <algorithm>
#include <thread>

#include "report/PageCompression.h"

using quelvo::report::TFastPageCompression;

namespace {

// Page content as Qt's PDF engine writes it: text placed glyph by glyph.
QByteArray PageContent() {
  QByteArray content;
  for (int i = 0; i < 4000; ++i)
    content += "BT /F1 12 Tf 1 0 0 -1 " + QByteArray::number(72 + (i * 37) % 460) + " " +
               QByteArray::number(700 - i / 12) + " Tm <00" + QByteArray::number(36 + i % 40, 16) + "> Tj ET\n";
  return content;
}

// Through a stream begun with deflateInit, as Qt's PDF engine begins its own
// (in the given z_stream, or one of its own).
QByteArray Deflated(const QByteArray& data, int level, z_stream* in = nullptr) {
  z_stream own{};
  z_stream& stream = in ? *in : own;
  stream = z_stream{};
  EXPECT_EQ(deflateInit(&stream, level), Z_OK);
  QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream.avail_in = uInt(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(qsizetype(stream.total_out));
  deflateEnd(&stream);
  return out;
}

// zlib's one-call compression at a level (computed outside every scope).
QByteArray Compressed(const QByteArray& data, int level) {
  uLongf size = compressBound(uLong(data.size()));
  QByteArray out(int(size), '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                      uLong(data.size()), level),
            Z_OK);
  out.resize(qsizetype(size));
  return out;
}

// libdeflate's fastest level, in zlib's format.
QByteArray Whole(const QByteArray& data) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(1);
  QByteArray out(qsizetype(libdeflate_zlib_compress_bound(c, size_t(data.size()))), '\0');
  out.resize(qsizetype(libdeflate_zlib_compress(c, data.constData(), size_t(data.size()), out.data(), size_t(out.size()))));
  libdeflate_free_compressor(c);
  return out;
}

QByteArray Inflated(const QByteArray& data, qsizetype size) {
  QByteArray out(size, '\0');
  uLongf length = uLongf(size);
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.constData()),
                       uLong(data.size())),
            Z_OK);
  out.resize(qsizetype(length));
  return out;
}

// As Qt's PDF engine feeds a stream: input in chunks with Z_NO_FLUSH, each
// call with an output buffer of `chunk` bytes, then Z_FINISH until the end.
struct TChunked {
  QByteArray out;
  int finishCalls = 0;
  int endResult = Z_OK;
  uLong totalIn = 0, adler = 0;
};

TChunked DeflatedInChunks(const QByteArray& data, int chunk) {
  TChunked r;
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
  QByteArray buffer(chunk, '\0');
  auto take = [&] {
    r.out.append(buffer.constData(), chunk - qsizetype(stream.avail_out));
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = uInt(chunk);
  };
  stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
  stream.avail_out = uInt(chunk);
  for (qsizetype at = 0; at < data.size(); at += chunk) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + at));
    stream.avail_in = uInt(std::min<qsizetype>(chunk, data.size() - at));
    EXPECT_EQ(deflate(&stream, Z_NO_FLUSH), Z_OK);
    EXPECT_EQ(stream.avail_in, 0u);
    take();
  }
  int ret;
  do {
    ret = deflate(&stream, Z_FINISH);
    ++r.finishCalls;
    take();
  } while (ret == Z_OK);
  EXPECT_EQ(ret, Z_STREAM_END);
  EXPECT_EQ(qsizetype(stream.total_out), r.out.size());
  r.totalIn = stream.total_in;
  r.adler = stream.adler;
  r.endResult = deflateEnd(&stream);
  return r;
}

TEST(PageCompression, TheDefaultLevelIsCompressedWholeOnlyInTheScopesOwnThread) {
  const QByteArray content = PageContent();
  const QByteArray usual = Compressed(content, Z_DEFAULT_COMPRESSION);
  const QByteArray best = Compressed(content, Z_BEST_COMPRESSION);
  const QByteArray whole = Whole(content);
  ASSERT_NE(whole, usual);
  EXPECT_EQ(Deflated(content, Z_DEFAULT_COMPRESSION), usual);
  {
    const TFastPageCompression fast;
    EXPECT_EQ(Deflated(content, Z_DEFAULT_COMPRESSION), whole);
    EXPECT_EQ(Deflated(content, Z_BEST_COMPRESSION), best);  // a level of its own is kept
    {
      const TFastPageCompression nested;
      EXPECT_EQ(Deflated(content, Z_DEFAULT_COMPRESSION), whole);
    }
    EXPECT_EQ(Deflated(content, Z_DEFAULT_COMPRESSION), whole);
    QByteArray elsewhere;
    std::thread([&] { elsewhere = Deflated(content, Z_DEFAULT_COMPRESSION); }).join();
    EXPECT_EQ(elsewhere, usual);
  }
  EXPECT_EQ(Deflated(content, Z_DEFAULT_COMPRESSION), usual);
  // Still a small fraction of the content, about as small as zlib's fastest level.
  EXPECT_LT(whole.size(), content.size() / 4);
  EXPECT_LT(whole.size(), Compressed(content, Z_BEST_SPEED).size() * 11 / 10);
  EXPECT_EQ(Inflated(whole, content.size()), content);
}

TEST(PageCompression, AWholeStreamTakesChunksAndGivesItsOutputInAsManyCallsAsItNeeds) {
  const TFastPageCompression fast;
  const QByteArray content = PageContent();
  for (int chunk : {1 << 16, 4096, 7}) {
    SCOPED_TRACE(chunk);
    const TChunked r = DeflatedInChunks(content, chunk);
    EXPECT_EQ(r.out, Whole(content));
    EXPECT_EQ(r.totalIn, uLong(content.size()));
    EXPECT_EQ(r.adler, adler32(1, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));
    EXPECT_EQ(r.endResult, Z_OK);
    EXPECT_EQ(r.finishCalls, int((r.out.size() + chunk - 1) / chunk));
  }
  // Nothing in: the empty stream, as any reader inflates it.
  const TChunked empty = DeflatedInChunks(QByteArray(), 64);
  EXPECT_EQ(Inflated(empty.out, 16), QByteArray());
}

TEST(PageCompression, AWholeStreamRefusesWhatOnlyAStreamingCompressorCanDo) {
  const TFastPageCompression fast;
  const QByteArray content = PageContent();
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
  QByteArray buffer(64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
  stream.avail_in = uInt(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
  stream.avail_out = uInt(buffer.size());
  EXPECT_EQ(deflate(&stream, Z_SYNC_FLUSH), Z_STREAM_ERROR);
  EXPECT_EQ(deflate(&stream, Z_NO_FLUSH), Z_OK);
  EXPECT_EQ(deflate(&stream, Z_NO_FLUSH), Z_BUF_ERROR);  // nothing left to take
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_OK);          // 64 bytes given, more to come
  EXPECT_EQ(deflate(&stream, Z_NO_FLUSH), Z_STREAM_ERROR);
  // zlib's other calls see a stream zlib never began, and refuse it.
  EXPECT_EQ(deflateParams(&stream, 9, Z_DEFAULT_STRATEGY), Z_STREAM_ERROR);
  // Ended before its output was taken: discarded, and said so.
  EXPECT_EQ(deflateEnd(&stream), Z_DATA_ERROR);
}

TEST(PageCompression, AStreamBegunAnewWhereAWholeOneWasNeverEndedIsZlibsOwn) {
  const QByteArray content = PageContent();
  z_stream stream{};
  {
    const TFastPageCompression fast;
    ASSERT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
    stream.avail_in = uInt(content.size());
    ASSERT_EQ(deflate(&stream, Z_NO_FLUSH), Z_OK);
    // never ended
  }
  EXPECT_EQ(Deflated(content, Z_DEFAULT_COMPRESSION, &stream), Compressed(content, Z_DEFAULT_COMPRESSION));
}

}  // namespace
