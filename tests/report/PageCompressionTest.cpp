// Inside a fast page compression scope, zlib streams begun at the default
// level are begun at the fastest one; nothing else changes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArray>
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

// Through a stream begun with deflateInit, as Qt's PDF engine begins its own.
QByteArray Deflated(const QByteArray& data, int level) {
  z_stream stream{};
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

TEST(PageCompression, TheDefaultLevelIsTheFastestOnlyInTheScopesOwnThread) {
  const QByteArray content = PageContent();
  const QByteArray fastest = Compressed(content, Z_BEST_SPEED);
  const QByteArray usual = Compressed(content, Z_DEFAULT_COMPRESSION);
  const QByteArray best = Compressed(content, Z_BEST_COMPRESSION);
  ASSERT_NE(fastest, usual);
  EXPECT_EQ(Deflated(content, Z_DEFAULT_COMPRESSION), usual);
  {
    const TFastPageCompression fast;
    EXPECT_EQ(Deflated(content, Z_DEFAULT_COMPRESSION), fastest);
    EXPECT_EQ(Deflated(content, Z_BEST_COMPRESSION), best);  // a level of its own is kept
    {
      const TFastPageCompression nested;
      EXPECT_EQ(Deflated(content, Z_DEFAULT_COMPRESSION), fastest);
    }
    EXPECT_EQ(Deflated(content, Z_DEFAULT_COMPRESSION), fastest);
    QByteArray elsewhere;
    std::thread([&] { elsewhere = Deflated(content, Z_DEFAULT_COMPRESSION); }).join();
    EXPECT_EQ(elsewhere, usual);
  }
  EXPECT_EQ(Deflated(content, Z_DEFAULT_COMPRESSION), usual);
  // Fast, and still a small fraction of the content.
  EXPECT_LT(fastest.size(), content.size() / 4);
}

}  // namespace
