#include "ui/leave_guard.h"

#include "ui/kit/fields.h"
#include "ui/kit/write_road.h"
#include "ui/result_relay.h"
#include "ui/ui_components.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTimer>

#include "core/api_client.h"

#include <memory>

LeaveGuard::LeaveGuard(QWidget* screen, QString question, State state)
    : QObject(screen), m_question(std::move(question)), m_state(std::move(state)) {
  setObjectName(QStringLiteral("leaveGuard"));
}

QWidget* LeaveGuard::screen() const { return qobject_cast<QWidget*>(parent()); }

LeaveGuard* LeaveGuard::of(const QWidget* screen) {
  return screen ? screen->findChild<LeaveGuard*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

namespace {
QList<QPointer<LeaveGuard>> guardsUnder(const QWidget* root) {
  QList<QPointer<LeaveGuard>> out;
  if (!root) return out;
  // The deepest screen first: a page's form is asked before the screen it sits on.
  const QList<LeaveGuard*> found = root->findChildren<LeaveGuard*>();
  for (auto it = found.crbegin(); it != found.crend(); ++it) out.append(*it);
  return out;
}
}  // namespace

namespace {
// Raised whenever a write of any screen goes out or ends.
class WritesNotifier final : public QObject {
  Q_OBJECT
 public:
  static WritesNotifier* instance() {
    static WritesNotifier* one = new WritesNotifier;
    return one;
  }
  QList<const WriteOut*> out;
  // Writes that ended with an unknown outcome, newest last, by serial: the chains they held.
  quint64 serial = 0;
  QList<QPair<quint64, QList<QPointer<QWidget>>>> endedUnknown;
 Q_SIGNALS:
  void changed();
};
}  // namespace

WriteOut::WriteOut(QWidget* sender, bool deleting) : m_deleting(deleting) {
  for (QWidget* w = sender; w; w = w->parentWidget()) m_chain.append(w);
  WritesNotifier::instance()->out.append(this);
  Q_EMIT WritesNotifier::instance()->changed();
}

WriteOut::~WriteOut() {
  WritesNotifier* n = WritesNotifier::instance();
  n->out.removeOne(this);
  ++n->serial;
  if (m_unknown) {
    n->endedUnknown.append({n->serial, m_chain});
    // Only a way out waiting right now reads them.
    while (n->endedUnknown.size() > 32) n->endedUnknown.removeFirst();
  }
  Q_EMIT n->changed();
}

namespace {
// Whether a write held by `root` ended with an unknown outcome after `since`.
bool endedUnknownUnder(const QWidget* root, quint64 since) {
  for (const auto& [serial, chain] : WritesNotifier::instance()->endedUnknown) {
    if (serial <= since) continue;
    for (const QPointer<QWidget>& held : chain)
      if (held == root) return true;
  }
  return false;
}
}  // namespace

bool writesOutUnder(const QWidget* root) {
  if (!root) return false;
  for (const WriteOut* w : WritesNotifier::instance()->out)
    for (const QPointer<QWidget>& held : w->m_chain)
      if (held == root) return true;
  return false;
}

bool onlyDeletesOutUnder(const QWidget* root) {
  bool any = false;
  for (const WriteOut* w : WritesNotifier::instance()->out)
    if (root && w->m_chain.contains(root)) {
      if (!w->m_deleting) return false;
      any = true;
    }
  return any;
}

QVariant leaveResult(const QWidget* root) {
  for (const QPointer<LeaveGuard>& g : guardsUnder(root))
    if (g && g->changedOnLeave()) return true;
  // A write from it whose answer never came: the opener reads what the server holds.
  if (kit::anyUnknown(const_cast<QWidget*>(root))) return true;
  return {};
}

Held heldUnder(const QWidget* root) {
  if (writesOutUnder(root)) return Held::Saving;
  Held strongest = Held::Nothing;
  for (const QPointer<LeaveGuard>& g : guardsUnder(root)) {
    const Held h = g->held();
    if (h == Held::Saving) return h;
    if (h == Held::Work) strongest = h;
  }
  return strongest;
}

bool leaveWaiting(const QWidget* screen) {
  const LeaveGuard* g = LeaveGuard::of(screen);
  return g && g->leaveWaiting();
}

namespace {

// How long a way out waits on a save before it asks instead: the write's own time-out and the read
// after it, with room to spare (about a minute with the client's 20 s time-outs).
int leaveWaitLimitMs() {
  const HttpClient::Options& o = ApiClient::getClient()->options();
  return std::max(3 * std::max(o.connectTimeoutMs, o.receiveTimeoutMs), 3000);
}

// Resumes when `obj` emits `signal`, when it goes, or after `ms`, whichever comes first; on a
// later turn of the event loop.
template <typename Obj, typename T, typename... Args>
QCoro::Task<> changedGoneOrAfter(Obj* obj, void (T::*signal)(Args...), int ms) {
  auto* relay = new ResultRelay;  // no parent: it must outlive `obj`
  QObject::connect(obj, signal, relay, [relay](Args...) { relay->deliver(true); }, Qt::QueuedConnection);
  QObject::connect(obj, &QObject::destroyed, relay, [relay] { relay->deliver(false); }, Qt::QueuedConnection);
  QTimer::singleShot(std::max(ms, 0), relay, [relay] { relay->deliver(false); });
  co_await qCoro(relay, &ResultRelay::done);
  relay->deleteLater();
}

// The line a way out shows while it waits for a save: the user sees why nothing closes yet.
class WaitNotice final {
 public:
  explicit WaitNotice(QWidget* root) : m_root(root) {}
  ~WaitNotice() { delete m_label.data(); }
  void show() {
    if (m_label || !m_root) return;
    QWidget* window = m_root->window();
    m_label = plainLabel(onlyDeletesOutUnder(m_root) ? QStringLiteral("بانتظار رد الخادم على الحذف قبل الإغلاق…")
                                                     : QStringLiteral("بانتظار رد الخادم على الحفظ قبل الإغلاق…"),
                         window);
    m_label->setObjectName(QStringLiteral("leaveWaitNotice"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("QLabel#leaveWaitNotice { background: #1F2937; color: white; border-radius: 10px;"
                                          " padding: 8px 14px; font-weight: 700; }"));
    m_label->adjustSize();
    m_label->move((window->width() - m_label->width()) / 2, 16);
    m_label->show();
    m_label->raise();
  }
  // The wait is over: a question that follows stands alone.
  void hide() { delete m_label.data(); }

 private:
  QPointer<QWidget> m_root;
  QPointer<QLabel> m_label;
};

// How the user answered a way out's question.
enum class LeaveAnswer { Stay, Go, Decided };

// Asks `question` on `screen` for a way out of `root`. A question asked while a write sent from
// `root` has an unknown outcome follows it: once a read decides every such write (none left unknown
// or out), the question goes unanswered (Decided), and the way out is checked again as for a
// decided write, rather than asking on about what is no longer so.
QCoro::Task<LeaveAnswer> askLeaving(QWidget* screen, QWidget* root, QString question, QString confirm) {
  QPointer<QWidget> alive(root);
  QPointer<QDialog> dialog;
  auto asking = showConfirmDialog(screen, QStringLiteral("تأكيد العملية"), std::move(question), std::move(confirm), &dialog);
  auto decided = std::make_shared<bool>(false);
  QList<QMetaObject::Connection> follows;
  if (dialog && kit::anyUnknown(root)) {
    const auto follow = [alive, dialog, decided] {
      if (!alive || !dialog || *decided || writesOutUnder(alive) || kit::anyUnknown(alive)) return;
      *decided = true;
      dialog->done(3);
    };
    follows << QObject::connect(&kit::OutcomeEvents::instance(), &kit::OutcomeEvents::changed, dialog, follow)
            << QObject::connect(WritesNotifier::instance(), &WritesNotifier::changed, dialog, follow);
  }
  const std::optional<bool> answer = co_await asking;
  for (const QMetaObject::Connection& c : follows) QObject::disconnect(c);
  if (*decided) co_return LeaveAnswer::Decided;
  co_return answer.value_or(false) ? LeaveAnswer::Go : LeaveAnswer::Stay;
}

}  // namespace

QCoro::Task<bool> mayLeave(QWidget* root) {
  // A write sent from the screen is answered (and its outcome shown) before anything else is asked.
  QPointer<QWidget> alive(root);
  const quint64 since = WritesNotifier::instance()->serial;
  QDeadlineTimer limit(leaveWaitLimitMs());
  WaitNotice notice(root);
  while (alive && writesOutUnder(alive) && !limit.hasExpired()) {
    notice.show();
    auto changed = changedGoneOrAfter(WritesNotifier::instance(), &WritesNotifier::changed, int(limit.remainingTime()));
    co_await changed;
  }
  if (!alive) co_return false;
  bool asked = false;
  bool gaveUp = writesOutUnder(alive);
  for (QPointer<LeaveGuard> g : guardsUnder(root)) {
    if (!g) continue;
    // The save's answer is handled by its screen before the screen goes.
    ++g->m_waiting;
    while (g && g->held() == Held::Saving && !limit.hasExpired()) {
      notice.show();
      auto changed = changedGoneOrAfter(g.data(), &LeaveGuard::changed, int(limit.remainingTime()));
      co_await changed;
    }
    if (!g) continue;  // the screen closed itself (a saved form)
    --g->m_waiting;
    if (!alive) co_return false;
    if (g->held() == Held::Saving) {
      gaveUp = true;
      continue;
    }
    if (g->held() != Held::Work) continue;
    QWidget* screen = g->screen();
    asked = true;
    notice.hide();
    auto asking = askLeaving(screen, alive, g->question(), QStringLiteral("تجاهل"));
    const LeaveAnswer discard = co_await asking;
    if (discard == LeaveAnswer::Decided && alive) {
      auto again = mayLeave(alive);  // named: GCC 12 mishandles await temporaries
      co_return co_await again;
    }
    if (discard != LeaveAnswer::Go) co_return false;
  }
  // The way out waited on a write that ended without an answer, or waited as long as it should and
  // the write is still out: the user learns it may still arrive before the screen goes.
  if (alive && (gaveUp || (!asked && endedUnknownUnder(alive, since)))) {
    notice.hide();
    auto asking = askLeaving(alive, alive, kLeaveUnknownText, QStringLiteral("مغادرة"));
    const LeaveAnswer leave = co_await asking;
    if (leave == LeaveAnswer::Decided && alive) {
      auto again = mayLeave(alive);
      co_return co_await again;
    }
    if (leave != LeaveAnswer::Go) co_return false;
  }
  co_return true;
}

QCoro::Task<bool> waitForSaves(QWidget* root) {
  QPointer<QWidget> alive(root);
  WaitNotice notice(root);
  for (;;) {
    // As long as a way out waits, then the same question.
    QDeadlineTimer limit(leaveWaitLimitMs());
    while (alive && heldUnder(alive) == Held::Saving && !limit.hasExpired()) {
      notice.show();
      // A guard's save ends with its `changed`, a write of the road with the notifier's.
      QPointer<LeaveGuard> saving;
      for (const QPointer<LeaveGuard>& g : guardsUnder(alive))
        if (g && g->held() == Held::Saving) {
          saving = g;
          break;
        }
      if (saving) {
        auto changed = changedGoneOrAfter(saving.data(), &LeaveGuard::changed, int(limit.remainingTime()));
        co_await changed;
      } else {
        auto changed = changedGoneOrAfter(WritesNotifier::instance(), &WritesNotifier::changed, int(limit.remainingTime()));
        co_await changed;
      }
    }
    if (!alive) co_return false;
    if (heldUnder(alive) != Held::Saving) co_return true;
    // Waited as long as a way out does: the user decides whether to go on without the answer.
    notice.hide();
    auto asking = showConfirmDialog(alive, QStringLiteral("تأكيد العملية"), kLeaveUnknownText, QStringLiteral("مغادرة"));
    const std::optional<bool> leave = co_await asking;
    if (!alive) co_return false;
    if (leave.value_or(false)) co_return true;
  }
}

namespace {
const char* const kLeaveAsking = "leaveAsking";
}  // namespace

bool leaveAsking(const QWidget* root) { return root && root->property(kLeaveAsking).toBool(); }

void leaveThen(QWidget* root, std::function<void()> go) {
  if (!root || leaveAsking(root)) return;
  root->setProperty(kLeaveAsking, true);
  [](QPointer<QWidget> root, std::function<void()> go) -> QCoro::Task<> {
    auto asking = mayLeave(root.data());
    const bool may = co_await asking;
    if (!root) co_return;
    root->setProperty(kLeaveAsking, QVariant());
    if (may) go();
  }(root, std::move(go));
}

// ----- UserEdits ---------------------------------------------------------------------------------

UserEdits::UserEdits(QWidget* root) : QObject(root), m_root(root) { setObjectName(QStringLiteral("userEdits")); }

void UserEdits::scan() {
  if (!m_root) return;
  for (QWidget* w : m_root->findChildren<QWidget*>()) {
    // A search box filters what is shown; it holds nothing to lose.
    if (w->property("leaveIgnores").toBool()) continue;
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
      connect(line, &QLineEdit::textEdited, this, &UserEdits::edited, Qt::UniqueConnection);
    } else if (auto* box = qobject_cast<QComboBox*>(w)) {
      connect(box, &QComboBox::activated, this, &UserEdits::edited, Qt::UniqueConnection);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (button->isCheckable()) connect(button, &QAbstractButton::clicked, this, &UserEdits::edited, Qt::UniqueConnection);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
      connect(plain, &QPlainTextEdit::textChanged, this, &UserEdits::textChangedByHand, Qt::UniqueConnection);
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
      connect(rich, &QTextEdit::textChanged, this, &UserEdits::textChangedByHand, Qt::UniqueConnection);
    } else if (auto* date = qobject_cast<DateField*>(w)) {
      connect(date, &DateField::changed, this, &UserEdits::edited, Qt::UniqueConnection);
    } else if (auto* picture = qobject_cast<PictureField*>(w)) {
      connect(picture, &PictureField::changed, this, &UserEdits::edited, Qt::UniqueConnection);
    }
  }
}

void UserEdits::edited() { m_touched = true; }

void UserEdits::textChangedByHand() {
  // These editors have no signal of their own for typing: only a change where the user types counts.
  auto* w = qobject_cast<QWidget*>(sender());
  if (w && w->hasFocus()) m_touched = true;
}

#include "leave_guard.moc"
