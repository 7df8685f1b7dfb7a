#pragma once
// Assertions shared by the host tests.
#include <gtest/gtest.h>

#include <QString>

#include "host/ClientDataSet.h"

namespace quelvo::test {

// Whether action fails with a client-side database error whose message
// names part (a field name or a display label).
template <class Action>
::testing::AssertionResult FailsNaming(Action&& action, const QString& part) {
  try {
    action();
  } catch (const EDatabaseError& e) {
    if (e.Message().contains(part)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the message does not name " << part.toStdString() << ": "
                                         << e.Message().toStdString();
  }
  return ::testing::AssertionFailure() << "no database error naming " << part.toStdString();
}

}  // namespace quelvo::test
