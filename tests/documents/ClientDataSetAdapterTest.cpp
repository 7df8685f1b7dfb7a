// A host client dataset walked by a report through the adapter: the report
// moves the dataset's own cursor, so its after-scroll handler (the contract
// list's loader) runs for every row, before that row's bands print.
#include <gtest/gtest.h>

#include "host/ClientDataSet.h"
#include "documents/ClientDataSetAdapter.h"
#include "report/Report.h"

using namespace quelvo::report;

TEST(ClientDataSetAdapter, ReportWalksTheDataSetAndItsLoaderRuns) {
  quelvo::SClientDataSet contracts;
  contracts.AddField("COD_EMPL", quelvo::TFieldType::ftInteger);
  contracts.AddField("NOM_EMPL", quelvo::TFieldType::ftString, 40);
  contracts.CreateDataSet();
  contracts.AppendRecord({1010, "José Peña"});
  contracts.AppendRecord({2020, "Ana Ibáñez"});
  QString loadedFor;  // what the loader prepared: the body of the current contract
  int loads = 0;
  contracts.AfterScroll = [&](quelvo::SClientDataSet& ds) {
    ++loads;
    loadedFor = ds.FieldByName("NOM_EMPL")->AsString();
  };
  TClientDataSetAdapter list(&contracts);

  TReport report;
  report.SetDataSet("QryNmRpcon", &list);
  report.OnGetValue = [&](const QString& name, QVariant& value) {
    if (name != "gStCuerpo") return false;
    value = "Cuerpo de " + loadedFor;
    return true;
  };
  TReportPage& page = report.AddPage("Page1");
  TBand& group = page.AddBand(TBandKind::GroupHeader, "Grp", 20);
  group.condition = "[QryNmRpcon.\"COD_EMPL\"]";
  group.startNewPage = true;
  group.Add<TMemoView>("M", QRectF(0, 0, 300, 18)).text = "[QryNmRpcon.\"COD_EMPL\"] [QryNmRpcon.\"NOM_EMPL\"]";
  TBand& body = page.AddBand(TBandKind::MasterData, "D", 20);
  body.dataSetAlias = "QryNmRpcon";
  body.Add<TRichView>("R", QRectF(0, 0, 300, 18)).variable = "gStCuerpo";
  loads = 0;
  const TPreparedReport& r = report.Prepare();
  ASSERT_EQ(r.PageCount(), 2);
  EXPECT_GE(loads, 2);
  EXPECT_TRUE(r.pages[0].PlainText().contains("1010 José Peña\nCuerpo de José Peña")) << r.pages[0].PlainText().toStdString();
  EXPECT_TRUE(r.pages[1].PlainText().contains("2020 Ana Ibáñez\nCuerpo de Ana Ibáñez"));

  // A closed dataset is an empty one; an unknown field is reported as such.
  contracts.Close();
  EXPECT_TRUE(list.Eof());
  EXPECT_FALSE(list.FieldValue("COD_EMPL").isValid());
  EXPECT_FALSE(list.HasField("NADA"));
}
