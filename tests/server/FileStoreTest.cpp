#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestSupport.h"
#include "server/FileStore.h"
#include "server/EmbeddedServer.h"
#include "host/AppServer.h"

using namespace quelvo;
using namespace quelvo::test;

namespace {

class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = NewTempDir("store");
    root = base + "/root";
    QDir().mkpath(root + "/Plantillas/Firmas");
    WriteFileBytes(root + "/Plantillas/Firmas/f1.png", "firma");
    WriteFileBytes(base + "/secreto.txt", "no");
    QDir().mkpath(base + "/fuera");
    WriteFileBytes(base + "/fuera/otro.txt", "no");
    // Links inside the root: one to a file outside, one to a folder outside, one that stays inside.
    QFile::link(base + "/secreto.txt", root + "/enlace.txt");
    QFile::link(base + "/fuera", root + "/carpeta");
    QFile::link(root + "/Plantillas/Firmas/f1.png", root + "/interno.png");
    QFile::link(base + "/no-existe.txt", root + "/roto.txt");
  }
  QString base, root;
};

TEST_F(FileStoreTest, ServerPathsNameFilesBelowTheRoot) {
  TFileStore store(root);
  for (const char* path : {"D:\\Plantillas\\Firmas\\f1.png", "d:/Plantillas/Firmas/f1.png", "\\Plantillas\\Firmas\\f1.png",
                           "Plantillas/Firmas/f1.png", "C:\\plantillas\\FIRMAS\\F1.PNG", "Plantillas\\.\\Otra\\..\\Firmas\\f1.png",
                           "interno.png"})
    EXPECT_EQ(store.Get(path), QByteArray("firma")) << path;
}

TEST_F(FileStoreTest, PathsLeavingTheRootAreRefused) {
  TFileStore store(root);
  struct TCase { const char* path; const char* message; };
  const TCase cases[] = {
      {"..\\secreto.txt", "sale de la carpeta"},
      {"D:\\..\\secreto.txt", "sale de la carpeta"},
      {"Plantillas/../../secreto.txt", "sale de la carpeta"},
      {"Plantillas\\Firmas\\..\\..\\..\\fuera\\otro.txt", "sale de la carpeta"},
      {"/../../etc/passwd", "sale de la carpeta"},
      {"enlace.txt", "sale de la carpeta"},
      {"carpeta/otro.txt", "sale de la carpeta"},
      {"roto.txt", "sale de la carpeta"},
      {"\\\\servidor\\compartido\\f.png", "ruta de red"},
      {"Plantillas\\f1.png:secreto", "no válido"},
      {"", "No se ha indicado"},
      {"D:\\", "no nombra un archivo"},
      {"Plantillas\\Firmas", "es una carpeta"},
      {"Plantillas\\nada.png", "no existe"},
  };
  for (const TCase& c : cases) {
    try {
      store.Get(c.path);
      ADD_FAILURE() << "accepted " << c.path;
    } catch (const EServerError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message), Qt::CaseInsensitive))
          << c.path << ": " << e.Message().toStdString();
    }
  }
}

TEST_F(FileStoreTest, WritesNeverLandOutsideTheRoot) {
  TFileStore store(root);
  for (const char* dest : {"..", "..\\fuera", "carpeta", "D:\\..\\..", "Nueva\\..\\..\\fuera"})
    EXPECT_THROW(store.Put("x.pdf", dest, "pdf"), EServerError) << dest;
  for (const char* name : {"..\\x.pdf", "a/b.pdf", "..", "c:x.pdf", ""})
    EXPECT_THROW(store.Put(name, "", "pdf"), EServerError) << name;
  EXPECT_THROW(store.Store("enlace.txt", "sobrescrito"), EServerError);
  EXPECT_THROW(store.Store("roto.txt", "creado"), EServerError);
  EXPECT_EQ(ReadFileBytes(base + "/secreto.txt"), QByteArray("no"));
  EXPECT_FALSE(QFile::exists(base + "/x.pdf"));
  EXPECT_FALSE(QFile::exists(base + "/fuera/x.pdf"));
  EXPECT_FALSE(QFile::exists(base + "/no-existe.txt"));
  // A destination inside the root is created on the way.
  EXPECT_EQ(store.Put("ok.pdf", "D:\\Salida\\2026", "pdf"), "D:\\Salida\\2026\\ok.pdf");
  EXPECT_EQ(ReadFileBytes(root + "/Salida/2026/ok.pdf"), QByteArray("pdf"));
}

TEST_F(FileStoreTest, GenericRoundTripThroughTheServer) {
  TServerSettings s;
  s.databasePath = base + "/db.sqlite";
  s.fileStoreRoot = root;
  s.outboxDir = base + "/outbox";
  s.createSchema = true;
  auto server = CreateEmbeddedServer(s);

  QByteArray bytes;
  for (int i = 0; i < 256; ++i) bytes.append(static_cast<char>(i));
  Variant reply;
  EXPECT_EQ(VarToInt(server->Generic(VarFromArray({"PutFile", "QNmRpcon_79456123_1002.pdf", "", bytes}), reply)), 0);
  reply = Variant();
  ASSERT_EQ(VarToInt(server->Generic(VarFromArray({"GetFile", "Recibidos\\QNmRpcon_79456123_1002.pdf"}), reply)), 0);
  const VariantArray got = VarToArray(reply);
  ASSERT_EQ(got.size(), 2);
  EXPECT_EQ(got[1].toByteArray(), bytes);

  // An empty file travels as an empty array.
  EXPECT_EQ(VarToInt(server->Generic(VarFromArray({"PutFile", "vacio.txt", "", QByteArray()}), reply)), 0);
  ASSERT_EQ(VarToInt(server->Generic(VarFromArray({"GetFile", "Recibidos/vacio.txt"}), reply)), 0);
  EXPECT_TRUE(VarToArray(reply)[1].toByteArray().isEmpty());

  // A refusal comes back in element 0 of the reply.
  EXPECT_NE(VarToInt(server->Generic(VarFromArray({"GetFile", "..\\secreto.txt"}), reply)), 0);
  EXPECT_TRUE(VarToStr(VarToArray(reply)[0]).contains("sale de la carpeta"));
  EXPECT_NE(VarToInt(server->Generic(VarFromArray({"Borrar", "x"}), reply)), 0);
  EXPECT_TRUE(VarToStr(VarToArray(reply)[0]).contains("desconocida"));
}

}  // namespace
