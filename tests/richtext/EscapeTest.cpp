// Plain values into rich text: escaped, 7-bit in the document's code page,
// and read back by the reader as the same text.
#include <gtest/gtest.h>

#include <QTextDocument>

#include "DocumentDump.h"
#include "richtext/RtfEscape.h"

using namespace quelvo::richtext;

namespace {

TEST(RtfEscape, PlainValuesBecomeSevenBitRichText) {
  struct Case {
    const char* value;
    int codepage;
    const char* rtf;
  } cases[] = {
      {"Calle {5} \\par", 1252, "Calle \\{5\\} \\\\par"},
      {"INDUSTRIAS ANDINAS DEL CAFÉ S.A.S.", 1252, "INDUSTRIAS ANDINAS DEL CAF\\'c9 S.A.S."},
      {"RAMÍREZ PEÑA €“”", 1252, "RAM\\'cdREZ PE\\'d1A \\'80\\'93\\'94"},
      // Outside the code page: \uN? with N as a signed 16-bit number, a
      // character beyond the basic plane as its two surrogates.
      {"Łódź ő", 1252, "\\u321?\\'f3d\\u378? \\u337?"},
      {"\xEF\xBF\xBD \xE2\x84\xA2", 1252, "\\u-3? \\'99"},
      {"\xF0\x9F\x98\x80", 1252, "\\u-10179?\\u-8704?"},
      // Another code page writes its own bytes.
      {"Łódź ő", 1250, "\\'a3\\'f3d\\'9f \\'f5"},
      {"Жук", 1251, "\\'c6\\'f3\\'ea"},
      // Line breaks of every kind become \line, tabs \tab.
      {"- uno\r- dos\r\n- tres\nfin\t!", 1252, "- uno\\line - dos\\line - tres\\line fin\\tab !"},
  };
  for (const Case& c : cases) {
    const QString rtf = PlainToRtf(QString::fromUtf8(c.value), c.codepage);
    EXPECT_EQ(rtf, QString::fromUtf8(c.rtf)) << c.value;
    for (QChar ch : rtf) ASSERT_LT(ch.unicode(), 128) << c.value;
  }
}

TEST(RtfEscape, WrittenValuesReadBackAsTheSameText) {
  const char* values[] = {"INDUSTRIAS ANDINAS DEL CAFÉ S.A.S.", "RAMÍREZ PEÑA {x} \\y €", "Łódź ő \xF0\x9F\x98\x80",
                          "línea uno\rlínea dos"};
  for (int codepage : {1252, 1250}) {
    for (const char* v : values) {
      const QString value = QString::fromUtf8(v);
      const QByteArray rtf = ("{\\rtf1\\ansi\\ansicpg" + QString::number(codepage) + "\\uc1 " +
                              PlainToRtf(value, codepage) + "\\par}")
                                 .toLatin1();
      const auto doc = quelvo::test::ReadDocument(rtf);
      QString expected = value;
      expected.replace(u'\r', u'\n');  // a \line reads back as a line separator, shown here as a break
      EXPECT_EQ(quelvo::test::DocumentText(*doc).replace(QChar::LineSeparator, u'\n').trimmed(), expected)
          << codepage << " " << v;
    }
  }
}

TEST(RtfEscape, SevenBitKeepsControlWordsAndTheDocumentCodePageIsItsHeaders) {
  EXPECT_EQ(SevenBitRtf(QString::fromUtf8("\\trowd\\cellx100 \\b ÁREA\\b0\\cell\\row")),
            QString("\\trowd\\cellx100 \\b \\'c1REA\\b0\\cell\\row"));
  EXPECT_EQ(SevenBitRtf("\\par plain"), QString("\\par plain"));
  EXPECT_EQ(DocumentCodepage("{\\rtf1\\ansi\\ansicpg1250\\deff0 x}"), 1250);
  EXPECT_EQ(DocumentCodepage("{\\rtf1\\ansi\\deff0 x}"), 1252);
  EXPECT_EQ(DocumentCodepage("{\\rtf1\\ansi\\ansicpg x}"), 1252);
}

}  // namespace
