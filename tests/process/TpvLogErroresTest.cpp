#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include "../util/Print.h"
#include "common/TestSupport.h"
#include "process/CopiaDatos.h"
#include "process/TpvLogErrores.h"
#include "util/Errors.h"
#include "util/Paths.h"

using namespace quelvo;
using quelvo::test::NewTempDir;
using quelvo::test::ReadFileBytes;

namespace {

struct FakeDevLog : IpvDevLog {
  TTipoEntorno entorno = TTipoEntorno::teCliente;
  QString archivo;
  QStringList lineas;
  TTipoEntorno Entorno() const override { return entorno; }
  QString NombreArchivo() const override { return archivo; }
  void Add(const QString& t) override { lineas << t; }
};

QString FileText(const QString& path) {
  QByteArray b = ReadFileBytes(path);
  if (b.startsWith("\xEF\xBB\xBF")) b = b.mid(3);
  return QString::fromUtf8(b);
}

TEST(TpvLogErrores, AddsEntriesAndReportsThemToTheTraceLog) {
  FakeDevLog dev;
  TpvLogErrores log(nullptr, &dev);
  log.AddError("No existe contrato", "1234", "", "");
  SClientDataSet& t = log.Tabla();
  ASSERT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(t.FieldByName("Tipo")->AsString(), "ERROR");
  EXPECT_EQ(t.FieldByName("Entorno")->AsString(), "CLI");
  EXPECT_EQ(dev.lineas, QStringList({"ERROR: (1234) No existe contrato"}));
  log.AddWarning("Sin correo").AddError("Falla", "7", "nro=5", "Generar");
  EXPECT_EQ(dev.lineas[1], "WARNING: Sin correo");
  EXPECT_EQ(dev.lineas[2], "ERROR: [Generar] (7) Falla PARAMS = nro=5");
  EXPECT_TRUE(QRegularExpression(R"(^\[\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?\] \[CLI\] ERROR: \[Generar\] \(7\) Falla PARAMS = nro=5$)")
                  .match(log.RenderActual(true))
                  .hasMatch())
      << log.RenderActual(true).toStdString();

  dev.entorno = TTipoEntorno::teServidor;
  log.AddError("x");
  EXPECT_EQ(t.FieldByName("Entorno")->AsString(), "SRV");
  dev.entorno = TTipoEntorno::teNoDefinido;
  log.AddError("y");
  EXPECT_EQ(t.FieldByName("Entorno")->AsString(), "");
  EXPECT_FALSE(t.FieldByName("Entorno")->IsNull());
}

TEST(TpvLogErrores, WithoutATraceLogTheTierIsNull) {
  TpvLogErrores log;
  log.AddError("Mensaje");
  EXPECT_TRUE(log.Tabla().FieldByName("Entorno")->IsNull());
  EXPECT_FALSE(log.RenderActual(true).contains("[CLI]"));
  EXPECT_TRUE(log.RenderActual(true).endsWith("] ERROR: Mensaje"));
}

TEST(TpvLogErrores, LongTextsAreCutToTheirColumns) {
  TpvLogErrores log;
  log.AddError(QString(5000, 'm'), QString(300, 'k'), QString(4500, 'p'), QString(4001, 'o'));
  SClientDataSet& t = log.Tabla();
  EXPECT_EQ(t.FieldByName("Mensaje")->AsString().size(), 4000);
  EXPECT_EQ(t.FieldByName("Clave")->AsString().size(), 250);
  EXPECT_EQ(t.FieldByName("Parametros")->AsString().size(), 4000);
  EXPECT_EQ(t.FieldByName("Modulo")->AsString().size(), 4000);
}

TEST(TpvLogErrores, KindTests) {
  TpvLogErrores log;
  EXPECT_FALSE(log.HayErrorOAviso());
  EXPECT_FALSE(log.HayErrores());
  EXPECT_FALSE(log.HayWarnings());
  log.AddWarning("w");
  EXPECT_TRUE(log.HayErrorOAviso());
  EXPECT_FALSE(log.HayErrores());
  EXPECT_TRUE(log.HayWarnings());
  EXPECT_FALSE(log.Tabla().Filtered());  // the filter is always removed
  EXPECT_EQ(log.Tabla().RecordCount(), 1);
}

TEST(TpvLogErrores, AFailedAddGoesToTheTraceLogOnly) {
  FakeDevLog dev;
  TpvLogErrores log(nullptr, &dev);
  log.Tabla().Close();
  log.AddError("No existe contrato", "1234", "nro=5");
  EXPECT_EQ(dev.lineas, QStringList({"ERROR: (1234) No existe contrato PARAMS = nro=5"}));
}

TEST(TpvLogErrores, XmlPacketsJoinLists) {
  TpvLogErrores empty;
  EXPECT_EQ(empty.GetXMLErrors(), "");

  TpvLogErrores server;
  server.AddError("del servidor", "1", "p", "m").AddWarning("aviso ñ");
  const QString xml = server.GetXMLErrors();
  ASSERT_FALSE(xml.isEmpty());

  TpvLogErrores a;
  a.AppendErrors(xml);
  ASSERT_EQ(a.Tabla().RecordCount(), 2);
  a.Tabla().First();
  EXPECT_EQ(a.Tabla().FieldByName("Mensaje")->AsString(), "del servidor");
  EXPECT_EQ(a.Tabla().FieldByName("Modulo")->AsString(), "m");
  EXPECT_TRUE(a.HayErrores());

  TpvLogErrores b;
  b.AddError("uno").AddError("dos");
  b.AppendErrors(xml);
  ASSERT_EQ(b.Tabla().RecordCount(), 4);
  EXPECT_EQ(b.Tabla().RecNo(), 1);  // positioned on the first entry
  QStringList mensajes;
  for (b.Tabla().First(); !b.Tabla().Eof(); b.Tabla().Next()) mensajes << b.Tabla().FieldByName("Mensaje")->AsString();
  EXPECT_EQ(mensajes, QStringList({"uno", "dos", "del servidor", "aviso ñ"}));

  b.AppendErrors("null").AppendErrors("NULL").AppendErrors("");
  EXPECT_EQ(b.Tabla().RecordCount(), 4);
  b.AppendErrors("<not a packet");
  EXPECT_EQ(b.Tabla().RecordCount(), 4);
  TpvLogErrores c;
  c.AppendErrors("<not a packet");
  EXPECT_TRUE(c.Tabla().Active());
  EXPECT_EQ(c.Tabla().RecordCount(), 0);
  c.AddError("still works");
  EXPECT_TRUE(c.HayErrores());
}

TEST(TpvLogErrores, ShowErrorsWritesTheChosenKindAndOpensTheFile) {
  OlvidarArchivosAbiertos();
  TpvLogErrores log;
  log.ShowErrors();  // nothing to show: no file
  EXPECT_TRUE(ArchivosAbiertos().isEmpty());
  log.AddError("e1", "1").AddWarning("w1").AddError("e2").AddWarning("w2");
  const QString dir = NewTempDir("show");

  log.ShowErrors(dir + "/w.ERR", "  warning ");
  QStringList lines = FileText(dir + "/w.ERR").split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith("] WARNING: w1"));
  EXPECT_TRUE(lines[1].endsWith("] WARNING: w2"));
  EXPECT_FALSE(log.Tabla().Filtered());
  ASSERT_EQ(ArchivosAbiertos().size(), 1);
  EXPECT_TRUE(ArchivosAbiertos()[0].comoTexto);

  log.ShowErrors(dir + "/all.ERR", "");
  lines = FileText(dir + "/all.ERR").split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].endsWith("] ERROR: (1) e1"));

  log.ShowErrors(dir + "/none.ERR", "INFO");  // no entry of that kind
  EXPECT_FALSE(QFileInfo::exists(dir + "/none.ERR"));
  log.ShowErrors(dir + "/q.ERR", "x' OR 'a'='a");  // a quote cannot widen the filter
  EXPECT_FALSE(QFileInfo::exists(dir + "/q.ERR"));
  EXPECT_EQ(log.Tabla().RecordCount(), 4);

  // default names: the trace log's file with ".ERR", else Tmp/ERRORS_<14 digits>.ERR
  FakeDevLog dev;
  dev.archivo = dir + "/Proceso.log";
  TpvLogErrores withLog(nullptr, &dev);
  withLog.AddError("x");
  withLog.ShowErrors();
  EXPECT_EQ(withLog.UltimoArchivo(), dir + "/Proceso.ERR");
  EXPECT_TRUE(QFileInfo::exists(dir + "/Proceso.ERR"));
  log.ShowErrors();
  EXPECT_TRUE(QRegularExpression(R"(/Pentavox/Quelvo/Tmp/ERRORS_\d{14}\.ERR$)").match(log.UltimoArchivo()).hasMatch())
      << log.UltimoArchivo().toStdString();
  EXPECT_TRUE(QFileInfo::exists(log.UltimoArchivo()));
  OlvidarArchivosAbiertos();
}

TEST(TpvLogErrores, ShowErrorsRaisesWhenTheFileCannotBeWritten) {
  TpvLogErrores log;
  log.AddError("x");
  const QString dir = NewTempDir("show");
  quelvo::test::WriteFileBytes(dir + "/file", "x");
  EXPECT_THROW(log.ShowErrors(dir + "/file/inside.ERR", ""), EFileError);
  EXPECT_FALSE(log.Tabla().Filtered());
}

// ---- Copying rows ---------------------------------------------------------

void Define(SClientDataSet& ds) {
  ds.AddField("COD_EMPL", TFieldType::ftInteger);
  ds.AddField("NOM_EMPL", TFieldType::ftString, 40);
  ds.AddField("FOTO", TFieldType::ftBlob);
  ds.CreateDataSet();
}

TEST(CopiaDatos, CopiesAllRowsAndReturnsTheSource) {
  SClientDataSet src("src", nullptr), dst("dst", nullptr);
  Define(src);
  Define(dst);
  src.AppendRecord({1, QStringLiteral("Ana"), QByteArray("\x01\x02", 2)});
  src.AppendRecord({2, QStringLiteral("Peña"), VarNull()});
  src.AppendRecord({3, QStringLiteral("Luis"), VarNull()});
  src.First();
  src.Next();  // stands on row 2
  CopiarDatos(dst, src, {" nom_empl "});
  EXPECT_EQ(src.RecNo(), 2);
  ASSERT_EQ(dst.RecordCount(), 3);
  EXPECT_EQ(dst.RecNo(), 1);
  EXPECT_EQ(dst.FieldByName("COD_EMPL")->AsInteger(), 1);
  EXPECT_TRUE(dst.FieldByName("NOM_EMPL")->IsNull());  // left out
  EXPECT_EQ(dst.FieldByName("FOTO")->AsBytes(), QByteArray("\x01\x02", 2));
  EXPECT_FALSE(src.ControlsDisabled());
  EXPECT_FALSE(dst.ControlsDisabled());
}

TEST(CopiaDatos, AClosedOrEmptySourceLeavesTheDestinationAlone) {
  SClientDataSet src("src", nullptr), dst("dst", nullptr);
  Define(src);
  Define(dst);
  dst.AppendRecord({9, QStringLiteral("X"), VarNull()});
  dst.Edit();
  dst.FieldByName("NOM_EMPL")->SetAsString("editing");
  CopiarDatos(dst, src);
  EXPECT_EQ(dst.State(), TDataSetState::dsEdit);
  EXPECT_EQ(dst.FieldByName("NOM_EMPL")->AsString(), "editing");
  src.Close();
  CopiarDatos(dst, src);
  CopiarRegistro(dst, src, {});
  EXPECT_EQ(dst.State(), TDataSetState::dsEdit);
  EXPECT_EQ(dst.RecordCount(), 1);
}

TEST(CopiaDatos, CopiarRegistroEditsTheCurrentRowWithoutPosting) {
  SClientDataSet src("src", nullptr), dst("dst", nullptr);
  Define(src);
  dst.AddField("COD_EMPL", TFieldType::ftInteger);
  dst.AddField("NOM_EMPL", TFieldType::ftString, 40);
  dst.AddField("OTRO", TFieldType::ftString, 5);
  dst.AddField("CALC", TFieldType::ftString, 5, QString(), ffCalculated);
  dst.CreateDataSet();
  src.AppendRecord({5, QStringLiteral("Ana"), VarNull()});
  CopiarRegistro(dst, src, {});
  EXPECT_EQ(dst.State(), TDataSetState::dsInsert);  // an empty destination gets a new row
  dst.FieldByName("OTRO")->SetAsString("keep");
  dst.Post();
  src.Edit();
  src.FieldByName("NOM_EMPL")->SetAsString("Eva");
  src.Post();
  CopiarRegistro(dst, src, {});
  EXPECT_EQ(dst.State(), TDataSetState::dsEdit);
  EXPECT_EQ(dst.FieldByName("NOM_EMPL")->AsString(), "Eva");
  EXPECT_EQ(dst.FieldByName("OTRO")->AsString(), "keep");
  dst.Post();
  EXPECT_EQ(dst.RecordCount(), 1);
}

}  // namespace
