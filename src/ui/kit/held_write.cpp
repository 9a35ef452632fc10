/*
 * Turns what is known of one unanswered write into a verdict, a note and a notice for the screen.
 * After hold(), check() reads on request and follow() reacts to OutcomeEvents; both word the
 * result through tellOf(), settle it through decided() and emit told. A one-second timer only
 * rewrites the countdown note and never decides. release() drops the request, after which timer
 * ticks and events are ignored.
 */
#include "ui/kit/held_write.h"

#include "ui/kit/unknown_outcome.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace kit {

namespace {
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
}  // namespace

HeldWrite::HeldWrite(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("heldWrite"));
  m_tick = new QTimer(this);
  m_tick->setInterval(1000);
  connect(m_tick, &QTimer::timeout, this, [this] { tick(); });
  connect(&OutcomeEvents::instance(), &OutcomeEvents::changed, this, [this] { follow(); });
}

void HeldWrite::hold(QString key, ApiRequest request, Change change, QString unshown, QString savedText) {
  m_key = std::move(key);
  m_request = std::move(request);
  m_change = change;
  m_unshown = std::move(unshown);
  m_savedText = std::move(savedText);
  m_note = unknown::note();
  m_asks = false;
  m_maybe.clear();
  m_decided = false;
  m_deadline = 0;
  m_tick->stop();
}

void HeldWrite::release() {
  m_request.reset();
  m_decided = false;
  m_asks = false;
  m_note.clear();
  m_deadline = 0;
  m_tick->stop();
}

HeldWrite::Told HeldWrite::tellOf(const Checked& checked) const {
  Told t;
  switch (checked.fate) {
    case Fate::Landed:
      t.verdict = Verdict::Saved;
      t.notice = m_savedText.isEmpty() ? unknown::landedNotice() : m_savedText;
      t.success = true;
      break;
    case Fate::NotStored:
      t.verdict = Verdict::NotStored;
      t.note = unknown::checkNotStored();
      break;
    case Fate::Unshown:
      t.verdict = Verdict::Unconfirmed;
      t.note = unknown::unconfirmedNote(m_unshown, m_change == Change::Create || m_change == Change::Action, checked.maybe);
      break;
    case Fate::Open:
      // A read that told nothing keeps the current note, so a countdown already showing survives a
      // failed check.
      if (checked.readFailed || checked.unknownWrite) {
        t.verdict = Verdict::CheckFailed;
        t.notice = unknown::checkFailedNote();
        t.note = m_note;
      } else {
        t.verdict = Verdict::MayArrive;
        // Milliseconds round up to whole seconds: 2500 left gives (2500 + 999) / 1000 = 3, and 1
        // left still gives 1, so the note never shows zero while time remains.
        t.note = checked.msLeft > 0 ? unknown::checkMayArrive((checked.msLeft + 999) / 1000) : unknown::pastBoundChecking();
      }
      break;
  }
  return t;
}

QCoro::Task<HeldWrite::Told> HeldWrite::check() {
  // The screen may be destroyed during the read, so no member is touched after the await until
  // this pointer is tested.
  QPointer<HeldWrite> self(this);
  if (!m_request) co_return Told{Verdict::CheckFailed, {}, unknown::checkFailedNote(), false};
  // Keeps follow() quiet while this read runs, so the same outcome is not told twice.
  m_checking = true;
  auto checking = checkWrite(m_key, m_request);
  const Checked checked = co_await checking;
  if (!self) co_return Told{};
  m_checking = false;
  // release() may have run during the read; its result then no longer concerns the screen and told
  // is not emitted.
  if (!m_request) co_return Told{Verdict::CheckFailed, {}, unknown::checkFailedNote(), false};
  const Told t = tellOf(checked);
  if (t.verdict == Verdict::MayArrive) {
    m_deadline = nowMs() + checked.msLeft;
    m_note = t.note;
    if (checked.msLeft > 0) m_tick->start();
  } else if (t.verdict != Verdict::CheckFailed) {
    m_maybe = checked.maybe;
    decided(t);
  }
  Q_EMIT told(t);
  co_return t;
}

std::optional<HeldWrite::Told> HeldWrite::knownNow() const {
  if (!m_request) return std::nullopt;
  const Checked known = knownOf(m_key, m_request);
  if (known.unknownWrite) return std::nullopt;
  return tellOf(known);
}

void HeldWrite::follow() {
  // A read of the memory's own (at the bound, or any screen's) may decide the held write.
  if (!m_request || m_decided || m_checking) return;
  const Checked known = knownOf(m_key, m_request);
  // An open fate is left to the countdown; only a final one is announced here.
  if (known.unknownWrite || known.fate == Fate::Open) return;
  const Told t = tellOf(known);
  m_maybe = known.maybe;
  decided(t);
  Q_EMIT told(t);
}

void HeldWrite::resendAsked() {
  m_asks = false;
  if (!m_key.isEmpty()) unconfirmedAsked(m_key);
}

QString HeldWrite::resendQuestion() const { return unknown::unconfirmedQuestion(m_maybe); }

void HeldWrite::decided(const Told& t) {
  // Must run before told is emitted, so listeners already see asksBeforeResend() and held()
  // settled. The request stays, which lets check() run again after a decision.
  m_asks = t.verdict == Verdict::Unconfirmed && (m_change == Change::Create || m_change == Change::Action);
  m_decided = true;
  m_note.clear();
  m_deadline = 0;
  m_tick->stop();
}

void HeldWrite::tick() {
  if (!m_request || m_decided || m_deadline == 0) {
    m_tick->stop();
    return;
  }
  // Measured from the deadline rather than counted per tick, so late ticks cannot make the
  // countdown drift.
  const qint64 left = m_deadline - nowMs();
  Told t;
  t.verdict = Verdict::MayArrive;
  t.note = left > 0 ? unknown::checkMayArrive(int((left + 999) / 1000)) : unknown::pastBoundChecking();
  // At the bound the timer stops but the write stays undecided until check() or follow() settles
  // it.
  if (left <= 0) m_tick->stop();
  m_note = t.note;
  Q_EMIT told(t);
}

}  // namespace kit
