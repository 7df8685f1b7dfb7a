// Options and settings file of the host program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "HostOptions.h"
#include "common/TestSupport.h"
#include "host/Session.h"

using namespace quelvo;

TEST(HostOptions, SettingsFileThenCommandLine) {
  const QString file = QDir(test::NewTempDir()).filePath("quelvo.ini");
  test::WriteFileBytes(file,
                       "[Sesion]\nUsuario=mgarcia\nEmpresa=2\nClave=del-archivo\nParametros=\"/P1 \\\"AND C.COD_EMPL = 7\\\"\"\n"
                       "[BaseDatos]\nDriver=pgsql\nHost=/run/postgresql\nPuerto=5433\nBase=quelvo\nUsuario=nomina\n"
                       "Archivos=/srv/quelvo/archivos\n");
  qunsetenv("QUELVO_PASSWORD");
  qunsetenv("QUELVO_PGPASSWORD");
  qputenv("PGPASSWORD", "pg-del-entorno");
  THostOptions o = ParseHostOptions({"--config", file, "--empresa", "3"});
  EXPECT_EQ(o.usuario, "mgarcia");
  EXPECT_EQ(o.empresa, "3");  // the command line wins
  EXPECT_EQ(o.clave, "del-archivo");
  EXPECT_EQ(o.parametros, "/P1 \"AND C.COD_EMPL = 7\"");
  EXPECT_EQ(o.server.driver, "PGSQL");
  EXPECT_EQ(o.server.pgHost, "/run/postgresql");
  EXPECT_EQ(o.server.pgPort, 5433);
  EXPECT_EQ(o.server.pgPassword, "pg-del-entorno");
  EXPECT_EQ(o.server.fileStoreRoot, "/srv/quelvo/archivos");
  qputenv("QUELVO_PASSWORD", "del-entorno");
  EXPECT_EQ(ParseHostOptions({"--config", file}).clave, "del-entorno");
  qunsetenv("QUELVO_PASSWORD");
  qunsetenv("PGPASSWORD");

  ApplyHostOptions(o);
  EXPECT_EQ(gStDriver, "PGSQL");
  EXPECT_EQ(SessionServerSettings().pgDatabase, "quelvo");
}

TEST(HostOptions, WrongCallsAreRefusedInSpanish) {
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
    try {
      ParseHostOptions(list);
      ADD_FAILURE() << list.join(' ').toStdString();
    } catch (const EHostUsage& e) {
      const QString message = QString::fromUtf8(e.what());
      EXPECT_FALSE(message.contains("secreto")) << message.toStdString();
    }
  }
}

TEST(HostOptions, PortOfTheSettingsFileIsCheckedAsTheCommandLineOne) {
  const QString file = QDir(test::NewTempDir()).filePath("quelvo.ini");
  for (const char* port : {"0", "65536", "54x"}) {
    test::WriteFileBytes(file, QByteArray("[BaseDatos]\nDriver=pgsql\nPuerto=") + port + "\n");
    try {
      ParseHostOptions({"--config", file});
      ADD_FAILURE() << port;
    } catch (const EHostUsage& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Puerto de PostgreSQL inválido")) << e.what();
    }
  }
  test::WriteFileBytes(file, "[BaseDatos]\nDriver=pgsql\nPuerto=65535\n");
  EXPECT_EQ(ParseHostOptions({"--config", file}).server.pgPort, 65535);
  EXPECT_EQ(ParseHostOptions({"--config", file, "--pg-puerto", "1"}).server.pgPort, 1);
}

TEST(HostOptions, DemoUsesTheDemoDatabase) {
  THostOptions o = ParseHostOptions({"--demo"});
  EXPECT_TRUE(o.demo);
  EXPECT_TRUE(o.server.createDemoData);
  EXPECT_EQ(o.server.databasePath, DemoServerSettings().databasePath);
}
