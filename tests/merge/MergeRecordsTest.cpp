// The second half of the template merge on a real database: history tables,
// position and organisation, assignments and teaching contracts, markers,
// pictures and switches. The fixture of the merge tests is extended by
// MergeRecordsFixture.sql; the steps run on a merge run of the data module
// positioned on a contract exactly as a run positions it.
#include <gtest/gtest.h>

#include <QImage>
#include <QTextDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "TestDatabase.h"
#include "TestSupport.h"
#include "contracts/DNmRpcon.h"
#include "merge/MergeContract.h"
#include "merge/MergeEngine.h"
#include "merge/MergeRun.h"
#include "merge/MergeSteps.h"
#include "merge/MergeStepsRecords.h"
#include "merge/MergeTables.h"
#include "merge/MergeValues.h"
#include "host/ClientDataSet.h"
#include "richtext/Pictures.h"
#include "richtext/RtfReader.h"
#include "host/DCOMConnection.h"
#include "server/EmbeddedServer.h"
#include "util/DateTime.h"

using namespace quelvo;
using merge::TMergeRun;
namespace steps = quelvo::merge::steps;

namespace {

// Names the SQL connection that loads the fixture and that Sql() looks up again later, so a test
// can change rows while the data module is open.
const char* kConnection = "merge-second-fixture";
// The employee numbers are doubles because PosicionarContrato receives them that way; whole
// numbers of this size are held exactly. The tests pair them with contracts C-001, C-002 and C-003
// in this order.
constexpr double kDriver = 79123456;
constexpr double kAnalyst = 52987654;
constexpr double kTeacher = 1020304050;

const QString kRow = "\\trowd\\trgaph30\\trleft-30";
// Top, left, bottom and right borders of one cell. In RTF they belong to the next \cellx, so this
// text has to stand directly before each cell edge and be repeated for every cell.
const QString kBorders =
    "\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15\\brdrs\\clbrdrb\\brdrw15\\brdrs\\clbrdrr\\brdrw15\\brdrs";

QString ReadUtf8(const QString& path) { return QString::fromUtf8(test::ReadFileBytes(path)); }

class MergeRecordsTest : public ::testing::Test {
 protected:
  // Server, connection and data module are built once and shared by all tests of the suite. A row,
  // setting or hook that a test changes is therefore still changed for the next test unless the
  // test puts it back.
  static void SetUpTestSuite() {
    const TServerSettings settings = test::FreshServerSettings(test::NewTempDir("merge2"), false);
    sServer = test::CreateTestServer(settings).release();
    {
      // The handle lives only in this block, but the connection stays registered under its name,
      // which is what Sql() relies on afterwards.
      QSqlDatabase db = test::OpenFixtureDatabase(settings, kConnection);
      ASSERT_TRUE(db.isOpen());
      // The order matters: the records script extends the data of the first one.
      for (const char* file : {"tests/merge/MergeFixture.sql", "tests/merge/MergeRecordsFixture.sql"})
        ASSERT_TRUE(test::RunSqlScript(db, file));
    }
    // The raw pointers are owned by the suite and released in TearDownTestSuite. The connection
    // needs the server, and the data module needs the connection, so they are created in that
    // order.
    sConnection = new SDCOMConnection();
    sConnection->SetSharedServer(sServer);
    sDm = new TDtmNmRpcon(sConnection);
    sDm->gExPaperWidth = 612.5;  // rounds to 612, halves to even
    // Fixes the merge's present moment at 5 March 2024, 10:30, so that no expected text depends on
    // the day the tests run.
    merge::SetMergeClock([] { return EncodeDateTime(2024, 3, 5, 10, 30, 0); });
  }

  // The clock and the spreadsheet loader are set through free functions and would outlive the
  // suite, so both are cleared. The objects go in the reverse order of their creation, because
  // each one uses the next.
  static void TearDownTestSuite() {
    merge::SetMergeClock(nullptr);
    merge::SetCargueExcel(nullptr);
    delete sDm;
    delete sConnection;
    delete sServer;
    QSqlDatabase::removeDatabase(kConnection);
  }

  // A failed statement ends only this helper, not the calling test; the test is marked as failed
  // and goes on. Changes stay in the database, so callers write the old values back themselves.
  static void Sql(const QString& statement) {
    QSqlQuery q(QSqlDatabase::database(kConnection));
    ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
  }

  // Puts the data module on a contract as a run does: template row,
  // contract list, history switches and the contract row.
  static std::unique_ptr<TMergeRun> On(double employee, const QString& contract, const QString& text,
                                       int templateCode = 9) {
    // Company 1 and, by default, template 9: the same keys that the UPDATE statements of the tests
    // use in COD_EMPR and COD_TREP.
    PosicionarContrato(*sDm, {1, templateCode, employee, contract});
    // The tables' width under test (612.5 rounds to 612, halves to even)
    // instead of the one the template's margins give.
    sDm->gExPaperWidth = 612.5;
    SClientDataSet& config = *sDm->QryPeConfi;
    // Closing and reopening makes the module read PE_CONFI again. Without it, a switch changed
    // through Sql() just before this call would not reach the steps.
    config.Close();
    config.ParamByName("P_COD_EMPR")->SetValue(Variant(qint16(1)));
    config.Open();
    auto r = std::make_unique<TMergeRun>(*sDm, text);
    // Comes last, once the module is positioned and the run exists, so a caller can start with the
    // lookups or the steps at once.
    steps::OpenContractRow(*r);
    return r;
  }

  // The value is computed before Replace is called, whether or not the text holds the placeholder.
  // Steps that must not run without their placeholder need a Present() test around this call.
  static void Value(TMergeRun& r, const char* placeholder, QString (*value)(TMergeRun&)) {
    r.Replace(QString::fromLatin1(placeholder), value(r));
  }

  // The position steps in their order, each replacing its placeholder.
  static QString Position(double employee, const QString& contract, const QString& text) {
    auto r = On(employee, contract, text);
    // Runs once, before the table of values, as the merge sequence also places a lookup just
    // before <<depend>>. A value function called ahead of it would not find its data opened.
    steps::PositionLookups(*r);
    const std::pair<const char*, QString (*)(TMergeRun&)> values[] = {
        {"<<depend>>", steps::depend},   {"<<codinte>>", steps::codinte}, {"<<codcenp>>", steps::codcenp},
        {"<<nomcenp>>", steps::nomcenp}, {"<<resnomb>>", steps::resnomb}, {"<<codesca>>", steps::codesca},
        {"<<nomesca>>", steps::nomesca}, {"<<gracarg>>", steps::gracarg}, {"<<tipsala>>", steps::tipsala},
        {"<<nompnif>>", steps::nompnif}, {"<<nomunif>>", steps::nomunif}, {"<<nomcare>>", steps::nomcare},
        {"<<nomopci>>", steps::nomopci}, {"<<nmbdpce>>", steps::nmbdpce}, {"<<nmbmce>>", steps::nmbmce},
        {"<<nomsubt>>", steps::nomsubt}, {"<<nomalim>>", steps::nomalim}, {"<<tipcarg>>", steps::tipcarg},
        {"<<funpla>>", steps::funpla},   {"<<funhpla>>", steps::funhpla}, {"<<estplan>>", steps::estplan},
        {"<<ejecont>>", steps::ejecont}, {"<<modalid>>", steps::modalid}, {"<<jefinme>>", steps::jefinme},
    };
    for (const auto& [ph, value] : values) Value(*r, ph, value);
    // The boss is looked up only when the template asks for the name. The query has to come before
    // the value, and Present() before both, since Value() would compute the name in any case.
    if (r->Present("<<NomJefI>>")) {
      steps::OpenBoss(*r);
      Value(*r, "<<NomJefI>>", steps::NomJefI);
    }
    if (r->Present("<<codmdej>>")) {
      steps::OpenTerminationContract(*r);
      Value(*r, "<<codmdej>>", steps::codmdej);
    }
    // Opens its own data, apart from the block above, so a text with only the reason's name does
    // not pass through OpenTerminationContract.
    if (r->Present("<<nommdej>>")) {
      steps::OpenTerminationReason(*r);
      Value(*r, "<<nommdej>>", steps::nommdej);
    }
    Value(*r, "<<codgtur>>", steps::codgtur);
    Value(*r, "<<Nomturn>>", steps::Nomturn);
    // Unlike the value functions, the level steps return nothing to replace with; each one works
    // on the run's text itself. They go from 7 down to 1 because the walk climbs from the
    // contract's unit towards the root, and a unit's ancestors have lower levels.
    for (auto level : {steps::nomniv7, steps::nomniv6, steps::nomniv5, steps::nomniv4, steps::nomniv3, steps::nomniv2,
                       steps::nomniv1})
      level(*r);
    if (r->Present("<<codare2>>")) Value(*r, "<<codare2>>", steps::codare2);
    if (r->Present("<<nomarea>>")) Value(*r, "<<nomarea>>", steps::nomarea);
    return r->text;
  }

  // Three groups, each opened by its own lookup: assignment, teaching contract and schedule. The
  // groups follow the order of the merge sequence, and a lookup must stay ahead of the values of
  // its group.
  static QString Teaching(double employee, const QString& contract, const QString& text) {
    auto r = On(employee, contract, text);
    steps::AssignmentLookup(*r);
    const std::pair<const char*, QString (*)(TMergeRun&)> assignment[] = {
        {"<<Fecienc>>", steps::Fecienc}, {"<<Fecfenc>>", steps::Fecfenc}, {"<<codcarr>>", steps::codcarr},
        {"<<nomcarr>>", steps::nomcarr}, {"<<gracaen>>", steps::gracaen}, {"<<suebasr>>", steps::suebasr},
        {"<<codcaen>>", steps::codcaen}, {"<<suebaenc>>", steps::suebaenc}};
    for (const auto& [ph, value] : assignment) Value(*r, ph, value);
    steps::TeachingLookups(*r);
    const std::pair<const char*, QString (*)(TMergeRun&)> teaching[] = {
        {"<<Codcado>>", steps::Codcado}, {"<<Horsema>>", steps::Horsema}, {"<<Peracad>>", steps::Peracad},
        {"<<codcent>>", steps::codcent}, {"<<codarea>>", steps::codarea}, {"<<coddpto>>", steps::coddpto}};
    for (const auto& [ph, value] : teaching) Value(*r, ph, value);
    steps::ScheduleLookups(*r);
    const std::pair<const char*, QString (*)(TMergeRun&)> schedule[] = {
        {"<<CODASIG>>", steps::CODASIG}, {"<<HINDIUR>>", steps::HINDIUR}, {"<<HFIDIUR>>", steps::HFIDIUR},
        {"<<INTDIUR>>", steps::INTDIUR}, {"<<HINNOCT>>", steps::HINNOCT}, {"<<HFINOCT>>", steps::HFINOCT},
        {"<<INTNOCT>>", steps::INTNOCT}, {"<<CODGRUP>>", steps::CODGRUP}, {"<<DIASEMA>>", steps::DIASEMA},
        {"<<HORCONT>>", steps::HORCONT}, {"<<NUMSEME>>", steps::NUMSEME}, {"<<CODSUBG>>", steps::CODSUBG},
        {"<<NOMJORN>>", steps::NOMJORN}};
    for (const auto& [ph, value] : schedule) Value(*r, ph, value);
    return r->text;
  }

  // The marker steps in their order.
  static QString Markers(double employee, const QString& contract, const QString& text) {
    auto r = On(employee, contract, text);
    Value(*r, "<<neginic>>", steps::neginic);
    Value(*r, "<<negfina>>", steps::negfina);
    // Has to run before nomadic and nroadic: the code in this marker decides the name and number
    // those two write. Without the marker they leave their placeholders standing.
    steps::docadic(*r);
    steps::nomadic(*r);
    steps::nroadic(*r);
    steps::imageng(*r);
    steps::imageag(*r);
    steps::imfir1g(*r);
    steps::imfir2g(*r);
    const std::pair<const char*, QString (*)(TMergeRun&)> removed[] = {
        {"<<mraguag>>", steps::mraguag}, {"<<dotcion>>", steps::dotcion}, {"<<itemchk>>", steps::itemchk}};
    // These three are conditional steps in the merge sequence too, so the value is asked for only
    // when the placeholder is there exactly as written.
    for (const auto& [ph, value] : removed)
      if (r->Present(ph)) Value(*r, ph, value);
    steps::codcont(*r);
    steps::nomcont(*r);
    steps::valcont(*r);
    steps::conpagE(*r);
    steps::conpagP(*r);
    // Last of the markers, as in the sequence. It may call the spreadsheet loader, and an
    // exception from the loader leaves this helper without a result.
    steps::tablaag(*r);
    return r->text;
  }

  static inline IAppServer* sServer = nullptr;
  static inline SDCOMConnection* sConnection = nullptr;
  static inline TDtmNmRpcon* sDm = nullptr;
};

// ---- history tables --------------------------------------------------------------

QString HeaderCell(const QString& label) { return "  \\b  " + label + "  \\b0  \\cell"; }
// Data cells have one blank on each side, while header cells have two and are bold. The blanks are
// part of the compared text.
QString ValueCell(const QString& value) { return " " + value + " \\cell"; }
// Edges are right-hand positions in twips counted from the row's start, not widths: {2295, 9180}
// gives a first cell up to 2295 and a second that fills the rest up to 9180.
QString Edges(std::initializer_list<int> edges) {
  QString s;
  for (int e : edges) s += kBorders + "\\cellx" + QString::number(e);
  return s;
}
// A title is a whole row of its own with a single cell: definition, text and \row together. The
// rows below it define their cells anew.
QString Title(const QString& title, int edge) {
  return kRow + kBorders + "\\cellx" + QString::number(edge) + " \\b  " + title + "  \\b0  \\cell\\row";
}

// Six columns are split into a group of four and a group of two, each with a header row and a
// value row per contract.
TEST_F(MergeRecordsTest, ContractHistoryWithSixColumnsInTwoGroups) {
  auto r = On(kDriver, "C-001", "<<lihicon>>");
  steps::lihicon(*r);
  // W = 612: the full width is 9180 twips, a quarter 2295.
  const QString first = kRow + Edges({2295, 4590, 6885, 9180});
  // The second group has only two columns, and its last one is stretched: it ends at the full 9180
  // instead of at the second quarter, 4590.
  const QString second = kRow + Edges({2295, 9180});
  // Contracts come oldest first, and each closes with \pard\f1\par. The row definition is repeated
  // before the values because each RTF row carries its own. The braces in the unit's name are
  // escaped here, since the table is written as RTF and a bare brace would open a group.
  const QString expected =
      "\\par" + Title("CONTRATO N. C-000", 9180) + first + HeaderCell("FECHA INICIAL") + HeaderCell("FECHA FINAL") +
      HeaderCell("TIPO CONTRATO") + HeaderCell("CARGO") + "\\row" + first + ValueCell("01/03/2021") +
      ValueCell("31/12/2022") + ValueCell("OBRA O LABOR CONTRATADA") + ValueCell("Auxiliar de patio") + "\\row" +
      second + HeaderCell("DEPENDENCIA") + HeaderCell("ESTADO") + "\\row" + second +
      ValueCell("Dirección de Operaciones") + ValueCell("Retirado sin Liquidación") + "\\row" + "\\pard\\f1\\par" +
      Title("CONTRATO N. C-001", 9180) + first + HeaderCell("FECHA INICIAL") + HeaderCell("FECHA FINAL") +
      HeaderCell("TIPO CONTRATO") + HeaderCell("CARGO") + "\\row" + first + ValueCell("01/02/2023") +
      ValueCell("31/07/2024") + ValueCell("TERMINO FIJO") + ValueCell("Conductor de bus") + "\\row" + second +
      HeaderCell("DEPENDENCIA") + HeaderCell("ESTADO") + "\\row" + second + ValueCell("Coordinación \\{Norte\\}") +
      ValueCell("Activo") + "\\row" + "\\pard\\f1\\par";
  EXPECT_EQ(r->text, expected);
}

TEST_F(MergeRecordsTest, ContractHistorySwitches) {
  // Each case sets some switches and names one text the table must hold and one it must not, so a
  // switch that does nothing fails on the second check.
  struct Case {
    const char* update;
    const char* contains;
    const char* lacks;
  } cases[] = {
      // three columns: one group, the third ending at the full width
      {"MOS_VIAT = 'N', MOS_APLD = 'N', MOS_CEVA = 'N'", "\\cellx2295", "\\cellx6885"},
      // the resolution column, raised with its accent
      {"MOS_PERM = 'N', MOS_CESA = 'N', MOS_VACA = 'N', MOS_VIAT = 'N', MOS_APLD = 'N', MOS_CEVA = 'N', MOS_RECO = 'S'",
       "RESOLUCIÓN NOM.", "FECHA"},
      // active contracts hidden
      {"MOS_COAC = 'N'", "CONTRATO N. C-000", "CONTRATO N. C-001"},
      // units only at level 3: the earlier contract's unit shows, the current one's (level 5) does not
      {"VER_EVEN = '3'", "Dirección de Operaciones", "Norte"},
      {"VER_EVEN = 'X'", "Retirado", "Dirección"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.update);
    // The switches are written before On(), which reopens the settings query; the other way round
    // the step would still see the old values.
    Sql(QString("UPDATE PE_CONFI SET %1 WHERE COD_EMPR = 1").arg(c.update));
    auto r = On(kDriver, "C-001", "<<lihicon>>");
    steps::lihicon(*r);
    EXPECT_TRUE(r->text.contains(QString::fromUtf8(c.contains))) << r->text.toStdString();
    EXPECT_FALSE(r->text.contains(QString::fromUtf8(c.lacks))) << r->text.toStdString();
    // Puts back every switch that any case touches, not just the current one's, so the next case
    // starts from the six-column table. The checks above are EXPECT, which lets a failed case
    // reach this line.
    Sql("UPDATE PE_CONFI SET MOS_PERM = 'S', MOS_CESA = 'S', MOS_VACA = 'S', MOS_VIAT = 'S', MOS_APLD = 'S', "
        "MOS_CEVA = 'S', MOS_RECO = 'N', MOS_COAC = 'S', VER_EVEN = NULL WHERE COD_EMPR = 1");
  }
  // Three columns: the edges of the only group are a quarter, a half and the full width.
  Sql("UPDATE PE_CONFI SET MOS_VIAT = 'N', MOS_APLD = 'N', MOS_CEVA = 'N' WHERE COD_EMPR = 1");
  // Called only for its effect on the shared data module; the run it returns is dropped, as
  // HistoricoContratos reads the module directly.
  On(kDriver, "C-001", QString());
  const QString table = HistoricoContratos(*sDm);
  // With three columns the edges are 2295, 4590 and 9180: the last cell takes its own quarter and
  // the free one, so 6885 does not occur.
  EXPECT_TRUE(table.contains(kRow + Edges({2295, 4590, 9180}) + HeaderCell("FECHA INICIAL"))) << table.toStdString();
  Sql("UPDATE PE_CONFI SET MOS_VIAT = 'S', MOS_APLD = 'S', MOS_CEVA = 'S' WHERE COD_EMPR = 1");
  // Without the placeholder nothing is queried or replaced.
  auto r = On(kDriver, "C-001", "<<LIHICON>>");
  // The step tests for its placeholder with the exact capitals, so the upper-case spelling stays
  // in the text.
  steps::lihicon(*r);
  EXPECT_EQ(r->text, "<<LIHICON>>");
}

// The brackets mark where each table begins and ends, so text spilling from one step into
// another's place would show.
TEST_F(MergeRecordsTest, ExecutionModalityAndMovementHistories) {
  auto r = On(kDriver, "C-001", "[<<hejecont>>][<<HMODALI>>][<<fecmovi>>]");
  steps::hejecont(*r);
  steps::hmodali(*r);
  steps::fecmovi(*r);
  // These tables have one column. The opening \par stands once for the whole table, and nothing
  // separates the two contracts, unlike the contract history with its \pard\f1\par after each.
  auto table = [](const QString& header, const QString& v1, const QString& v2) {
    const QString cell = kRow + kBorders + "\\cellx2448";  // W x 4
    return "\\par" + Title("CONTRATO N. C-000", 2448) + cell + "  \\b  " + header + "  \\b0  \\cell\\row" + cell +
           " " + v1 + " \\cell\\row" + Title("CONTRATO N. C-001", 2448) + cell + "  \\b  " + header +
           "  \\b0  \\cell\\row" + cell + " " + v2 + " \\cell\\row";
  };
  // The second contract has no modality in its history, yet it keeps its title, header and an
  // empty value cell; the row is not dropped.
  EXPECT_EQ(r->text, "[" + table("HISTÓRICO DE EJECUCIÓN DE CONTRATOS", "Presencial", "Teletrabajo") + "][" +
                         table("HISTÓRICO DE MODALIDADES", "Autonomos", "") + "][" +
                         table("FECHA MOVIMIENTO", "01/03/2021", "01/02/2023") + "]");
  // An employee without history gets a bare paragraph mark.
  auto none = On(kAnalyst, "C-002", "<<hejecont>>");
  steps::hejecont(*none);
  EXPECT_EQ(none->text, "\\par");
}

TEST_F(MergeRecordsTest, ContractAndExtensionsAsFixedWidthLines) {
  // Pads with blanks on the right up to the width and does not cut a longer text.
  auto fit = [](const QString& s, int w) { return s.leftJustified(w, ' '); };
  const QString head = "\\par\\b\r\n" + fit("CONTRATO", 20) + fit("DESDE", 20) + fit("HASTA", 20) + "\r\n\\b0\\par\r\n";
  // Two extensions: the first line ends at the expiry before the first one.
  auto driver = On(kDriver, "C-001", "<<hispror>>");
  steps::hispror(*driver);
  // The contract history shows C-001 ending on 31/07/2024, the end of the second extension. Here
  // its first line ends on 31/07/2023, the day before the first extension starts. With two
  // extensions the labels are 18 characters wide.
  EXPECT_EQ(driver->text, head + QString(32, ' ') + fit("01/02/2023", 20) + fit("31/07/2023", 20) + "\r\n\\par\r\n" +
                              fit("1. PRORROGA", 18) + fit("01/08/2023", 20) + fit("31/01/2024", 20) +
                              "\r\n\\par\r\n" + fit("2. PRORROGA", 18) + fit("01/02/2024", 20) +
                              fit("31/07/2024", 20) + "\r\n\\par\r\n");
  // No extension: the contract's own dates.
  auto analyst = On(kAnalyst, "C-002", "<<hispror>>");
  steps::hispror(*analyst);
  // A contract without an end date still gets 20 blanks in the last column, so the line keeps its
  // width.
  EXPECT_EQ(analyst->text, head + QString(32, ' ') + fit("17/06/2019", 20) + fit("", 20) + "\r\n\\par\r\n");
  // Ten extensions: 17-character labels, from 1. to 10.
  auto teacher = On(kTeacher, "C-003", "<<hispror>>");
  steps::hispror(*teacher);
  // The line break before the label and the date right after it pin the width: "1. PRORROGA" has
  // 11 characters and 6 blanks, "10. PRORROGA" has 12 and 5, both 17.
  EXPECT_TRUE(teacher->text.contains("\r\n" + fit("1. PRORROGA", 17) + fit("01/04/2024", 20)));
  EXPECT_TRUE(teacher->text.contains("\r\n" + fit("10. PRORROGA", 17) + fit("01/01/2025", 20) + fit("31/01/2025", 20)));
  EXPECT_EQ(teacher->text.count("PRORROGA"), 10);
}

// The kind selects the list of names, so the same code differs: P is Presencial under E and empty
// under M. Unknown kinds and empty codes give an empty name, and the longer code Remoto gives the
// same name as R.
TEST_F(MergeRecordsTest, WorkModalityNames) {
  struct Case {
    const char *kind, *code, *name;
  } cases[] = {{"E", "C", "Trabajo en Casa"}, {"E", "P", "Presencial"},   {"E", "R", "Trabajo Remoto"},
               {"E", "T", "Teletrabajo"},     {"M", "A", "Autonomos"},    {"M", "M", "Moviles"},
               {"M", "S", "Suplementarios"},  {"M", "P", ""},             {"E", "", ""},
               {"X", "C", ""},                {"E", "Remoto", "Trabajo Remoto"}};
  for (const Case& c : cases) EXPECT_EQ(NomModalidad(c.kind, c.code), QString::fromUtf8(c.name)) << c.kind << c.code;
}

// ---- position and organisation ---------------------------------------------------------

TEST_F(MergeRecordsTest, PositionPlaceholdersOfAContract) {
  // The bars keep the values apart, so an empty or misplaced one shows up in its own position.
  const QString text =
      "<<depend>>|<<codinte>>|<<codcenp>>|<<nomcenp>>|<<resnomb>>|<<codesca>>|<<nomesca>>|<<gracarg>>|"
      "<<tipsala>>|<<nompnif>>|<<nomunif>>|<<nomcare>>|<<nomopci>>|<<nmbdpce>>|<<nmbmce>>|<<nomsubt>>|"
      "<<nomalim>>|<<tipcarg>>|<<funpla>>|<<funhpla>>|<<estplan>>|<<ejecont>>|<<modalid>>|<<jefinme>>|"
      "<<NomJefI>>|<<codmdej>>|<<nommdej>>|<<codgtur>>|<<Nomturn>>|<<codare2>>|<<nomarea>>";
  // The boss number is that of the analyst, whose name <<NomJefI>> then gives. The braces of the
  // unit's name stay bare here because the text is not an RTF document; the picture test shows the
  // escaped form.
  EXPECT_EQ(Position(kDriver, "C-001", text),
            QString::fromUtf8("Coordinación {Norte}|E-0451|3|Terminal del Norte|RES-045|E01|Escala operativa|05|"
                              "B|Unidad de rutas|Grupo nocturno|012|Carrera administrativa|5|1|Auxilio de transporte|"
                              "Auxilio de alimentación|Carrera|Conducir los buses de la ruta|"
                              "Funciones de la planta anterior|Escala histórica|Trabajo Remoto|Moviles|52987654|"
                              "Ana Lucía Müller Ñáñez|RV|Renuncia voluntaria|2|Turno de la mañana|7|"
                              "Área de transporte"));
  // Without a work centre, area, plan or boss: zeros and empty texts, and no area query.
  EXPECT_EQ(Position(kAnalyst, "C-002", "<<codcenp>>|<<nomcenp>>|<<nmbdpce>>|<<nmbmce>>|<<jefinme>>|<<nomarea>>|"
                                        "<<codare2>>|<<funpla>>|<<codgtur>>"),
            "0||0|0|0||||0");
}

// Levels 7, 6, 4 and 2 have no unit in the chain, so their placeholders become empty. The level 5
// name is expected with a leading blank, the names of levels 3 and 1 without one.
TEST_F(MergeRecordsTest, LevelNamesFollowTheChainOfAncestors) {
  // Node at level 5, parent at level 3, grandparent at level 1.
  EXPECT_EQ(Position(kDriver, "C-001",
                     "7[<<nomniv7>>]6[<<nomniv6>>]5[<<nomniv5>>]4[<<nomniv4>>]3[<<nomniv3>>]2[<<nomniv2>>]1[<<nomniv1>>]"),
            QString::fromUtf8("7[]6[]5[ Coordinación {Norte}]4[]3[Dirección de Operaciones]2[]1[Gerencia General]"));
  // Only level 3 in the template: the walk still moves up through level 5.
  EXPECT_EQ(Position(kDriver, "C-001", "<<nomniv3>>"), QString::fromUtf8("Dirección de Operaciones"));
  // The walk has to pass two units, at levels 5 and 3, whose placeholders are not in the text.
  EXPECT_EQ(Position(kDriver, "C-001", "<<nomniv1>>"), QString("Gerencia General"));
  // A level placeholder with other capitals is not found by the presence test.
  EXPECT_EQ(Position(kDriver, "C-001", "<<NOMNIV5>>"), "<<NOMNIV5>>");
}

// ---- assignment, teaching contract and schedule -------------------------------------------

TEST_F(MergeRecordsTest, ActiveAssignmentAndNoAssignment) {
  const QString text = "<<Fecienc>>|<<Fecfenc>>|<<codcarr>>|<<nomcarr>>|<<gracaen>>|<<suebasr>>|<<codcaen>>|<<suebaenc>>";
  // Dates are written out in words, and amounts show a decimal comma only when they have decimals:
  // 2250000,5 against 1500000.
  EXPECT_EQ(Teaching(kDriver, "C-001", text),
            QString::fromUtf8("01 de marzo de 2024|30 de junio de 2024|ADM01|Analista de nómina|Conductor de bus|"
                              "2250000,5|CON01|1500000"));
  // Without an assignment the two amounts become 0, while dates, codes and names become empty.
  EXPECT_EQ(Teaching(kAnalyst, "C-002", text), "|||||0||0");
}

// <<hindiur>> is written in small letters on purpose: Value() asks for <<HINDIUR>>, and the
// replacement ignores capitals, unlike Present().
TEST_F(MergeRecordsTest, TeachingContractTakesTheFirstScheduleRow) {
  const QString text =
      "<<Codcado>>|<<Horsema>>|<<Peracad>>|<<codcent>>|<<codarea>>|<<coddpto>>|<<CODASIG>>|<<hindiur>>|<<HFIDIUR>>|"
      "<<INTDIUR>>|<<HINNOCT>>|<<HFINOCT>>|<<INTNOCT>>|<<CODGRUP>>|<<DIASEMA>>|<<HORCONT>>|<<NUMSEME>>|<<CODSUBG>>|"
      "<<NOMJORN>>";
  EXPECT_EQ(Teaching(kTeacher, "C-003", text),
            QString::fromUtf8("Profesor asociado|12|2024-1|Sede Norte|Ciencias básicas|Departamento de Matemáticas|"
                              "Cálculo diferencial|07:00|12:00|30 min|18:00|21:00|15 min|G1|Lunes a jueves|16|2|SG-A|"
                              "Mixta"));
  // Without a teaching contract the weekly hours become 0 and the texts empty, so no placeholder
  // is left behind.
  EXPECT_EQ(Teaching(kDriver, "C-001", "<<Codcado>>|<<Horsema>>|<<CODASIG>>|<<NOMJORN>>"), "|0||");
}

// ---- markers, pictures and switches ------------------------------------------------------

TEST_F(MergeRecordsTest, MarkersPicturesAndCodedMarkers) {
  // Both flags live on the shared data module and may hold a value from an earlier test; the
  // checks below need them empty.
  sDm->gStconpagE.clear();
  sDm->gStconpagP.clear();
  const QString text =
      "<<neginic>>X<<NEGFINA>>|<<docadic 15>><<nomadic>>-<<nroadic>>|<<imageng>>|<<imageag>>|<<imfir1g>>|"
      "<<imfir2g>>|<<mraguag>><<dotcion>><<itemchk>>|<<codcont 3>>a<<codcont 3>>|<<nomcont 15>>|"
      "<<valcont 3>>,<<valcont 7>>,<<valcont 9>>,<<valcont_3>>|<<conpagE>>";
  // Code 15 supplies both the document's name and its number. Both <<codcont 3>> markers vanish
  // around the "a". Codes 3 and 7 have values, code 9 has none and becomes empty, and
  // <<valcont_3>> stays because an underscore does not separate a code.
  EXPECT_EQ(Markers(kDriver, "C-001", text),
            "<b>X</b>|Reglamento interno de trabajo"
                "-15|D:\\Quelvo\\Plantillas\\logo.png|D:\\Quelvo\\Plantillas\\sello.jpg|D:\\Quelvo\\Firmas\\firma1.jpg|"
                "D:\\Quelvo\\Firmas\\firma2.png||a|15|Ruta 45,Nocturno {B},,<<valcont_3>>|");
  // The page markers leave no text; what they produce is a flag on the data module, and only the
  // marker that was found sets its own.
  EXPECT_EQ(sDm->gStconpagE, "S");
  EXPECT_TRUE(sDm->gStconpagP.isEmpty());
  // Without the document marker its name and number stay; a second code stays too.
  EXPECT_EQ(Markers(kDriver, "C-001", "<<nomadic>>|<<nroadic>>"), "<<nomadic>>|<<nroadic>>");
  EXPECT_EQ(Markers(kDriver, "C-001", "<<conpagP>><<CONPAGE>>"), "");
  EXPECT_EQ(sDm->gStconpagP, "S");
  // A code that is not a whole number stops the merge.
  EXPECT_ANY_THROW(Markers(kDriver, "C-001", "<<docadic quince>>"));
}

TEST_F(MergeRecordsTest, PicturePathsAreWrittenAsThePictureSearchFindsThem) {
  // A path with backslashes, braces and an accent: written escaped and 7-bit,
  // it cannot break the document, and the picture search still finds it.
  const QString path = QString::fromUtf8("D:\\Quelvo\\{Logos}\\logó.png");
  Sql("UPDATE NM_PACNT SET RUT_LOGO = '" + path + "' WHERE COD_EMPR = 1 AND COD_TREP = 9");
  const QString merged = Markers(kDriver, "C-001", "{\\rtf1\\ansi\\ansicpg1252 <<imageng>>\\par}");
  // The old path is written back before the checks, so a failing ASSERT further down cannot leave
  // the changed one to other tests.
  Sql("UPDATE NM_PACNT SET RUT_LOGO = 'D:\\Quelvo\\Plantillas\\logo.png' WHERE COD_EMPR = 1 AND COD_TREP = 9");
  // Each backslash is doubled, each brace gets a backslash, and ó becomes \'f3, its code in the
  // document's code page 1252.
  EXPECT_EQ(merged, "{\\rtf1\\ansi\\ansicpg1252 D:\\\\Quelvo\\\\\\{Logos\\}\\\\log\\'f3.png\\par}");

  const QString png = test::NewTempDir("logo") + "/logo.png";
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(png));
  QString document = merged;
  // The search receives the plain path, not the escaped form in the document, and the picture is
  // loaded from another place, the temporary file. The document is changed in place, hence the
  // copy.
  richtext::ReplaceRTFStringWithJPGOrPNGImage(document, png, path);
  EXPECT_TRUE(document.startsWith("{\\rtf1\\ansi\\ansicpg1252 {\\pict{\\*\\picprop}\\pngblip")) << document.left(60).toStdString();
  EXPECT_FALSE(document.contains("Logos"));
  QTextDocument read;
  richtext::ReadRtf(document.toLatin1(), &read);
  // Exactly one object character means the reader found one picture and no remains of the path as
  // text.
  EXPECT_EQ(read.toPlainText(), QString(QChar::ObjectReplacementCharacter));
}

TEST_F(MergeRecordsTest, SpreadsheetTableThroughTheScreensLoader) {
  QString asked;
  // The loader captures a local variable by reference, so it must be replaced before the test
  // ends; the later SetCargueExcel calls do that.
  merge::SetCargueExcel([&asked](const QString& path) {
    asked = path;
    return QStringLiteral("\\trowd\\n\\cellx1000\\n\\intbl \\b Item \\b0\\cell\\n\\row");
  });
  // Builds the record in memory. The step takes the spreadsheet's path from RUT_TABL of this
  // dataset, so the record must be posted before Markers runs.
  sDm->CdsCuepoRpt->Close();
  sDm->CdsCuepoRpt->CreateDataSet();
  sDm->CdsCuepoRpt->Append();
  sDm->CdsCuepoRpt->FieldByName("RUT_TABL")->SetValue(QStringLiteral("/tmp/tabla.xlsx"));
  sDm->CdsCuepoRpt->Post();
  EXPECT_EQ(Markers(kDriver, "C-001", "A<<tablaag>>B"), "A\\trowd\\n\\cellx1000\\n\\intbl \\b Item \\b0\\cell\\n\\rowB");
  EXPECT_EQ(asked, "/tmp/tabla.xlsx");
  asked.clear();
  // The upper-case spelling is not found, and the cleared variable shows that the loader was not
  // even called.
  EXPECT_EQ(Markers(kDriver, "C-001", "<<TABLAAG>>"), "<<TABLAAG>>");
  EXPECT_TRUE(asked.isEmpty());
  merge::SetCargueExcel([](const QString&) -> QString { throw std::runtime_error("No se Puede Leer el Archivo"); });
  // The loader's own exception reaches the caller with its type unchanged, so the merge stops
  // instead of leaving a gap in the document.
  EXPECT_THROW(Markers(kDriver, "C-001", "<<tablaag>>"), std::runtime_error);
  // Without a loader a spreadsheet cannot be read; without a spreadsheet
  // there is nothing to read and the placeholder goes.
  merge::SetCargueExcel(nullptr);
  EXPECT_THROW(Markers(kDriver, "C-001", "<<tablaag>>"), EDtmNmRpconError);
  // The loader is still missing here, yet nothing is thrown: with the dataset closed there is no
  // path, and the loader is not needed.
  sDm->CdsCuepoRpt->Close();
  EXPECT_EQ(Markers(kDriver, "C-001", "A<<tablaag>>B"), "AB");
}

}  // namespace
