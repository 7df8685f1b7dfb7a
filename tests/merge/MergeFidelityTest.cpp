// Merged documents that every word processor reads right: 7-bit rich text
// whatever the data holds, no padding of fixed-width columns, line breaks
// that rich-text readers see.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextDocument>

#include "DemoMergeFixture.h"
#include "richtext/RtfReader.h"

using namespace quelvo;

namespace {

class MergeFidelityTest : public test::DemoMergeFixture {
 protected:
  static QString MergeOn(qint16 company, int code, double employee, const char* contract, const QString& text) {
    PosicionarContrato(*sDm, {company, code, employee, contract});
    return CuerpoReporte(*sDm, text);
  }
  static QString ReadBack(const QString& rtf) {
    QTextDocument doc;
    richtext::ReadRtf(rtf.toLatin1(), &doc);
    return doc.toRawText();
  }
};

struct Contract {
  qint16 company;
  double employee;
  const char* contract;
};
const Contract kContracts[] = {
    {1, 1015678234, "1006"}, {1, 79456123, "1002"}, {1, 80123789, "1004"},     {1, 17123456, "0412"},
    {1, 52678123, "1015"},   {2, 16789012, "V-0105"}, {2, 22345678, "V-0113"},
};

TEST_F(MergeFidelityTest, EveryDemoTemplateMergesToSevenBitRichTextWithoutPadding) {
  // A long blank run before punctuation is a fixed-width column's padding
  // (empty values leave a few blanks of the template; the table builders pad
  // on purpose only before other cells and line ends).
  const QRegularExpression padding(QStringLiteral(" {8,}[,.;:)]"));
  int documents = 0;
  for (const Contract& c : kContracts) {
    for (int code = 1; code <= (c.company == 1 ? 13 : 4); ++code) {
      const QString text = PosicionarContrato(*sDm, {c.company, code, c.employee, c.contract});
      ASSERT_TRUE(text.startsWith("{\\rtf")) << code;
      const QString merged = CuerpoReporte(*sDm, text);
      const std::string where = std::to_string(c.company) + "/" + std::to_string(code) + " " + c.contract;
      for (qsizetype i = 0; i < merged.size(); ++i)
        ASSERT_LT(merged[i].unicode(), 128) << where << " at " << i << ": " << merged.mid(i - 20, 40).toStdString();
      const QString shown = ReadBack(merged);
      EXPECT_FALSE(shown.contains(QString::fromUtf8("Ã"))) << where;
      EXPECT_FALSE(shown.contains(padding)) << where << ": " << shown.toStdString();
      ++documents;
    }
  }
  EXPECT_EQ(documents, 5 * 13 + 2 * 4);
  // The names with their accents, as any reader shows them.
  const QString certificate = ReadBack(MergeOn(1, 10, 52678123, "1015", PosicionarContrato(*sDm, {1, 10, 52678123, "1015"})));
  EXPECT_TRUE(certificate.contains(QString::fromUtf8("INDUSTRIAS ANDINAS DEL CAFÉ S.A.S.\u2028NIT"))) << certificate.toStdString();
}

TEST_F(MergeFidelityTest, ValuesOfFixedWidthColumnsLoseOnlyTheirTrailingBlanks) {
  // Placeholders whose value is the text of a char n column, for a contract
  // where each has a value.
  struct Case {
    Contract on;
    const char* placeholder;
  } cases[] = {
      {{1, 52678123, "1015"}, "<<nomempr>>"}, {{1, 52678123, "1015"}, "<<dirempr>>"},
      {{1, 52678123, "1015"}, "<<telempr>>"}, {{1, 52678123, "1015"}, "<<emprusu>>"},
      {{1, 52678123, "1015"}, "<<drempus>>"}, {{1, 52678123, "1015"}, "<<nomcarg>>"},
      {{1, 52678123, "1015"}, "<<nomcarn>>"}, {{1, 79456123, "1002"}, "<<nomtnom>>"},
      {{1, 79456123, "1002"}, "<<nomccos>>"}, {{1, 79456123, "1002"}, "<<nomcenp>>"},
      {{1, 79456123, "1002"}, "<<nommpto>>"}, {{1, 79456123, "1002"}, "<<afpenti>>"},
      {{1, 79456123, "1002"}, "<<epsenti>>"}, {{1, 79456123, "1002"}, "<<ccfenti>>"},
      {{1, 79456123, "1002"}, "<<nombanc>>"}, {{1, 79456123, "1002"}, "<<dirresi>>"},
      {{1, 79456123, "1002"}, "<<barresi>>"}, {{1, 79456123, "1002"}, "<<apeempl>>"},
      {{1, 79456123, "1002"}, "<<nomempl>>"}, {{1, 79456123, "1002"}, "<<nrocont>>"},
      {{1, 79456123, "1002"}, "<<mpinaci>>"}, {{1, 79456123, "1002"}, "<<nomesca>>"},
  };
  for (const Case& c : cases) {
    for (const char* head : {"{\\rtf1\\ansi\\ansicpg1252 [", "["}) {
      const QString merged = MergeOn(c.on.company, 1, c.on.employee, c.on.contract,
                                     QString::fromLatin1(head) + c.placeholder + "]" + (head[0] == '{' ? "}" : ""));
      const qsizetype open = merged.indexOf('['), close = merged.lastIndexOf(']');
      const QString value = merged.mid(open + 1, close - open - 1);
      EXPECT_FALSE(value.isEmpty()) << c.placeholder;
      EXPECT_FALSE(value.endsWith(' ')) << c.placeholder << " [" << value.toStdString() << "]";
      EXPECT_FALSE(value.contains(c.placeholder)) << c.placeholder;
    }
  }
}

TEST_F(MergeFidelityTest, LineBreaksOfValuesAreLineBreaksOfTheRichText) {
  // The job functions: one line per function.
  const QString rich = MergeOn(1, 2, 79456123, "1002", "{\\rtf1\\ansi [<<funcarg>>]}");
  const QString plain = MergeOn(1, 2, 79456123, "1002", "[<<funcarg>>]");
  ASSERT_TRUE(plain.count('\r') >= 2) << plain.toStdString();
  EXPECT_FALSE(rich.contains('\r'));
  EXPECT_EQ(rich.count("\\line "), plain.count('\r'));
  EXPECT_EQ(ReadBack(rich).count(QChar::LineSeparator), plain.count('\r'));
}

}  // namespace
