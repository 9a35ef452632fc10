#pragma once
// The one road every write of a screen takes (a create, an edit, a switch, a delete, a status, a
// payment, a message). It owns what happens around the request, so that no screen can forget it:
//
// - While the write is out it holds the screen it was sent from: every way out waits for the
//   answer, and when none comes, for the read after it (see WriteOut in ui/leave_guard.h). A
//   second press on the same target meanwhile sends nothing.
// - When no answer comes (a time-out, a connection lost after sending, a success answer that
//   cannot be read) the outcome is unknown. The app remembers it by what the write changes on the
//   server (the target: a record, a part of one, a create in a list, a setting), not by the
//   screen: the memory lives as long as the app. The road reads again at once (the screen's own
//   read while it is shown, else a read of its own), and the target stays marked until a read
//   shows the change: every screen that lists or shows the target tells the memory what it read
//   (sawRows, sawRecord), marks it meanwhile (a row's note, a record's note) and clears it when
//   its read shows the change.
// - The next write to a marked target, from any screen, reads first; when the earlier change is
//   there, a switch, a delete, a create or an action sends nothing more. Otherwise the user is
//   asked, with a question that warns of a second record or, for a switch, of undoing the change.
//   "إلغاء" sends nothing.
// - A create is a target by its list and the values it sends: a new form with the same values is
//   the same target. A read proves it landed only with a row that was not listed before it went.
// - A delete answered 404 (the record is gone already) reads the list again.

#include "core/api_client.h"
#include "core/json.h"
#include "ui/kit/unknown_outcome.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QObject>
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
  Edit,    // sets values of a known record or setting: asked about after an unknown one, since
           // the earlier one may land after it
  Resave,  // repeats harmlessly (opening a customer's one conversation, a read receipt): sent again
           // unasked
  Switch,  // flips a flag: a second press may undo the first
  Delete,
  Action,  // moves something that does not repeat harmlessly (a payment, a message, a branch switch)
};

// What a read after a write showed.
enum class Seen {
  Landed,  // the change is there
  NotYet,  // it is not there (the write may still arrive)
  Unread,  // the read failed or could not tell: nothing is known
};

// The target of a write and how a read shows that its change landed. Every write gives one; a
// write whose effect nothing reads (the sign-out, a read receipt) says so with nothingShown(),
// and is never remembered.
class Reread final {
 public:
  using Read = std::function<QCoro::Task<Seen>()>;
  // Whether a record as read shows the change; nullptr: a complete read did not list it.
  using Landed = std::function<bool(const Json* record)>;
  // Whether rows as read show the change.
  using RowsJudge = std::function<Seen(const Json& rows)>;

  // A target of its own (`target()`, else the request's method and path) whose change `read`
  // reads and judges. The read must not need the screen that sent the write: the memory may run
  // it after that screen is gone.
  Reread(Change change, Read read);
  static Reread nothingShown(Change change = Change::Edit);

  // A record of a list page: the page's list is the record's collection. While the page is shown
  // the road's read loads it again; later loads of any page of that list judge the row.
  static Reread row(ListPage* page, Change change, qint64 id, Landed landed);
  // A switch of a row: landed when the row's `key` reads as `on` (the flag reader). The flag is
  // a part of the record of its own.
  static Reread rowFlag(ListPage* page, qint64 id, QString key, bool on);
  // A delete of a row: landed when a complete read no longer lists it.
  static Reread rowGone(ListPage* page, qint64 id);

  // The record `id` of the list at `collection`, wherever a screen lists it or reads it alone
  // (see readAlone()).
  static Reread record(Change change, QString collection, qint64 id, Landed landed);
  // A record or setting read alone at `path` (the profile, the business settings).
  static Reread single(Change change, QString path, Landed landed);
  // A create in the list at `collection`: landed once a read lists a row that `matches` and that
  // was not listed before the write went. `values` names what was sent, so that a second create
  // of the same values is the same target.
  static Reread created(QString collection, QString values, std::function<bool(const Json& row)> matches);
  // A change that shows in the rows of `collection` as a whole (a balance among users).
  static Reread inRows(Change change, QString collection, QString key, RowsJudge judge);

  // A part of the record that writes of its own change (an order's status and its driver).
  Reread& part(QString name);
  // The server reads the record alone at `path` (GET gives it under `data`).
  Reread& readAlone(QString path);
  // The screen's own read, which shows what it reads (and tells the memory): used while it answers.
  Reread& shownBy(Read read);
  // The screen's own read is a load of `page` (which tells the memory what it lists).
  Reread& shownByReloading(ListPage* page);
  // A note of the screen's own that shows while the outcome is unknown.
  Reread& noted(QWidget* note);
  // The screen the write belongs to when it is not the page that holds the sender (a form, an
  // invoice entry).
  Reread& in(QWidget* screen);
  // The target's key when nothing above gives it.
  Reread& target(QString key);
  // The question before a write that follows an unknown one, when the change's own does not fit.
  Reread& asking(QString question);
  // A read of its own, which must not need the screen (see the constructor).
  Reread& readBy(Read read);
  // How the rows of the collection are read when the app reads them itself (by default GET of the
  // collection's path, rows under `data` or `data.data`); nullopt when the read failed. It must
  // not need the screen.
  using ListRead = std::function<QCoro::Task<std::optional<Json>>()>;
  Reread& listedBy(ListRead read);
  // A create whose values name one record (an invoice number): any listed row that matches proves
  // it, with no need to know what was listed before.
  Reread& anyRow();
  // The caller has read again and asked the user already: the write goes at once.
  Reread& askedAlready();

  Change change() const { return m_change; }
  // The key the memory keeps the target by (for a write of `request`).
  QString key(const ApiRequest& request) const;

 private:
  friend class Outcomes;
  Change m_change;
  Read m_read;        // a read of its own (the constructor's)
  Read m_shownBy;     // the screen's read
  Landed m_landed;
  RowsJudge m_rows;
  std::function<bool(const Json& row)> m_matches;  // a create's row
  QString m_collection;
  std::optional<qint64> m_id;
  QString m_part;
  QString m_alone;
  QString m_values;
  QPointer<ListPage> m_page;
  QPointer<QWidget> m_note;
  QPointer<QWidget> m_screen;
  QString m_target;
  QString m_question;
  bool m_remembered = true;
  bool m_anyRow = false;
  ListRead m_listedBy;
  bool m_asked = false;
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

// ----- the memory of unknown outcomes

// The key of a record of `collection` (and of a part of it).
QString recordKey(const QString& collection, qint64 id, const QString& part = {});
// Whether the target `key` has an unknown outcome.
bool unknownAt(const QString& key);
// Whether any part of the record `id` of `collection` has one.
bool unknownRow(const QString& collection, qint64 id);
// Whether a create in `collection` has one.
bool unknownCreateIn(const QString& collection);
// Whether any write that shows in the rows of `collection` has one (a message among a
// conversation's, a create).
bool unknownIn(const QString& collection);
// The write of `key` as it went, while its outcome is unknown (a screen opened again offers to
// check it or to send it again).
std::optional<ApiRequest> heldWrite(const QString& key);

// What a screen read: the rows of the list at `collection` (`complete` when nothing was left
// out: no further page, no search or filter) and a record read alone at `path` (nullptr when the
// server says it is gone). Every unknown outcome they show is judged; those landed are cleared.
void sawRows(const QString& collection, const Json& rows, bool complete);
void sawRecord(const QString& path, const Json* record);

// Whether the page's row `id` has an unknown outcome (any part of it).
bool rowUnknown(const ListPage* page, qint64 id);
// Whether a write sent from under `anywhere` has an unknown outcome.
bool anyUnknown(QWidget* anywhere);
// Forgets every unknown outcome (sign-out: another store may sign in next).
void forgetOutcomes();

// Told whenever an outcome becomes unknown or is settled.
class OutcomeEvents final : public QObject {
  Q_OBJECT
 public:
  static OutcomeEvents& instance();
 Q_SIGNALS:
  void changed();
};

// The note of a record whose last change has an unknown outcome; hidden until the road shows it.
class UnknownNote final : public QFrame {
  Q_OBJECT
 public:
  explicit UnknownNote(QWidget* parent = nullptr, QString text = {});
  QLabel* label() const { return m_label; }
  // Shows while any of `keys` has an unknown outcome, from now on.
  void follow(QStringList keys);

 private:
  QLabel* m_label = nullptr;
};

// Shows `note` while `marked()` holds, now and whenever an outcome changes.
void showWhile(QWidget* note, std::function<bool()> marked);

}  // namespace kit
