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
//   shows that very write: every screen that lists or shows the target tells the memory what it
//   read (sawRows, sawRecord), marks it meanwhile (a row's note, a record's note) and clears it
//   when its read shows the change.
// - Proof is that very write read back: an edit, every value it sent read back equal (a value the
//   read cannot show proves nothing); a create, a record absent from a read made just before it
//   went that matches what was sent; a delete, the record itself gone (its own read, or a read of
//   every page), never one page of its list.
// - The next write to a marked target, from any screen, reads first. Once the earlier write is
//   found landed, the next one is judged on its own: a different write goes at once; the same
//   switch, delete or edit again says it is done and sends nothing; the same create, payment or
//   message asks, naming what is stored, and goes on "إرسال". While the earlier outcome is still
//   unknown the user is asked a question that fits the new write (a second record, a switch that
//   may undo or be undone, an earlier write that may land after this one). "إلغاء" sends nothing.
// - A delete answered 404 (the record is gone already) reads the list again.

#include "core/api_client.h"
#include "core/json.h"
#include "ui/kit/unknown_outcome.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QWidget;

namespace kit {

class ListPage;

// What a write does to its target; it chooses the question before a write follows one whose
// answer never came, and what the same write again does once the earlier one is found landed.
enum class Change {
  Create,  // sending twice stores two records: the same again asks, naming what is stored
  Edit,    // sets values of a known record or setting: the same again is done already; another
           // is asked about while the earlier one is unknown, since it may land after it
  Resave,  // repeats harmlessly (opening a customer's one conversation, a read receipt): sent again
           // unasked
  Switch,  // sets a flag or a choice (a row's switch, the working branch): the same again is done
           // already; while the earlier is unknown a press may undo it or be undone by it
  Delete,
  Action,  // moves something that does not repeat harmlessly (a payment, a credit, a message): the
           // same again asks, naming what is stored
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
  // The same with a third answer: Unread when the record as read cannot show every value the
  // write sent (the change is then proven only by a read that can).
  using Judge = std::function<Seen(const Json* record)>;
  // Whether rows as read show the change.
  using RowsJudge = std::function<Seen(const Json& rows)>;
  // Whether a listed row is the record a create stored: Unread when the row cannot show enough.
  using RowMatch = std::function<Seen(const Json& row)>;

  // A target of its own (`target()`, else the request's method and path) whose change `read`
  // reads and judges. The read must not need the screen that sent the write: the memory may run
  // it after that screen is gone.
  Reread(Change change, Read read);
  static Reread nothingShown(Change change = Change::Edit);

  // A record of a list page: the page's list is the record's collection. While the page is shown
  // the road's read loads it again; later loads of any page of that list judge the row. Where the
  // list's server reads a record alone (ListConfig::recordsAlone) that read judges it too.
  static Reread row(ListPage* page, Change change, qint64 id, Landed landed);
  // A switch of a row: landed when the row's `key` reads as `on` (the flag reader). The flag is
  // a part of the record of its own. Two switches of it are the same when they want the same
  // state (a flip that sends no state is the same request either way).
  static Reread rowFlag(ListPage* page, qint64 id, QString key, bool on);
  // A delete of a row: landed when the record's own read says it is gone, or a read of every page
  // of the list no longer lists it.
  static Reread rowGone(ListPage* page, qint64 id);

  // The record `id` of the list at `collection`, wherever a screen lists it or reads it alone
  // (see readAlone()).
  static Reread record(Change change, QString collection, qint64 id, Landed landed);
  static Reread recordJudged(Change change, QString collection, qint64 id, Judge judge);
  // A record or setting read alone at `path` (the profile, the business settings).
  static Reread single(Change change, QString path, Landed landed);
  static Reread singleJudged(Change change, QString path, Judge judge);
  // A create in the list at `collection`: landed once a read lists a row that `matches` and that
  // was absent from a read of the list made just before the write went (listedBy(), which must
  // give every row that could match: every page, or a search by the write's own values).
  // `values` names what was sent, so that a second create of the same values is the same target.
  static Reread created(QString collection, QString values, std::function<bool(const Json& row)> matches);
  static Reread createdJudged(QString collection, QString values, RowMatch matches);
  // A change that shows in the rows of `collection` as a whole (a message among a conversation's).
  static Reread inRows(Change change, QString collection, QString key, RowsJudge judge);

  // What the write does when it is not what the maker above says: a credit that stores a movement
  // is proven as a create is (created()) and asked about as the action it is.
  Reread& as(Change change);
  // A part of the record that writes of its own change (an order's status and its driver).
  Reread& part(QString name);
  // The server reads the record alone at `path` (GET gives it under `data`; 404: it is gone).
  Reread& readAlone(QString path);
  // The screen's own read, which shows what it reads (and tells the memory): used while it answers.
  // Its NotYet says the read went through; the memory reads for itself when the read could not
  // show the target. `judges`: the read judges the target itself, and its NotYet is final.
  Reread& shownBy(Read read, bool judges = false);
  // The screen's own read is a load of `page` (which tells the memory what it lists).
  Reread& shownByReloading(ListPage* page);
  // A note of the screen's own that shows while the outcome is unknown.
  Reread& noted(QWidget* note);
  // The screen the write belongs to when it is not the page that holds the sender (a form, an
  // invoice entry).
  Reread& in(QWidget* screen);
  // The target's key when nothing above gives it.
  Reread& target(QString key);
  // The question before the same write goes again while the earlier one is unknown, when the
  // change's own does not fit.
  Reread& asking(QString question);
  // A read of its own, which must not need the screen (see the constructor).
  Reread& readBy(Read read);
  // How the rows of the collection are read when the app reads them itself (by default every page
  // of GET of the collection's path, rows under `data` or `data.data`); nullopt when the read
  // failed. It must not need the screen.
  using ListRead = std::function<QCoro::Task<std::optional<Json>>()>;
  Reread& listedBy(ListRead read);
  // A create whose values name one record (an invoice number): a listed row that matches proves
  // it, with no need to know what was listed before.
  Reread& anyRow();
  // The caller has read again and asked the user already: the write goes at once.
  Reread& askedAlready();
  // The held write itself, sent again by the user's own retry: found landed, it is done.
  Reread& resend();
  // What the write does, in the user's words ("إيداع 100.00"), named in the question when the
  // same write follows one found stored.
  Reread& describing(QString what);
  // What a create found stored is, from its row ("الفاتورة INV-00009، الساعة 14:05").
  Reread& describedBy(std::function<QString(const Json& row)> describe);
  // Where the reads of the caller's own (readBy, shownBy) leave the row they found.
  Reread& foundIn(std::shared_ptr<Json> found);
  // Whether two writes to this target mean the same (default: the same request; a create: the
  // same target, since its key holds its values).
  Reread& sameWhen(std::function<bool(const ApiRequest& earlier, const ApiRequest& now)> same);

  Change change() const { return m_change; }
  // The key the memory keeps the target by (for a write of `request`).
  QString key(const ApiRequest& request) const;

 private:
  friend class Outcomes;
  Change m_change;
  Read m_read;        // a read of its own (the constructor's)
  Read m_shownBy;     // the screen's read
  bool m_shownJudges = false;  // it judges the target itself (else NotYet only says it went through)
  Judge m_judge;
  RowsJudge m_rows;
  RowMatch m_matches;  // a create's row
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
  QString m_what;
  std::function<QString(const Json&)> m_describe;
  std::shared_ptr<Json> m_foundIn;
  std::function<bool(const ApiRequest&, const ApiRequest&)> m_same;
  bool m_remembered = true;
  bool m_anyRow = false;
  ListRead m_listedBy;
  bool m_asked = false;
  bool m_resend = false;
  std::optional<bool> m_wants;  // the state a switch of rowFlag() wants
};

// The result of a write sent on the road.
struct Sent {
  ApiResult result;
  // The write went out and no readable answer came.
  bool unknown = false;
  // It was not sent: a write to the same target was still out, the user said "إلغاء" to a
  // question, or what it meant is on the server already.
  bool skipped = false;
  // What the write meant is on the server: it was found by a read (the one right after a write
  // whose answer never came, or the one before a write that followed such a write: the held write
  // sent again, or the same switch, delete or edit, which then was not sent).
  bool landed = false;
};

// Sends a write on the road (see the top of this file); shows no notice of its own but the
// unknown-outcome one. act() (record_actions.h) builds the notice rules on it.
QCoro::Task<Sent> send(QWidget* sender, ApiRequest request, Reread reread);

// Reads the target `key` the way the memory reads it for itself (its record alone where the server
// reads it, else its list or its own read) and judges it: Landed when nothing is unknown there. A
// form about to save over a record reads it so first: an earlier edit of it may have landed since
// the form loaded.
QCoro::Task<Seen> readTarget(QString key);
// Reads every target in `collection` whose outcome is unknown the way the memory reads it for
// itself (a list whose load shows one page of many looks where the memory knows to look).
QCoro::Task<> readUnknownIn(QString collection);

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
// Whether the write of `key` was found landed by a read the user was not shown and `request` is
// that same write again (a form saving what already landed: it is done, nothing to ask).
bool landedAs(const QString& key, const ApiRequest& request);
// The write of `key` as it went, while its outcome is unknown (a screen opened again offers to
// check it or to send it again).
std::optional<ApiRequest> heldWrite(const QString& key);
// The values of the JSON key `key` in the bodies of the creates in `collection` whose outcome is
// unknown (the invoice numbers held by invoices that may still be stored).
QStringList heldValues(const QString& collection, const char* key);
// A count that grows whenever an unknown outcome is found landed; landedSince() tells whether a
// write to the record `id` of `collection` (any part) was found landed after `serial`.
quint64 landedSerial();
bool landedSince(const QString& collection, qint64 id, quint64 serial);

// What a screen read: the rows of the list at `collection` (`complete` when nothing was left
// out: every page, no search or filter) and a record read alone at `path` (nullptr when the
// server says it is gone). Every unknown outcome they show is judged; those landed are cleared.
void sawRows(const QString& collection, const Json& rows, bool complete);
void sawRecord(const QString& path, const Json* record);

// The ids a read of a list held: a row absent from them, and newer than all of them, was added
// after the read (what proves a create).
struct ListedIds {
  QSet<qint64> ids;
  qint64 newest = 0;
  bool known = false;  // the read went through
  static ListedIds of(const std::optional<Json>& rows);
  bool addedSince(qint64 id) const { return known && !ids.contains(id) && id > newest; }
};

// Every page of the list at `path` with `query` (rows under `data` or `data.data` unless `rows`
// says otherwise), as far as `pagination.last_page` or the paginator's `last_page` says, or the
// first empty page; a paginator that names no last page goes on to its first empty page, any
// other answer without one is the whole list. A `page` in `query` is numbered on every page (the
// first included); without one the first page goes unnumbered, as a plain read of the list does.
// nullopt when a page failed or could not be read. At most `maxPages` pages.
QCoro::Task<std::optional<Json>> readEveryPage(QString path, QueryItems query = {},
                                               std::function<std::optional<Json>(const Json& answer)> rows = {},
                                               int maxPages = 50);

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
  // A read found a write landed (before `changed`): screens that show its target read again.
  void foundLanded();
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
