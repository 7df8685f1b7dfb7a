// The text rules of the template merge: replacement, presence tests, coded
// markers, occurrence counting and escaping of plain values.
#include <gtest/gtest.h>

#include "merge/MergeText.h"

using namespace quelvo::merge;

TEST(MergeText, ReplacementIgnoresCaseAndDoesNotRescanInsertedValues) {
  struct Case {
    const char* text;
    const char* placeholder;
    const char* value;
    const char* expected;
  } cases[] = {
      {"A <<nomempl>> B <<NOMEMPL>> C <<NomEmpl>>", "<<nomempl>>", "ANA", "A ANA B ANA C ANA"},
      {"<<x>><<x>>", "<<x>>", "<<x>>", "<<x>><<x>>"},  // the inserted value is not replaced again
      {"sin marcas", "<<nomempl>>", "ANA", "sin marcas"},
      {"<<nomempl>>!", "<<nomempl>>", "", "!"},  // empty value deletes the placeholder
      {"<<nomempl>", "<<nomempl>>", "ANA", "<<nomempl>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceAll(c.text, c.placeholder, c.value), QString::fromUtf8(c.expected)) << c.text;
}

// The search that jumps between the placeholder's first characters finds
// exactly what Qt's case-insensitive replacement finds: runs of "<", a
// placeholder cut off at the end, letters that fold across scripts.
TEST(MergeText, ReplacementFindsWhatQtsCaseInsensitiveReplaceFinds) {
  const QString kelvin = QString(QChar(0x212A));  // folds to "k"
  const QString texts[] = {"<<<<x>>>><<X>>", "a<<x>", "<<x>>", "<<x><<x>>", "x<<ǅ>>y<<ǆ>>", "<<" + kelvin + ">><<k>>",
                           QString(), "<", "ñ<<Ñ>>ñ<<ñ>>"};
  const QString placeholders[] = {"<<x>>", "<<ǆ>>", "<<k>>", "<<ñ>>", "x>>", "ñ"};
  for (const QString& text : texts)
    for (const QString& placeholder : placeholders) {
      QString expected = text;
      expected.replace(placeholder, QStringLiteral("[v]"), Qt::CaseInsensitive);
      EXPECT_EQ(ReplaceAll(text, placeholder, QStringLiteral("[v]")), expected) << text.toStdString() << " "
                                                                               << placeholder.toStdString();
    }
}

TEST(MergeText, PresenceTestIsExactUnlessAskedForAnyCase) {
  EXPECT_TRUE(Contains("x <<funcarg>> y", "<<funcarg>>"));
  EXPECT_FALSE(Contains("x <<FUNCARG>> y", "<<funcarg>>"));
  EXPECT_TRUE(ContainsAnyCase("x <<SUEPROM>> y", "<<sueprom>>"));
  EXPECT_TRUE(ContainsAnyCase("x <<SuePrOm>> y", "<<sueprom>>"));
  EXPECT_FALSE(ContainsAnyCase("x <<sueprm>> y", "<<sueprom>>"));
  EXPECT_TRUE(ContainsAnyCase("<<<SUEPROM>>", "<<sueprom>>"));
  EXPECT_FALSE(ContainsAnyCase("<<SUEPROM>", "<<sueprom>>"));
  EXPECT_FALSE(ContainsAnyCase("<<SUEPRÓM>>", "<<sueprom>>"));  // only a-z are raised
  EXPECT_FALSE(ContainsAnyCase("x", "<<sueprom>>"));
}

TEST(MergeText, CodedMarkerReadsTheFirstCodeAfterItsSeparator) {
  EXPECT_EQ(ReadCodedMarker("a <<docadic 15>> b <<docadic 7>>", "<<docadic").value(), QString("15"));
  EXPECT_EQ(ReadCodedMarker("<<ProPago 12>>", "<<ProPago").value(), QString("12"));
  EXPECT_EQ(ReadCodedMarker("<<ProPago_12>>", "<<ProPago").value(), QString("12"));  // any separator
  EXPECT_EQ(ReadCodedMarker("<<ProPago x1>>", "<<ProPago").value(), QString("x1"));
  EXPECT_FALSE(ReadCodedMarker("<<propago 12>>", "<<ProPago").has_value());  // case-sensitive
  EXPECT_FALSE(ReadCodedMarker("nada", "<<ProPago").has_value());
  // A marker with no ">" after its code is malformed and is not read.
  EXPECT_FALSE(ReadCodedMarker("texto <<ProPago 12 sin cierre", "<<ProPago").has_value());
  EXPECT_FALSE(ReadCodedMarker("texto <<ProPago", "<<ProPago").has_value());
  EXPECT_FALSE(ReadCodedMarker("texto <<ProPago ", "<<ProPago").has_value());
  EXPECT_EQ(CodedMarker("<<ProPago", "12"), QString("<<ProPago 12>>"));
}

TEST(MergeText, CountStrCountsEveryOccurrenceIncludingOverlaps) {
  EXPECT_EQ(CountStr("<<codcont", "<<codcont 1>> <<codcont 2>> <<codcont 3>>"), 3);
  EXPECT_EQ(CountStr("aa", "aaaa"), 3);
  EXPECT_EQ(CountStr("<<codcont", "<<CODCONT 1>>"), 0);
  EXPECT_EQ(CountStr("", "abc"), 0);
}

TEST(MergeText, PlainValuesCannotChangeTheRichTextStructure) {
  EXPECT_EQ(EscapeRtf("Calle {5} \\par"), QString("Calle \\{5\\} \\\\par"));
  EXPECT_EQ(EscapeRtf("PEÑA"), QString::fromUtf8("PEÑA"));
  EXPECT_TRUE(IsRichText("{\\rtf1\\ansi hola}"));
  EXPECT_TRUE(IsRichText("  \r\n{\\rtf1 hola}"));
  EXPECT_FALSE(IsRichText("Salario de <<suebasi>>"));
}

TEST(MergeText, EveryInserterWritesValuesInTheTemplatesCodePage) {
  // The one way values go into a template, for the merge and the other
  // inserters (expiry notices, document assembly): the template's code page,
  // escapes, line breaks; plain-text templates take the value as it is.
  const QString cp1250 = "{\\rtf1\\ansi\\ansicpg1250 <<x>>}";
  EXPECT_EQ(ReplaceValue(cp1250, "<<X>>", QString::fromUtf8("Łódź {1}\r\n2")),
            QString("{\\rtf1\\ansi\\ansicpg1250 \\'a3\\'f3d\\'9f \\{1\\}\\line 2}"));
  EXPECT_EQ(ReplaceValue("{\\rtf1 <<x>>}", "<<x>>", QString::fromUtf8("Łódź")), QString("{\\rtf1 \\u321?\\'f3d\\u378?}"));
  EXPECT_EQ(ReplaceValue("<<x>>\r", "<<x>>", QString::fromUtf8("Łódź {1}\r2")), QString::fromUtf8("Łódź {1}\r2\r"));
  // A fragment built on purpose keeps its control words and is made 7-bit.
  EXPECT_EQ(ReplaceFragment("{\\rtf1 <<t>>}", "<<t>>", QString::fromUtf8("PRÓRROGA\\par\\par")),
            QString("{\\rtf1 PR\\'d3RROGA\\par\\par}"));
}

TEST(MergeText, ValueAfterAControlWordCannotJoinIt) {
  struct Case {
    const char* text;
    const char* value;
    const char* expected;
  } cases[] = {
      {"{\\b<<x>>}", "JOSE", "{\\b JOSE}"},                 // letters would make the word \bJOSE
      {"\\par<<x>>", "05 de marzo", "\\par 05 de marzo"},   // digits would be its parameter
      {"\\fs20<<x>>", "7", "\\fs20 7"},                     // after a numeric parameter too
      {"\\li-5<<x>>", "3", "\\li-5 3"},                     // and after a negative one
      {"\\b<<x>>y", "", "\\b y"},                           // an empty value leaves the delimiter
      {"\\b <<x>>", "JOSE", "\\b JOSE"},                    // a delimiter is already there
      {"\\\\b<<x>>", "JOSE", "\\\\bJOSE"},                  // an escaped backslash starts no word
      {"\\'e9<<x>>", "JOSE", "\\'e9JOSE"},                  // a hexadecimal character is no word
      {"\\{<<x>>", "JOSE", "\\{JOSE"},                      // nor is an escaped brace
      {"<<X>>\\b<<x>><<x>>", "A", "A\\b AA"},               // each occurrence on its own
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceAllRtf(c.text, "<<x>>", c.value), QString::fromUtf8(c.expected)) << c.text;
}

// The indexed text of a merge answers and replaces exactly as the free
// functions do on the whole text, step after step: values that hold "<" or
// "<<" (found by later steps only), occurrences side by side, seams that
// form a new placeholder, control words before a placeholder, letters in
// other cases. Every text and step sequence of pieces of placeholders and control words is tried
// against the plain functions.
TEST(MergeText, IndexedTextMeansWhatTheFreeFunctionsMean) {
  // Also placeholders with ">" inside, more than one ">>", and one longer
  // than the reach of the index's keys.
  const QString longer = "<<" + QString(70, u'x') + ">>";
  const QString placeholders[] = {"<<x>>", "<<xy>>", "<<X>>", "<<x", "<<", "<x>", "<<ñ>>", "<<x>y>>", "<<x>>>", longer};
  const QString values[] = {"", "<", "<<", "<<x>>", "x>>", "A", "\\b", "ñ", "<<xy>", "y>>", ">>", longer};
  const QString pieces[] = {"<<x>>", "<<X>>", "<<xy>>", "<<", "<", ">", "x", "y", "\\b", " ", "ñ", "<<Ñ>>",
                            QString(QChar(0x212A)), ">>", "<<x>y>>", longer, QString(30, u'x')};
  quint32 seed = 12345;
  int changes = 0;
  auto next = [&seed](quint32 n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 6000; ++round) {
    QString text = round % 3 == 0 ? QStringLiteral("{\\rtf1 ") : QString();
    const int length = int(next(14));
    for (int i = 0; i < length; ++i) text += pieces[next(std::size(pieces))];
    const TTextKind kind = TTextKind::Of(text);
    TMergeText indexed(text);
    QString plain = text;
    for (int step = 0; step < 8; ++step) {
      const QString& ph = placeholders[next(std::size(placeholders))];
      const QString& value = values[next(std::size(values))];
      ASSERT_EQ(indexed.Contains(ph), Contains(plain, ph)) << plain.toStdString() << " " << ph.toStdString();
      ASSERT_EQ(indexed.ContainsAnyCase(ph), ContainsAnyCase(plain, ph)) << plain.toStdString();
      const QString before = plain;
      if (next(2) == 0) {
        plain = ReplaceValue(plain, ph, value, kind);
        indexed.ReplaceValue(ph, value);
      } else {
        plain = ReplaceFragment(plain, ph, value, kind);
        indexed.ReplaceFragment(ph, value);
      }
      changes += plain != before;
      ASSERT_EQ(indexed.Text(), plain) << text.toStdString() << " | " << ph.toStdString() << " -> "
                                       << value.toStdString();
    }
  }
  EXPECT_GT(changes, 3000);  // the sequences replace something, not only look
}
