#pragma once
// Running a print step to its end in a test.

#include "services/print_failure.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace testutil {

// Runs a step to its end; the message of the PrintFailure it ended with, or empty.
inline QCoro::Task<QString> failureOf(QCoro::Task<> step) {
  try {
    co_await step;
  } catch (const PrintFailure& e) {
    co_return e.message();
  }
  co_return QString();
}

inline QString runForFailure(QCoro::Task<> step) { return QCoro::waitFor(failureOf(std::move(step))); }

}  // namespace testutil
