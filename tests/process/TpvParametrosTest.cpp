#include <gtest/gtest.h>

#include <QPointer>

#include "../util/Print.h"
#include "process/TpvParametros.h"
#include "util/DateTime.h"

using namespace quelvo;

namespace {

TEST(TpvParametros, NamesCompareTrimmedWithAsciiCaseOnly) {
  TpvParametros p;
  p.SetParam("pStAsunto", QStringLiteral("uno")).SetParam("PSTASUNTO ", QStringLiteral("dos"));
  ASSERT_EQ(p.Count(), 1);
  EXPECT_EQ(p.ByIndex(0)->Nombre(), "pStAsunto");
  EXPECT_EQ(p.GetParametro("\t pstasunto\r\n").AsString(), "dos");
  p.SetParam("año", 1).SetParam("AñO", 2).SetParam("AÑO", 3);
  EXPECT_EQ(p.Count(), 3);  // ñ and Ñ are different letters to the comparison
  EXPECT_EQ(p.GetParametro("AñO").AsInteger(), 2);
}

TEST(TpvParametros, GettingAMissingNameAddsANullParameter) {
  TpvParametros p;
  TpvParametro& q = p.GetParametro("pStSaludo");
  EXPECT_EQ(p.Count(), 1);
  EXPECT_TRUE(VarIsNull(q.Valor()));
  EXPECT_EQ(q.AsString(), "");
  EXPECT_EQ(q.AsInteger(), 0);
  EXPECT_EQ(p.ByIndex(-1), nullptr);
  EXPECT_EQ(p.ByIndex(p.Count()), nullptr);
  EXPECT_EQ(p.ByIndex(0), &q);
}

TEST(TpvParametros, ConversionsNeverFail) {
  TpvParametros p;
  p.SetParam("t", QStringLiteral("abc")).SetParam("n", VarNull()).SetParam("si", QStringLiteral("SI"));
  p.SetParam("f", 2.5).SetParam("big", 1e12).SetParam("arr", VarFromArray({1, 2}));
  p.SetParam("b", QStringLiteral("True")).SetParam("num", QStringLiteral("12"));
  EXPECT_EQ(p.GetParametro("t").AsInteger(), 0);
  EXPECT_EQ(p.GetParametro("t").AsFloat(), 0.0);
  EXPECT_EQ(p.GetParametro("t").AsDate(), 0.0);
  EXPECT_EQ(p.GetParametro("n").AsFloat(), 0.0);
  EXPECT_FALSE(p.GetParametro("n").AsBoolean());
  EXPECT_FALSE(p.GetParametro("si").AsBoolean());
  EXPECT_TRUE(p.GetParametro("b").AsBoolean());
  EXPECT_EQ(p.GetParametro("num").AsInteger(), 12);
  EXPECT_EQ(p.GetParametro("f").AsString(), "2,5");
  EXPECT_EQ(p.GetParametro("f").AsInteger(), 2);  // ties to even, as the variant rules round
  EXPECT_EQ(p.GetParametro("big").AsInteger(), 0);  // out of 32-bit range
  EXPECT_EQ(p.GetParametro("arr").AsString(), "");
}

TEST(TpvParametros, AsDateStoresAPlainNumberAndAsDateTimeADate) {
  TpvParametros p;
  const double day = EncodeDate(2024, 3, 5);
  p.GetParametro("d").SetAsDate(day);
  EXPECT_FALSE(VarIsDate(p.GetParametro("d").Valor()));
  EXPECT_EQ(p.GetParametro("d").Valor().toDouble(), day);
  EXPECT_EQ(p.GetParametro("d").AsDateTime(), day);
  p.GetParametro("dt").SetAsDateTime(day + 0.5);
  EXPECT_TRUE(VarIsDate(p.GetParametro("dt").Valor()));
  EXPECT_EQ(p.GetParametro("dt").AsString(), "05/03/2024 12:00:00");
}

TEST(TpvParametros, ExchangeFormRoundTrips) {
  TpvParametros p;
  p.SetParam("a", 1).SetParam("b", QStringLiteral("x"));
  Variant arr;
  p.AssignToVarArray(arr);
  const VariantArray items = arr.toList();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[0].toString(), "<%PARAMETROS%>");
  EXPECT_EQ(items[1].toString(), "a;b");
  EXPECT_EQ(items[2].toInt(), 1);
  EXPECT_EQ(items[3].toString(), "x");
  EXPECT_TRUE(VarIsEmpty(items[4]));

  TpvParametros q;
  q.SetParam("old", 9).AssignFromVarArray(arr);
  ASSERT_EQ(q.Count(), 2);
  EXPECT_EQ(q.ByIndex(0)->Nombre(), "a");
  EXPECT_EQ(q.ByIndex(0)->AsInteger(), 1);
  EXPECT_EQ(q.ByIndex(1)->Nombre(), "b");
  EXPECT_EQ(q.ByIndex(1)->AsString(), "x");

  TpvParametros empty;
  empty.AssignToVarArray(arr);
  EXPECT_TRUE(VarIsArray(arr));
  EXPECT_EQ(arr.toList().size(), 0);
}

TEST(TpvParametros, ReadingTheExchangeFormIsForgiving) {
  TpvParametros p;
  p.SetParam("x", 1);
  p.AssignFromVarArray(VarFromArray({QStringLiteral("<%OTRO%>"), QStringLiteral("a"), 1, VarEmpty()}));
  EXPECT_EQ(p.Count(), 0);
  p.SetParam("x", 1).AssignFromVarArray(QVariant(5));
  EXPECT_EQ(p.Count(), 0);
  p.AssignFromVarArray(VarEmpty());
  EXPECT_EQ(p.Count(), 0);
  // three names but two value elements: only two are added
  p.AssignFromVarArray(VarFromArray({QStringLiteral("<%PARAMETROS%>"), QStringLiteral("a;b;c"), 1, 2}));
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(p.ByIndex(1)->AsInteger(), 2);
  // blanks stay in the names, a repeated name keeps the last value, spare values are ignored
  p.AssignFromVarArray(VarFromArray({QStringLiteral("<%PARAMETROS%>"), QStringLiteral(" a ;A"), 1, 2, 3, VarEmpty()}));
  ASSERT_EQ(p.Count(), 1);
  EXPECT_EQ(p.ByIndex(0)->Nombre(), " a ");
  EXPECT_EQ(p.ByIndex(0)->AsInteger(), 2);
}

TEST(TpvParametros, TextFormDeleteAndClear) {
  TpvParametros p;
  EXPECT_EQ(p.ToString(), "");
  p.SetParam("a", 1).SetParam("b", VarNull());
  EXPECT_EQ(p.ToString(), "a = 1\r\nb = \r\n");
  p.DeleteParam(" A ");
  p.DeleteParam("nothing");
  ASSERT_EQ(p.Count(), 1);
  EXPECT_EQ(p.ByIndex(0)->Nombre(), "b");
  EXPECT_EQ(p.Clear().Count(), 0);
}

TEST(TpvParametros, ANameWithASemicolonIsRefused) {
  TpvParametros p;
  EXPECT_THROW(p.SetParam("a;b", 1), EParametroInvalido);
  EXPECT_THROW(p.GetParametro("a;b"), EParametroInvalido);
  EXPECT_EQ(p.Count(), 0);
}

TEST(TpvParametros, IsOwnedByItsOwner) {
  auto* owner = new QObject;
  QPointer<TpvParametros> p = new TpvParametros(owner);
  p->SetParam("a", 1);
  delete owner;
  EXPECT_TRUE(p.isNull());
}

}  // namespace
