// The host program on the demo database: the module loaded the way the host
// loads it, its base screen with the demo companies (kept as a screenshot),
// the program itself never showing the password, and `nmrpcon demo`.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <cstdio>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPointer>
#include <QSet>

#include "HostWindow.h"
#include "common/TestSupport.h"
#include "host/ClientDataSet.h"
#include "host/DCOMConnection.h"
#include "host/FormaProcesos.h"
#include "host/Session.h"

using namespace quelvo;

namespace {

const char* kPassword = "Clave-Muy-Secreta-123";

// Copies a file into $QUELVO_ARTIFACTS when that is set.
void KeepArtifact(const QString& path) {
  const QString dir = qEnvironmentVariable("QUELVO_ARTIFACTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  const QString target = QDir(dir).filePath(QFileInfo(path).fileName());
  QFile::remove(target);
  QFile::copy(path, target);
}

// Distinct colours of a picture: a blank grab has one or two.
int Colours(const QImage& image) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) seen.insert(image.pixel(x, y));
  return int(seen.size());
}

}  // namespace

TEST(HostDemo, ModuleScreenShowsTheDemoCompanies) {
  THostOptions o = ParseHostOptions({"--demo", "--usuario", "demo"});
  o.modulePath = QUELVO_BINARY_DIR "/lib/CNmRpcon.opql";
  o.clave = kPassword;
  Application()->ClearErrors();
  QStringList shown;
  Application()->SetErrorDisplay([&](const QString& m) { shown << m; });
  {
    THostWindow window;
    window.LoadModule(o);
    ASSERT_TRUE(window.Screen()) << shown.join('\n').toStdString();
    auto* screen = qobject_cast<TFrmFormaProcesos*>(window.Screen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(window.windowTitle(), "GESTION ADMON. REC. HUMANOS - Nómina - Reportes de Contratación");
    ASSERT_GE(screen->cmbEmpresa->count(), 2) << "the demo data has two companies";
    EXPECT_EQ(Application()->Tag(), screen->cmbEmpresa->Codigo().toInt());
    // The real process screen, with its own controls.
    for (const char* name : {"RdgTipRepo", "EdtCodTrep", "QPFieldCodTrep", "DBGFrm", "PgeProceso", "btnErrores"})
      EXPECT_NE(screen->findChild<QWidget*>(name), nullptr) << name;
    window.show();
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    EXPECT_GE(image.width(), 600);
    EXPECT_GT(Colours(image), 8);
    const QString path = QDir(test::NewTempDir("captura")).filePath("quelvo-demo.png");
    ASSERT_TRUE(image.save(path));
    KeepArtifact(path);
    std::printf("screenshot: %s\n", qPrintable(path));
    window.UnloadModule();
    EXPECT_FALSE(window.Screen());
  }
  for (const QString& m : shown) EXPECT_FALSE(m.contains(kPassword));
  EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
  Application()->SetErrorDisplay(nullptr);
}

TEST(HostDemo, ProgramRunsOnTheDemoDatabaseAndNeverShowsThePassword) {
  const QString shot = QDir(test::NewTempDir("programa")).filePath("quelvo-programa.png");
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUELVO_PASSWORD", kPassword);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(QUELVO_BINARY_DIR "/bin/quelvo", {"--demo", "--captura", shot});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
  EXPECT_EQ(p.exitCode(), 0) << out.constData();
  EXPECT_FALSE(out.contains(kPassword));
  EXPECT_FALSE(QImage(shot).isNull());
  KeepArtifact(shot);

  // A wrong call is refused before anything runs, and still shows no password.
  p.start(QUELVO_BINARY_DIR "/bin/quelvo", {"--demo", "--clave", kPassword});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 2);
  EXPECT_FALSE((p.readAllStandardOutput() + p.readAllStandardError()).contains(kPassword));
}

TEST(HostDemo, NmrpconDemoListsEveryContractOfTheCompany) {
  QProcess p;
  p.start(QUELVO_BINARY_DIR "/bin/nmrpcon", {"demo"});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

  // The same count straight from the database.
  SDCOMConnection cnx;
  SClientDataSet count("QryCuenta", nullptr);
  count.SetRemoteServer(&cnx);
  count.SetProviderName("DtsPTemporal");
  count.SetCommandText(
      "SELECT COUNT(*) AS N FROM NM_CONTR WHERE COD_EMPR = (SELECT MIN(COD_EMPR) FROM GN_EMPRE)");
  count.Open();
  const int expected = count.FieldByName("N")->AsInteger();
  EXPECT_GT(expected, 0);
  EXPECT_EQ(lines.size(), expected) << err.toStdString();
  for (const QString& line : lines) EXPECT_EQ(line.count(" | "), 6) << line.toStdString();
  count.Close();
  SDCOMConnection::ReleaseDefaultServer();
}

TEST(HostDemo, ClosingTheWindowDuringARunWaitsForTheRunToEnd) {
  THostOptions o = ParseHostOptions({"--demo", "--usuario", "demo"});
  o.modulePath = QUELVO_BINARY_DIR "/lib/CNmRpcon.opql";
  Application()->ClearErrors();
  Application()->SetErrorDisplay([](const QString&) {});
  THostWindow window;
  window.LoadModule(o);
  auto* screen = qobject_cast<TFrmFormaProcesos*>(window.Screen());
  ASSERT_NE(screen, nullptr);
  window.show();
  QPointer<TFrmFormaProcesos> alive(screen);
  screen->IniciarProceso();  // a run is on the call stack
  EXPECT_FALSE(window.close());
  QApplication::processEvents();
  EXPECT_TRUE(window.Loaded());
  EXPECT_TRUE(alive);
  EXPECT_TRUE(window.CloseWhenIdle());
  screen->TerminarProceso();  // the run ends: the close goes on
  QApplication::processEvents();
  EXPECT_FALSE(window.Loaded());
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(alive);
  Application()->SetErrorDisplay(nullptr);
}
