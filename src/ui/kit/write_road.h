#pragma once
// The one road every write of a screen takes (a create, an edit, a switch, a delete, a status, a
// payment, a message). It owns what happens around the request, so that no screen can forget it:
//
// - While the write is out it holds the screen it was sent from: every way out waits for the
//   answer (see WriteOut in ui/leave_guard.h). A second press on the same target meanwhile sends
//   nothing.
// - When no answer comes (a time-out, a connection lost after sending, a success answer that
//   cannot be read) the outcome is unknown: the road reads again what the screen shows of the
//   record or list (the caller's Reread, which cannot be left out), and the target stays marked
//   until a read shows the change. Its row or note says so meanwhile.
// - The next write to a target whose outcome is unknown reads again first; when the earlier
//   change is there, a switch or a delete sends nothing more. Otherwise the user is asked, with a
//   question that warns of a second record or, for a switch, of undoing the change. "إلغاء" sends
//   nothing.
// - A delete answered 404 (the record is gone already) reads the list again.

#include "core/api_client.h"
#include "core/json.h"
#include "ui/kit/unknown_outcome.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace kit {

class ListPage;

// What a write does to its target; it chooses the question before a write follows one whose
// answer never came.
enum class Change {
  Create,  // sending twice stores two records
  Edit,    // sets values of a known record (a status, a driver): asked about after an unknown one
  Resave,  // a form's edit of a known record by id: repeats harmlessly, sent again unasked
  Switch,  // flips a flag: a second press may undo the first
  Delete,
  Action,  // moves something that does not repeat harmlessly (a payment, a message, a branch switch)
};

// What a read after a write showed.
enum class Seen {
  Landed,  // the change is there
  NotYet,  // it is not there (the write may still arrive)
  Unread,  // the read failed: nothing is known
};

// Reads again what the screen shows of the written record or list, and says whether the change is
// there. Every write gives one; a screen that shows nothing of what it wrote (the sign-out, a read
// receipt) says so with nothingShown().
class Reread final {
 public:
  using Read = std::function<QCoro::Task<Seen>()>;
  using Judge = std::function<Seen()>;

  Reread(Change change, Read read);
  static Reread nothingShown(Change change = Change::Edit);

  // A row of a list page: the page loads again and `landed` judges the row with the written id
  // (nullptr when the row is not listed). The row's card says the outcome is unknown meanwhile,
  // and every later load of the page judges again.
  static Reread row(ListPage* page, Change change, qint64 id, std::function<bool(const Json* row)> landed);
  // A switch of a row: landed when the row's `key` reads as `on` (the flag reader).
  static Reread rowFlag(ListPage* page, qint64 id, QString key, bool on);
  // A delete of a row: landed when the row is no longer listed.
  static Reread rowGone(ListPage* page, qint64 id);

  // Judges what the screen shows without reading (after a load of its own); also kept for every
  // later rejudge() of the screen.
  Reread& judgedBy(Judge judge);
  // A note of the screen's own that shows while the outcome is unknown.
  Reread& noted(QWidget* note);
  // The target's key when it is not the request's method and path (e.g. a record's id for
  // writes to several paths of one record).
  Reread& target(QString key);
  // The screen the target belongs to, when it is not the page that holds the sender (a form,
  // an invoice entry): its outcomes go with it.
  Reread& in(QWidget* screen);

  Change change() const { return m_change; }

 private:
  friend class Outcomes;
  Change m_change;
  Read m_read;
  Judge m_judge;
  QPointer<ListPage> m_page;
  std::optional<qint64> m_rowId;
  QPointer<QWidget> m_note;
  QPointer<QWidget> m_screen;
  QString m_target;
};

// The result of a write sent on the road.
struct Sent {
  ApiResult result;
  // The write went out and no readable answer came.
  bool unknown = false;
  // It was not sent: a write to the same target was still out, the user said "إلغاء" to the
  // question, or the earlier change was found already there.
  bool skipped = false;
  // The change was found on the server by a read (the one right after a write whose answer never
  // came, or the one before a write that followed such a write, which then was not sent).
  bool landed = false;
};

// Sends a write on the road (see the top of this file); shows no notice of its own but the
// unknown-outcome one. act() (record_actions.h) builds the notice rules on it.
QCoro::Task<Sent> send(QWidget* sender, ApiRequest request, Reread reread);

// Judges again every unknown outcome of the screen that holds `anywhere` (after a load of its own
// that is not a ListPage's): those the screen now shows as landed are cleared.
void rejudge(QWidget* anywhere);
// The same for the rows of `page`, after each of its loads (the page calls it).
void rejudgePage(const ListPage* page);
// Whether the last write to the row `id` of `page` has an unknown outcome.
bool rowUnknown(const ListPage* page, qint64 id);
// Whether a write with an unknown outcome is marked under the screen that holds `anywhere`.
bool anyUnknown(QWidget* anywhere);

// The note of a record whose last change has an unknown outcome; hidden until the road shows it.
class UnknownNote final : public QFrame {
  Q_OBJECT
 public:
  explicit UnknownNote(QWidget* parent = nullptr, QString text = {});
  QLabel* label() const { return m_label; }

 private:
  QLabel* m_label = nullptr;
};

}  // namespace kit
