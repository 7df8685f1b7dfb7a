// Joining error packets keeps the list's own form: whatever columns a packet
// declares, the entries added afterwards are kept and cut to their widths.
#include <gtest/gtest.h>

#include "process/TpvLogErrores.h"

using namespace quelvo;

namespace {

// A list is filled, written out as an XML packet and joined to another list, and the receiving
// table is read back to see what survived. Some packets are altered as text first, so that they
// declare a missing column or a wider one than the list has. The helpers work on the list they are
// given, and reading the messages moves that list's current record.
QString PacketOf(TpvLogErrores& list) { return list.GetXMLErrors(); }

// Leaves the table past its last record, so a caller must position it again before reading a
// field.
QStringList Messages(TpvLogErrores& list) {
  QStringList out;
  SClientDataSet& t = list.Tabla();
  for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName("Mensaje")->AsString();
  return out;
}

}  // namespace

TEST(TpvLogErroresJoin, APacketWithOtherColumnsNeverBreaksLaterEntries) {
  TpvLogErrores server;
  server.AddError("del servidor", "7", "nro=5", "Generar");
  const QString full = PacketOf(server);

  // A packet without the Modulo column and one that declares a wider message.
  QString sinModulo = full;
  // The column's declaration and its value are both removed, so the packet stays consistent and
  // simply lacks Modulo.
  sinModulo.replace(R"(<FIELD attrname="Modulo" fieldtype="string" WIDTH="4000"/>)", "");
  sinModulo.replace(R"( Modulo="Generar")", "");
  // Guards the test itself: if the packet's wording changed and no replacement matched, the loop
  // would only be trying an ordinary packet.
  ASSERT_NE(sinModulo, full);
  QString ancho = full;
  ancho.replace(R"(attrname="Mensaje" fieldtype="string" WIDTH="4000")", R"(attrname="Mensaje" fieldtype="string" WIDTH="6000")");
  ancho.replace(R"(Mensaje="del servidor")", QStringLiteral("Mensaje=\"%1\"").arg(QString(5000, 'x')));
  ASSERT_NE(ancho, full);

  for (const QString& packet : {sinModulo, ancho}) {
    // The packet is joined both to an empty list and to one with an entry, so it arrives first in
    // one case and second in the other. With the final AddError that makes 2 or 3 messages.
    for (bool withEntries : {false, true}) {
      TpvLogErrores list;
      if (withEntries) list.AddWarning("antes");
      list.AppendErrors(packet);
      // Longer than the list's own width of 4000: the entry must be kept and cut, even after a
      // packet that declared 6000.
      list.AddError(QString(5000, 'y'), "", "", "Cliente");
      const QStringList messages = Messages(list);
      ASSERT_EQ(messages.size(), withEntries ? 3 : 2);
      for (const QString& m : messages) EXPECT_LE(m.size(), 4000);
      EXPECT_EQ(messages.last(), QString(4000, 'y'));
      // Needed because Messages has run to the end of the table.
      list.Tabla().Last();
      EXPECT_EQ(list.Tabla().FieldByName("Modulo")->AsString(), "Cliente");
      EXPECT_TRUE(list.HayErrores());
      // The width declared by the joined packet must not leak into the packets this list writes
      // later.
      EXPECT_TRUE(PacketOf(list).contains(R"(attrname="Mensaje" fieldtype="string" WIDTH="4000")"));
    }
  }
}

TEST(TpvLogErroresJoin, JoiningKeepsEveryColumnAndStandsOnTheFirstEntry) {
  TpvLogErrores server;
  server.AddError("del servidor", "7", "nro=5", "Generar");
  TpvLogErrores list;
  list.AddWarning("antes", "1");
  list.AppendErrors(PacketOf(server));
  SClientDataSet& t = list.Tabla();
  // Has to come before Messages, which moves the record. Joining leaves the table on entry 1,
  // "antes", not on the entry just added.
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_EQ(Messages(list), QStringList({"antes", "del servidor"}));
  t.Last();
  EXPECT_EQ(t.FieldByName("Tipo")->AsString(), "ERROR");
  EXPECT_EQ(t.FieldByName("Clave")->AsString(), "7");
  EXPECT_EQ(t.FieldByName("Parametros")->AsString(), "nro=5");
  EXPECT_EQ(t.FieldByName("Modulo")->AsString(), "Generar");
  // A column the original entry never filled must arrive as null, and the date set when the entry
  // was added must survive the trip through XML.
  EXPECT_TRUE(t.FieldByName("Entorno")->IsNull());
  EXPECT_GT(t.FieldByName("Fecha")->AsDateTime(), 0.0);
}
