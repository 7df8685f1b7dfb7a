// The template merge on a real database: a fixture company with contracts
// of several kinds, merged through the data module, the per-contract loader
// and the engine exactly as a run does. Whole templates are compared with
// expected files kept beside this test; the order rules, the identification,
// escaping and error cases are checked one by one.
//
// QUELVO_UPDATE_EXPECTED=1 rewrites the expected files (check every changed
// value by hand before keeping them).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

#include "TestDatabase.h"
#include "TestSupport.h"
#include "contracts/DNmRpcon.h"
#include "merge/MergeContract.h"
#include "merge/MergeEngine.h"
#include "merge/MergeRun.h"
#include "merge/MergeValues.h"
#include "host/DCOMConnection.h"
#include "server/EmbeddedServer.h"
#include "util/DateTime.h"

using namespace quelvo;

namespace {

const char* kConnection = "merge-fixture";

QString ExpectedPath(const QString& name) { return test::SourcePath("tests/merge/expected/" + name); }

QString ReadUtf8(const QString& path) { return QString::fromUtf8(test::ReadFileBytes(path)); }

class MergeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const TServerSettings settings = test::FreshServerSettings(test::NewTempDir("merge"), false);
    sDatabasePath = settings.databasePath;
    sServer = test::CreateTestServer(settings).release();
    {
      QSqlDatabase db = test::OpenFixtureDatabase(settings, kConnection);
      ASSERT_TRUE(db.isOpen());
      ASSERT_TRUE(test::RunSqlScript(db, "tests/merge/MergeFixture.sql"));
      int code = 1;
      for (const char* name : {"plantilla-contrato.rtf", "plantilla-certificado.rtf", "plantilla-conductor.rtf"}) {
        QSqlQuery q(db);
        q.prepare("INSERT INTO NM_PACNT (COD_EMPR, COD_TREP, NOM_TREP, TIP_REPO, TEX_REPO) VALUES (1, ?, ?, 'C', ?)");
        q.addBindValue(code++);
        q.addBindValue(QString::fromLatin1(name));
        q.addBindValue(ReadUtf8(ExpectedPath(name)));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
      }
    }
    sConnection = new SDCOMConnection();
    sConnection->SetSharedServer(sServer);
    sDm = new TDtmNmRpcon(sConnection);
    merge::SetMergeClock([] { return EncodeDateTime(2024, 3, 5, 10, 30, 0); });
  }

  static void TearDownTestSuite() {
    merge::SetMergeClock(nullptr);
    delete sDm;
    delete sConnection;
    delete sServer;
    QSqlDatabase::removeDatabase(kConnection);
  }

  static void Sql(const QString& statement) {
    QSqlQuery q(QSqlDatabase::database(kConnection));
    ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
  }

  // Flags are read once per company by the flag reader; a test that changes
  // one makes the reader fetch them again.
  static void SetFlag(const QString& code, const QString& value) {
    Sql(QStringLiteral("UPDATE GN_DIGIF SET VAL_VARI = '%1' WHERE COD_VARI = '%2'").arg(value, code));
    sDm->QryGnDigif->Close();
  }

  static QString Template(double employee, const QString& contract, int templateCode = 1) {
    return PosicionarContrato(*sDm, {1, templateCode, employee, contract});
  }

  // Merges text for a contract, through the same positioning as a run.
  static QString Merge(double employee, const QString& contract, const QString& text) {
    Template(employee, contract);
    return CuerpoReporte(*sDm, text);
  }

  static inline IAppServer* sServer = nullptr;
  static inline SDCOMConnection* sConnection = nullptr;
  static inline TDtmNmRpcon* sDm = nullptr;
  static inline QString sDatabasePath;
};

// The fixture's server seen through a wrapper that counts the days-worked
// calls and can make the pay-average function fail.
class TWatchedServer : public IAppServer {
 public:
  explicit TWatchedServer(IAppServer& inner) : mInner(inner) {}
  int daysWorkedCalls = 0;
  int averageCalls = 0;
  int daysWorkedCompany = -1;
  bool failAverage = false;
  double average = -1;  // when not negative, the pay average the server answers

  TServerResult OpenProvider(const QString& p, const QString& c, const TServerParams& a) override {
    return mInner.OpenProvider(p, c, a);
  }
  bool HasProvider(const QString& p) const override { return mInner.HasProvider(p); }
  int ExecRemoteFunction(const QString& name, const VariantArray& in, VariantArray& out, QString& error) override {
    if (name == QLatin1String("CalcularSueldoPromedio2")) ++averageCalls;
    if (failAverage && name == QLatin1String("CalcularSueldoPromedio2")) {
      out = {123456.0};  // whatever a failed call leaves behind is not read
      error = QStringLiteral("servidor no disponible");
      return 1;
    }
    if (average >= 0 && name == QLatin1String("CalcularSueldoPromedio2")) {
      out = {average};
      return 0;
    }
    return mInner.ExecRemoteFunction(name, in, out, error);
  }
  Variant BuscarPathProgramaArreglo(const Variant& a, const Variant& b, const Variant& c, const Variant& d,
                                    Variant& out) override {
    return mInner.BuscarPathProgramaArreglo(a, b, c, d, out);
  }
  Variant Generic(const Variant& in, Variant& out) override { return mInner.Generic(in, out); }
  Variant EjecutarSQL(const Variant& in, Variant& out, QString& e) override { return mInner.EjecutarSQL(in, out, e); }
  Variant DiviPol(const Variant& in, Variant& out, QString& e) override { return mInner.DiviPol(in, out, e); }
  Variant BuscarFechaServidor() override { return mInner.BuscarFechaServidor(); }
  Variant EjecutarPNmDiasTrabajados(const Variant& in, Variant& out, QString& e) override {
    ++daysWorkedCalls;
    daysWorkedCompany = VarToInt(VarToArray(in).value(3));
    return mInner.EjecutarPNmDiasTrabajados(in, out, e);
  }
  qint64 RoundTrips() const override { return mInner.RoundTrips(); }

 private:
  IAppServer& mInner;
};

constexpr double kDriver = 79123456;     // C-001: fixed term, two extensions, driver
constexpr double kAnalyst = 52987654;    // C-002: indefinite, passport, alphanumeric id
constexpr double kLabour = 1020304050;   // C-003: fixed term, "obra o labor"
constexpr double kForeigner = 80111222;  // S-004: service contract, passport, no alphanumeric id

TEST_F(MergeTest, TemplatesMergeToTheirExpectedFiles) {
  struct Case {
    int code;
    const char* templateName;
    double employee;
    const char* contract;
  } cases[] = {
      {1, "contrato", kDriver, "C-001"},       {1, "contrato", kAnalyst, "C-002"},
      {1, "contrato", kLabour, "C-003"},       {2, "certificado", kDriver, "C-001"},
      {2, "certificado", kAnalyst, "C-002"},   {2, "certificado", kForeigner, "S-004"},
      {3, "conductor", kDriver, "C-001"},
  };
  const bool update = qEnvironmentVariableIsSet("QUELVO_UPDATE_EXPECTED");
  for (const Case& c : cases) {
    const QString text = Template(c.employee, c.contract, c.code);
    const QString merged = CuerpoReporte(*sDm, text);
    const QString name = QStringLiteral("%1-%2.rtf").arg(c.templateName, c.contract);
    if (update) test::WriteFileBytes(ExpectedPath(name), merged.toUtf8());
    const QString expected = ReadUtf8(ExpectedPath(name));
    if (merged != expected) {
      qsizetype at = 0;
      while (at < merged.size() && at < expected.size() && merged[at] == expected[at]) ++at;
      ADD_FAILURE() << name.toStdString() << " differs at " << at << ":\n  got      "
                    << merged.mid(at, 80).toStdString() << "\n  expected " << expected.mid(at, 80).toStdString();
    }
    EXPECT_EQ(text, Template(c.employee, c.contract, c.code)) << "the template itself is not changed";
  }
}

TEST_F(MergeTest, CommandLinePrintsTheMergedTemplate) {
  const QString program = QStringLiteral(QUELVO_BINARY_DIR "/bin/nmrpcon");
  if (!QFile::exists(program)) QUELVO_SKIP_WITHOUT_TOOL("nmrpcon is not built");
  if (sDatabasePath.isEmpty()) GTEST_SKIP() << "the merge command reads a SQLite file";
  QProcess p;
  p.start(program, {"merge", "--template", "3", "--employee", "79123456", "--contract", "C-001", "--company", "1",
                    "--database", sDatabasePath});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), ReadUtf8(ExpectedPath("conductor-C-001.rtf")));

  p.start(program, {"merge", "--template", "3", "--employee", "79123456", "--contract", "X-9", "--database",
                    sDatabasePath});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
  EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("No existe el contrato X-9 del empleado 79123456"));
}

TEST_F(MergeTest, OrderOfTheStepsDecidesWhatIsReplaced) {
  // Replacement ignores case; the presence test of the job functions does not.
  EXPECT_EQ(Merge(kDriver, "C-001", "<<NOMEMPL>>|<<NomEmpl>>|<<FUNCARG>>"),
            QString::fromUtf8("JOSÉ ANTONIO|JOSÉ ANTONIO|<<FUNCARG>>"));
  // The capitalised extension dates are the latest extension's, taken by the
  // extension steps before any other step could see them.
  EXPECT_EQ(Merge(kDriver, "C-001", "<<FECINIC>> <<FECFINA>> <<secpror>>"), QString("01/02/2024 31/07/2024 2"));
  // A function line holds two placeholders: the one whose step comes later
  // is replaced (without the padding of its fixed-width column), the one
  // whose step has already run stays.
  const QString functions = Merge(kAnalyst, "C-002", "<<funcarg>>");
  EXPECT_EQ(functions, QString::fromUtf8("\r- Liquidar la nómina quincenal\r- Atender a <<nomempl>> como Analista de "
                                         "nómina\r"));
  // A value that looks like a placeholder is not scanned again by its own step.
  EXPECT_EQ(Merge(kAnalyst, "C-002", "<<nomempl>> <<apeempl>>"), QString::fromUtf8("ANA LUCÍA MÜLLER ÑÁÑEZ"));
}

TEST_F(MergeTest, TemplateWithoutPlaceholdersComesBackUnchanged) {
  const QString text = QStringLiteral("{\\rtf1\\ansi Sin marcas << ni >> aqu\\'ed {\\b nada}.\\par}");
  EXPECT_EQ(Merge(kDriver, "C-001", text), text);
}

TEST_F(MergeTest, EveryMergeAsksTheServerOnceForTheDaysWorkedAndToleratesAFailedAverage) {
  TWatchedServer watched(*sServer);
  SDCOMConnection connection;
  connection.SetSharedServer(&watched);
  TDtmNmRpcon dm(&connection);
  const QString text = PosicionarContrato(dm, {1, 1, kDriver, "C-001"});
  const qint64 before = watched.RoundTrips();
  EXPECT_EQ(CuerpoReporte(dm, "sin marcas"), QString("sin marcas"));
  EXPECT_EQ(watched.daysWorkedCalls, 1);
  EXPECT_EQ(watched.daysWorkedCompany, 1) << "the contract is looked up in its own company";
  EXPECT_GT(watched.RoundTrips(), before + 10) << "the lookups run whatever the template holds";
  EXPECT_EQ(CuerpoReporte(dm, "<<provari>>|<<monescr>>|<<prosuel>>"), QString("$ 155.000|CIENTO  CINCUENTA Y CINCO "
                                                                             "MIL PESOS  MCTE *****|$ 1.860.000"));
  watched.failAverage = true;
  EXPECT_EQ(CuerpoReporte(dm, "<<provari>>|<<monescr>>|<<prosuel>>"), QString("$ 0|CERO PESOS MCTE|$ 0"));
  EXPECT_EQ(watched.daysWorkedCalls, 3);
  // Halves go to the even neighbour; the yearly amount is rounded once.
  watched.failAverage = false;
  watched.average = 2500.5;
  EXPECT_EQ(CuerpoReporte(dm, "<<provari>>|<<prosuel>>"), QString("$ 2.500|$ 30.006"));
  watched.average = 3500.5;
  EXPECT_EQ(CuerpoReporte(dm, "<<provari>>"), QString("$ 3.500"));
  EXPECT_FALSE(text.isEmpty());
}

// Within one merge a query reopened with the same values is served from its
// first row without a server round trip; other values, or the next merge,
// go to the server again.
TEST_F(MergeTest, AQueryReopenedWithTheSameValuesInOneMergeIsReadOnce) {
  TWatchedServer watched(*sServer);
  SDCOMConnection connection;
  connection.SetSharedServer(&watched);
  TDtmNmRpcon dm(&connection);
  PosicionarContrato(dm, {1, 1, kDriver, "C-001"});
  const auto reopen = [](merge::TMergeRun& r, double employee, const char* contract) {
    r.Reopen("QryNmContr2", {{"P_COD_EMPR", 1}, {"P_COD_EMPL", employee}, {"P_NRO_CONT", QString(contract)}});
    return r.FieldText("QryNmContr2", "NRO_CONT");
  };
  merge::TMergeRun run(dm, QString());
  EXPECT_EQ(reopen(run, kDriver, "C-001"), QString("C-001"));
  const qint64 opened = watched.RoundTrips();
  run.Q("QryNmContr2").Next();
  EXPECT_EQ(reopen(run, kDriver, "C-001"), QString("C-001"));
  EXPECT_EQ(watched.RoundTrips(), opened);
  EXPECT_EQ(run.Q("QryNmContr2").RecNo(), 1);
  run.Q("QryNmContr2").ParamByName("P_NRO_CONT")->SetValue(QString("C-002"));  // bound elsewhere
  EXPECT_EQ(reopen(run, kDriver, "C-001"), QString("C-001"));
  EXPECT_EQ(watched.RoundTrips(), opened + 1);
  EXPECT_EQ(reopen(run, kAnalyst, "C-002"), QString("C-002"));
  EXPECT_EQ(watched.RoundTrips(), opened + 2);
  merge::TMergeRun next(dm, QString());
  EXPECT_EQ(reopen(next, kAnalyst, "C-002"), QString("C-002"));
  EXPECT_EQ(watched.RoundTrips(), opened + 3);
}

// Within one visit to a contract its merges share what they read: a second
// merge of the template asks the server little more than the queries a merge
// opens itself and gives the same text; the variable pay, with its days
// worked, and the server's pay average are worked out once a visit. Outside
// a visit, and after it, each merge reads afresh.
TEST_F(MergeTest, TheMergesOfOneContractVisitReadItsDataOnce) {
  TWatchedServer watched(*sServer);
  SDCOMConnection connection;
  connection.SetSharedServer(&watched);
  TDtmNmRpcon dm(&connection);
  const QString text = PosicionarContrato(dm, {1, 1, kDriver, "C-001"});
  const QString alone = CuerpoReporte(dm, text);
  auto roundTrips = [&](const QString& t, QString* merged = nullptr) {
    const qint64 before = watched.RoundTrips();
    const QString m = CuerpoReporte(dm, t);
    if (merged) *merged = m;
    return watched.RoundTrips() - before;
  };
  const qint64 afresh = roundTrips(text);
  ASSERT_GT(afresh, 10);
  {
    const TContractVisit visit(dm);
    QString first, second;
    EXPECT_LE(roundTrips(text, &first), afresh);
    const int daysWorked = watched.daysWorkedCalls, averages = watched.averageCalls;
    EXPECT_GE(averages, 1);
    const qint64 again = roundTrips(text, &second);
    EXPECT_LT(again, afresh / 5) << "the queries a merge opens itself";
    EXPECT_EQ(watched.daysWorkedCalls, daysWorked);
    EXPECT_EQ(watched.averageCalls, averages);
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
  }
  EXPECT_EQ(roundTrips(text), afresh) << "after the visit each merge reads afresh";
}

TEST_F(MergeTest, IdentificationFollowsCompanyAndDocumentType) {
  EXPECT_EQ(Merge(kAnalyst, "C-002", "<<codempl>>"), QString("AB123"));         // passport with alphanumeric id
  EXPECT_EQ(Merge(kForeigner, "S-004", "<<codempl>>"), QString("80.111.222"));  // passport without it
  EXPECT_EQ(Merge(kDriver, "C-001", "<<codempl>>"), QString("79.123.456"));     // citizen's card
  Template(kAnalyst, "C-002");
  EXPECT_EQ(IdentEmpleado(*sDm, false), QString("AB123"));
  Template(kForeigner, "S-004");
  EXPECT_EQ(IdentEmpleado(*sDm, false), QString("80111222"));
  Sql("UPDATE BI_EMPLE SET REL_EMPL = 'CC-79' WHERE COD_EMPL = 79123456");
  Sql("UPDATE NM_PARSS SET IDE_ALNU = 'S' WHERE COD_EMPR = 1");
  EXPECT_EQ(Merge(kDriver, "C-001", "<<codempl>>"), QString("CC-79"));
  Sql("UPDATE NM_PARSS SET IDE_ALNU = 'N' WHERE COD_EMPR = 1");
  Sql("UPDATE BI_EMPLE SET REL_EMPL = '' WHERE COD_EMPL = 79123456");
}

TEST_F(MergeTest, DriverJobTitlesFollowTheirFlag) {
  const QString text = "<<nomcarn>>|<<nomtnom>>";
  EXPECT_EQ(Merge(kDriver, "C-001", text), QString("CONDUCTOR|CONDUCTOR"));
  SetFlag("Q0000084", "N");
  EXPECT_EQ(Merge(kDriver, "C-001", text), QString("Conductor de bus|CONDUCTOR"));
  SetFlag("Q0000084", "S");
}

TEST_F(MergeTest, ExpiryOfWorkOrLabourContractsFollowsItsFlag) {
  const QString text = "[<<fcvencc>>][<<fcventx>>]";
  EXPECT_EQ(Merge(kLabour, "C-003", text), QString("[][]"));
  SetFlag("Q0000298", "N");
  EXPECT_EQ(Merge(kLabour, "C-003", text), QString("[30/09/2024][]"));
  SetFlag("Q0000298", "S");
  EXPECT_EQ(Merge(kDriver, "C-001", text), QString::fromUtf8("[31/07/2024][31 días del mes de julio de 2024]"));
}

TEST_F(MergeTest, DocumentNamesFollowTheAccentFlag) {
  EXPECT_EQ(Merge(kDriver, "C-001", "<<Tipdocu>>"), QString::fromUtf8("Cédula de Ciudadanía"));
  Sql("UPDATE GN_DIGIF SET VAL_VARI = 'S' WHERE COD_VARI = 'Q0000230'");
  sDm->QryGnDigif->Close();
  EXPECT_EQ(Merge(kDriver, "C-001", "<<Tipdocu>>"), QString("Cedula de Ciudadania"));
  Sql("UPDATE GN_DIGIF SET VAL_VARI = 'N' WHERE COD_VARI = 'Q0000230'");
  sDm->QryGnDigif->Close();
}

TEST_F(MergeTest, PlainValuesAreEscapedInRichTextOnly) {
  EXPECT_EQ(Merge(kDriver, "C-001", "{\\rtf1 <<dirresi>>}"), QString("{\\rtf1 CALLE 45 # 12-30 \\{INT. 2\\}}"));
  EXPECT_EQ(Merge(kDriver, "C-001", "<<dirresi>>"), QString("CALLE 45 # 12-30 {INT. 2}"));
  Sql("UPDATE BI_EMPLE SET APE_EMPL = 'Ruiz\\par}{\\b' WHERE COD_EMPL = 52987654");
  EXPECT_EQ(Merge(kAnalyst, "C-002", "{\\rtf1 <<apeempl>>}"), QString("{\\rtf1 RUIZ\\\\PAR\\}\\{\\\\B}"));
  Sql(QString::fromUtf8("UPDATE BI_EMPLE SET APE_EMPL = 'Müller Ñáñez' WHERE COD_EMPL = 52987654"));
}

TEST_F(MergeTest, ValuesAfterAControlWordDoNotJoinIt) {
  // A placeholder written right after a control word: the value gets the
  // word's delimiter, so that "\\b" stays bold and "\\par" a paragraph mark.
  EXPECT_EQ(Merge(kDriver, "C-001", "{\\rtf1 {\\b<<nomempl>>}\\par<<fecsist>>\\par<<fcdejac>>x}"),
            QString("{\\rtf1 {\\b JOS\\'c9 ANTONIO}\\par 05 de marzo de 2024\\par x}"));
  // A plain-text template has no control words.
  EXPECT_EQ(Merge(kDriver, "C-001", "\\b<<nomempl>>"), QString::fromUtf8("\\bJOSÉ ANTONIO"));
}

TEST_F(MergeTest, JobWithoutFunctionLinesGivesOneCarriageReturn) {
  EXPECT_EQ(Merge(kDriver, "C-001", "[<<funcarg>>]"), QString("[\r]"));
  // The average-salary words accept any capitals, as the average in figures.
  EXPECT_EQ(Merge(kDriver, "C-001", "<<SpromTx>>"), QString("UN MILLON TRESCIENTOS MIL PESOS  MCTE *****"));
}

TEST_F(MergeTest, CodedMarkersCutOffAtTheEndOfTheTextStayAsWritten) {
  // No code and no ">": the marker is malformed, not a code that is not a number.
  EXPECT_EQ(Merge(kDriver, "C-001", "<<nomadic>> <<docadic"), QString("<<nomadic>> <<docadic"));
  EXPECT_EQ(Merge(kDriver, "C-001", "[<<provalc>>] <<ProPago"), QString("[] <<ProPago"));
}

TEST_F(MergeTest, VacationGroupRunsForAnyOfItsPlaceholders) {
  EXPECT_EQ(Merge(kDriver, "C-001", "<<fecnvac>>"), QString("29 de abril de 2024"));
  // Written with other capitals the group is not present, and its
  // placeholders stay.
  EXPECT_EQ(Merge(kDriver, "C-001", "<<FECNVAC>>"), QString("<<FECNVAC>>"));
  EXPECT_EQ(Merge(kDriver, "C-001", "<<diapagt>> <<FECREGR>>"), QString("15 04 de junio de 2024"));
}

TEST_F(MergeTest, ContractsWithoutRelatedRowsGiveEmptyValues) {
  EXPECT_EQ(Merge(kAnalyst, "C-002", "[<<secpror>>|<<fecvean>>|<<fecinic>>|<<fecfina>>]"), QString("[|||]"));
  EXPECT_EQ(Merge(kForeigner, "S-004", "[<<nombanc>>|<<sucbanc>>|<<numcueb>>|<<clacuba>>]"), QString("[|||]"));
  EXPECT_EQ(Merge(kForeigner, "S-004", "[<<emprusu>>|<<ntempus>>|<<tracort>>|<<tipcont>>|<<tipcnfj>>]"),
            QString("[|-|||]"));
  EXPECT_EQ(Merge(kDriver, "C-001", "<<foledfo>> <<folcont>>"), QString("0 F-2023-118"));
  EXPECT_EQ(Merge(kForeigner, "S-004", "<<suebasi>> <<sbasitx>> <<foledfo>> <<folcont>>"),
            QString("$ 0 CERO PESOS MCTE 0 0"));
}

TEST_F(MergeTest, ProtocolMarkerPicksTheInstalment) {
  EXPECT_EQ(Merge(kDriver, "C-001", "A<<ProPago 12>>B <<provalc>> <<pronomc>> <<ProPago 12>>"),
            QString("AB $ 150.000,00 CIENTO  CINCUENTA MIL PESOS  MCTE ***** "));
  // Without a marker the protocol value is empty and its words are those of 0.
  EXPECT_EQ(Merge(kDriver, "C-001", "[<<provalc>>] <<pronomc>>"), QString("[] CERO PESOS MCTE"));
  // A marker without a ">" after its code is left where the reader sees it.
  EXPECT_EQ(Merge(kDriver, "C-001", "[<<provalc>>] <<ProPago 12"), QString("[] <<ProPago 12"));
  // The code runs up to the next ">", wherever that is.
  EXPECT_EQ(Merge(kDriver, "C-001", "<<ProPago 12 [<<provalc>>]"), QString("]"));
  // An employee without the entry gets a zero instalment.
  EXPECT_EQ(Merge(kAnalyst, "C-002", "<<ProPago 12>><<provalc>> <<pronomc>>"), QString("$ 0,00 CERO PESOS MCTE"));
}

TEST_F(MergeTest, AveragePlaceholdersAcceptAnyCapitalsOnlyWhereTheRuleSaysSo) {
  EXPECT_EQ(Merge(kDriver, "C-001", "<<SUEPROM>>|<<PROVARI>>"), QString("$ 1.300.000|<<PROVARI>>"));
  // Once the exact form is present, the replacement takes every capitals.
  EXPECT_EQ(Merge(kDriver, "C-001", "<<PROVARI>>|<<provari>>"), QString("$ 155.000|$ 155.000"));
}

TEST_F(MergeTest, ErrorsReachTheCallerWithTheirMessage) {
  try {
    Merge(kDriver, "C-001", "<<ProPago abc>> <<provalc>>");
    ADD_FAILURE() << "a protocol code that is not a whole number must stop the merge";
  } catch (const std::exception& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("'abc' no es un valor entero válido"));
  }
  const QString statement = sDm->QryNmProrr->CommandText();
  sDm->QryNmProrr->SetCommandText("SELECT * FROM NM_NO_EXISTE WHERE COD_EMPR = :P_COD_EMPR AND "
                                  "COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT");
  Template(kDriver, "C-001");
  EXPECT_THROW(CuerpoReporte(*sDm, "<<nomempl>>"), EServerError);
  sDm->QryNmProrr->SetCommandText(statement);
  EXPECT_EQ(Merge(kDriver, "C-001", "<<nomempl>>"), QString::fromUtf8("JOSÉ ANTONIO"));
}

}  // namespace
