#pragma once
// A print step (drawing a document, converting a job) on the thread pool: the window keeps
// handling events, and a PrintFailure the step throws is thrown again on the awaiting thread.

#include "core/worker.h"
#include "services/print_failure.h"

#include <QCoro/QCoroTask>
#include <optional>
#include <type_traits>

template <typename F, typename R = std::invoke_result_t<std::decay_t<F>&>>
QCoro::Task<R> printStepOffThread(F step) {
  struct Outcome {
    std::optional<R> value;
    std::optional<QString> failure;
  };
  // The job is a named local: GCC 12 destroys a lambda temporary of a co_await twice.
  auto job = [step = std::move(step)]() mutable {
    Outcome o;
    try {
      o.value.emplace(step());
    } catch (const PrintFailure& e) {
      o.failure = e.message();
    }
    return o;
  };
  Outcome out = co_await onWorker(std::move(job));
  if (out.failure) throw PrintFailure(*out.failure);
  co_return std::move(*out.value);
}
