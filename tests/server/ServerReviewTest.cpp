// Server methods called with the session's own variables, and the server's
// date read from the database.
#include <gtest/gtest.h>

#include "ServerFixture.h"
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

}  // namespace
