// The text rules of the template merge: replacement, presence tests, coded
// markers, occurrence counting and escaping of plain values.
#include <gtest/gtest.h>

#include "contracts/MergeText.h"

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

TEST(MergeText, PresenceTestIsExactUnlessAskedForAnyCase) {
  EXPECT_TRUE(Contains("x <<funcarg>> y", "<<funcarg>>"));
  EXPECT_FALSE(Contains("x <<FUNCARG>> y", "<<funcarg>>"));
  EXPECT_TRUE(ContainsAnyCase("x <<SUEPROM>> y", "<<sueprom>>"));
  EXPECT_TRUE(ContainsAnyCase("x <<SuePrOm>> y", "<<sueprom>>"));
  EXPECT_FALSE(ContainsAnyCase("x <<sueprm>> y", "<<sueprom>>"));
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
