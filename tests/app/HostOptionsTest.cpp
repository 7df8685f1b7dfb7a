// Options and settings file of the host program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "HostOptions.h"
#include "common/TestSupport.h"
#include "host/Session.h"

using namespace quelvo;

namespace {

// A settings file that keeps passwords is only read when its owner alone can read it.
void RestrictToOwner(const QString& file) { QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }

}  // namespace

// Layers three sources over one another: the settings file as the base, then the command line,
// then the environment for the passwords. ApplyHostOptions then carries the parsed result into the
// session's globals.
TEST(HostOptions, SettingsFileThenCommandLine) {
  const QString file = QDir(test::NewTempDir()).filePath("quelvo.ini");
  test::WriteFileBytes(file,
                       "[Sesion]\nUsuario=mgarcia\nEmpresa=2\nClave=del-archivo\nParametros=\"/P1 \\\"AND C.COD_EMPL = 7\\\"\"\n"
                       "[BaseDatos]\nDriver=pgsql\nHost=/run/postgresql\nPuerto=5433\nBase=quelvo\nUsuario=nomina\n"
                       "Archivos=/srv/quelvo/archivos\n");
  RestrictToOwner(file);
  // A QUELVO_PASSWORD inherited from the calling shell would replace the file's Clave, as the
  // second parse below shows, so the environment is put in a known state before the first parse.
  qunsetenv("QUELVO_PASSWORD");
  qunsetenv("QUELVO_PGPASSWORD");
  qputenv("PGPASSWORD", "pg-del-entorno");
  THostOptions o = ParseHostOptions({"--config", file, "--empresa", "3"});
  EXPECT_EQ(o.usuario, "mgarcia");
  EXPECT_EQ(o.empresa, "3");  // the command line wins
  EXPECT_EQ(o.clave, "del-archivo");
  // The file holds the value in outer quotes with its inner quotes escaped by backslashes. Reading
  // strips the outer pair and unescapes the inner one, so spaces and quotes inside the value
  // survive.
  EXPECT_EQ(o.parametros, "/P1 \"AND C.COD_EMPL = 7\"");
  // The driver name is upper-cased while parsing: the file says pgsql.
  EXPECT_EQ(o.server.driver, "PGSQL");
  EXPECT_EQ(o.server.pgHost, "/run/postgresql");
  EXPECT_EQ(o.server.pgPort, 5433);
  // [BaseDatos] has no Clave here, so the PostgreSQL password comes from PGPASSWORD.
  EXPECT_EQ(o.server.pgPassword, "pg-del-entorno");
  EXPECT_EQ(o.server.fileStoreRoot, "/srv/quelvo/archivos");
  // Same file, now with the variable set: the environment's password beats the file's Clave.
  qputenv("QUELVO_PASSWORD", "del-entorno");
  EXPECT_EQ(ParseHostOptions({"--config", file}).clave, "del-entorno");
  // The environment belongs to the whole process, so a variable left set would reach the tests
  // that run after this one.
  qunsetenv("QUELVO_PASSWORD");
  qunsetenv("PGPASSWORD");

  // Parsing only fills the struct; this call is what makes the driver and server settings visible
  // through gStDriver and SessionServerSettings.
  ApplyHostOptions(o);
  EXPECT_EQ(gStDriver, "PGSQL");
  EXPECT_EQ(SessionServerSettings().pgDatabase, "quelvo");
}

TEST(HostOptions, EveryTextSettingReachesItsOption) {
  // Each setting once from the file and once from the command line, with a
  // value of its own, so that no two settings can be mixed up.
  const QString file = QDir(test::NewTempDir()).filePath("quelvo.ini");
  test::WriteFileBytes(file,
                       "[Sesion]\nProtocolo=f-proto\nAlias=f-alias\nServidor=f-serv\nUsuario=f-usu\nEmpresa=11\n"
                       "TipoUsuario=f-tipo\nParametros=f-par\nVersion=f-ver\nClave=f-clave\n"
                       "[BaseDatos]\nDriver=sqlite\nRuta=f-ruta\nHost=f-host\nBase=f-base\nUsuario=f-pgusu\n"
                       "Clave=f-pgclave\nArchivos=f-arch\nSalida=f-sal\n");
  // The file carries a Clave in both sections, so it would be refused if others could read it.
  RestrictToOwner(file);
  // With any of these set, f-clave or f-pgclave could be replaced and the lists below would no
  // longer show what the file gave.
  qunsetenv("QUELVO_PASSWORD");
  qunsetenv("QUELVO_PGPASSWORD");
  qunsetenv("PGPASSWORD");
  const THostOptions f = ParseHostOptions({"--config", file});
  // The order here must match the expected list position by position. The PostgreSQL values are
  // read even though the driver is sqlite.
  const QStringList fromFile = {f.protocolo, f.alias, f.servidor, f.usuario, f.empresa, f.tipoUsuario,
                                f.parametros, f.version, f.clave, f.server.driver, f.server.databasePath,
                                f.server.pgHost, f.server.pgDatabase, f.server.pgUser, f.server.pgPassword,
                                f.server.fileStoreRoot, f.server.outboxDir};
  EXPECT_EQ(fromFile, (QStringList{"f-proto", "f-alias", "f-serv", "f-usu", "11", "f-tipo", "f-par", "f-ver",
                                   "f-clave", "SQLITE", "f-ruta", "f-host", "f-base", "f-pgusu", "f-pgclave",
                                   "f-arch", "f-sal"}));

  // Note the crossed names: --base sets the path that the file calls Ruta, while the file's Base
  // is --pg-base. Empresa has to be a number and the driver a known one, so these use 12 and pgsql
  // instead of a c- value.
  const THostOptions c = ParseHostOptions(
      {"--config", file, "--protocolo", "c-proto", "--alias", "c-alias", "--servidor", "c-serv", "--usuario", "c-usu",
       "--empresa", "12", "--tipo-usuario", "c-tipo", "--parametros", "c-par", "--driver", "pgsql", "--base",
       "c-ruta", "--pg-host", "c-host", "--pg-base", "c-base", "--pg-usuario", "c-pgusu", "--archivos", "c-arch",
       "--salida", "c-sal", "--modulo", "c-mod", "--captura", "c-cap"});
  const QStringList fromLine = {c.protocolo, c.alias, c.servidor, c.usuario, c.empresa, c.tipoUsuario,
                                c.parametros, c.server.driver, c.server.databasePath, c.server.pgHost,
                                c.server.pgDatabase, c.server.pgUser, c.server.fileStoreRoot, c.server.outboxDir,
                                c.modulePath, c.screenshotPath};
  EXPECT_EQ(fromLine, (QStringList{"c-proto", "c-alias", "c-serv", "c-usu", "12", "c-tipo", "c-par", "PGSQL", "c-ruta",
                                   "c-host", "c-base", "c-pgusu", "c-arch", "c-sal", "c-mod", "c-cap"}));
  // Settings without an option keep the file's value.
  EXPECT_EQ(c.version, "f-ver");
  EXPECT_EQ(c.clave, "f-clave");
  EXPECT_EQ(c.server.pgPassword, "f-pgclave");
}

TEST(HostOptions, WrongCallsAreRefusedInSpanish) {
  // Each row is one command line, padded with nullptr to three slots. 65536 is one past the
  // highest port, and 54x must be refused whole, not read as 54.
  const char* bad[][3] = {
      {"--clave", "secreto", nullptr},        // passwords never on the command line
      {"--password=secreto", nullptr, nullptr},
      {"--driver", "MSSQL", nullptr},
      {"--empresa", "uno", nullptr},
      {"--empresa", "99999", nullptr},
      {"--pg-puerto", "0", nullptr},
      {"--pg-puerto", "65536", nullptr},
      {"--pg-puerto=54x", nullptr, nullptr},
      {"--config", "/no/existe.ini", nullptr},
      {"--usuario", nullptr, nullptr},  // missing value
      {"--otra", nullptr, nullptr},
      {"suelto", nullptr, nullptr},
  };
  for (const auto& args : bad) {
    QStringList list;
    for (const char* a : args)
      if (a) list << a;
    // Reaching ADD_FAILURE means the parse accepted a wrong call. An exception other than
    // EHostUsage isn't caught here, so it fails the test too.
    try {
      ParseHostOptions(list);
      ADD_FAILURE() << list.join(' ').toStdString();
    } catch (const EHostUsage& e) {
      // The text of a refused option may end up on a screen or in a log, so it must not repeat the
      // password given with it.
      const QString message = QString::fromUtf8(e.what());
      EXPECT_FALSE(message.contains("secreto")) << message.toStdString();
    }
  }
}

TEST(HostOptions, PortOfTheSettingsFileIsCheckedAsTheCommandLineOne) {
  const QString file = QDir(test::NewTempDir()).filePath("quelvo.ini");
  // The file is rewritten for each port. It holds no password, so its permissions need no
  // narrowing.
  for (const char* port : {"0", "65536", "54x"}) {
    test::WriteFileBytes(file, QByteArray("[BaseDatos]\nDriver=pgsql\nPuerto=") + port + "\n");
    try {
      ParseHostOptions({"--config", file});
      ADD_FAILURE() << port;
    } catch (const EHostUsage& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Puerto de PostgreSQL inválido")) << e.what();
    }
  }
  // Both ends of the range are accepted: 65535 from the file, then 1 from the command line, which
  // also wins over the file's port.
  test::WriteFileBytes(file, "[BaseDatos]\nDriver=pgsql\nPuerto=65535\n");
  EXPECT_EQ(ParseHostOptions({"--config", file}).server.pgPort, 65535);
  EXPECT_EQ(ParseHostOptions({"--config", file, "--pg-puerto", "1"}).server.pgPort, 1);
}

TEST(HostOptions, DemoUsesTheDemoDatabase) {
  THostOptions o = ParseHostOptions({"--demo"});
  EXPECT_TRUE(o.demo);
  EXPECT_TRUE(o.server.createDemoData);
  // Compared with DemoServerSettings rather than a fixed path, so the test follows the demo
  // database if it moves.
  EXPECT_EQ(o.server.databasePath, DemoServerSettings().databasePath);
}

TEST(HostOptions, PasswordInAFileOthersCanReadIsRefused) {
  const QString file = QDir(test::NewTempDir()).filePath("quelvo.ini");
  // A Clave in either section is enough for the refusal, so each is tried in a file of its own.
  for (const char* section : {"[Sesion]\nClave=secreta\n", "[BaseDatos]\nClave=secreta\n"}) {
    test::WriteFileBytes(file, section);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    try {
      ParseHostOptions({"--config", file});
      ADD_FAILURE() << "a password readable by others was accepted";
    } catch (const std::exception& e) {
      const QString message = QString::fromUtf8(e.what());
      // The message has to tell the user how to put it right, without quoting the password it
      // found.
      EXPECT_TRUE(message.contains("chmod 600")) << e.what();
      EXPECT_FALSE(message.contains("secreta"));
    }
  }
  // Without a password the same permissions are fine.
  test::WriteFileBytes(file, "[Sesion]\nUsuario=mgarcia\n");
  EXPECT_EQ(ParseHostOptions({"--config", file}).usuario, "mgarcia");
}

TEST(HostOptions, AServerWrittenHostAndPortIsTheNetworkServer) {
  // The command line takes no password, so the network server's one is supplied through the
  // environment.
  qputenv("QUELVO_PASSWORD", "clave-red");
  ApplyHostOptions(ParseHostOptions({"--demo", "--servidor", "oficina.local:50443", "--certificado", "/etc/quelvo/ca.pem",
                                     "--usuario", "mgarcia"}));
  EXPECT_EQ(SessionRemoteServer().address, "oficina.local:50443");
  EXPECT_EQ(SessionRemoteServer().caCertificateFile, "/etc/quelvo/ca.pem");
  // The user arrives upper-cased at the session, though ParseHostOptions itself leaves usuario as
  // written.
  EXPECT_EQ(SessionRemoteServer().user, "MGARCIA");
  EXPECT_EQ(SessionRemoteServer().password, "clave-red");
  // A plain server name keeps the embedded server.
  for (const char* name : {"localhost", "oficina:0", "oficina:99999", ":50443"}) {
    // No port, port 0, a port above 65535 and an empty host don't count as a network address. The
    // first pass also proves that applying new options clears the address set above.
    ApplyHostOptions(ParseHostOptions({"--demo", "--servidor", name}));
    EXPECT_TRUE(SessionRemoteServer().address.isEmpty()) << name;
  }
  qunsetenv("QUELVO_PASSWORD");
}
