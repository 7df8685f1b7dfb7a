#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/file.h>

#include "Print.h"
#include "common/TestSupport.h"
#include "util/Errors.h"
#include "util/FileTransfer.h"

using namespace quelvo;
using quelvo::test::NewTempDir;
using quelvo::test::ReadFileBytes;
using quelvo::test::WriteFileBytes;

namespace {

// A stand-in for the server method: records the request and answers as told.
struct FakeGeneric {
  Variant result = 0;
  Variant reply;
  VariantArray lastRequest;
  int calls = 0;
  TGenericCall Call() {
    return [this](const Variant& request, Variant& out) {
      ++calls;
      lastRequest = request.toList();
      out = reply;
      return result;
    };
  }
};

TEST(SubirArchivo, SendsNameDestinationAndBytes) {
  const QString dir = NewTempDir("up");
  WriteFileBytes(dir + "/firma.png", QByteArray("\x00\x01\xFF", 3));
  FakeGeneric server;
  QString error = "previo";
  EXPECT_TRUE(SubirArchivo(dir + "/firma.png", "", server.Call(), error));
  EXPECT_EQ(error, "previo");  // a successful send leaves it alone
  ASSERT_EQ(server.lastRequest.size(), 4);
  EXPECT_EQ(server.lastRequest[0].toString(), "PutFile");
  EXPECT_EQ(server.lastRequest[1].toString(), "firma.png");
  EXPECT_EQ(server.lastRequest[2].toString(), "");
  EXPECT_EQ(server.lastRequest[3].metaType().id(), QMetaType::QByteArray);
  EXPECT_EQ(server.lastRequest[3].toByteArray(), QByteArray("\x00\x01\xFF", 3));
}

TEST(SubirArchivo, AnEmptyFileSendsAnEmptyArrayAndReturnsTheVerdict) {
  const QString dir = NewTempDir("up");
  WriteFileBytes(dir + "/vacio.txt", QByteArray());
  FakeGeneric server;
  server.result = 1;
  server.reply = VarFromArray({QStringLiteral("Archivo vacío no permitido")});
  QString error;
  EXPECT_FALSE(SubirArchivo(dir + "/vacio.txt", "", server.Call(), error));
  EXPECT_EQ(error, QStringLiteral("Archivo vacío no permitido"));
  EXPECT_TRUE(server.lastRequest[3].toByteArray().isEmpty());
}

TEST(SubirArchivo, OnlyANumericZeroIsSuccess) {
  const QString dir = NewTempDir("up");
  WriteFileBytes(dir + "/a.txt", "a");
  FakeGeneric server;
  server.result = VarEmpty();
  QString error;
  EXPECT_FALSE(SubirArchivo(dir + "/a.txt", "", server.Call(), error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(SubirArchivo, MissingOrLockedLocalFileRaisesBeforeTheCall) {
  const QString dir = NewTempDir("up");
  FakeGeneric server;
  QString error;
  EXPECT_THROW(SubirArchivo(dir + "/no-existe.pdf", "", server.Call(), error), EFileError);
  WriteFileBytes(dir + "/bloqueado.pdf", "x");
  QFile holder(dir + "/bloqueado.pdf");
  ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
  ASSERT_EQ(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
  EXPECT_THROW(SubirArchivo(dir + "/bloqueado.pdf", "", server.Call(), error), EFileError);
  ::flock(holder.handle(), LOCK_UN);
  EXPECT_EQ(server.calls, 0);
  EXPECT_TRUE(SubirArchivo(dir + "/bloqueado.pdf", "", server.Call(), error));
}

TEST(BajarArchivo, WritesTheBytesOfReplyElementOne) {
  const QString dir = NewTempDir("down");
  WriteFileBytes(dir + "/local.rtf", QByteArray(1000, 'z'));  // longer than the new content
  FakeGeneric server;
  server.reply = VarFromArray({VarEmpty(), QVariant(QByteArray("{\\rtf1}"))});
  QString error = "previo";
  EXPECT_TRUE(BajarArchivo("plantillas\\a.rtf", dir + "/local.rtf", server.Call(), error));
  EXPECT_EQ(error, "");  // a fetch starts with an empty error text
  EXPECT_EQ(server.lastRequest, VariantArray({QStringLiteral("GetFile"), QStringLiteral("plantillas\\a.rtf")}));
  EXPECT_EQ(ReadFileBytes(dir + "/local.rtf"), QByteArray("{\\rtf1}"));
  // an array of numbers is a byte array too
  server.reply = VarFromArray({VarEmpty(), VarFromArray({65, 66})});
  EXPECT_TRUE(BajarArchivo("x", dir + "/local.rtf", server.Call(), error));
  EXPECT_EQ(ReadFileBytes(dir + "/local.rtf"), QByteArray("AB"));
}

TEST(BajarArchivo, AReplyWithoutTheFileWritesNothing) {
  const QString dir = NewTempDir("down");
  FakeGeneric server;
  server.reply = VarFromArray({QStringLiteral("ok")});
  QString error;
  EXPECT_FALSE(BajarArchivo("a.rtf", dir + "/a.rtf", server.Call(), error));
  EXPECT_EQ(error, "Error: Archivo no recuperado");
  EXPECT_FALSE(QFileInfo::exists(dir + "/a.rtf"));

  server.result = 3;
  server.reply = VarFromArray({QStringLiteral("No existe el archivo")});
  EXPECT_FALSE(BajarArchivo("a.rtf", dir + "/a.rtf", server.Call(), error));
  EXPECT_EQ(error, "No existe el archivo");
  EXPECT_FALSE(QFileInfo::exists(dir + "/a.rtf"));
}

TEST(BajarArchivo, DoesNotCreateFolders) {
  const QString dir = NewTempDir("down");
  FakeGeneric server;
  server.reply = VarFromArray({VarEmpty(), QVariant(QByteArray("x"))});
  QString error;
  EXPECT_THROW(BajarArchivo("a", dir + "/missing/a.txt", server.Call(), error), EFileError);
  EXPECT_FALSE(QFileInfo::exists(dir + "/missing"));
}

TEST(ByteArrays, FileRoundTripAndBadArrays) {
  const QString dir = NewTempDir("bytes");
  QByteArray all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  ArregloAArchivo(dir + "/all.bin", QVariant(all));
  QFile f(dir + "/all.bin");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  f.seek(10);
  EXPECT_EQ(LeerArreglo(f, 5).toByteArray(), all.mid(10, 5));
  EXPECT_THROW(LeerArreglo(f, 1000), EFileError);
  EXPECT_THROW(BytesDeArreglo(QVariant(QStringLiteral("texto"))), EVariantError);
  EXPECT_THROW(BytesDeArreglo(VarFromArray({300})), EVariantError);
}

}  // namespace
