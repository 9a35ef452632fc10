#pragma once
// Awaiting the result signal of a page, sheet or dialog that may be destroyed without giving one.
// qCoro(obj, signal) never resumes once `obj` is gone, which strands the awaiting coroutine and
// leaks its frame; the relay lives apart from `obj` and answers with an empty result instead.

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

class ResultRelay final : public QObject {
  Q_OBJECT
 public:
  // The first of the result or the destruction counts.
  void deliver(const QVariant& result);
 Q_SIGNALS:
  void done(const QVariant& result);

 private:
  bool m_delivered = false;
};

// Resumes with the value `signal` carries (as a QVariant), or with an invalid QVariant when `obj`
// is destroyed first. Either way on a later turn of the event loop, as qCoro does. An invalid
// result reads as 0 / false: QDialog::Rejected for a dialog's `finished`, "not saved" for a form.
template <typename Obj, typename T, typename Arg>
QCoro::Task<QVariant> resultOrGone(Obj* obj, void (T::*signal)(Arg)) {
  auto* relay = new ResultRelay;  // no parent: it must outlive `obj`
  QObject::connect(
      obj, signal, relay, [relay](Arg value) { relay->deliver(QVariant::fromValue(value)); }, Qt::QueuedConnection);
  QObject::connect(obj, &QObject::destroyed, relay, [relay] { relay->deliver(QVariant()); }, Qt::QueuedConnection);
  const std::optional<QVariant> result = co_await qCoro(relay, &ResultRelay::done);
  relay->deleteLater();
  co_return result.value_or(QVariant());
}

// Resumes with true when `signal` (one without arguments) comes, with false when `obj` is
// destroyed first; on a later turn of the event loop either way.
template <typename Obj, typename T>
QCoro::Task<bool> signalOrGone(Obj* obj, void (T::*signal)()) {
  auto* relay = new ResultRelay;  // no parent: it must outlive `obj`
  QObject::connect(obj, signal, relay, [relay] { relay->deliver(true); }, Qt::QueuedConnection);
  QObject::connect(obj, &QObject::destroyed, relay, [relay] { relay->deliver(false); }, Qt::QueuedConnection);
  const std::optional<QVariant> result = co_await qCoro(relay, &ResultRelay::done);
  relay->deleteLater();
  co_return result.value_or(QVariant()).toBool();
}
