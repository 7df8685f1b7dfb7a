#pragma once
// A real embedded server on a fresh database of the run's backend built from
// db/ (schema and demo data), with its own file store and outbox.
#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "TestSupport.h"
#include "server/EmbeddedServer.h"

namespace quelvo::test {

class DemoServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // One demo database per test binary: building it takes a fraction of a
  // second, and the tests that write use their own rows.
  static IAppServer& Server() { return *sServer; }
  static const TServerSettings& Settings() { return sSettings; }

  static std::unique_ptr<IAppServer> sServer;
  static TServerSettings sSettings;
};

}  // namespace quelvo::test
