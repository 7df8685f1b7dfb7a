// Data packets from outside (the error list reads them back): damaged ones
// are refused with a Spanish message and leave the dataset as it was; every
// packet that loads saves into one that loads again the same.
//
// tests/host/data/packets holds the inputs, each with a comment of what it
// used to do: "bad-*" must be refused, every other one must load. Fuzz
// findings of the packet reader are kept there too.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <limits>

#include <sys/stat.h>

#include "common/TestSupport.h"
#include "host/ClientDataSet.h"

using namespace quelvo;

namespace {

const QString kGoodPacket = QStringLiteral(
    "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"T\" fieldtype=\"string\" WIDTH=\"10\"/></FIELDS></METADATA>"
    "<ROWDATA><ROW N=\"7\" T=\"siete\"/><ROW N=\"8\" T=\"ocho\"/></ROWDATA></DATAPACKET>");

// The dataset's rows as one text, to see that a refused packet changed nothing.
QString Contents(SClientDataSet& ds) {
  if (!ds.Active()) return QStringLiteral("<cerrado>");
  QStringList rows;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    QStringList cells;
    for (int i = 0; i < ds.FieldCount(); ++i) cells << ds.Fields(i)->FieldName() + '=' + ds.Fields(i)->AsString();
    rows << cells.join(',');
  }
  return rows.join(';');
}

QDir PacketFolder() { return QDir(test::SourcePath(QStringLiteral("tests/host/data/packets"))); }

}  // namespace

TEST(DataPacketHardening, DamagedPacketsAreRefusedAndTheDatasetStaysAsItWas) {
  const QDir dir = PacketFolder();
  const QStringList files = dir.entryList({QStringLiteral("bad-*")}, QDir::Files);
  ASSERT_GE(files.size(), 8);
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    SClientDataSet ds(QStringLiteral("CdsErrores"), nullptr);
    ds.SetXMLData(kGoodPacket);
    const QString before = Contents(ds);
    try {
      ds.LoadFromFile(dir.filePath(name));
      ADD_FAILURE() << "the packet was loaded: " << Contents(ds).toStdString();
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral(": Paquete de datos inválido"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Contents(ds), before);
  }
}

TEST(DataPacketHardening, EveryPacketThatLoadsSavesIntoOneThatLoadsTheSame) {
  const QDir dir = PacketFolder();
  const QStringList files = dir.entryList(QDir::Files).filter(QRegularExpression(QStringLiteral("^(?!bad-)")));
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    SClientDataSet ds(QStringLiteral("CdsPrimero"), nullptr);
    ASSERT_NO_THROW(ds.LoadFromFile(dir.filePath(name)));
    const QString saved = ds.XMLData();
    SClientDataSet back(QStringLiteral("CdsSegundo"), nullptr);
    ASSERT_NO_THROW(back.SetXMLData(saved)) << saved.toStdString();
    EXPECT_EQ(back.XMLData(), saved);
    EXPECT_EQ(Contents(back), Contents(ds));
  }
}

TEST(DataPacketHardening, TheChangeLogAndTheUnsignedRangesLoadAsWritten) {
  SClientDataSet ds(QStringLiteral("CdsPrueba"), nullptr);
  ds.LoadFromFile(PacketFolder().filePath(QStringLiteral("good-change-log-and-ranges.xml")));
  ASSERT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("U"))->AsInteger(), 40000);  // the change-log row's value
  EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("H"))->AsDateTime(), (10 * 3600 + 11 * 60 + 12) / 86400.0);
}

TEST(DataPacketHardening, AValueNoPacketCanCarryIsNotSaved) {
  // A date-time far outside the years 1 to 9999 and an infinite number were
  // written as texts that no packet reader takes back.
  struct Case {
    const char* name;
    TFieldType type;
    Variant value;
  } cases[] = {
      {"FEC_LEJA", TFieldType::ftDateTime, VarFromDate(1e12)},
      {"VAL_INFI", TFieldType::ftFloat, std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SClientDataSet ds(QStringLiteral("CdsPrueba"), nullptr);
    ds.AddField(QString::fromLatin1(c.name), c.type);
    ds.CreateDataSet();
    ds.AppendRecord({c.value});
    try {
      (void)ds.XMLData();
      ADD_FAILURE() << "saved";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.name))) << e.Message().toStdString();
    }
  }
}

TEST(DataPacketHardening, OnlyRegularFilesAreRead) {
  // /dev/zero was read until memory ran out; a named pipe waited for ever
  // for a writer.
  const QString fifo = QDir(test::NewTempDir(QStringLiteral("fifo"))).filePath(QStringLiteral("paquete.xml"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString missing = QDir(test::NewTempDir(QStringLiteral("falta"))).filePath(QStringLiteral("no.xml"));
  for (const QString& path : {QStringLiteral("/dev/zero"), fifo, test::TempRoot(), missing}) {
    SCOPED_TRACE(path.toStdString());
    SClientDataSet ds(QStringLiteral("CdsPrueba"), nullptr);
    ds.SetXMLData(kGoodPacket);
    try {
      ds.LoadFromFile(path);
      ADD_FAILURE() << "read";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral(": No se puede leer el archivo \"") + path))
          << e.Message().toStdString();
    }
    EXPECT_EQ(ds.RecordCount(), 2);
  }
}
