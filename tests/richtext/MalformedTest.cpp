// Damaged RTF: the reader gives the best document it can, or ERtfError, and
// always comes back.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextTable>
#include <random>

#include "DocumentDump.h"
#include "common/TestSupport.h"
#include "richtext/RtfNormalizer.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfTokenizer.h"
#include "richtext/RtfWriter.h"

using namespace quelvo::richtext;

namespace {

QByteArray Repeat(const QByteArray& s, int n) {
  QByteArray out;
  out.reserve(s.size() * n);
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Case {
  const char* name;
  QByteArray rtf;
  const char* mustContain;  // text the best-effort document keeps ("" for none)
};

}  // namespace

class Malformed : public ::testing::TestWithParam<Case> {};

TEST_P(Malformed, GivesABestEffortDocument) {
  const Case& c = GetParam();
  QElapsedTimer timer;
  timer.start();
  QTextDocument doc;
  ASSERT_NO_THROW(ReadRtf(c.rtf, &doc)) << c.name;
  EXPECT_TRUE(quelvo::test::DocumentText(doc).contains(QString::fromUtf8(c.mustContain))) << c.name;
  // What was read can always be written and read again.
  QTextDocument again;
  ASSERT_NO_THROW(ReadRtf(WriteRtf(doc), &again));
  EXPECT_EQ(quelvo::test::DocumentText(again), quelvo::test::DocumentText(doc)) << c.name;
  // A hang guard, not a speed target.
  EXPECT_LT(timer.elapsed(), 20000) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Malformed,
    ::testing::Values(
        Case{"unclosed_groups", "{\\rtf1 {\\b uno {\\i dos", "uno dos"},
        Case{"extra_closing_braces", "{\\rtf1 uno}} dos}}}", "uno"},
        Case{"text_after_root", "{\\rtf1 uno} dos", "dos"},
        Case{"deep_nesting", "{\\rtf1 " + Repeat("{", 200000) + "hondo" + Repeat("}", 200000) + " fin}", "hondo fin"},
        Case{"deep_nesting_unclosed", "{\\rtf1 " + Repeat("{\\b ", 100000) + "x", "x"},
        Case{"truncated_picture_hex", "{\\rtf1 a{\\pict\\pngblip\\picw10\\pich10 89504E470D0A1A0A0000", "a"},
        Case{"truncated_picture_odd_nibble", "{\\rtf1 a{\\pict\\jpegblip FFD8F}b}", "ab"},
        Case{"bin_past_end", "{\\rtf1 a{\\pict\\pngblip\\bin999999 xyz", "a"},
        Case{"negative_bin", "{\\rtf1 a\\bin-5 b}", "ab"},
        Case{"garbage_after_header", "{\\rtf1 \x01\x02\xff\xfe\\\\\\'zz\\'4\\u\\uc-5 ok}", "ok"},
        Case{"lone_backslash_at_end", "{\\rtf1 fin\\", "fin"},
        Case{"huge_parameters", "{\\rtf1\\uc99999999\\u99999999\\fs-99999999\\li2147483647\\sl-2147483648 x\\par}", ""},
        Case{"huge_word", "{\\rtf1 \\" + Repeat("a", 100000) + " x}", "x"},
        Case{"font_table_garbage", "{\\rtf1{\\fonttbl{\\f0\\fcharset999 A;}{\\f-1 B}\\f2;;}{\\f0 t}}", "t"},
        Case{"color_table_garbage", "{\\rtf1{\\colortbl;\\red999\\green-4;;\\blue;}{\\cf9999\\cf-1\\cb2 t}}", "t"},
        Case{"style_loop", "{\\rtf1{\\stylesheet{\\s1\\sbasedon2 A;}{\\s2\\sbasedon1 B;}}\\s1 t\\par}", "t"},
        Case{"cell_without_table", "{\\rtf1 a\\cell b\\row c\\nestcell d\\nestrow e}", "e"},
        Case{"row_without_cells", "{\\rtf1 \\trowd\\cellx100\\row\\row x}", "x"},
        Case{"intbl_never_closed", "{\\rtf1 \\intbl a\\par b\\par", "b"},
        Case{"itap_deep", "{\\rtf1 \\intbl\\itap99 a\\nestcell\\nestrow\\itap3 b\\cell}", "b"},
        Case{"many_cells", "{\\rtf1 \\trowd" + Repeat("\\cellx1", 5000) + Repeat("c\\cell ", 5000) + "\\row}", "c"},
        Case{"many_columns", [] {
               QByteArray s = "{\\rtf1 \\trowd";
               for (int i = 1; i <= 300; ++i) s += "\\cellx" + QByteArray::number(i * 10);
               return s + Repeat("c\\cell ", 300) + "\\row fin}";
             }(), "fin"},
        Case{"many_rows", "{\\rtf1 " + Repeat("\\trowd\\cellx100\\cellx200 a\\cell b\\cell\\row", 3000) + "}", "a"},
        Case{"decreasing_cellx", "{\\rtf1 \\trowd\\cellx500\\cellx100\\cellx-300 a\\cell b\\cell c\\cell\\row}", "c"},
        Case{"merge_without_anchor", "{\\rtf1 \\trowd\\clvmrg\\cellx100\\clmrg\\cellx200 a\\cell b\\cell\\row}", "a"},
        Case{"page_in_cell", "{\\rtf1 \\trowd\\cellx100\\intbl a\\page b\\cell\\row}", "ab"},
        Case{"picture_huge_size", [] {
               // A PNG header claiming 60000 x 60000 pixels.
               QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\xea\x60\x00\x00\xea\x60\x08\x02\x00\x00\x00",
                              29);
               return "{\\rtf1 a{\\pict\\pngblip " + png.toHex() + "}b}";
             }(), "ab"},
        Case{"nested_pict", "{\\rtf1 {\\pict\\pngblip{\\pict\\jpegblip 00}}x}", "x"},
        Case{"star_at_end", "{\\rtf1 x{\\*", "x"},
        Case{"nul_bytes", QByteArray("{\\rtf1 a\0b}", 11), "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Malformed, RandomBytesAfterTheHeaderNeverCrash) {
  std::mt19937 rng(12345);
  const char alphabet[] = "{}\\\\\\'abcdefxu0123456789- ;\r\n\x80\xc3\xa9";
  for (int round = 0; round < 300; ++round) {
    QByteArray s = "{\\rtf1 ";
    const int n = 1 + int(rng() % 400);
    for (int i = 0; i < n; ++i) {
      if (rng() % 7 == 0) {
        static const char* words[] = {"\\trowd", "\\cellx", "\\cell", "\\row", "\\pict", "\\pngblip", "\\intbl",
                                      "\\itap", "\\nestcell", "\\nestrow", "\\par", "\\pard", "\\u", "\\bin",
                                      "\\fonttbl", "\\colortbl", "\\stylesheet", "\\s", "\\*", "\\clvmrg", "\\page"};
        s += words[rng() % (sizeof(words) / sizeof(words[0]))];
        if (rng() % 2) s += QByteArray::number(int(rng() % 3000) - 500);
      } else {
        s += alphabet[rng() % (sizeof(alphabet) - 1)];
      }
    }
    QTextDocument doc;
    ASSERT_NO_THROW(ReadRtf(s, &doc)) << s.toStdString();
    ASSERT_NO_THROW(NormalizeRtf(s));
  }
}

// Inputs the fuzz target once failed on (tests/richtext/data/fuzz): each reads,
// and what the writer writes from it reads back with the same text.
TEST(Malformed, FuzzFindingsStayFixed) {
  const QDir dir(quelvo::test::SourcePath(QStringLiteral("tests/richtext/data/fuzz")));
  const QStringList files = dir.entryList(QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    QByteArray input = quelvo::test::ReadFileBytes(dir.filePath(name));
    if (!input.startsWith("{\\rtf")) input.prepend("{\\rtf1 ");
    QTextDocument doc;
    ASSERT_NO_THROW(ReadRtf(input, &doc)) << name.toStdString();
    QTextDocument again;
    ASSERT_NO_THROW(ReadRtf(WriteRtf(doc), &again)) << name.toStdString();
    EXPECT_EQ(again.toRawText(), doc.toRawText()) << name.toStdString();
  }
}

// A text run ends at the first backslash or brace after it, whatever the
// run's length (a picture's digits are runs of tens of kilobytes, looked at
// sixteen bytes at a time) and whatever other bytes it holds.
TEST(Tokenizer, TextRunsEndAtTheirFirstBackslashOrBrace) {
  for (int length = 0; length <= 40; ++length)
    for (const char end : {'\\', '{', '}', '\0'}) {
      QByteArray text;
      for (int i = 0; i < length; ++i) text.append("a9 \r\n\x80\xff|[]"[i % 11]);
      QByteArray input = "{" + text;
      if (end) input += QByteArray(1, end) + (end == '\\' ? "par " : "") + "tail";
      detail::Tokenizer tokens(input);
      ASSERT_EQ(tokens.Next().kind, detail::TokenKind::GroupOpen);
      if (length > 0) {
        const detail::Token run = tokens.Next();
        ASSERT_EQ(run.kind, detail::TokenKind::Text) << length;
        EXPECT_EQ(QByteArray(run.data, run.size), text) << length << " before " << int(end);
      }
      const detail::Token after = tokens.Next();
      const detail::TokenKind expected = end == '\\'  ? detail::TokenKind::Word
                                         : end == '{'  ? detail::TokenKind::GroupOpen
                                         : end == '}'  ? detail::TokenKind::GroupClose
                                                       : detail::TokenKind::End;
      EXPECT_EQ(after.kind, expected) << length << " before " << int(end);
    }
}
