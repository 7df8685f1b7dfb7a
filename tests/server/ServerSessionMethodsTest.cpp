// Server methods called with the session's own variables, and the server's
// date read from the database.
#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "server/MailOutbox.h"
#include "util/DateTime.h"

using namespace quelvo;
using namespace quelvo::test;

namespace {

TEST_F(DemoServerTest, ProgramPathsTakeTheUserTypeAndCodeByReference) {
  IAppServer& server = Server();
  Variant tipo = QStringLiteral("A"), codigo = QStringLiteral("ADMIN"), out;
  // Variables, not copies: the by-reference form answers like the other one.
  EXPECT_EQ(VarToInt(server.BuscarPathProgramaArreglo(VarFromArray({"\"QNmPacnt\""}), "ADMIN clave 1A", tipo, codigo, out)), 0);
  EXPECT_EQ(VarToStr(VarToArray(out)[0]), "\"QNmPacnt.opql\"");
  EXPECT_EQ(VarToStr(tipo), "A");
  EXPECT_EQ(VarToStr(codigo), "ADMIN");
}

TEST_F(DemoServerTest, ServerDateCarriesTheTimeOfDay) {
  const double before = Now();
  const double server = VarToDate(Server().BuscarFechaServidor());
  EXPECT_NEAR(server, before, 5.0 / 86400);
  EXPECT_GE(server, std::floor(before));
}

TEST_F(DemoServerTest, AWholeNumberWiderThanItsDeclaredTypeIsBoundWhole) {
  // 4294967353 cut to 32 bits is 57: the statement must not see 57.
  for (TFieldType type : {TFieldType::ftSmallint, TFieldType::ftInteger, TFieldType::ftLargeint}) {
    TServerParams params{{QStringLiteral("P_X"), QVariant(qlonglong(4294967353LL)), type}};
    const TServerResult r = Server().OpenProvider(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT :P_X AS V"), params);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(VarToInt64(r.rows[0][0]), 4294967353LL);
  }
}

TEST(MailOutbox, ACompanyNameWithAddressSpecialsStaysOneName) {
  struct Case {
    const char* name;
    const char* from;
  } cases[] = {
      {"Ruiz Hermanos, S.A.", "From: \"Ruiz Hermanos, S.A.\" <rh@ruiz.co>\r\n"},
      {"Cafe \"El Andino\" (Sede)", "From: \"Cafe \\\"El Andino\\\" (Sede)\" <rh@ruiz.co>\r\n"},
      {"Cafe Andino", "From: Cafe Andino <rh@ruiz.co>\r\n"},
      {"", "From: rh@ruiz.co\r\n"},
  };
  for (const Case& c : cases) {
    TMailMessage m;
    m.fromName = QString::fromUtf8(c.name);
    m.fromAddress = "rh@ruiz.co";
    m.to = {"a@b.co"};
    m.subject = "Contrato";
    const QByteArray mime = ComposeMime(m);
    EXPECT_TRUE(mime.contains(c.from)) << c.name << "\n" << mime.left(200).toStdString();
  }
  // A name with letters outside ASCII is one encoded word.
  TMailMessage m;
  m.fromName = QString::fromUtf8("Peña, Gómez y Cía.");
  m.fromAddress = "rh@ruiz.co";
  m.to = {"a@b.co"};
  EXPECT_TRUE(ComposeMime(m).contains("From: =?UTF-8?B?" + m.fromName.toUtf8().toBase64() + "?= <rh@ruiz.co>\r\n"));
}

}  // namespace
