#include "ui/kit/write_road.h"

#include "core/preferences.h"

#include "ui/kit/list_page.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/leave_guard.h"
#include "ui/navigator.h"
#include "ui/result_relay.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QCoro/QCoroSignal>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QElapsedTimer>
#include <QChildEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <limits>
#include <list>
#include <memory>

namespace kit {

// ----- Reread ------------------------------------------------------------------------------------

Reread::Reread(Change change, Read read) : m_change(change), m_read(std::move(read)) {}

Reread Reread::nothingShown(Change change) {
  Reread r(change, []() -> QCoro::Task<Seen> { co_return Seen::Unread; });
  r.m_remembered = false;
  r.m_unshowable = true;
  return r;
}

namespace {

// Loads the page again and waits for the answer (or for the page to go). The page tells the memory
// what it read; NotYet only says that the read went through, Unread that it failed.
QCoro::Task<Seen> reloadAndWait(QPointer<ListPage> page) {
  if (!page) co_return Seen::Unread;
  RemoteList* list = page->list();
  auto ended = signalOrGone(list, &RemoteList::finished);
  page->reload();
  const bool came = co_await ended;
  co_return came && page && list->state() != RemoteList::State::Failed && !list->stale() ? Seen::NotYet : Seen::Unread;
}

Reread::Judge judgeOf(Reread::Landed landed) {
  if (!landed) return {};
  return [landed = std::move(landed)](const Json* record) { return landed(record) ? Seen::Landed : Seen::NotYet; };
}

}  // namespace

Reread Reread::record(Change change, QString collection, qint64 id, Landed landed) {
  return recordJudged(change, std::move(collection), id, judgeOf(std::move(landed)));
}

Reread Reread::recordJudged(Change change, QString collection, qint64 id, Judge judge) {
  Reread r(change, {});
  r.m_collection = std::move(collection);
  r.m_id = id;
  r.m_judge = std::move(judge);
  return r;
}

namespace {
// How a list page's record `id` is found: by the row the page lists of it.
RecordFind findOf(const ListPage* page, qint64 id, bool wholeList) {
  Json row{{"id", id}};
  for (const Json& listed : page->list()->allRows())
    if (idOf(listed) == id) {
      row = listed;
      break;
    }
  return page->recordFind(row, wholeList);
}
}  // namespace

Reread Reread::row(ListPage* page, Change change, qint64 id, Landed landed) {
  const ListConfig* config = page ? &page->list()->config() : nullptr;
  Reread r = record(change, config ? config->path : QString(), id, std::move(landed));
  r.m_page = page;
  r.shownByReloading(page);
  if (config) {
    RecordFind find = findOf(page, id, false);
    r.m_alone = find.alone;
    r.m_find = std::move(find);
  }
  return r;
}

namespace {
// A flag as a record reads: Unread when the record does not carry it (not "off").
Seen flagSeen(const Json* record, const QString& key, bool on, const Reread::FlagRead& read) {
  if (!record) return Seen::NotYet;
  const std::string name = key.toStdString();
  if (!record->is_object() || !record->contains(name)) return Seen::Unread;
  const Json& value = json::at(*record, name.c_str());
  return (read ? read(value) : lenient::flag(value)) == on ? Seen::Landed : Seen::NotYet;
}
}  // namespace

Reread Reread::rowFlag(ListPage* page, qint64 id, QString key, bool on, FlagRead read) {
  Reread r = row(page, Change::Switch, id, {});
  r.m_judge = [key, on, read](const Json* record) { return flagSeen(record, key, on, read); };
  r.m_part = key;
  r.m_wants = on;
  // Proven only by a change: it goes only when a read just before shows the flag the other way.
  r.m_prepare = [find = r.m_find, id, key, on, read](QPointer<QWidget> sender, ApiRequest) -> QCoro::Task<Prepared> {
    if (!find) co_return Prepared{};
    auto reading = findRecord(*find, id);
    const FoundRecord found = co_await reading;
    if (!sender) co_return Prepared{Ready::Stop};
    if (found.finding == Finding::Gone) {
      showToast(sender, unknown::goneNotice(), false);
      co_return Prepared{Ready::Stop};
    }
    if (found.finding == Finding::Failed) {
      showToast(sender, unknown::readBeforeFailed(), false);
      co_return Prepared{Ready::Stop};
    }
    // A record the small reads cannot find, or one that does not carry the flag, shows no value
    // the switch would repeat: it goes.
    if (found.finding == Finding::Found && flagSeen(&found.record, key, on, read) == Seen::Landed) {
      showToast(sender, unknown::heldAlready(), true);
      co_return Prepared{Ready::Held};
    }
    co_return Prepared{};
  };
  return r;
}

Reread Reread::rowGone(ListPage* page, qint64 id) {
  Reread r = row(page, Change::Delete, id, [](const Json* row) { return row == nullptr; });
  // Gone by its own read (404) where the server has one, else by a read that finds no row of its
  // id where it would stand in the list: never by a search for a name it may no longer have (a
  // search that still lists it shows it is not gone).
  if (page) r.m_find = findOf(page, id, true);
  return r;
}

Reread Reread::single(Change change, QString path, Landed landed) {
  return singleJudged(change, std::move(path), judgeOf(std::move(landed)));
}

Reread Reread::singleJudged(Change change, QString path, Judge judge) {
  Reread r(change, {});
  r.m_alone = std::move(path);
  r.m_judge = std::move(judge);
  return r;
}

Reread Reread::created(QString collection, QString values, std::function<bool(const Json& row)> matches) {
  RowMatch judged;
  if (matches) judged = [matches = std::move(matches)](const Json& row) { return matches(row) ? Seen::Landed : Seen::NotYet; };
  return createdJudged(std::move(collection), std::move(values), std::move(judged));
}

Reread Reread::createdJudged(QString collection, QString values, RowMatch matches) {
  Reread r(Change::Create, {});
  r.m_collection = std::move(collection);
  r.m_values = std::move(values);
  r.m_matches = std::move(matches);
  return r;
}

Reread Reread::inRows(Change change, QString collection, QString key, RowsJudge judge) {
  Reread r(change, {});
  r.m_collection = std::move(collection);
  r.m_target = std::move(key);
  r.m_rows = std::move(judge);
  return r;
}

Reread& Reread::as(Change change) {
  m_change = change;
  return *this;
}

Reread& Reread::part(QString name) {
  m_part = std::move(name);
  return *this;
}

Reread& Reread::readAlone(QString path) {
  m_alone = std::move(path);
  return *this;
}

Reread& Reread::shownBy(Read read, bool judges) {
  m_shownBy = std::move(read);
  m_shownJudges = judges;
  return *this;
}

Reread& Reread::shownByReloading(ListPage* page) {
  QPointer<ListPage> p(page);
  m_shownBy = [p]() { return reloadAndWait(p); };
  m_shownJudges = false;
  return *this;
}

Reread& Reread::noted(QWidget* note) {
  m_note = note;
  return *this;
}

Reread& Reread::in(QWidget* screen) {
  m_screen = screen;
  return *this;
}

Reread& Reread::target(QString key) {
  m_target = std::move(key);
  return *this;
}

Reread& Reread::readBy(Read read) {
  m_read = std::move(read);
  return *this;
}

Reread& Reread::listedBy(ListRead read, bool showsAbsence) {
  m_listedBy = std::move(read);
  m_listedShowsAbsence = showsAbsence;
  return *this;
}

Reread& Reread::searchedIn(ListQuery list) {
  m_newestIn = std::move(list);
  return *this;
}

Reread& Reread::foundBy(RecordFind find) {
  if (m_alone.isEmpty()) m_alone = find.alone;
  m_find = std::move(find);
  return *this;
}

Reread& Reread::anyRow() {
  m_anyRow = true;
  return *this;
}

Reread& Reread::unshowable() {
  m_unshowable = true;
  return *this;
}

Reread& Reread::resend() {
  m_resend = true;
  return *this;
}

Reread& Reread::describing(QString what) {
  m_what = std::move(what);
  return *this;
}

Reread& Reread::describedBy(std::function<QString(const Json& row)> describe) {
  m_describe = std::move(describe);
  return *this;
}

Reread& Reread::foundIn(std::shared_ptr<Json> found) {
  m_foundIn = std::move(found);
  return *this;
}

Reread& Reread::readFirst(ReadFirst read) {
  m_readFirst = std::move(read);
  return *this;
}

Reread& Reread::readyBy(Prepare prepare) {
  m_prepare = std::move(prepare);
  return *this;
}

QString recordKey(const QString& collection, qint64 id, const QString& part) {
  QString key = collection + QLatin1Char('/') + QString::number(id);
  if (!part.isEmpty()) key += QLatin1Char('#') + part;
  return key;
}

QString Reread::key(const ApiRequest& request) const {
  if (!m_target.isEmpty()) return m_target;
  if (m_matches) return QStringLiteral("create ") + m_collection + QLatin1Char(' ') + m_values;
  if (m_id && !m_collection.isEmpty()) return recordKey(m_collection, *m_id, m_part);
  if (!m_alone.isEmpty()) return m_part.isEmpty() ? m_alone : m_alone + QLatin1Char('#') + m_part;
  return QString::fromLatin1(request.method.trimmed().toUpper()) + QLatin1Char(' ') + request.path;
}

QString Reread::record(const ApiRequest& request) const {
  if (!m_target.isEmpty() || m_matches) return key(request);
  if (m_id && !m_collection.isEmpty()) return recordKey(m_collection, *m_id);
  if (!m_alone.isEmpty()) return m_alone;
  return key(request);
}

// ----- the memory --------------------------------------------------------------------------------

OutcomeEvents& OutcomeEvents::instance() {
  static OutcomeEvents* one = new OutcomeEvents;
  return *one;
}

namespace {

ApiResult notSent() {
  ApiError e;
  e.kind = ApiError::Kind::Network;
  e.neverSent = true;
  e.detail = QStringLiteral("not sent");
  return ApiResult(std::move(e));
}

// Whether two writes send the same thing to the same place.
bool sameRequest(const ApiRequest& a, const ApiRequest& b) {
  if (a.method.trimmed().toUpper() != b.method.trimmed().toUpper() || a.path != b.path || a.query != b.query) return false;
  if (a.json != b.json) return false;
  if (a.form.has_value() != b.form.has_value()) return false;
  if (!a.form) return true;
  const QList<FormPart>& x = a.form->parts();
  const QList<FormPart>& y = b.form->parts();
  if (x.size() != y.size()) return false;
  for (int i = 0; i < x.size(); ++i)
    if (x[i].name != y[i].name || x[i].value != y[i].value || x[i].filePath != y[i].filePath) return false;
  return true;
}

// Whether a write changes a state that the same write again leaves as it is (a switch, an edit, a
// delete): pressed twice while it is out it is one press, and found on the server it is done.
bool repeatable(Change change) {
  return change == Change::Edit || change == Change::Switch || change == Change::Delete || change == Change::Resave;
}

// How long a decided write is remembered, so that a screen's "تحقق" still finds what decided it.
constexpr qint64 kDecidedKeptMs = 30 * 60 * 1000;

// Tells, under a write that waits, that an earlier write to the same record may still arrive:
// the seconds left until a read can decide, and a way to stop waiting. It closes itself when the
// wait ends.
class EarlierWritePanel final : public QDialog {
 public:
  EarlierWritePanel(QWidget* context, Change change) : QDialog(context ? context->window() : nullptr), m_change(change) {
    setObjectName(QStringLiteral("earlierWritePanel"));
    setWindowTitle(unknown::waitTitle());
    setLayoutDirection(Qt::RightToLeft);
    setWindowModality(Qt::WindowModal);
    setStyleSheet(QStringLiteral("QDialog#earlierWritePanel { background: white; border: 1px solid #E6E8EC; border-radius: 14px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 12);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new Spinner(this, 20, 2.4, Palette::warning), 0, Qt::AlignVCenter);
    auto* title = plainLabel(unknown::waitTitle(), this);
    title->setFont(TextStyle::font(16, 800));
    head->addWidget(title, 1);
    layout->addLayout(head);
    m_text = plainLabel(QString(), this);
    m_text->setObjectName(QStringLiteral("earlierWriteText"));
    m_text->setFont(TextStyle::font(14.5, 500));
    m_text->setStyleSheet(QStringLiteral("color: #4B5563;"));
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* stop = new QPushButton(unknown::stopWaiting(), this);
    stop->setObjectName(QStringLiteral("stopWaitingButton"));
    stop->setProperty("kind", "outlined");
    stop->setCursor(Qt::PointingHandCursor);
    actions->addWidget(stop);
    layout->addLayout(actions);
    // Escape and the window's close stop the wait as the button does: nothing goes, nothing typed
    // is lost.
    connect(stop, &QPushButton::clicked, this, [this] { reject(); });
    auto* tick = new QTimer(this);
    tick->setInterval(1000);
    connect(tick, &QTimer::timeout, this, [this] { redraw(); });
    tick->start();
    setMinimumWidth(360);
    setMaximumWidth(520);
  }
  // The earlier write's bound is `msLeft` away (0: past it, a read decides); `readFailed`: the
  // last read did not go through.
  void showState(qint64 msLeft, bool readFailed) {
    m_deadline.start();
    m_msLeft = msLeft;
    m_readFailed = readFailed;
    redraw();
    if (!isVisible()) {
      adjustSize();
      show();
    }
  }

 private:
  void redraw() {
    const qint64 left = m_deadline.isValid() ? std::max<qint64>(m_msLeft - m_deadline.elapsed(), 0) : m_msLeft;
    const QString what = m_change == Change::Create   ? unknown::earlierCreate()
                         : m_change == Change::Action ? unknown::earlierAction()
                                                      : unknown::earlierChange();
    QString text = left > 0 ? unknown::mayStillArrive(what, int((left + 999) / 1000)) : unknown::pastBoundChecking();
    if (m_readFailed) text += QLatin1Char('\n') + unknown::waitReadFailed();
    m_text->setText(text);
  }
  Change m_change;
  QLabel* m_text = nullptr;
  QElapsedTimer m_deadline;
  qint64 m_msLeft = 0;
  bool m_readFailed = false;
};

// Resolves true after `ms`, or sooner when an outcome changes; false when `panel` was closed by the
// user (the wait stops) or is gone.
QCoro::Task<bool> pauseOrStop(QPointer<EarlierWritePanel> panel, int ms) {
  auto* relay = new ResultRelay;
  QTimer::singleShot(std::max(ms, 1), Qt::PreciseTimer, relay, [relay] { relay->deliver(true); });
  QObject::connect(&OutcomeEvents::instance(), &OutcomeEvents::changed, relay, [relay] { relay->deliver(true); },
                   Qt::QueuedConnection);
  if (panel) {
    QObject::connect(panel, &QDialog::rejected, relay, [relay] { relay->deliver(false); }, Qt::QueuedConnection);
    QObject::connect(panel, &QObject::destroyed, relay, [relay] { relay->deliver(false); }, Qt::QueuedConnection);
  }
  const std::optional<QVariant> result = co_await qCoro(relay, &ResultRelay::done);
  relay->deleteLater();
  co_return result.value_or(QVariant()).toBool();
}

}  // namespace

class Outcomes final {
 public:
  struct Entry {
    QString key;
    // The record the write sets and what of it (empty: all of it): two writes meet when they set
    // the same fields of one record.
    QString record;
    QSet<QString> fields;
    quint64 serial = 0;  // writes in the order they came to the road
    std::optional<Reread> reread;    // of this write
    std::optional<ApiRequest> last;  // this write, as it goes
    bool out = false;      // on the road: waiting, asked about, on the wire, or read after it
    bool sending = false;  // its request is on the wire: no read judges it meanwhile
    bool unknown = false;  // no answer came and no read has decided it yet
    // How reads decided it once no answer came, and when.
    Fate fate = Fate::Open;
    qint64 decidedAt = 0;
    // Found landed by a read the user was not shown (a list's load, a read of the memory's own):
    // the next write to it is judged against it, and the user told.
    bool landedUnseen = false;
    // A read now judges it though its outcome is known (whether the same write again is done).
    bool probing = false;
    // A read of it went through and could not show it (a password, a file): past its bound it can
    // no longer arrive, and that is all that can be known.
    bool shownNothing = false;
    // The last read of it failed.
    bool readFailed = false;
    Json found;  // the row that proved a create
    Json maybe;  // the last row a read found that could be it and cannot prove it
    // Decided not confirmed, and no screen has asked the user since: the same create or action
    // again asks first.
    bool askPending = false;
    // A read listed a row that may be it but cannot show enough (an invoice's lines): the memory
    // reads it for itself, once per such read.
    bool candidate = false;
    bool checking = false;
    // What the last read that could judge it said, and when (in reads counted by the memory).
    Seen lastSeen = Seen::Unread;
    quint64 judgedAt = 0;
    // Not remembered beyond the screen that sent it (a write whose effect nothing reads).
    QPointer<QWidget> owner;
    bool ownedOnly = false;
    // A create: what a read just before it went listed.
    ListedIds before;
    // The sending widget and those that held it when it went.
    QList<QPointer<QWidget>> senders;
    // When its request went (ms on the memory's clock): a read begun at or after its bound decides it.
    qint64 sentAt = 0;
    // The memory's own reads at and past the bound, and whether one is due.
    int boundReads = 0;
    bool boundDue = false;
    bool reading = false;  // a read of the memory's own is out for it
    Seen lastRead = Seen::Unread;  // what the last of them said
    bool lastReadDeciding = false;  // and whether it began past the bound
    bool kicked = false;   // one is due at once
    quint64 landedAt = 0;  // the landing count when a read found it landed
  };
  using EntryPtr = std::shared_ptr<Entry>;

  static Outcomes& instance() {
    static Outcomes* one = new Outcomes;
    return *one;
  }

  // What of the record a write sets: the part it names, else the keys its body sends; empty when
  // it is the whole record (a delete, a create, a write that names no field).
  static QSet<QString> fieldsOf(const Reread& r, const ApiRequest& request) {
    if (!r.m_part.isEmpty()) return {r.m_part};
    if (r.m_change == Change::Create || r.m_change == Change::Delete || r.m_matches || !r.m_target.isEmpty()) return {};
    QSet<QString> fields;
    if (request.json && request.json->is_object())
      for (auto it = request.json->begin(); it != request.json->end(); ++it)
        if (it.key().rfind('_', 0) != 0) fields.insert(QString::fromStdString(it.key()));
    if (request.form)
      for (const FormPart& part : request.form->parts()) {
        const QString name = part.name.section(QLatin1Char('['), 0, 0);
        if (!name.startsWith(QLatin1Char('_'))) fields.insert(name);
      }
    return fields;
  }

  static bool overlaps(const Entry& a, const Entry& b) {
    return a.record == b.record && (a.fields.isEmpty() || b.fields.isEmpty() || a.fields.intersects(b.fields));
  }

  // A write comes to the road: remembered on its own from now on, out until it ends.
  EntryPtr add(const Reread& reread, const ApiRequest& request, QWidget* owner) {
    prune();
    if (m_store.isEmpty()) m_store = currentStore();
    auto e = std::make_shared<Entry>();
    e->ownedOnly = !reread.m_remembered;
    const QString screen = e->ownedOnly ? QStringLiteral("screen %1 ").arg(quintptr(owner), 0, 16) : QString();
    e->key = screen + reread.key(request);
    e->record = screen + reread.record(request);
    e->fields = fieldsOf(reread, request);
    e->serial = ++m_serial;
    e->reread = reread;
    e->last = request;
    e->owner = owner;
    e->out = true;
    m_entries.push_back(e);
    Q_EMIT OutcomeEvents::instance().writingChanged();
    return e;
  }

  // The writes that came before `e` and set what it sets, and of which `which` holds.
  QList<EntryPtr> earlier(const EntryPtr& e, const std::function<bool(const Entry&)>& which) const {
    QList<EntryPtr> out;
    for (const EntryPtr& other : m_entries)
      if (other != e && other->serial < e->serial && overlaps(*other, *e) && which(*other)) out.append(other);
    return out;
  }

  // Shows a screen's own note while any write it notes is unknown.
  void redrawNote(const EntryPtr& e) {
    if (!e->reread || !e->reread->m_note) return;
    bool shown = false;
    for (const EntryPtr& other : m_entries)
      shown = shown || (other->unknown && other->reread && other->reread->m_note == e->reread->m_note);
    e->reread->m_note->setVisible(shown);
  }

  // No answer came: the outcome is open until a read decides it.
  void becameUnknown(const EntryPtr& e) {
    e->unknown = true;
    e->fate = Fate::Open;
    redrawNote(e);
    Q_EMIT OutcomeEvents::instance().changed();
  }

  // Answered: nothing is left to decide.
  void answeredNow(const EntryPtr& e) {
    const bool was = e->unknown;
    e->unknown = false;
    redrawNote(e);
    if (was) Q_EMIT OutcomeEvents::instance().changed();
  }

  // A read decided it: its mark ends everywhere, and every screen that shows what it set reads again.
  void decide(const EntryPtr& e, Fate fate) {
    if (!e->unknown || fate == Fate::Open) return;
    e->unknown = false;
    e->fate = fate;
    e->decidedAt = now();
    if (fate == Fate::Unshown && e->reread && !repeatable(e->reread->m_change)) e->askPending = true;
    if (fate == Fate::Landed) {
      e->landedUnseen = true;
      e->lastSeen = Seen::Landed;
      ++m_landedSerial;
      e->landedAt = m_landedSerial;
      Q_EMIT OutcomeEvents::instance().foundLanded();
    }
    if (e->reread) {
      const Reread& r = *e->reread;
      Decision d{e->key, e->record, r.m_collection, r.m_alone, r.m_id, r.m_change, fate};
      Q_EMIT OutcomeEvents::instance().decided(d);
      if (fate == Fate::NotStored && r.m_change == Change::Delete) tellDeleteNotStored(e);
    }
    redrawNote(e);
    Q_EMIT OutcomeEvents::instance().changed();
  }

  // A row's mark ends with no more than the row in place: the user is told the delete did not
  // happen, where it was sent from (else wherever the user is now). A write to the record waiting
  // for it says so itself.
  void tellDeleteNotStored(const EntryPtr& e) const {
    for (const EntryPtr& other : m_entries)
      if (other != e && other->out && other->record == e->record) return;
    QWidget* where = nullptr;
    for (const QPointer<QWidget>& sender : e->senders)
      if (sender && sender->isVisible()) {
        where = sender;
        break;
      }
    if (!where) where = QApplication::activeWindow();
    if (where) showToast(where, unknown::deleteNotStored(), false);
  }

  // What a read said of `e`: remembered when it could tell; a landing decides it.
  void judged(const EntryPtr& e, Seen seen, const std::shared_ptr<Json>& foundIn = {}) {
    if (seen == Seen::Unread) return;
    e->lastSeen = seen;
    e->judgedAt = m_readSerial;
    if (seen != Seen::Landed) return;
    if (foundIn && !foundIn->is_null()) e->found = *foundIn;
    decide(e, Fate::Landed);
  }

  bool judgedBy(const Entry& e) const { return e.unknown || e.probing; }

  // ----- what reads showed

  Seen judgeRows(Entry& e, const Json& rows, bool complete) const {
    const Reread& r = *e.reread;
    if (r.m_rows) return r.m_rows(rows);
    if (r.m_matches) {
      // Without a read before it that can tell what is new, no row proves it, and none disproves it.
      if (!r.m_anyRow && !e.before.known) return Seen::Unread;
      // A row that matches every value sent proves it only when it is new since the read before
      // (an older one with the same values is another record). "Not there" needs every row that
      // could be it ruled out by its naming value: a row new since that could be it (or one whose
      // newness the read cannot tell) leaves it open, and past its bound not confirmed.
      bool maybe = false;
      for (const Json& row : rows) {
        std::optional<bool> added = true;
        if (!r.m_anyRow) {
          const std::optional<qint64> id = idOf(row);
          added = id ? e.before.absent(*id) : std::nullopt;
          if (added == false) {
            const Json* then = e.before.held(*id);
            if (!then || *then == row) continue;  // older than the read, or as it was
            // Written since: an id freed and given again (or another till's edit). It is this write
            // when it reads as it now and was plainly another record then (another name); one that
            // could have been it then cannot tell.
            added = r.m_matches(*then) == Seen::NotYet ? std::optional<bool>(true) : std::nullopt;
          }
        }
        const Seen seen = r.m_matches(row);
        if (seen == Seen::NotYet) continue;
        if (seen == Seen::Landed && added == true) {
          e.found = row;
          return Seen::Landed;
        }
        maybe = true;
        e.candidate = true;
        e.maybe = row;
      }
      return maybe || !complete ? Seen::Unread : Seen::NotYet;
    }
    if (r.m_id && r.m_judge) {
      for (const Json& row : rows)
        if (idOf(row) == r.m_id) return r.m_judge(&row);
      if (!complete) return Seen::Unread;
      return r.m_judge(nullptr);
    }
    return Seen::Unread;
  }

  // `completeFor`: the rows are all that could be that entry's (a search by its own values), though
  // not the whole list for the others.
  void sawRows(const QString& collection, const Json& rows, bool complete, const Entry* completeFor = nullptr) {
    if (!rows.is_array()) return;
    serverAnswers();
    ++m_readSerial;
    const std::list<EntryPtr> entries = m_entries;
    for (const EntryPtr& e : entries) {
      if (!judgedBy(*e) || e->sending || !e->reread || e->reread->m_collection != collection) continue;
      e->candidate = false;
      const bool whole = complete || e.get() == completeFor;
      const Seen seen = judgeRows(*e, rows, whole);
      judged(e, seen);
      if (seen == Seen::Unread && e->candidate && e->reread->m_read && !e->checking && e->unknown) checkCandidate(e);
    }
  }

  // When a read begun now decides `e`: at or after its bound, past which none of its requests can land.
  static qint64 boundOf(const Entry& e) { return e.sentAt + landingBoundMs(); }
  static bool pastBound(const Entry& e) { return e.sentAt > 0 && now() >= boundOf(e); }
  static qint64 msLeft(const Entry& e) { return e.sentAt > 0 ? std::max<qint64>(boundOf(e) - now(), 0) : 0; }
  static qint64 now() {
    static const QElapsedTimer clock = [] {
      QElapsedTimer t;
      t.start();
      return t;
    }();
    return clock.elapsed() + 1;
  }

  // The memory reads an unknown write itself at its bound, and again while that read goes
  // unanswered for as long as it takes (a read of any screen that goes through, the server answering
  // again, brings the next one forward), so that its mark ends though no screen reads it. Signed
  // out, it rests: a sign-in of the same store takes it up again.
  void readPastBound(const EntryPtr& e) {
    if (e->boundDue || !e->sentAt || !e->unknown || m_resting) return;
    e->boundDue = true;
    const qint64 wait = pastBound(*e) ? waitReadMs() : msLeft(*e);
    QTimer::singleShot(int(std::max<qint64>(wait, 1)), Qt::PreciseTimer, &OutcomeEvents::instance(), [e, era = m_era] {
      e->boundDue = false;
      Outcomes& o = instance();
      if (era != o.era() || !e->unknown || o.m_resting) return;
      // A timer may end a little early: a read begun before the bound decides nothing.
      if (!pastBound(*e)) {
        o.readPastBound(e);
        return;
      }
      ++e->boundReads;
      o.inTurn(e, [e, era] {
        if (era == instance().era() && e->unknown) instance().readPastBound(e);
      });
    });
  }

  // The memory's own reads go a few at a time, so that a server back after an outage, or a sign-in
  // with many writes waiting, is not asked for all of them at once. `then` runs after the read (or
  // at once when none was due).
  void inTurn(const EntryPtr& e, std::function<void()> then) {
    m_turns.push_back({e, std::move(then), m_era});
    nextTurn();
  }
  void nextTurn() {
    constexpr int kReadsAtOnce = 2;
    while (m_readsRunning < kReadsAtOnce && !m_turns.empty() && !m_resting) {
      Turn turn = std::move(m_turns.front());
      m_turns.pop_front();
      if (turn.era != m_era) continue;
      if (!turn.e->unknown || turn.e->sending || turn.e->reading) {
        if (turn.then) turn.then();
        continue;
      }
      ++m_readsRunning;
      [](Turn turn) -> QCoro::Task<> {
        co_await serverRead(turn.e);
        Outcomes& o = instance();
        if (turn.era == o.era()) --o.m_readsRunning;
        if (turn.then) turn.then();
        o.nextTurn();
      }(std::move(turn));
    }
  }

  // A row that may be the write but cannot show it: the memory's own read decides, after the
  // screen that listed it is done with its rows.
  void checkCandidate(const EntryPtr& e) {
    e->checking = true;
    QTimer::singleShot(0, &OutcomeEvents::instance(), [e] {
      [](EntryPtr e) -> QCoro::Task<> {
        if (e->unknown && !e->sending) co_await serverRead(e);
        e->checking = false;
      }(e);
    });
  }

  // A read went through: the server answers again. A write whose read past its bound failed is
  // read now rather than at its next turn.
  void serverAnswers() {
    for (const EntryPtr& e : m_entries) {
      if (!e->unknown || !e->readFailed || e->reading || e->sending || !pastBound(*e) || e->kicked) continue;
      e->kicked = true;
      QTimer::singleShot(0, &OutcomeEvents::instance(), [e, era = m_era] {
        e->kicked = false;
        if (era == instance().era() && e->unknown) instance().inTurn(e, {});
      });
    }
  }

  void sawRecord(const QString& path, const Json* record) {
    serverAnswers();
    ++m_readSerial;
    const std::list<EntryPtr> entries = m_entries;
    for (const EntryPtr& e : entries) {
      if (!judgedBy(*e) || e->sending || !e->reread || e->reread->m_alone != path || !e->reread->m_judge) continue;
      judged(e, e->reread->m_judge(record));
    }
  }

  // ----- reads of the memory's own, for a target whose screen is gone or cannot show it

  // Reads the rows of `collection` that could be `e`'s, by the entry's own small read, and judges
  // them; false when the read failed. A read that went through but cannot show the entry judges
  // nothing (past its bound, that is all that can be known).
  static QCoro::Task<bool> readList(EntryPtr e, Reread r) {
    Outcomes& o = instance();
    const QString collection = r.m_collection;
    if (r.m_listedBy) {
      // A read of the caller's own gives every row that could be it.
      auto reading = r.m_listedBy();
      const std::optional<Json> rows = co_await reading;
      if (rows) o.sawRows(collection, *rows, false, r.m_listedShowsAbsence ? e.get() : nullptr);
      co_return rows.has_value();
    }
    if (r.m_matches) {
      // A create: the rows its list added since the read just before it went.
      if (!r.m_anyRow && !e->before.known) co_return true;
      const ListQuery list = r.m_newestIn.value_or(ListQuery{collection, {}, {}});
      auto reading = readNewRows(list, e->before);
      const std::optional<NewRows> rows = co_await reading;
      if (rows) o.sawRows(collection, rows->rows, false, rows->complete && list.showsAbsence ? e.get() : nullptr);
      co_return rows.has_value();
    }
    if (r.m_id) {
      RecordFind find = r.m_find.value_or(RecordFind{collection, {}, {}, {}, true});
      // Its own read was made already and could not tell: the list may.
      find.alone.clear();
      auto finding = findRecord(find, *r.m_id);
      const FoundRecord found = co_await finding;
      if (found.finding == Finding::Failed) co_return false;
      if (r.m_judge && o.judgedBy(*e) && !e->sending) {
        if (found.finding == Finding::Found) o.judged(e, r.m_judge(&found.record));
        else if (found.finding == Finding::Gone) o.judged(e, r.m_judge(nullptr));
      }
      co_return true;
    }
    // Rows that show the change as a whole (a conversation's messages): the list's first page.
    auto reading = readPage(ListQuery{collection, {}, {}}, 1);
    const std::optional<PageRead> page = co_await reading;
    if (page) o.sawRows(collection, page->rows, page->last, e.get());
    co_return page.has_value();
  }

  // Reads the record alone at `path` and judges it; false when the read failed.
  static QCoro::Task<bool> readRecord(QString path) {
    auto reading = ApiClient::getClient()->get(path);
    const ApiResult got = co_await reading;
    if (!got.ok() && got.error().hasAnswer() && got.error().status == 404) {
      instance().sawRecord(path, nullptr);
      co_return true;
    }
    if (readable(got) && json::at(got.body(), "data").is_object()) {
      instance().sawRecord(path, &json::at(got.body(), "data"));
      co_return true;
    }
    co_return false;
  }

  // Reads what `e` wrote the way the memory reads it for itself and judges it. A read begun at or
  // after its bound decides it: shown, it landed; shown absent (every row that could be it ruled
  // out), it was not stored; answered by the server without being able to tell (a row that could be
  // it and cannot prove it, an answer that names no end, too many pages, a refusal), or nothing can
  // show it, it can no longer arrive and is not confirmed. Only a read the server did not answer
  // decides nothing: it is tried again.
  static QCoro::Task<Seen> serverRead(EntryPtr e) {
    if (!e->reread) co_return Seen::Unread;
    Outcomes& o = instance();
    // No read goes while no one is signed in.
    if (o.m_resting) co_return Seen::Unread;
    if (e->reading) {
      // A read of it is out already (the memory's own at the bound, a wait's, a check's): this one
      // takes its answer rather than asking the same again.
      const quint64 era = o.era();
      while (e->reading && era == o.era()) {
        auto ended = signalOrGone(&OutcomeEvents::instance(), &OutcomeEvents::readEnded);
        co_await ended;
      }
      if (era != o.era()) co_return Seen::Unread;
      // One begun before the bound decides nothing: past it, a read begun now does.
      if (!(e->unknown && pastBound(*e) && !e->lastReadDeciding) || e->reading) co_return e->lastRead;
    }
    const Reread r = *e->reread;
    const quint64 era = o.era();
    const bool deciding = pastBound(*e);
    const quint64 start = ++o.m_readSerial;
    const quint64 unansweredBefore = ApiClient::readsUnanswered();
    e->reading = true;
    e->shownNothing = false;
    const Seen seen = co_await readOnce(e, r, start);
    e->reading = false;
    e->lastRead = seen;
    e->lastReadDeciding = deciding;
    Q_EMIT OutcomeEvents::instance().readEnded();
    if (era != o.era()) co_return Seen::Unread;
    // Every read made meanwhile was answered (another screen's failing too leaves it to a next read).
    const bool answered = ApiClient::readsUnanswered() == unansweredBefore;
    const bool nothingShows = e->shownNothing || r.m_unshowable || e->ownedOnly;
    // The read did not go through (for what "تحقق" says); only one the server did not answer is
    // tried again past the bound.
    e->readFailed = e->unknown && seen == Seen::Unread && !nothingShows;
    const bool cannotTell = nothingShows || (seen == Seen::Unread && answered);
    if (!deciding || !e->unknown) co_return seen;
    if (seen == Seen::NotYet) o.decide(e, Fate::NotStored);
    else if (seen == Seen::Unread && cannotTell) o.decide(e, Fate::Unshown);
    co_return seen;
  }

  static QCoro::Task<Seen> readOnce(EntryPtr e, Reread r, quint64 start) {
    Outcomes& o = instance();
    if (r.m_unshowable || e->ownedOnly) co_return Seen::Unread;
    if (r.m_read) {
      const Seen seen = co_await r.m_read();
      if (!o.judgedBy(*e)) co_return e->fate == Fate::Landed ? Seen::Landed : seen;
      o.judged(e, seen, r.m_foundIn);
      co_return e->judgedAt >= start ? e->lastSeen : Seen::Unread;
    }
    bool through = false;
    if (!r.m_alone.isEmpty()) {
      through = co_await readRecord(r.m_alone);
      // A record read that failed says nothing of the list either: the next read tries the record
      // again rather than walking every page of its list (thousands of orders) meanwhile.
      if (!through) co_return o.judgedBy(*e) ? Seen::Unread : Seen::Landed;
    }
    // The record alone shows more than its row: the list is read only when it could not tell.
    if (o.judgedBy(*e) && e->judgedAt < start && !r.m_collection.isEmpty()) {
      auto reading = readList(e, r);
      through = co_await reading || through;
    }
    if (!o.judgedBy(*e)) co_return e->fate == Fate::Landed || e->lastSeen == Seen::Landed ? Seen::Landed : Seen::NotYet;
    if (e->judgedAt >= start) co_return e->lastSeen;
    // Read, and it cannot show this write (a password, a file, a flag its rows leave out): nothing
    // ever will, and past its bound it can no longer arrive.
    if (through) e->shownNothing = true;
    co_return Seen::Unread;
  }

  // The widget that shows what the caller's own read reads.
  static QPointer<QWidget> showerOf(const Reread& caller, QWidget* sender) {
    if (caller.m_page) return QPointer<QWidget>(caller.m_page.data());
    if (caller.m_screen) return caller.m_screen;
    return sender;
  }

  // The read after a write whose answer never came: the screen's own read while it answers (it
  // shows what it reads), then the memory's when that could not tell.
  static QCoro::Task<Seen> readAgain(EntryPtr e, Reread caller, QPointer<QWidget> sender) {
    Outcomes& o = instance();
    const QPointer<QWidget> shower = showerOf(caller, sender);
    const quint64 era = o.era();
    const quint64 start = ++o.m_readSerial;
    if (caller.m_shownBy && shower) {
      const Seen seen = co_await caller.m_shownBy();
      // Signed out meanwhile: nothing more is read for a session that is over.
      if (era != o.era()) co_return Seen::Unread;
      if (!e->unknown) co_return e->fate == Fate::Landed ? Seen::Landed : Seen::Unread;
      if (seen == Seen::Landed) {
        o.judged(e, Seen::Landed, caller.m_foundIn);
        co_return Seen::Landed;
      }
      // Its read failed: not tried again at once.
      if (seen == Seen::Unread) co_return Seen::Unread;
      // A read that judges the target itself said it is not there (yet); a page load that went
      // through only says so when the memory judged its rows.
      if (caller.m_shownJudges) {
        o.judged(e, seen);
        co_return seen;
      }
      if (e->judgedAt >= start) co_return e->lastSeen;
      // It went through but could not show the target (a page that does not hold the row).
    }
    const Seen seen = co_await serverRead(e);
    if (era != o.era()) co_return Seen::Unread;
    co_return seen;
  }

  // The read before a write that follows a landing the user was not shown: the screen's own read
  // first while it answers (it shows what it reads and tells the memory), then the memory's own.
  static QCoro::Task<> readNow(QList<EntryPtr> entries, Reread caller, QPointer<QWidget> sender) {
    Outcomes& o = instance();
    const quint64 era = o.era();
    const quint64 start = ++o.m_readSerial;
    const QPointer<QWidget> shower = showerOf(caller, sender);
    if (caller.m_shownBy && !caller.m_shownJudges && shower) co_await caller.m_shownBy();
    for (const EntryPtr& e : entries) {
      if (era != o.era()) co_return;
      if (!o.judgedBy(*e) || e->sending || e->judgedAt >= start) continue;
      co_await serverRead(e);
    }
  }

  // How waiting for earlier writes ended.
  enum class WaitEnd { Decided, Stopped, Gone };

  // Holds a write back while earlier ones in `entries` may still arrive: reads each now and while
  // it waits (a read showing it ends the wait at once), and past each one's bound a read decides
  // it. The sender shows the wait (the seconds left, and a way to stop) once a first read could not
  // end it.
  static QCoro::Task<WaitEnd> waitForEarlier(QList<EntryPtr> entries, Change change, QPointer<QWidget> sender) {
    Outcomes& o = instance();
    const quint64 era = o.era();
    QPointer<EarlierWritePanel> panel;
    const auto closePanel = [&panel] {
      if (panel) {
        panel->hide();
        panel->deleteLater();
      }
    };
    for (;;) {
      for (const EntryPtr& e : entries) {
        if (!e->unknown || e->sending) continue;
        co_await serverRead(e);
        if (!sender || era != o.era()) {
          closePanel();
          co_return WaitEnd::Gone;
        }
      }
      qint64 left = 0;
      bool failed = false;
      bool open = false;
      for (const EntryPtr& e : entries) {
        if (!e->unknown) continue;
        open = true;
        left = std::max(left, msLeft(*e));
        failed = failed || e->readFailed;
      }
      if (!open) break;
      if (!panel) panel = new EarlierWritePanel(sender, change);
      panel->showState(left, failed);
      // The next read: on the way to the bound now and then, at the bound itself, and past it again
      // while reads fail.
      const qint64 next = left > 0 ? std::min<qint64>(left, waitReadMs()) : waitReadMs();
      auto pausing = pauseOrStop(panel, int(next));
      const bool goOn = co_await pausing;
      if (!sender || era != o.era()) {
        closePanel();
        co_return WaitEnd::Gone;
      }
      if (!goOn) {
        closePanel();
        co_return WaitEnd::Stopped;
      }
    }
    closePanel();
    co_return WaitEnd::Decided;
  }

  // What a create's list holds just before it goes: its newest rows (a read of the caller's own
  // gives every row that could match).
  static QCoro::Task<> rememberListed(EntryPtr e, Reread r) {
    if (r.m_listedBy) {
      auto reading = r.m_listedBy();
      e->before = ListedIds::of(co_await reading);
      co_return;
    }
    auto reading = readBefore(r.m_newestIn.value_or(ListQuery{r.m_collection, {}, {}}));
    const std::optional<ListedIds> listed = co_await reading;
    e->before = listed.value_or(ListedIds{});
  }

  static QCoro::Task<Sent> send(QWidget* sender, ApiRequest request, Reread reread);
  static QWidget* screenOf(QWidget* sender, const Reread& reread);
  static QCoro::Task<Checked> checkWrite(QString key, std::optional<ApiRequest> write);

  // ----- questions of the screens

  bool unknownAt(const QString& key) const {
    for (const EntryPtr& e : m_entries)
      if (e->unknown && !e->ownedOnly && e->key == key) return true;
    return false;
  }

  bool writing(const QString& record, const QString& part) const {
    for (const EntryPtr& e : m_entries)
      if (e->out && !e->ownedOnly && e->record == record && (part.isEmpty() || e->fields.isEmpty() || e->fields.contains(part)))
        return true;
    return false;
  }

  bool unknownRow(const QString& collection, qint64 id) const {
    for (const EntryPtr& e : m_entries)
      if (e->unknown && e->reread && !e->ownedOnly && e->reread->m_collection == collection && e->reread->m_id == id) return true;
    return false;
  }

  bool unknownCreateIn(const QString& collection) const {
    for (const EntryPtr& e : m_entries)
      if (e->unknown && e->reread && e->reread->m_matches && e->reread->m_collection == collection) return true;
    return false;
  }

  bool unknownIn(const QString& collection) const {
    for (const EntryPtr& e : m_entries)
      if (e->unknown && e->reread && !e->ownedOnly && e->reread->m_collection == collection) return true;
    return false;
  }

  // Whether `now`, sent with `reread`, means what the entry's write meant: the same wanted state for
  // two switches of a flag (whatever they send), the same target for a create, else the same
  // request.
  static bool sameAsLast(const Entry& e, const Reread& reread, const ApiRequest& now) {
    if (!e.last) return false;
    if (reread.m_wants && e.reread && e.reread->m_wants) return *reread.m_wants == *e.reread->m_wants;
    if (reread.change() == Change::Create) return e.key == reread.key(now);
    return sameRequest(*e.last, now);
  }

  // What a write decided not confirmed found that could be it, in the user's words (empty: none).
  static QString maybeOf(const Entry& e) {
    if (e.maybe.is_null() || !e.reread || !e.reread->m_describe) return {};
    return e.reread->m_describe(e.maybe);
  }

  void unconfirmedAsked(const QString& key) {
    for (const EntryPtr& e : m_entries)
      if (e->key == key) e->askPending = false;
  }

  void landingShown(const QString& key, const std::optional<ApiRequest>& write) {
    for (const EntryPtr& e : m_entries)
      if (e->key == key && (!write || (e->last && sameRequest(*e->last, *write)))) e->landedUnseen = false;
  }

  // The latest write of `key` whose outcome is unknown, as it went.
  std::optional<ApiRequest> heldWrite(const QString& key) const {
    std::optional<ApiRequest> held;
    for (const EntryPtr& e : m_entries)
      if (e->unknown && e->key == key) held = e->last;
    return held;
  }

  QStringList heldValues(const QString& collection, const char* key) const {
    QStringList out;
    for (const EntryPtr& e : m_entries) {
      if (!e->unknown || !e->reread || !e->reread->m_matches || e->reread->m_collection != collection) continue;
      if (!e->last || !e->last->json) continue;
      const QString value = json::text(json::at(*e->last->json, key)).trimmed();
      if (!value.isEmpty() && !out.contains(value)) out.append(value);
    }
    return out;
  }

  quint64 landedSerial() const { return m_landedSerial; }

  QList<ApiRequest> ownUnconfirmed(const QString& key) const {
    QList<ApiRequest> out;
    for (const EntryPtr& e : m_entries)
      if (e->fate == Fate::Unshown && e->last && !e->ownedOnly && (e->key == key || e->record == key)) out.append(*e->last);
    return out;
  }

  QList<ApiRequest> ownLandings(const QString& key, quint64 since) const {
    QList<std::pair<quint64, ApiRequest>> found;
    for (const EntryPtr& e : m_entries)
      if (e->fate == Fate::Landed && e->landedAt > since && e->last && !e->ownedOnly && (e->key == key || e->record == key))
        found.append({e->serial, *e->last});
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<ApiRequest> out;
    for (const auto& [serial, request] : found) out.append(request);
    return out;
  }
  // The serial the next read will be judged at: an entry judged at or after it was read since.
  quint64 nextReadSerial() const { return m_readSerial + 1; }

  bool anyUnknown(const QWidget* root) const {
    for (const EntryPtr& e : m_entries) {
      if (!e->unknown) continue;
      for (const QPointer<QWidget>& w : e->senders)
        if (w && (w == root || root->isAncestorOf(w))) return true;
    }
    return false;
  }

  // The writes of `key` (a record's key without a part: every part of it) that went unanswered,
  // decided or not; with `write`, only those that went as that request.
  // Each send is decided on its own: of the writes of one target (and with `write`, of one request)
  // whose answer never came, only the latest is taken, so that an older one's decision never hides
  // a later landing.
  QList<EntryPtr> unansweredOf(const QString& key, const std::optional<ApiRequest>& write) const {
    QHash<QString, EntryPtr> latest;
    for (const EntryPtr& e : m_entries) {
      if (!(e->key == key || (!e->ownedOnly && e->record == key))) continue;
      if (write && !(e->last && sameRequest(*e->last, *write))) continue;
      if (!e->unknown && e->fate == Fate::Open) continue;
      EntryPtr& slot = latest[e->key];
      if (!slot || slot->serial < e->serial) slot = e;
    }
    return latest.values();
  }

  static Checked checkedOf(const QList<EntryPtr>& there) {
    Checked c;
    if (there.isEmpty()) {
      c.unknownWrite = true;
      return c;
    }
    bool notStored = false;
    bool unshown = false;
    bool open = false;
    for (const EntryPtr& e : there) {
      if (e->unknown) {
        open = true;
        c.msLeft = std::max<int>(c.msLeft, int(msLeft(*e)));
        c.readFailed = c.readFailed || e->readFailed;
      }
      notStored = notStored || e->fate == Fate::NotStored;
      unshown = unshown || e->fate == Fate::Unshown;
    }
    c.fate = open ? Fate::Open : notStored ? Fate::NotStored : unshown ? Fate::Unshown : Fate::Landed;
    if (c.fate == Fate::Unshown)
      for (const EntryPtr& e : there)
        if (e->fate == Fate::Unshown && c.maybe.isEmpty()) c.maybe = maybeOf(*e);
    return c;
  }

  // A write answered as done: what reads found of earlier writes has been overtaken. It settles
  // none of them: only a read does.
  void answered(const EntryPtr& e) {
    for (const EntryPtr& other : earlier(e, [](const Entry&) { return true; })) other->landedUnseen = false;
  }

  void signedInTo(const QString& store) {
    if (!m_store.isEmpty() && m_store != store) forget();
    m_store = store;
    if (!std::exchange(m_resting, false)) return;
    // The same store again: what waited while no one was signed in is read now, a few at a time.
    for (const EntryPtr& e : m_entries) {
      if (!e->unknown || e->ownedOnly) continue;
      if (pastBound(*e)) inTurn(e, [e, era = m_era] {
          if (era == instance().era() && e->unknown) instance().readPastBound(e);
        });
      else readPastBound(e);
    }
  }

  // Signed out: no read goes until a sign-in; what may still arrive stays remembered.
  void signedOut() {
    m_resting = true;
    m_turns.clear();
  }

  // Forgets everything; a write still out when this happens leaves nothing behind when it ends.
  void forget() {
    ++m_era;
    m_turns.clear();
    m_readsRunning = 0;
    m_entries.clear();
    m_store.clear();
    Q_EMIT OutcomeEvents::instance().changed();
    Q_EMIT OutcomeEvents::instance().writingChanged();
  }
  quint64 era() const { return m_era; }
  // The entries of `collection` whose outcome is unknown and that no request of theirs is out for.
  QList<EntryPtr> unknownEntriesIn(const QString& collection) const {
    QList<EntryPtr> out;
    for (const EntryPtr& e : m_entries)
      if (e->unknown && !e->sending && !e->ownedOnly && e->reread && e->reread->m_collection == collection) out.append(e);
    return out;
  }

  // Ends a write's time on the road however it ends.
  struct Ending {
    EntryPtr e;
    ~Ending() {
      e->out = false;
      e->probing = false;
      e->sending = false;
      Q_EMIT OutcomeEvents::instance().writingChanged();
    }
  };

 private:
  void prune() {
    const qint64 t = now();
    m_entries.remove_if([t](const EntryPtr& e) {
      if (e->out || e->unknown) return false;
      if (e->ownedOnly && !e->owner) return true;
      // A decided write stays a while, so that "تحقق" still finds how it ended.
      if (e->fate != Fate::Open && t - e->decidedAt < kDecidedKeptMs) return false;
      return !e->landedUnseen && !e->askPending;
    });
  }
  std::list<EntryPtr> m_entries;
  quint64 m_landedSerial = 0;
  quint64 m_serial = 0;
  quint64 m_readSerial = 0;
  quint64 m_era = 0;
  QString m_store;  // the store the remembered writes went to
  bool m_resting = false;  // signed out: the memory reads nothing until a sign-in
  struct Turn {
    EntryPtr e;
    std::function<void()> then;
    quint64 era = 0;
  };
  std::deque<Turn> m_turns;  // the memory's own reads waiting for their turn
  int m_readsRunning = 0;
};

// ----- the road ----------------------------------------------------------------------------------

// The widget that stands for the sending screen: the page of its navigator, else its window.
QWidget* Outcomes::screenOf(QWidget* sender, const Reread& reread) {
  if (reread.m_screen) return reread.m_screen;
  if (reread.m_page) return reread.m_page;
  for (QWidget* w = sender; w; w = w->parentWidget())
    if (qobject_cast<Navigator*>(w->parentWidget())) return w;
  return sender ? sender->window() : nullptr;
}

namespace {
Sent notSentFor(NotSent why, bool landed = false) {
  Sent s{notSent(), false, true, landed};
  s.why = why;
  return s;
}

template <typename List, typename Pred>
bool anyOf(const List& list, Pred pred) {
  return std::any_of(list.cbegin(), list.cend(), pred);
}

// What the user is told once a wait for earlier writes ended: how the reads decided them.
// What the user is told once a wait for earlier writes ended: how the reads decided the latest of
// them (an older one's decision never hides a later landing).
QString decidedNotice(const QList<Outcomes::EntryPtr>& decided) {
  Outcomes::EntryPtr latest;
  for (const Outcomes::EntryPtr& e : decided)
    if (!latest || latest->serial < e->serial) latest = e;
  if (!latest) return {};
  switch (latest->fate) {
    case Fate::NotStored: return unknown::earlierNotStored();
    case Fate::Unshown: return unknown::earlierUnshown();
    case Fate::Landed: return unknown::landedNotice();
    case Fate::Open: break;
  }
  return {};
}
}  // namespace

QCoro::Task<Sent> Outcomes::send(QWidget* sender, ApiRequest request, Reread reread) {
  QPointer<QWidget> self(sender);
  Outcomes& outcomes = Outcomes::instance();
  const quint64 era = outcomes.era();
  const Change change = reread.change();
  const bool isDelete = request.method.trimmed().toUpper() == "DELETE" || change == Change::Delete;
  const EntryPtr mine = outcomes.add(reread, request, screenOf(sender, reread));
  const Ending ending{mine};
  // The screen is held from here (a wait, a read, a question) through the answer and, when none
  // comes, through the read after it.
  auto hold = std::make_unique<WriteOut>(sender, isDelete);
  const auto same = [&](const EntryPtr& e) { return sameAsLast(*e, reread, request); };

  // One press, one write: the same write on its way already is that press; a different one, or the
  // same one pressed while the earlier is read after no answer came, waits for it.
  for (;;) {
    const QList<EntryPtr> out = outcomes.earlier(mine, [](const Entry& e) { return e.out; });
    if (out.isEmpty()) break;
    if (repeatable(change) && anyOf(out, [&](const EntryPtr& e) { return !e->unknown && same(e); })) {
      // A second "تأكيد" of a delete that is out: the user learns it is under way.
      if (isDelete) showToast(sender, unknown::deleteUnderWay(), false);
      co_return notSentFor(NotSent::Pressed);
    }
    // Through a relay: the signal comes often, and more than once before this resumes.
    auto changed = signalOrGone(&OutcomeEvents::instance(), &OutcomeEvents::writingChanged);
    co_await changed;
    if (!self || era != outcomes.era()) co_return notSentFor(NotSent::Gone);
  }

  if (change != Change::Resave) {
    // Nothing goes while an earlier write of the same may still arrive: a read decides it first.
    const QList<EntryPtr> unknownBefore = outcomes.earlier(mine, [](const Entry& e) { return e.unknown; });
    if (!unknownBefore.isEmpty()) {
      auto waiting = waitForEarlier(unknownBefore, change, self);
      const WaitEnd end = co_await waiting;
      if (!self || era != outcomes.era() || end == WaitEnd::Gone) co_return notSentFor(NotSent::Gone);
      if (end == WaitEnd::Stopped) co_return notSentFor(NotSent::Cancelled);
    }
    const QList<EntryPtr> landed = outcomes.earlier(mine, [](const Entry& e) { return e.landedUnseen; });
    const bool sameLanded = anyOf(landed, same);
    // The same switch, edit or delete as one found landed by a read the user was not shown is done
    // only when a read made now shows it (the record may have changed since); a write with a step
    // of its own just before it goes reads then.
    bool shownNow = false;
    if (sameLanded && repeatable(change) && !reread.m_prepare && !isDelete) {
      mine->probing = true;
      const quint64 start = outcomes.m_readSerial + 1;
      auto reading = readNow({mine}, reread, self);
      co_await reading;
      mine->probing = false;
      if (!self || era != outcomes.era()) co_return notSentFor(NotSent::Gone);
      shownNow = mine->judgedAt >= start && mine->lastSeen == Seen::Landed;
    }
    // The user learns now what the reads found.
    for (const EntryPtr& e : landed) e->landedUnseen = false;
    const bool unaskedCreate = !repeatable(change) && !reread.m_resend;
    if (!unknownBefore.isEmpty() && !(sameLanded && unaskedCreate)) {
      const QString notice = decidedNotice(unknownBefore);
      // Said here unless what follows says it (the same done already, a question naming it).
      if (!notice.isEmpty() && !(sameLanded && (reread.m_resend || isDelete || shownNow)))
        showToast(sender, notice, notice == unknown::landedNotice());
    }
    if (sameLanded && (reread.m_resend || isDelete || shownNow)) {
      // The held write itself found stored, or the same delete or edit shown done by a read.
      showToast(sender, isDelete ? unknown::goneNotice() : unknown::landedNotice(), true);
      co_return notSentFor(NotSent::Done, true);
    }
    if (sameLanded && unaskedCreate) {
      // The same create, payment or message again after the earlier was found stored: at a counter
      // two alike are normal, so it goes on "إرسال".
      for (const EntryPtr& e : landed) {
        if (!same(e)) continue;
        const std::function<QString(const Json&)> describe =
            reread.m_describe ? reread.m_describe : e->reread ? e->reread->m_describe : nullptr;
        QString what = describe && !e->found.is_null() ? describe(e->found) : QString();
        if (what.isEmpty() && e->reread) what = e->reread->m_what;
        auto asking = askResend(sender, unknown::storedQuestion(change == Change::Create, what), unknown::sendNew());
        const bool again = co_await asking;
        if (!again) {
          // Kept: the next press of the same write asks again, as nothing new went.
          for (const EntryPtr& found : landed)
            if (same(found)) found->landedUnseen = true;
        }
        if (!self || era != outcomes.era()) co_return notSentFor(NotSent::Gone);
        if (!again) co_return notSentFor(NotSent::Cancelled);
        break;
      }
    }
  }

  if (!repeatable(change) && !reread.m_resend) {
    // The same create or action as one a read could not confirm either way: the server may hold
    // it, so it goes only on the user's word, naming what the read found that could be it.
    const QList<EntryPtr> unsure = outcomes.earlier(mine, [](const Entry& e) { return e.askPending && e.fate == Fate::Unshown; });
    for (const EntryPtr& e : unsure) {
      if (!same(e)) continue;
      auto asking = askResend(sender, unknown::unconfirmedQuestion(maybeOf(*e)));
      const bool again = co_await asking;
      if (!self || era != outcomes.era()) co_return notSentFor(NotSent::Gone);
      if (!again) co_return notSentFor(NotSent::Cancelled);
      for (const EntryPtr& asked : unsure)
        if (same(asked)) asked->askPending = false;
      break;
    }
  }

  // Just before it goes: the caller's step reads what it sets and rebuilds it over what the server
  // holds now, or finds the server holding it already.
  if (reread.m_prepare) {
    auto preparing = reread.m_prepare(self, request);
    const Prepared ready = co_await preparing;
    if (!self || era != outcomes.era()) co_return notSentFor(NotSent::Gone);
    if (ready.ready == Ready::Held) co_return notSentFor(NotSent::Held);
    if (ready.ready == Ready::Stop) co_return notSentFor(NotSent::Stopped);
    if (ready.request) {
      request = *ready.request;
      mine->last = request;
      mine->fields = fieldsOf(reread, request);
    }
  }

  // What proves it is judged against a read of its own, made just before it goes (once more when
  // it fails). Without it no read could ever prove the write: nothing goes.
  if (reread.m_readFirst) {
    bool read = co_await reread.m_readFirst();
    if (!read && self && era == outcomes.era()) read = co_await reread.m_readFirst();
    if (!self || era != outcomes.era()) co_return notSentFor(NotSent::Gone);
    if (!read) {
      showToast(sender, unknown::readBeforeFailed(), false);
      co_return notSentFor(NotSent::Stopped);
    }
  }
  if (reread.m_matches && !reread.m_anyRow) {
    // A create is proven later only against what a read just before it went listed.
    co_await rememberListed(mine, reread);
    if (self && era == outcomes.era() && !mine->before.read) co_await rememberListed(mine, reread);
    if (!self || era != outcomes.era()) co_return notSentFor(NotSent::Gone);
    // A read that went through but cannot tell what is new after it (its first page does not show
    // the newest rows) does not stop the create: only an answer that never comes leaves it unproven.
    if (!mine->before.read) {
      showToast(sender, unknown::readBeforeFailed(), false);
      co_return notSentFor(NotSent::Stopped);
    }
  }

  for (QWidget* w = sender; w; w = w->parentWidget()) mine->senders.append(w);
  mine->sending = true;
  mine->sentAt = now();
  ApiResult result = co_await ApiClient::getClient()->send(WriteAccess(), std::move(request));
  mine->sending = false;
  const bool unknown = !result.ok() && result.error().outcomeUnknown();
  // Signed out meanwhile: what this write did belongs to a session that is over.
  if (era != outcomes.era()) co_return Sent{std::move(result), unknown, false};
  if (!unknown) {
    outcomes.answeredNow(mine);
    if (readable(result)) outcomes.answered(mine);
    // A delete of a record that is gone already: the list shows what the server holds.
    if (self && isDelete && !result.ok() && result.error().hasAnswer() && result.error().status == 404 && reread.m_shownBy)
      co_await reread.m_shownBy();
    co_return Sent{std::move(result), false, false};
  }
  // Out until its read has answered: a press meanwhile waits for it, then for a read to decide it.
  outcomes.becameUnknown(mine);
  // Read at the bound by the memory itself, so that its mark ends though no screen reads it.
  outcomes.readPastBound(mine);
  const Seen seen = co_await readAgain(mine, reread, self);
  if (era != outcomes.era()) co_return Sent{std::move(result), true, false};
  const bool landed = seen == Seen::Landed && mine->fate == Fate::Landed;
  // Found by the read right after it: the sending screen says so.
  if (landed) mine->landedUnseen = false;
  // A way out waiting on this write goes on now; it asks when the outcome stays unknown.
  hold->endedUnknown(!landed);
  hold.reset();
  co_return Sent{std::move(result), true, false, landed};
}

QCoro::Task<Checked> Outcomes::checkWrite(QString key, std::optional<ApiRequest> write) {
  Outcomes& o = instance();
  const QList<EntryPtr> there = o.unansweredOf(key, write);
  const quint64 era = o.era();
  bool failed = false;
  for (const EntryPtr& e : there) {
    if (!e->unknown || e->sending) continue;
    const Seen seen = co_await serverRead(e);
    if (era != o.era()) co_return Checked{Fate::Open, 0, true, true};
    failed = failed || (e->unknown && seen == Seen::Unread && e->readFailed);
  }
  Checked c = checkedOf(there);
  c.readFailed = failed;
  co_return c;
}

QCoro::Task<Checked> checkWrite(QString key, std::optional<ApiRequest> write) {
  return Outcomes::checkWrite(std::move(key), std::move(write));
}

Checked knownOf(const QString& key, const std::optional<ApiRequest>& write) {
  return Outcomes::checkedOf(Outcomes::instance().unansweredOf(key, write));
}

QCoro::Task<> readTarget(QString key) {
  auto checking = Outcomes::checkWrite(std::move(key), std::nullopt);
  co_await checking;
}

QCoro::Task<> readUnknownIn(QString collection) {
  const QList<Outcomes::EntryPtr> held = Outcomes::instance().unknownEntriesIn(collection);
  const quint64 era = Outcomes::instance().era();
  // One read may judge several of them (the list, the record alone): each is read once.
  const quint64 start = Outcomes::instance().nextReadSerial();
  for (const Outcomes::EntryPtr& e : held) {
    if (era != Outcomes::instance().era()) co_return;
    if (e->unknown && !e->sending && e->judgedAt < start) co_await Outcomes::serverRead(e);
  }
}

QCoro::Task<Sent> send(QWidget* sender, ApiRequest request, Reread reread) {
  return Outcomes::send(sender, std::move(request), std::move(reread));
}

bool unknownAt(const QString& key) { return Outcomes::instance().unknownAt(key); }
bool writing(const QString& record, const QString& part) { return Outcomes::instance().writing(record, part); }
bool unknownRow(const QString& collection, qint64 id) { return Outcomes::instance().unknownRow(collection, id); }
bool unknownCreateIn(const QString& collection) { return Outcomes::instance().unknownCreateIn(collection); }
bool unknownIn(const QString& collection) { return Outcomes::instance().unknownIn(collection); }
std::optional<ApiRequest> heldWrite(const QString& key) { return Outcomes::instance().heldWrite(key); }
void landingShown(const QString& key, const std::optional<ApiRequest>& write) { Outcomes::instance().landingShown(key, write); }
void unconfirmedAsked(const QString& key) { Outcomes::instance().unconfirmedAsked(key); }
QStringList heldValues(const QString& collection, const char* key) { return Outcomes::instance().heldValues(collection, key); }
quint64 landedSerial() { return Outcomes::instance().landedSerial(); }
QList<ApiRequest> ownLandings(const QString& key, quint64 since) { return Outcomes::instance().ownLandings(key, since); }
QList<ApiRequest> ownUnconfirmed(const QString& key) { return Outcomes::instance().ownUnconfirmed(key); }

int landingBoundMs() {
  const HttpClient::Options& o = ApiClient::getClient()->options();
  return std::max(3 * std::max(o.connectTimeoutMs, o.receiveTimeoutMs), 3000);
}
int waitReadMs() { return std::clamp(landingBoundMs() / 6, 1000, 10000); }
void sawRows(const QString& collection, const Json& rows, bool complete) { Outcomes::instance().sawRows(collection, rows, complete); }
void sawRecord(const QString& path, const Json* record) { Outcomes::instance().sawRecord(path, record); }

bool rowUnknown(const ListPage* page, qint64 id) {
  return page && Outcomes::instance().unknownRow(page->list()->config().path, id);
}

bool anyUnknown(QWidget* anywhere) { return anywhere && Outcomes::instance().anyUnknown(anywhere); }

void forgetOutcomes() { Outcomes::instance().forget(); }

QString currentStore() {
  return ApiClient::baseUrl().toString(QUrl::StripTrailingSlash) + QLatin1Char('#') +
         Preferences::instance().text(QStringLiteral("business_id")).trimmed();
}

void signedInTo(const QString& store) { Outcomes::instance().signedInTo(store); }
void signedOut() { Outcomes::instance().signedOut(); }

// ----- screens that follow decisions ------------------------------------------------------------

bool Decision::in(const QString& list) const {
  if (list.isEmpty()) return false;
  const auto under = [&list](const QString& path) {
    // A record of the list ("/v1/store/dues/7"), or rows kept apart under one ("…/7#collections").
    return path == list || (path.startsWith(list) && (path.at(list.size()) == QLatin1Char('/') || path.at(list.size()) == QLatin1Char('#')));
  };
  return under(collection) || under(alone);
}

namespace {
const QObject* g_ownRead = nullptr;  // the screen whose own read the memory is being told
}  // namespace

OwnRead::OwnRead(const QObject* screen) : m_was(std::exchange(g_ownRead, screen)) {}
OwnRead::~OwnRead() { g_ownRead = m_was; }

void followDecisions(QObject* screen, std::function<bool(const Decision&)> shows,
                     std::function<void(const QList<Decision>& decided)> readAgain) {
  auto due = std::make_shared<QList<Decision>>();
  QObject::connect(&OutcomeEvents::instance(), &OutcomeEvents::decided, screen,
                   [screen, shows = std::move(shows), readAgain = std::move(readAgain), due](const Decision& d) {
                     if (g_ownRead == screen || !shows(d)) return;
                     due->append(d);
                     if (due->size() > 1) return;
                     // After the read that decided it is done with its rows: the screen's own read
                     // comes after, and several decided at once read once.
                     QTimer::singleShot(0, screen, [readAgain, due] { readAgain(std::exchange(*due, {})); });
                   });
}

void followDecisions(QObject* screen, std::function<bool(const Decision&)> shows, std::function<void()> readAgain) {
  followDecisions(screen, std::move(shows), [readAgain = std::move(readAgain)](const QList<Decision>&) { readAgain(); });
}

// ----- notes -------------------------------------------------------------------------------------

void showWhile(QWidget* note, std::function<bool()> marked) {
  if (!note) return;
  note->setVisible(marked());
  QObject::connect(&OutcomeEvents::instance(), &OutcomeEvents::changed, note,
                   [note, marked = std::move(marked)] { note->setVisible(marked()); });
}

UnknownNote::UnknownNote(QWidget* parent, QString text) : QFrame(parent) {
  setObjectName(QStringLiteral("unknownChangeNote"));
  // Styled by a property, so that a screen may name its note as it likes.
  setProperty("unknownNote", true);
  setStyleSheet(QStringLiteral("QFrame[unknownNote=\"true\"] { background: #FFF7E6; border: 1px solid %1; border-radius: 10px; }")
                    .arg(Palette::warning.name()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 6, 10, 6);
  m_label = plainLabel(text.isEmpty() ? unknown::changeNote() : text);
  m_label->setWordWrap(true);
  m_label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; background: transparent; border: none; }")
                             .arg(Palette::text.name()));
  row->addWidget(m_label, 1);
  hide();
}

namespace {

// Covers a control while a write to its record is out: it takes the presses meant for it and shows
// a spinner over it. The control itself is left as the screen sets it.
class BusyCover final : public QWidget {
 public:
  explicit BusyCover(QWidget* control) : QWidget(control) {
    setObjectName(QStringLiteral("writingCover"));
    setToolTip(unknown::savingNow());
    setCursor(Qt::BusyCursor);
    m_spinner = new Spinner(this, 16, 2, Palette::primary);
    hide();
  }
  void place() {
    QWidget* control = parentWidget();
    setGeometry(control->rect());
    const QSize s = m_spinner->size();
    // A wide button keeps its text readable: the spinner sits at its start.
    const bool wide = control->width() > 3 * control->height();
    const int x = !wide ? (width() - s.width()) / 2
                        : control->layoutDirection() == Qt::RightToLeft ? width() - s.width() - 12 : 12;
    m_spinner->move(x, (height() - s.height()) / 2);
    raise();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }

 private:
  Spinner* m_spinner = nullptr;
};

class WritingHold final : public QObject {
 public:
  WritingHold(QWidget* control, QString record, QString part)
      : QObject(control), m_control(control), m_record(std::move(record)), m_part(std::move(part)) {
    setObjectName(QStringLiteral("writingHold"));
    m_cover = new BusyCover(control);
    watch(control);
    connect(&OutcomeEvents::instance(), &OutcomeEvents::writingChanged, this, [this] { redraw(); });
    redraw();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Resize:
        if (watched == m_control && m_cover->isVisible()) m_cover->place();
        return false;
      case QEvent::ChildPolished:
        // A button added to the control later (a card's menu built on first use) is held too.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()); child && child != m_cover) watch(child);
        return false;
      // A key or a click that would press the control (a card's body, a button inside it that has
      // the focus), however it reaches it, does nothing while its record is being written.
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return m_cover->isVisible() && watched != m_cover && !m_cover->isAncestorOf(qobject_cast<QWidget*>(watched));
      default: return false;
    }
  }

 private:
  void redraw() {
    const bool busy = writing(m_record, m_part);
    if (busy) m_cover->place();
    m_cover->setVisible(busy);
  }
  // Filters `w` and every widget inside it.
  void watch(QWidget* w) {
    w->installEventFilter(this);
    for (QWidget* child : w->findChildren<QWidget*>())
      if (child != m_cover && !m_cover->isAncestorOf(child)) child->installEventFilter(this);
  }
  QWidget* m_control;
  QString m_record;
  QString m_part;
  BusyCover* m_cover;
};

}  // namespace

void holdWhileWriting(QWidget* control, QString record, QString part) {
  if (!control || record.isEmpty()) return;
  new WritingHold(control, std::move(record), std::move(part));
}

void holdWhileWriting(QWidget* control, const ListPage* page, const Json& row, QString part) {
  const std::optional<qint64> id = idOf(row);
  if (!page || !id) return;
  holdWhileWriting(control, recordKey(page->list()->config().path, *id), std::move(part));
}

void UnknownNote::follow(QStringList keys) {
  showWhile(this, [keys] {
    return std::any_of(keys.cbegin(), keys.cend(), [](const QString& key) { return unknownAt(key); });
  });
}

}  // namespace kit
