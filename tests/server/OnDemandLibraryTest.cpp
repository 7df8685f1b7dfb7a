// A library loaded on demand gives its functions, and one that is not there
// is a Spanish error naming it and what it is for, raised again at the next
// request instead of a crash.
#include <gtest/gtest.h>

#include <cstring>

#include "host/AppServer.h"
#include "server/OnDemandLibrary.h"

namespace quelvo {
namespace {

TEST(OnDemandLibrary, GivesItsFunctionsAndSaysWhichLibraryOrFunctionIsMissing) {
  TOnDemandLibrary c("libc.so.6", "probar");
  using TLength = size_t (*)(const char*);
  EXPECT_EQ(c.Function<TLength>("strlen")("contrato"), 8u);
  try {
    c.Function("funcion_que_no_existe");
    ADD_FAILURE();
  } catch (const EServerError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("La biblioteca libc.so.6 no tiene la función funcion_que_no_existe"));
  }
  TOnDemandLibrary missing("libquelvo-no-existe.so.9", "enviar correo");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      missing.Function("curl_easy_init");
      ADD_FAILURE();
    } catch (const EServerError& e) {
      EXPECT_TRUE(e.Message().startsWith(
          QStringLiteral("No se puede cargar la biblioteca libquelvo-no-existe.so.9, necesaria para enviar correo: ")))
          << e.Message().toStdString();
    }
  }
}

}  // namespace
}  // namespace quelvo
