#pragma once
// Heavy steps (decoding a large answer, drawing a receipt, converting a raster job) run on the
// thread pool while the window keeps handling events; the awaiting coroutine resumes on its own
// thread with the result moved back, never copied.

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>

// Past this size an answer is decoded on a worker: a large catalogue must not freeze the window.
inline constexpr qsizetype kOffThreadDecodeBytes = 256 * 1024;

// `fn` must not throw: a failure travels back inside its result.
template <typename F, typename R = std::invoke_result_t<std::decay_t<F>>>
QCoro::Task<R> onWorker(F fn) {
  static_assert(!std::is_void_v<R>, "return the outcome so the caller can act on it");
  QFutureWatcher<R> watcher;
  QFuture<R> future = QtConcurrent::run(std::move(fn));
  watcher.setFuture(future);
  // The watcher reports through events of this thread, so the wait is in place before it can fire.
  if (!future.isFinished() || !watcher.isFinished()) co_await qCoro(&watcher, &QFutureWatcherBase::finished);
  co_return future.takeResult();
}

// `fn` on the thread pool when its input of `size` bytes is past kOffThreadDecodeBytes, else
// right here: a small answer is decoded sooner than a worker could be handed it.
template <typename F, typename R = std::invoke_result_t<std::decay_t<F>>>
QCoro::Task<R> onWorkerWhenLarge(qsizetype size, F fn) {
  if (size < kOffThreadDecodeBytes) co_return fn();
  auto task = onWorker(std::move(fn));
  co_return co_await task;
}
