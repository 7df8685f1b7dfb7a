#pragma once
// The checks of a table row run through nmrpcon: the arguments as one text
// separated by '|', and what the call must print or fail with.
#include <gtest/gtest.h>

#include <string>

#include "common/TestSupport.h"

namespace quelvo::test {

struct Caso {
  const char* args;  // separated by '|'
  const char* linea;
};

inline TNmrpconRun RunNmrpconRow(const char* args) {
  return RunNmrpcon(QString::fromUtf8(args).split(QLatin1Char('|')));
}

// The call succeeds and prints exactly the function's text on one line.
inline void ExpectPrints(const Caso& c) {
  const TNmrpconRun r = RunNmrpconRow(c.args);
  EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
  EXPECT_EQ(r.output.toStdString(), std::string(c.linea) + "\n");
  EXPECT_TRUE(r.errors.isEmpty()) << r.errors.toStdString();
}

// The call fails with status 1, prints nothing and names the message on
// standard error; the run is returned for further checks.
inline TNmrpconRun ExpectFails(const char* args, const char* mensaje) {
  const TNmrpconRun r = RunNmrpconRow(args);
  EXPECT_EQ(r.exitCode, 1) << args;
  EXPECT_TRUE(r.output.isEmpty()) << args;
  EXPECT_TRUE(r.errors.contains(QString::fromUtf8(mensaje))) << args << ": " << r.errors.toStdString();
  return r;
}

}  // namespace quelvo::test
