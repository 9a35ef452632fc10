#pragma once
// The one road every write of a screen takes (a create, an edit, a switch, a delete, a status, a
// payment, a message). It owns what happens around the request, so that no screen can forget it:
//
// - While the write is out it holds the screen it was sent from: every way out waits for the
//   answer, and when none comes, for the read after it (see WriteOut in ui/leave_guard.h). The
//   controls bound to its record (holdWhileWriting) show that they are busy and take no press.
// - No press is lost. The same write pressed again while it is out is that one press (nothing more
//   goes; a delete says it is under way); a different write to the same record (any part of it
//   that sets the same fields) waits for the earlier one's answer, and its read when none came.
//   Why a write was not sent is told apart (NotSent).
// - Nothing goes while an earlier write to the same record, or the same create, may still arrive.
//   A write whose answer never came (a time-out, a connection lost after sending, a success answer
//   that cannot be read) has an unknown outcome until a read decides it; until its landing bound
//   (landingBoundMs() after it went) a next write to what it sets waits, and the sending screen
//   says so with the seconds left and offers to stop waiting (nothing typed is lost). The app reads
//   while it waits: a read that shows the earlier write ends the wait at once. Past the bound a read
//   decides: the earlier write landed, or it was not stored (it can no longer arrive), or, for a
//   value no read shows (a password, a picture), it can no longer arrive and is never read back.
//   The user is told which, its mark ends, and only then does the next write go on. A later answer
//   settles no earlier write: only a read does.
// - Then, just before it goes, a write reads what it sets (Reread::readyBy): an edit is rebuilt
//   over what the server holds now (edit_merge.h); a switch, a status, a choice or a branch goes
//   only when the server holds another value, so a read proves it only by a change. The same
//   create, payment or message as one a read found stored asks, naming what is stored ("إرسال"
//   stores a new one, as two alike sales at a counter are); the same delete found done is done.
// - No write goes without the read its proof needs before it (a create's list, a payment's or a
//   message's rows, Reread::readFirst): when that read fails, nothing goes and the screen says so.
// - The memory of unknown outcomes lives as long as the app and keeps a write by what it changes on
//   the server (the target: a record, a part of one, a create in a list, a setting), not by the
//   screen: every screen that lists or shows the target tells the memory what it read (sawRows,
//   sawRecord), marks it meanwhile (a row's note, a record's note) and clears it when a read shows
//   the change. Every mark ends at the bound plus one read: the memory reads the target itself at
//   its bound, and again while that read fails for as long as the server is away (any read that
//   goes through brings the next one forward). A sign-out keeps the memory for a sign-in of the
//   same store. Each send is decided on its own: the latest one's fate is what is told.
// - Proof is that very write read back: an edit, every value it sent read back equal (a value the
//   read cannot show proves nothing); a create, a record absent from a read made just before it
//   went that matches what was sent; a payment or a message, one more than a read made just before
//   it went (readFirst); a delete, the record itself gone (its own read, or the record sought by its
//   id where it would stand in its list), never one page of a search.
// - The reads stay small whatever the size of the store (proof_reads.h); a read that went through
//   but cannot tell never stops a write.
// - checkWrite() is every screen's "تحقق": it reads now and says only what the read shows.
// - A delete answered 404 (the record is gone already) reads the list again.

#include "core/api_client.h"
#include "core/json.h"
#include "ui/kit/proof_reads.h"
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

// What a write does to its target; it chooses what the same write again does once an earlier one
// is found landed.
enum class Change {
  Create,  // sending twice stores two records: the same again asks, naming what is stored
  Edit,    // sets values of a known record or setting: the same again is done already
  Resave,  // repeats harmlessly (opening a customer's one conversation, a read receipt): sent again
           // at once, never waiting
  Switch,  // sets a flag or a choice (a row's switch, the working branch): the same again is done
           // already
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

// How a write whose answer never came ended, as reads showed it.
enum class Fate {
  Open,       // nothing decided yet: before its bound it may still arrive
  Landed,     // a read showed it on the server
  NotStored,  // a read made past its bound did not show it: it was not stored and can no longer arrive
  Unshown,    // past its bound, and no read shows what it sent (a password, a picture): it can no
              // longer arrive, and whether it did is never read back
};

// A write whose answer never came, as a read decided it (landed, not stored, or past its bound
// with nothing to show): what it set, so that every screen showing that reads again.
struct Decision {
  QString key;         // its target (see Reread::key)
  QString record;      // the record or setting it sets (see Reread::record)
  QString collection;  // the list its record belongs to, or its create's (empty: none)
  QString alone;       // where its record or setting is read alone (empty: nowhere)
  std::optional<qint64> id;  // its record's id in `collection`
  Change change = Change::Edit;
  Fate fate = Fate::Open;
  // Whether it concerns `collection`, or a list under it ("/v1/store/installments" holds the
  // instalments' invoices, "/v1/store/dues/7" its collections), or the record read alone at `path`.
  bool in(const QString& collection) const;
  bool at(const QString& path) const { return !alone.isEmpty() && alone == path; }
};

// Why the road sent nothing.
enum class NotSent {
  No,         // it went
  Cancelled,  // the user said "إلغاء" to the road's question, or stopped waiting for an earlier write
  Done,       // a read made now shows what it meant on the server already (the road said so)
  Pressed,    // the same write is out already: this press is that one
  Held,       // the read just before it went shows the server holding what it sets already
  Stopped,    // the step just before it went stopped it and said why (a conflict for the user to
              // pick, a read before it that failed, a record gone)
  Gone,       // the sending screen went meanwhile, or the session ended
};

// What the step just before a write goes (Reread::readyBy) decided.
enum class Ready {
  Send,  // it goes, as the step rebuilt it
  Held,  // the server holds what it sets already: nothing goes
  Stop,  // nothing goes; the step said why
};
struct Prepared {
  Ready ready = Ready::Send;
  std::optional<ApiRequest> request;  // Send: the write as it goes now (unset: as it came)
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
  // A switch of a row: landed when the row's `key` reads as `on` (`read`, by default the lenient
  // flag reader; a row that does not carry the key shows nothing). The flag is a part of the record
  // of its own. Two switches of it are the same when they want the same state (a flip that sends no
  // state is the same request either way). It goes only when a read just before shows the flag the
  // other way: the server holding `on` already sends nothing (NotSent::Held, said on the sender).
  using FlagRead = std::function<bool(const Json& value)>;
  static Reread rowFlag(ListPage* page, qint64 id, QString key, bool on, FlagRead read = {});
  // A delete of a row: landed when the record's own read says it is gone, else when a read of the
  // list to its end no longer lists a row of its id (never a search by a name it may no longer
  // have).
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
  // A read of its own, which must not need the screen (see the constructor).
  Reread& readBy(Read read);
  // How the rows of the collection that could be the target's are read when the app reads them
  // itself: one small read (see proof_reads.h; by default the list read to its end, rows under
  // `data` or `data.data`); nullopt when the read failed or could not tell. It must not need the
  // screen.
  using ListRead = std::function<QCoro::Task<std::optional<Json>>()>;
  // `showsAbsence` false: the read may miss what the write stored (a search by a text the server may
  // keep otherwise), so its rows never show a create absent.
  Reread& listedBy(ListRead read, bool showsAbsence = true);
  // A create found among the newest rows of `list` (its search by the write's own values, or the
  // list itself): the read before it is that list's first page, and the reads after it its pages
  // down to the rows that page held. Small whatever the list's length.
  Reread& searchedIn(ListQuery list);
  // A record found by its id with a few small reads (see findRecord in proof_reads.h).
  Reread& foundBy(RecordFind find);
  // A create whose values name one record (an invoice number): a listed row that matches proves
  // it, with no need to know what was listed before.
  Reread& anyRow();
  // Nothing any read shows proves it (a setting no read gives back, an invoice with nothing to
  // find it by): past its bound it can no longer arrive, and that ends its mark.
  Reread& unshowable();
  // The held write itself, sent again by the user's own retry: found landed, it is done; found not
  // stored, it goes unasked.
  Reread& resend();
  // What the write does, in the user's words ("إيداع 100.00"), named in the question when the
  // same write follows one found stored.
  Reread& describing(QString what);
  // What a create found stored is, from its row ("الفاتورة INV-00009، الساعة 14:05").
  Reread& describedBy(std::function<QString(const Json& row)> describe);
  // Where the reads of the caller's own (readBy, shownBy) leave the row they found.
  Reread& foundIn(std::shared_ptr<Json> found);
  // A read the road makes just before this write goes (after any wait and question), which the
  // write's proof is judged against (the payments or messages there were then); false when it
  // failed. Each write makes its own. A read that fails is made once more; failing again, nothing
  // goes and the sender says so (as a create's whose read of its list before it failed). It must
  // not need the screen.
  using ReadFirst = std::function<QCoro::Task<bool>()>;
  Reread& readFirst(ReadFirst read);
  // The step the road runs just before this write goes, after any wait for an earlier write to the
  // same record and any question the user answered (never before them): it reads what the write
  // sets and rebuilds the write over what the server holds now (an edit), or finds the server
  // holding it already (a switch, a status, a choice, a branch), or stops it, saying why on
  // `sender`. It must not need the screen to be there: it checks.
  using Prepare = std::function<QCoro::Task<Prepared>(QPointer<QWidget> sender, ApiRequest request)>;
  Reread& readyBy(Prepare prepare);

  Change change() const { return m_change; }
  // The key the memory keeps the target by (for a write of `request`).
  QString key(const ApiRequest& request) const;
  // The record a write of `request` sets (a record's key, a setting's path; else the target's key):
  // writes to one record see each other when they set the same fields.
  QString record(const ApiRequest& request) const;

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
  QString m_what;
  std::function<QString(const Json&)> m_describe;
  std::shared_ptr<Json> m_foundIn;
  bool m_remembered = true;
  bool m_anyRow = false;
  ListRead m_listedBy;
  bool m_listedShowsAbsence = true;
  std::optional<ListQuery> m_newestIn;
  std::optional<RecordFind> m_find;
  bool m_unshowable = false;
  bool m_resend = false;
  std::optional<bool> m_wants;  // the state a switch of rowFlag() wants
  ReadFirst m_readFirst;
  Prepare m_prepare;
};

// The result of a write sent on the road.
struct Sent {
  ApiResult result;
  // The write went out and no readable answer came.
  bool unknown = false;
  // It was not sent; `why` says why.
  bool skipped = false;
  // What the write meant is on the server: it was found by a read (the one right after a write
  // whose answer never came, or one made before this write: the held write sent again, or the
  // same switch, delete or edit, which then was not sent).
  bool landed = false;
  NotSent why = NotSent::No;
};

// Sends a write on the road (see the top of this file); shows no notice of its own but the
// unknown-outcome one. act() (record_actions.h) builds the notice rules on it.
QCoro::Task<Sent> send(QWidget* sender, ApiRequest request, Reread reread);

// What "تحقق" found of a write whose answer never came.
struct Checked {
  Fate fate = Fate::Open;
  // Open: how long until its bound, past which a read decides (0: past it, the read failed).
  int msLeft = 0;
  // The read failed (nothing new is known).
  bool readFailed = false;
  // No such write is remembered (it was answered, or the session ended).
  bool unknownWrite = false;
  // Not confirmed: what a read found that could be it and cannot prove it, in the user's words
  // (empty: nothing, or nothing a read can show).
  QString maybe;
};
// "تحقق": reads the target `key` now, the way the memory reads it for itself (its record alone
// where the server reads it, else its list or its own read), and says what that read shows of its
// writes whose answer never came (with `write`, only those that went as that request): landed,
// not stored (a read past the bound did not show it), can no longer arrive (past the bound, and
// no read shows it), or still open (with the time left until a read can decide). A record's key
// (no part) reads every part of the record.
QCoro::Task<Checked> checkWrite(QString key, std::optional<ApiRequest> write = std::nullopt);
// The same without a read: what is known now.
Checked knownOf(const QString& key, const std::optional<ApiRequest>& write = std::nullopt);
// Reads the target `key` for the memory (a screen that shows it asks the memory to judge it).
QCoro::Task<> readTarget(QString key);
// Reads every target in `collection` whose outcome is unknown the way the memory reads it for
// itself (a list whose load shows one page of many looks where the memory knows to look).
QCoro::Task<> readUnknownIn(QString collection);

// ----- the memory of unknown outcomes

// The key of a record of `collection` (and of a part of it).
QString recordKey(const QString& collection, qint64 id, const QString& part = {});
// Whether the target `key` has an unknown outcome.
bool unknownAt(const QString& key);
// Whether a write to the record `record` (recordKey() without a part, or a setting's path) is out:
// any part of it, or, with `part`, one that sets that part (a whole edit sets every part).
bool writing(const QString& record, const QString& part = {});
// Binds a control that writes the record (a status button, a pay button, a switch): while a write
// to it is out (writing()) a cover with a spinner lies over the control and takes its presses; the
// control itself stays as the screen sets it.
void holdWhileWriting(QWidget* control, QString record, QString part = {});
// The same for a control of a row of `page` (a card's switch): the row's record (no readable id:
// nothing is bound).
void holdWhileWriting(QWidget* control, const ListPage* page, const Json& row, QString part = {});
// Whether any part of the record `id` of `collection` has one.
bool unknownRow(const QString& collection, qint64 id);
// Whether a create in `collection` has one.
bool unknownCreateIn(const QString& collection);
// Whether any write that shows in the rows of `collection` has one (a message among a
// conversation's, a create).
bool unknownIn(const QString& collection);
// The user was shown that the write of `key` (with `write`, only one that went as that request) is
// stored (an entry's "تم إنشاء الفاتورة" after its check found it): the next write to the target
// is judged as after an answered one, with no question naming it.
void landingShown(const QString& key, const std::optional<ApiRequest>& write = std::nullopt);
// The user was asked about sending again the write of `key` that a read could not confirm, and
// said yes: the next one of the same goes without the road asking again.
void unconfirmedAsked(const QString& key);
// The latest write of `key` as it went, while its outcome is unknown (a screen opened again offers
// to check it or to send it again).
std::optional<ApiRequest> heldWrite(const QString& key);
// The values of the JSON key `key` in the bodies of the creates in `collection` whose outcome is
// unknown (the invoice numbers held by invoices that may still be stored).
QStringList heldValues(const QString& collection, const char* key);
// A count that grows whenever an unknown outcome is found landed.
quint64 landedSerial();
// The user's own writes to `key` (a target's key, or a record's: every part of it) whose answer
// never came and that a read found landed after the count stood at `since` (landedSerial()), as
// they went, the earliest first: what the server holds since is the user's own, not another
// till's change.
QList<ApiRequest> ownLandings(const QString& key, quint64 since = 0);
// The user's own writes to `key` whose answer never came and that no read could confirm either
// way, as they went (kept a while after their bound): the server may hold what they set.
QList<ApiRequest> ownUnconfirmed(const QString& key);
// How long after a write went no request of it can still land on the server: past the client's
// own time-outs for sending it and for its answer, with as much again to spare for a server that
// works through a queue (three times the longer of the connect and receive time-outs; a minute
// with the client's 20 s). A mark is ended by a read made past it (see the top of this file).
int landingBoundMs();
// How often the app reads a target while a write waits for an earlier one to it, and again after
// a read past the bound failed.
int waitReadMs();

// What a screen read: the rows of the list at `collection` (`complete` when nothing was left
// out: every page, no search or filter) and a record read alone at `path` (nullptr when the
// server says it is gone). Every unknown outcome they show is judged; those landed are cleared.
void sawRows(const QString& collection, const Json& rows, bool complete);
void sawRecord(const QString& path, const Json* record);

// Whether the page's row `id` has an unknown outcome (any part of it).
bool rowUnknown(const ListPage* page, qint64 id);
// Whether a write sent from under `anywhere` has an unknown outcome.
bool anyUnknown(QWidget* anywhere);
// Forgets every unknown outcome.
void forgetOutcomes();
// A sign-in: the memory keeps what the writes of the same store (its server and business) may still
// do, as a sign-out and a sign-in on one till change nothing on the server; another store's
// sign-in forgets it.
void signedInTo(const QString& store);
// A sign-out: the memory rests (no read goes) until a sign-in, and keeps what may still arrive.
void signedOut();
// The store the app talks to now: its API address and business.
QString currentStore();

// Told whenever an outcome becomes unknown or is settled.
class OutcomeEvents final : public QObject {
  Q_OBJECT
 public:
  static OutcomeEvents& instance();
 Q_SIGNALS:
  void changed();
  // A read found a write landed (before `changed`): screens that show its target read again.
  void foundLanded();
  // A read decided a write whose answer never came (before `changed`).
  void decided(const kit::Decision& decision);
  // A write went out or ended, or began or stopped waiting (see writing()).
  void writingChanged();
  // A read of the memory's own ended (one asked meanwhile for the same write takes its answer).
  void readEnded();
};

// Reads again what `screen` shows whenever a read decides a write whose answer never came and
// `shows(decision)` says the screen shows what it set or figures made of it: `readAgain` runs once
// on the next turn of the event loop however many were decided meanwhile, wherever the screen
// stands in the navigation, as an answered write would have it do. Ends with the screen.
void followDecisions(QObject* screen, std::function<bool(const Decision&)> shows, std::function<void()> readAgain);
// The same, for a screen that puts each decided record in place: `readAgain` is handed the
// decisions since it last ran, in the order they came.
void followDecisions(QObject* screen, std::function<bool(const Decision&)> shows,
                     std::function<void(const QList<Decision>& decided)> readAgain);
// While it lives, what the memory is told (sawRows, sawRecord) is `screen`'s own read: a decision it
// brings is shown by that read already, and followDecisions() does not read again for it.
class OwnRead final {
 public:
  explicit OwnRead(const QObject* screen);
  ~OwnRead();
  OwnRead(const OwnRead&) = delete;
  OwnRead& operator=(const OwnRead&) = delete;

 private:
  const QObject* m_was;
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
