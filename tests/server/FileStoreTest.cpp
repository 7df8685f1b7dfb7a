#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <thread>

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

// Used to happen: a folder swapped for a link between the path check and
// the write let uploads land outside the root (239 of 20,000).
TEST(FileStoreRace, AFolderSwappedForALinkNeverLeadsOutside) {
  // On a file system in memory when one can be mounted: every store is
  // synced, which a disk makes slow.
  TSmallFileSystem fs(8 * 1024 * 1024);
  const QString base = fs.Mounted() ? fs.Path() : NewTempDir("race");
  const QString root = base + "/root";
  TFileStore store(root);
  QDir().mkpath(root + "/Salida");
  QDir().mkpath(base + "/fuera");
  WriteFileBytes(root + "/Salida/leer.txt", "dentro");
  WriteFileBytes(base + "/fuera/leer.txt", "secreto");
  const QByteArray salida = QFile::encodeName(root + "/Salida");
  const QByteArray aparte = QFile::encodeName(root + "/Salida.real");
  const QByteArray fuera = QFile::encodeName(base + "/fuera");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) {
      if (::rename(salida.constData(), aparte.constData()) != 0) continue;
      ::symlink(fuera.constData(), salida.constData());
      ::unlink(salida.constData());
      ::rename(aparte.constData(), salida.constData());
      // A short pause in the sound state, so that on a loaded machine the
      // store still gets through sometimes and the race is not vacuous.
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  int stored = 0, read = 0;
  // Each store is synced to the disk; reads are cheap and many. The loop goes
  // on past its count until both have got through at least once (bounded).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < 12000 || ((stored == 0 || read == 0) && std::chrono::steady_clock::now() < deadline); ++i) {
    if (i % 12 == 0) {
      try {
        store.Store(QStringLiteral("Salida\\f%1.pdf").arg(i % 50), "pdf");
        ++stored;
      } catch (const EServerError&) {
      }
    }
    try {
      EXPECT_EQ(store.Get("Salida\\leer.txt"), QByteArray("dentro"));
      ++read;
    } catch (const EServerError&) {
    }
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(QDir(base + "/fuera").entryList(QDir::Files | QDir::Hidden), QStringList({"leer.txt"}));
  EXPECT_GT(stored, 0);
  EXPECT_GT(read, 0);
}

TEST_F(FileStoreTest, RemoveDeletesOnlyInsideTheRoot) {
  TFileStore store(root);
  store.Store("Recibidos\\a.pdf", "pdf");
  store.Remove("recibidos\\A.PDF");
  EXPECT_FALSE(QFile::exists(root + "/Recibidos/a.pdf"));
  EXPECT_THROW(store.Remove("enlace.txt"), EServerError);
  EXPECT_THROW(store.Remove("..\\secreto.txt"), EServerError);
  EXPECT_EQ(ReadFileBytes(base + "/secreto.txt"), QByteArray("no"));
}

// Used to happen: a file stored on a full disk was left with 0 bytes and
// the upload reported as done.
TEST(FileStoreFaults, AFullOrReadOnlyStoreRefusesAndKeepsTheOldFile) {
  TSmallFileSystem fs(64 * 1024);
  QUELVO_REQUIRE_MOUNT(fs);
  TFileStore store(fs.Path());
  store.Store("Plantillas\\logo.png", "logo anterior");
  fs.Fill();
  for (const QString& path : {QStringLiteral("Plantillas\\logo.png"), QStringLiteral("Plantillas\\nuevo.png")}) {
    try {
      store.Store(path, QByteArray(100 * 1024, 'x'));
      ADD_FAILURE() << "a full disk was reported as stored: " << path.toStdString();
    } catch (const EServerError& e) {
      EXPECT_TRUE(e.Message().contains("No hay espacio en el disco")) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
  }
  EXPECT_EQ(store.Get("Plantillas\\logo.png"), QByteArray("logo anterior"));
  EXPECT_THROW(store.Get("Plantillas\\nuevo.png"), EServerError);
  // On a read-only store neither a folder nor a file can be made.
  ASSERT_TRUE(fs.SetReadOnly(true));
  try {
    store.Put("x.pdf", "Nueva\\Carpeta", "pdf");
    ADD_FAILURE() << "a read-only store took a file";
  } catch (const EServerError& e) {
    EXPECT_TRUE(e.Message().contains("solo lectura")) << e.Message().toStdString();
  }
  try {
    store.Store("Plantillas\\logo.png", "otro");
    ADD_FAILURE() << "a read-only store took a file";
  } catch (const EServerError& e) {
    EXPECT_TRUE(e.Message().contains("solo lectura")) << e.Message().toStdString();
  }
  EXPECT_EQ(store.Get("Plantillas\\logo.png"), QByteArray("logo anterior"));
  fs.SetReadOnly(false);
}

}  // namespace
