// Client datasets: typed fields, parameters, remote open against a fake
// server, cursor and events, editing, filters, bookmarks and data packets.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "DataSetAssertions.h"
#include "FakeServer.h"
#include "common/TestSupport.h"
#include "host/ClientDataSet.h"
#include "host/DCOMConnection.h"

using namespace quelvo;
using quelvo::test::FailsNaming;

namespace {

// Dates are doubles that count days from 30 December 1899, with the time of day as the fraction;
// 20/12/2022 is 44915.
double Day(int y, int m, int d) { return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

// An in-memory table with one field of every kind.
struct Table {
  SClientDataSet ds{"CdsPrueba", nullptr};
  Table() {
    // The label matters later: the error for a missing required value names the field as
    // "Empresa", not by its column name.
    ds.AddField("COD_EMPR", TFieldType::ftSmallint, 0, "Empresa", ffRequired);
    ds.AddField("NRO_CONT", TFieldType::ftInteger);
    ds.AddField("COD_EMPL", TFieldType::ftFloat, 0, "Empleado");
    ds.AddField("FEC_INGR", TFieldType::ftDateTime);
    ds.AddField("NOM_EMPL", TFieldType::ftString, 10);
    ds.AddField("TIP_DATO", TFieldType::ftFixedChar, 3);
    ds.AddField("CUE_REPT", TFieldType::ftMemo);
    ds.AddField("RUT_LOGO", TFieldType::ftBlob, 0, QString(), ffHidden);
    // The fields come first, since the table is created from them and is open and empty
    // afterwards.
    ds.CreateDataSet();
  }
  // Values are given by position and must follow the order of the AddField calls above. The date
  // is the same in every row added this way.
  void Add(int empr, int cont, double empl, const QString& name) {
    ds.AppendRecord({empr, cont, empl, VarFromDate(Day(2022, 12, 20)), name, "A", QString(), QByteArray()});
  }
};

// The columns differ on purpose from the field list of the remote test: COD_EMPR and EXTRA are
// extra, and the order is another, so values must be matched by name. The second row has a null
// date.
TServerResult ContractResult() {
  TServerResult r;
  r.fields = {{"COD_EMPR", TFieldType::ftSmallint, 0},
              {"COD_EMPL", TFieldType::ftFloat, 0},
              {"NRO_CONT", TFieldType::ftInteger, 0},
              {"TIP_CONT", TFieldType::ftString, 2},
              {"FEC_INGR", TFieldType::ftDateTime, 0},
              {"EXTRA", TFieldType::ftString, 5}};
  r.rows = {{1, 7.0, 12, "F", VarFromDate(Day(2020, 1, 2)), "x"},
            {1, 8.0, 3, "I", VarNull(), "y"},
            {1, 9.0, 4, "F", VarFromDate(Day(2021, 5, 6)), "z"}};
  return r;
}

}  // namespace

TEST(ClientDataSetFields, TypedConversionsPaddingAndErrors) {
  Table t;
  SClientDataSet& ds = t.ds;
  ds.Append();
  ds.FieldByName("cod_empr")->SetAsString("3");  // case-insensitive lookup
  ds.FieldByName("TIP_DATO")->SetAsString("S");
  ds.FieldByName("NOM_EMPL")->SetAsString("MARÍA JOSÉ PEÑA");
  ds.FieldByName("FEC_INGR")->SetAsString("20/12/2022");
  ds.FieldByName("COD_EMPL")->SetAsString("1234567890");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("COD_EMPR")->AsInteger(), 3);
  EXPECT_EQ(ds.FieldByName("TIP_DATO")->AsString(), "S  ");     // char n padded on the right
  // The cut counts characters, not bytes: "MARÍA JOSÉ" has ten characters although its accented
  // letters take two bytes each in UTF-8.
  EXPECT_EQ(ds.FieldByName("NOM_EMPL")->AsString(), "MARÍA JOSÉ");  // text n cut to n
  EXPECT_DOUBLE_EQ(ds.FieldByName("FEC_INGR")->AsDateTime(), Day(2022, 12, 20));
  EXPECT_DOUBLE_EQ(ds.FieldByName("COD_EMPL")->AsFloat(), 1234567890.0);
  ds.Edit();
  // Above 2147483647, the largest 32-bit integer, so it can be read as a float or a 64-bit integer
  // while AsInteger has to fail.
  ds.FieldByName("COD_EMPL")->SetAsFloat(3012345678.0);  // a 10-digit identification
  ds.Post();
  EXPECT_EQ(ds.FieldByName("COD_EMPL")->AsLargeInt(), 3012345678LL);
  EXPECT_THROW(ds.FieldByName("COD_EMPL")->AsInteger(), EDatabaseError);  // never wrapped
  EXPECT_TRUE(ds.FieldByName("NRO_CONT")->IsNull());
  // A null reads as 0, so a caller that must tell the two apart has to ask IsNull.
  EXPECT_EQ(ds.FieldByName("NRO_CONT")->AsInteger(), 0);
  EXPECT_FALSE(ds.FieldByName("RUT_LOGO")->Visible());
  EXPECT_EQ(ds.FieldByName("COD_EMPL")->DisplayLabel(), "Empleado");
  // A field without a label of its own shows its name.
  EXPECT_EQ(ds.FieldByName("NRO_CONT")->DisplayLabel(), "NRO_CONT");

  // Bad values fail with a Spanish message and change nothing.
  ds.Edit();
  // 40000 is beyond the 32767 of a small integer, "1.5" has a fraction, and 32/13/2022 has neither
  // a valid day nor a valid month.
  struct Bad {
    const char* field;
    Variant value;
  } bad[] = {{"COD_EMPR", 40000}, {"COD_EMPR", "doce"}, {"NRO_CONT", "1.5"}, {"FEC_INGR", "32/13/2022"}};
  for (const Bad& b : bad)
    EXPECT_TRUE(FailsNaming([&] { ds.FieldByName(b.field)->SetValue(b.value); }, b.field))
        << b.field << " = " << VarToStr(b.value).toStdString();
  // The edit began with company 3, so reading 3 after the cancel shows that no bad value was left
  // in the row.
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("COD_EMPR")->AsInteger(), 3);

  // Writing outside edit mode and unknown names are errors.
  EXPECT_THROW(ds.FieldByName("NRO_CONT")->SetAsInteger(1), EDatabaseError);
  // FindField answers an unknown name with null, while FieldByName raises an error that contains
  // the name.
  EXPECT_EQ(ds.FindField("NO_EXISTE"), nullptr);
  ASSERT_TRUE(FailsNaming([&] { ds.FieldByName("NO_EXISTE"); }, "NO_EXISTE"));
  // Names written in the code find what the same names as strings find,
  // letters in any case; an unknown one fails the same way.
  for (const char* name : {"NRO_CONT", "nro_cont", "Cod_Empr", "NO_EXISTE", "NRO_CON", "NRO_CONTX", "fec_ingr"})
    EXPECT_EQ(ds.FindField(QLatin1StringView(name)), ds.FindField(QString::fromLatin1(name))) << name;
  ASSERT_TRUE(FailsNaming([&] { ds.FieldByName(QLatin1StringView("NO_EXISTE")); }, "NO_EXISTE"));
}

TEST(ClientDataSetParams, NamesFromStatementTextAreUniqueAndKeepValues) {
  // Names are compared without regard to case and listed in the order and spelling of their first
  // use. Colons in quoted text, in a "::" cast and in a comment start no parameter, yet the line
  // after the comment is read again, which gives P_E.
  EXPECT_EQ(ParseStatementParams("SELECT * FROM T WHERE A = :P_A AND (B = :p_b OR :P_A = 0) AND C = ':P_X' "
                                 "AND D::text = 'x' -- :P_COMMENT\n AND E = :P_E"),
            (QStringList{"P_A", "p_b", "P_E"}));

  SClientDataSet ds("QryPrueba", nullptr);
  ds.SetCommandText("SELECT * FROM NM_CONTR WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL");
  ds.ParamByName("P_COD_EMPR")->SetAsSmallInt(1);
  ds.ParamByName("p_cod_empl")->SetAsFloat(7);
  // A new text with the same names keeps their values and types.
  ds.SetCommandText("SELECT * FROM NM_CONTR WHERE COD_EMPR = :P_COD_EMPR OR :P_COD_EMPR = 0");
  // The name appears twice in the new text but makes one parameter. P_COD_EMPL no longer occurs,
  // so it is gone and asking for it fails.
  ASSERT_EQ(ds.Params()->Count(), 1);
  EXPECT_EQ(ds.ParamByName("P_COD_EMPR")->AsInteger(), 1);
  EXPECT_EQ(ds.ParamByName("P_COD_EMPR")->DataType(), TFieldType::ftSmallint);
  EXPECT_THROW(ds.ParamByName("P_COD_EMPL"), EDatabaseError);

  // A declared type stays whatever setter is used.
  TParam* p = ds.Params()->CreateParam("P_NRO_CONT", TFieldType::ftInteger);
  // The text "12" is stored in a parameter declared as integer; were the type to follow the
  // setter, the server would be sent text.
  p->SetAsString("12");
  EXPECT_EQ(p->DataType(), TFieldType::ftInteger);
  // Without one, the value's kind decides what the server binds.
  TParam* q = ds.Params()->CreateParam("P_FEC");
  q->SetValue(VarFromDate(44000));
  EXPECT_EQ(q->DataType(), TFieldType::ftDateTime);
}

TEST(ClientDataSetRemote, OpensThroughTheServerWithFieldListAndParams) {
  // Owned by the connection from SetServer on; the pointer is kept to inspect what the dataset
  // sent.
  auto* fake = new test::FakeServer;
  fake->results.insert("DTSPNMRPCON", ContractResult());
  SDCOMConnection cnx;
  cnx.SetServer(std::unique_ptr<IAppServer>(fake));

  SClientDataSet ds("QryNmRpcon", nullptr);
  ds.SetRemoteServer(&cnx);
  ds.SetProviderName("DtsPNmRpcon");
  ds.SetCommandText("SELECT ... WHERE C.COD_EMPR = :P_COD_EMPR AND (:P_COD_EMPR > 0)");
  ds.ParamByName("P_COD_EMPR")->SetAsSmallInt(1);
  ds.AddField("COD_EMPL", TFieldType::ftFloat);
  ds.AddField("NRO_CONT", TFieldType::ftInteger);
  ds.AddField("TIP_CONT", TFieldType::ftFixedChar, 2);
  ds.AddField("FEC_INGR", TFieldType::ftDateTime);
  // A calculated field is filled by OnCalcFields, so the open does not look for it among the
  // server's columns.
  ds.AddField("NOM_TCON", TFieldType::ftString, 40, "Tipo", ffCalculated);
  int opened = 0, scrolls = 0;
  ds.AfterOpen = [&](SClientDataSet& d) { opened = d.RecordCount(); };
  ds.AfterScroll = [&](SClientDataSet&) { ++scrolls; };
  // The code is trimmed before the comparison because TIP_CONT has two fixed characters and reads
  // as "F ".
  ds.OnCalcFields = [](SClientDataSet& d) {
    d.FieldByName("NOM_TCON")->SetAsString(d.FieldByName("TIP_CONT")->AsString().trimmed() == "F" ? "FIJO" : "INDEFINIDO");
  };
  ds.Open();

  EXPECT_EQ(fake->lastProvider, "DtsPNmRpcon");
  ASSERT_EQ(fake->lastParams.size(), 1);  // a name used twice travels once
  EXPECT_EQ(fake->lastParams[0].name, "P_COD_EMPR");
  EXPECT_EQ(fake->lastParams[0].value.toInt(), 1);
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(scrolls, 1);  // opening lands on the first row
  EXPECT_EQ(ds.FieldCount(), 5);  // columns outside the list are not kept
  // The server calls the column plain text, but the declared field list decides the type, so the
  // value is padded.
  EXPECT_EQ(ds.FieldByName("TIP_CONT")->AsString(), "F ");
  EXPECT_EQ(ds.FieldByName("NOM_TCON")->AsString(), "FIJO");

  QStringList seen;
  // Moving the cursor brings the calculated field in line with the row it stands on, so the three
  // names differ as the codes do.
  for (ds.First(); !ds.Eof(); ds.Next())
    seen << QString::number(ds.FieldByName("COD_EMPL")->AsInteger()) + "/" + ds.FieldByName("NOM_TCON")->AsString();
  EXPECT_EQ(seen, (QStringList{"7/FIJO", "8/INDEFINIDO", "9/FIJO"}));
  // Running past the end leaves the cursor on the last row; Prior then goes to row 2, the one with
  // the null date.
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_TRUE(ds.FieldByName("FEC_INGR")->IsNull() == false);
  ds.Prior();
  EXPECT_TRUE(ds.FieldByName("FEC_INGR")->IsNull());

  // A field the server does not return makes the open fail, naming it.
  ds.Close();
  // The field list is changed while the dataset is closed; the new field is compared with the
  // result at the next open.
  ds.AddField("FEC_VENC", TFieldType::ftDateTime);
  ASSERT_TRUE(FailsNaming([&] { ds.Open(); }, "FEC_VENC"));
  // A failed open leaves the dataset closed, not half open with some of its fields.
  EXPECT_FALSE(ds.Active());

  // Without a field list the fields come from the result.
  SClientDataSet raw("QryTemporal", nullptr);
  raw.SetRemoteServer(&cnx);
  raw.SetProviderName("DtsPNmRpcon");
  raw.Open();
  EXPECT_EQ(raw.FieldNames(), (QStringList{"COD_EMPR", "COD_EMPL", "NRO_CONT", "TIP_CONT", "FEC_INGR", "EXTRA"}));
  // Code that holds a field pointer across Close and Open relies on this: the same object must
  // then show the new data.
  TField* kept = raw.FieldByName("EXTRA");
  raw.Close();
  raw.Open();  // the same columns: the same field objects
  EXPECT_EQ(raw.FieldByName("EXTRA"), kept);
  EXPECT_EQ(kept->AsString(), "x");

  // Repeated column names stay apart.
  TServerResult twice;
  twice.fields = {{"COD_EMPR", TFieldType::ftSmallint, 0}, {"COD_EMPR", TFieldType::ftSmallint, 0}};
  twice.rows = {{1, 2}};
  // Loads a result directly, without asking the server, and replaces the fields taken from the
  // earlier open.
  raw.OpenWithResult(twice);
  // The second of two equal names gets a numbered suffix, so FieldByName can reach both values.
  EXPECT_EQ(raw.FieldNames(), (QStringList{"COD_EMPR", "COD_EMPR_1"}));
  EXPECT_EQ(raw.FieldByName("COD_EMPR_1")->AsInteger(), 2);

  // A server error reaches the client with the server's message.
  raw.Close();
  // From here on the fake server fails, and its text must arrive unchanged in an EServerError.
  fake->failWith = "Error de SQL: columna inexistente";
  try {
    raw.Open();
    FAIL();
  } catch (const EServerError& e) {
    EXPECT_EQ(e.Message(), "Error de SQL: columna inexistente");
  }
}

TEST(ClientDataSetEditing, AppendEditCancelDeleteAndRequired) {
  Table t;
  SClientDataSet& ds = t.ds;
  t.Add(1, 1, 7, "ANA");
  t.Add(1, 2, 8, "LUIS");
  EXPECT_EQ(ds.RecordCount(), 2);

  ds.First();
  ds.Edit();
  ds.FieldByName("NOM_EMPL")->SetAsString("OTRA");
  // The cancel restores the values the row had before Edit.
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("NOM_EMPL")->AsString(), "ANA");

  ds.Append();
  // COD_EMPR, the required field, is left out on purpose so that the first Post is refused.
  ds.FieldByName("NRO_CONT")->SetAsInteger(3);
  ASSERT_TRUE(FailsNaming([&] { ds.Post(); }, "Empresa"));  // required, by its label
  EXPECT_EQ(ds.State(), TDataSetState::dsInsert);  // the row is not lost
  // The refused row is still being inserted with its other values, so filling the missing field is
  // enough for the second Post.
  ds.FieldByName("COD_EMPR")->SetAsInteger(1);
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.FieldByName("NRO_CONT")->AsInteger(), 3);

  ds.First();
  // After a delete the cursor stands on the row that followed, here LUIS.
  ds.Delete();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName("NOM_EMPL")->AsString(), "LUIS");
  // Removes the rows but keeps the table open, unlike Close.
  ds.EmptyDataSet();
  EXPECT_EQ(ds.RecordCount(), 0);
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Active());
}

TEST(ClientDataSetFilters, ExpressionsThePartsUse) {
  Table t;
  t.Add(1, 12, 7, "ANA");
  t.Add(1, 13, 7, "O'NEIL");
  t.Add(2, 12, 8, "LUIS");
  // This row has no contract number, name or date, so it shows how the expressions below treat
  // nulls.
  t.ds.Append();
  t.ds.FieldByName("COD_EMPR")->SetAsInteger(2);
  t.ds.FieldByName("TIP_DATO")->SetAsString("ERR");
  t.ds.Post();
  // For "NRO_CONT > 12 OR COD_EMPR = 2" the rows are O'NEIL by its 13 and both rows of company 2;
  // the null number fails the first part but the second lets its row in. "NRO_CONT <> 12" leaves
  // O'NEIL alone, since the null is neither equal nor different.
  struct Case {
    const char* filter;
    int count;
  } cases[] = {
      {"COD_EMPL = 7 AND NRO_CONT = 12", 1},
      {"cod_empl = 7", 2},
      {"NOM_EMPL = 'O''NEIL'", 1},
      {"TIP_DATO = 'ERR'", 1},  // trailing blanks of char n do not matter
      {"NRO_CONT > 12 OR COD_EMPR = 2", 3},
      {"NOT (COD_EMPR = 1)", 2},
      {"NRO_CONT IS NULL", 1},
      {"NRO_CONT <> 12", 1},  // a null never compares
      {"NOM_EMPL LIKE 'L%'", 1},
      {"FEC_INGR >= '20/12/2022'", 3},
      {"COD_EMPR IN (2, 3)", 2},
  };
  // With filtering already on, each SetFilter takes effect at once and RecordCount counts just the
  // visible rows.
  t.ds.SetFiltered(true);
  for (const Case& c : cases) {
    t.ds.SetFilter(c.filter);
    EXPECT_EQ(t.ds.RecordCount(), c.count) << c.filter;
  }
  // A malformed filter fails and leaves the previous one in force.
  t.ds.SetFilter("COD_EMPL = 7");
  for (const char* bad : {"COD_EMPL = ", "COD_EMPL = 'x", "(COD_EMPL = 7", "COD_EMPL 7"})
    EXPECT_THROW(t.ds.SetFilter(bad), EDatabaseError) << bad;
  EXPECT_THROW(t.ds.SetFilter("NO_EXISTE = 1"), EDatabaseError);  // an unknown field
  // Two rows and the old text after five refused filters: a new filter is checked completely
  // before it replaces the one in force.
  EXPECT_EQ(t.ds.RecordCount(), 2);
  EXPECT_EQ(t.ds.Filter(), "COD_EMPL = 7");
  t.ds.SetFiltered(false);
  EXPECT_EQ(t.ds.RecordCount(), 4);
}

TEST(ClientDataSetBookmarks, SurviveFiltersAndEditsNotDeletes) {
  Table t;
  // Contracts 1 to 5 belong to employees 8 to 12, so contract number and row number agree until a
  // filter is set.
  for (int i = 1; i <= 5; ++i) t.Add(1, i, 7 + i, "E" + QString::number(i));
  SClientDataSet& ds = t.ds;
  ASSERT_TRUE(ds.Locate("NRO_CONT", 4));
  TBookmark b4 = ds.GetBookmark();
  // For a key of several fields the names are joined by semicolons and the values come as an array
  // in the same order.
  ASSERT_TRUE(ds.Locate("COD_EMPR;NRO_CONT", VarFromArray({1, 2})));
  TBookmark b2 = ds.GetBookmark();
  EXPECT_EQ(ds.Lookup("NRO_CONT", 3, "NOM_EMPL").toString(), "E3");

  ds.SetFilter("NRO_CONT >= 3");
  ds.SetFiltered(true);
  EXPECT_FALSE(ds.BookmarkValid(b2));  // hidden by the filter
  EXPECT_THROW(ds.GotoBookmark(b2), EDatabaseError);
  ds.GotoBookmark(b4);
  // The filter leaves contracts 3, 4 and 5, so contract 4 is now row 2: a bookmark marks the row
  // itself and not its position.
  EXPECT_EQ(ds.RecNo(), 2);
  ds.Edit();
  ds.FieldByName("NOM_EMPL")->SetAsString("CUATRO");
  ds.Post();
  ds.First();
  ds.GotoBookmark(b4);
  EXPECT_EQ(ds.FieldByName("NOM_EMPL")->AsString(), "CUATRO");
  // Deleting ends the bookmark for good, whereas the row of b2 was merely hidden and its bookmark
  // works again once the filter is off.
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(b4));
  ds.SetFiltered(false);
  EXPECT_TRUE(ds.BookmarkValid(b2));
}

TEST(ClientDataSetLookup, LookupFieldReadsTheOtherTable) {
  // Declared before drivers so that it is destroyed after it, as the lookup field is given its
  // address.
  SClientDataSet types("CdsTipCdtor", nullptr);
  types.AddField("TIP_CTOR", TFieldType::ftString, 1);
  types.AddField("NOM_TCDR", TFieldType::ftString, 128);
  types.CreateDataSet();
  types.AppendRecord({"1", "TITULAR GRUPO"});
  types.AppendRecord({"2", "TITULAR"});

  SClientDataSet drivers("QryNmCdtor", nullptr);
  drivers.AddField("TIP_CTOR", TFieldType::ftString, 1);
  // The first TIP_CTOR is the key field in this table, the second the one searched in types, and
  // NOM_TCDR is the column read from the row found.
  drivers.AddLookupField("DtfNmbTcdr", TFieldType::ftString, 128, &types, "TIP_CTOR", "TIP_CTOR", "NOM_TCDR");
  drivers.CreateDataSet();
  drivers.AppendRecord({"2"});
  EXPECT_EQ(drivers.FieldByName("DtfNmbTcdr")->AsString(), "TITULAR");
  drivers.AppendRecord({"7"});
  // A key without a match, here 7, gives an empty text and no error.
  EXPECT_EQ(drivers.FieldByName("DtfNmbTcdr")->AsString(), "");
}

TEST(ClientDataSetPackets, RoundTripKeepsTypesNullsAndText) {
  Table t;
  SClientDataSet& ds = t.ds;
  ds.Append();
  ds.FieldByName("COD_EMPR")->SetAsInteger(-2);
  ds.FieldByName("COD_EMPL")->SetAsFloat(80123456.25);
  // The fraction is 10:11:12 in seconds, 36672, divided by the 86400 of a day; it checks that the
  // time survives as well as the date.
  ds.FieldByName("FEC_INGR")->SetAsDateTime(Day(2014, 1, 31) + (10 * 3600 + 11 * 60 + 12) / 86400.0);
  // Quotes, angle brackets and the ampersand have a meaning in XML and must be escaped on saving.
  ds.FieldByName("NOM_EMPL")->SetAsString("Ñandú \"<&>\"");
  ds.FieldByName("TIP_DATO")->SetAsString("S");
  // The line break has to be written in escaped form too, since an XML reader turns a plain one
  // inside an attribute into a blank.
  ds.FieldByName("CUE_REPT")->SetAsString("{\\rtf1 línea\r\nsegunda}");
  // The length is given because the first byte is zero, where a C string would end.
  ds.FieldByName("RUT_LOGO")->SetAsBytes(QByteArray("\x00\xff\x10PNG", 6));
  ds.Post();
  ds.Append();
  ds.FieldByName("COD_EMPR")->SetAsInteger(1);  // every other field null
  ds.Post();

  const QString file = QDir(test::NewTempDir()).filePath("tabla.xml");
  ds.SaveToFile(file);
  // This dataset declares no fields, so names, types and the required mark can come from nowhere
  // but the file.
  SClientDataSet back("CdsCopia", nullptr);
  back.LoadFromFile(file);
  ASSERT_EQ(back.RecordCount(), 2);
  ASSERT_EQ(back.FieldNames(), ds.FieldNames());
  back.First();
  for (int i = 0; i < ds.FieldCount(); ++i) EXPECT_EQ(back.Fields(i)->DataType(), ds.Fields(i)->DataType()) << i;
  ds.First();
  // Both datasets stand on their first row, so the texts of the same record are compared.
  for (const char* f : {"COD_EMPR", "NOM_EMPL", "TIP_DATO", "CUE_REPT", "FEC_INGR"})
    EXPECT_EQ(back.FieldByName(f)->AsString(), ds.FieldByName(f)->AsString()) << f;
  EXPECT_DOUBLE_EQ(back.FieldByName("COD_EMPL")->AsFloat(), 80123456.25);
  EXPECT_EQ(back.FieldByName("RUT_LOGO")->AsBytes(), QByteArray("\x00\xff\x10PNG", 6));
  EXPECT_TRUE(back.FieldByName("COD_EMPR")->Required());
  back.Next();
  // An omitted value must come back as null and not as an empty text or a zero date.
  EXPECT_TRUE(back.FieldByName("NOM_EMPL")->IsNull());
  EXPECT_TRUE(back.FieldByName("FEC_INGR")->IsNull());
}

TEST(ClientDataSetPackets, LoadsAWindowsPacketAndRejectsBadOnes) {
  // As the suite writes it on Windows: no encoding declaration, 8-bit text
  // in the Windows code page, a change log.
  QByteArray packet =
      "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"Fecha\" fieldtype=\"dateTime\"/><FIELD attrname=\"Tipo\" fieldtype=\"string\" WIDTH=\"25\"/>"
      "<FIELD attrname=\"Clave\" fieldtype=\"string\" WIDTH=\"250\"/>"
      "<FIELD attrname=\"Mensaje\" fieldtype=\"string\" WIDTH=\"4000\"/>"
      "<FIELD attrname=\"Codigo\" fieldtype=\"i2\"/><FIELD attrname=\"Fijo\" fieldtype=\"string\" WIDTH=\"4\" SUBTYPE=\"FixedChar\"/>"
      "</FIELDS><PARAMS CHANGE_LOG=\"1 0 4 2 0 4 3 1 8\"/></METADATA><ROWDATA>"
      "<ROW RowState=\"4\" Fecha=\"20140131T10:11:12000\" Tipo=\"ERROR\" Clave=\"1234\" Mensaje=\"No existe contrato del se\xf1or Pe\xf1" "a\" Codigo=\"5\" Fijo=\"AB\"/>"
      "<ROW RowState=\"4\" Fecha=\"20140201T00:00:00000\" Tipo=\"WARNING\" Mensaje=\"antes\" Clave=\"Mu&#241;oz\"/>"
      "<ROW RowState=\"8\" Mensaje=\"despu\xe9s\"/>"
      "</ROWDATA></DATAPACKET>";
  const QString file = QDir(test::NewTempDir()).filePath("errores.xml");
  // Written as raw bytes, so that the 8-bit letters reach the loader unconverted.
  test::WriteFileBytes(file, packet);
  SClientDataSet ds("CdsErrores", nullptr);
  ds.LoadFromFile(file);
  // Three row elements give two records: the last one, with state 8, carries a change to the
  // WARNING row and is merged into it.
  ASSERT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName("Mensaje")->AsString(), QString::fromUtf8("No existe contrato del señor Peña"));
  EXPECT_EQ(ds.FieldByName("FECHA")->AsString(), "31/01/2014 10:11:12");
  EXPECT_EQ(ds.FieldByName("Codigo")->DataType(), TFieldType::ftSmallint);
  // The FixedChar subtype brings back the padding, here to a width of four.
  EXPECT_EQ(ds.FieldByName("Fijo")->AsString(), "AB  ");
  ds.SetFilter("TIPO = 'WARNING'");
  ds.SetFiltered(true);
  // The message comes from the change, while Clave, which the change does not mention, keeps the
  // value of the original row.
  EXPECT_EQ(ds.FieldByName("Mensaje")->AsString(), QString::fromUtf8("después"));
  EXPECT_EQ(ds.FieldByName("Clave")->AsString(), QString::fromUtf8("Muñoz"));  // escaped characters

  // A broken packet fails and leaves the loaded table as it was.
  for (const char* bad : {"<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA>"
                          "<ROWDATA><ROW A=\"x\"/></ROWDATA></DATAPACKET>",
                          "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"raro\"/>",
                          "<OTRO/>"}) {
    // The three packets fail at different points: a value that is no integer, an unknown field
    // type in a text that breaks off, and a wrong root element.
    EXPECT_THROW(ds.SetXMLData(bad), EDatabaseError) << bad;
    // One row and not two, because the WARNING filter is still on; the failed load has kept the
    // filter as well as the data.
    EXPECT_EQ(ds.RecordCount(), 1);
  }
}
