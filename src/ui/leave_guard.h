#pragma once
// The one leave check of every way out of a screen (back arrow, Escape, sidebar, tab, shortcut,
// branch switch, sign-out, window close). A screen that can hold something says what through a
// LeaveGuard child: nothing (it goes at once), work the user typed or picked and has not saved
// (the user is asked; "تجاهل" leaves, "إلغاء" stays), or a save that is out (the way out waits
// for its answer, then asks if work remains).
//
// Only what the user did counts as work: UserEdits watches the inputs for the signals that only a
// user's hand raises (typing, picking, ticking), never the values code fills in.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

class QWidget;

enum class Held { Nothing, Work, Saving };

class LeaveGuard final : public QObject {
  Q_OBJECT
 public:
  using State = std::function<Held()>;
  // A child of `screen`; `question` is what the ask says when work would be lost.
  LeaveGuard(QWidget* screen, QString question, State state);

  Held held() const { return m_state ? m_state() : Held::Nothing; }
  // Whether the screen, closed now by any way out, may have changed what its opener shows (a save
  // whose answer never came): the way out then closes it with the result true, so the opener
  // reads again.
  void setChangedOnLeave(std::function<bool()> changed) { m_changed = std::move(changed); }
  bool changedOnLeave() const { return m_changed && m_changed(); }
  QString question() const { return m_questionNow ? m_questionNow() : m_question; }
  // The question depends on what is held (a save whose answer never came asks its own).
  void setQuestion(std::function<QString()> question) { m_questionNow = std::move(question); }
  QWidget* screen() const;
  // The state changed (a save ended): a way out waiting on it goes on.
  void notify() { Q_EMIT changed(int(held())); }
  // Whether a way out is waiting on this screen's save: the save's result then belongs in a
  // notice, since the screen may be gone by the time a dialog would be answered.
  bool leaveWaiting() const { return m_waiting > 0; }

  // The guard of `screen` (its direct child), or nullptr.
  static LeaveGuard* of(const QWidget* screen);

 Q_SIGNALS:
  void changed(int held);

 private:
  friend QCoro::Task<bool> mayLeave(QWidget* root);
  QString m_question;
  std::function<QString()> m_questionNow;
  State m_state;
  std::function<bool()> m_changed;
  int m_waiting = 0;
};

// The questions of the ask.
inline const QString kDiscardInvoiceText = QStringLiteral("تجاهل الفاتورة الحالية؟");
inline const QString kDiscardChangesText = QStringLiteral("تجاهل التغييرات غير المحفوظة؟");
// Leaving after a write whose answer never came.
inline const QString kLeaveUnknownText =
    QStringLiteral("لم يصل رد الخادم على آخر تغيير، وقد يصل إليه لاحقاً. هل تريد المغادرة على أي حال؟");

// What the screens under `root` (root included) hold, the strongest first: Saving, Work, Nothing.
Held heldUnder(const QWidget* root);
// Whether the user may leave `root`: every guard under it waits for its save, then asks when work
// remains. True at once when nothing is held; false when the user chose to stay. A question asked
// about a write whose answer never came goes once a read decides every such write, and the check
// runs again as for a decided write (a form found saved has closed; one not stored asks about
// what was typed).
QCoro::Task<bool> mayLeave(QWidget* root);
// Waits while a save or a write under `root` is out (the screen is not left, only settled before it
// is built again), as long as a way out waits; then asks as a way out does: "مغادرة" goes on without
// the answer, "إلغاء" waits as long again. True once nothing is out or the user went on; false
// when `root` went meanwhile.
QCoro::Task<bool> waitForSaves(QWidget* root);
// A way out of `root`: asks mayLeave(root) and calls `go` when the user may leave and `root` is
// still there. One ask at a time per root: a second press while one is open does nothing.
void leaveThen(QWidget* root, std::function<void()> go);
// Whether an ask of leaveThen() is open on `root`.
bool leaveAsking(const QWidget* root);
// Whether a way out is waiting on a save of `screen` (see LeaveGuard::leaveWaiting).
bool leaveWaiting(const QWidget* screen);
// The result a way out closes `root` with: true when a guard under it may have changed what the
// opener shows (see LeaveGuard::setChangedOnLeave), else none.
QVariant leaveResult(const QWidget* root);

// A write that is out holds every screen it was sent from: while it lives, mayLeave() of the
// sending widget or of any widget that held it when it was sent waits for it (the sending widget
// itself may be rebuilt meanwhile, a list's card for one). The kit's write road makes one per
// request and keeps it through the read after an answer that never came; no screen declares it.
// A way out that waited on a write whose outcome stayed unknown asks before it leaves.
class WriteOut final {
 public:
  // `deleting`: the write deletes a record (a way out waiting for it says so).
  explicit WriteOut(QWidget* sender, bool deleting = false);
  ~WriteOut();
  WriteOut(const WriteOut&) = delete;
  WriteOut& operator=(const WriteOut&) = delete;
  // The write ends with its outcome unknown (set before the hold goes).
  void endedUnknown(bool unknown) { m_unknown = unknown; }

 private:
  QList<QPointer<QWidget>> m_chain;
  bool m_unknown = false;
  bool m_deleting = false;
  friend bool writesOutUnder(const QWidget* root);
  friend bool onlyDeletesOutUnder(const QWidget* root);
};
// Whether a write sent from `root` or from inside it is out.
bool writesOutUnder(const QWidget* root);
// Whether those out are all deletes (and there is one).
bool onlyDeletesOutUnder(const QWidget* root);

// Marks a screen as touched on the first input the user changes under `root`; scan() again
// after inputs were added. Inputs that code fills in do not count.
class UserEdits final : public QObject {
  Q_OBJECT
 public:
  explicit UserEdits(QWidget* root);
  void scan();
  bool touched() const { return m_touched; }
  void setTouched(bool on) { m_touched = on; }

 private Q_SLOTS:
  void edited();
  void textChangedByHand();

 private:
  QPointer<QWidget> m_root;
  bool m_touched = false;
};
