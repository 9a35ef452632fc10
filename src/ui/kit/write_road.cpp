#include "ui/kit/write_road.h"

#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/leave_guard.h"
#include "ui/navigator.h"
#include "ui/result_relay.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <list>
#include <memory>

namespace kit {

// ----- Reread ------------------------------------------------------------------------------------

Reread::Reread(Change change, Read read) : m_change(change), m_read(std::move(read)) {}

Reread Reread::nothingShown(Change change) {
  Reread r(change, []() -> QCoro::Task<Seen> { co_return Seen::Unread; });
  r.m_remembered = false;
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

Reread Reread::row(ListPage* page, Change change, qint64 id, Landed landed) {
  const ListConfig* config = page ? &page->list()->config() : nullptr;
  Reread r = record(change, config ? config->path : QString(), id, std::move(landed));
  r.m_page = page;
  r.shownByReloading(page);
  if (config) {
    if (config->recordsAlone) r.m_alone = config->path + QLatin1Char('/') + QString::number(id);
    // The memory reads the list as the page does, every page of it, without the page's filters.
    r.m_listedBy = [path = config->path, rows = config->rows]() { return readEveryPage(path, {}, rows); };
  }
  return r;
}

Reread Reread::rowFlag(ListPage* page, qint64 id, QString key, bool on) {
  Reread r = row(page, Change::Switch, id, [key, on](const Json* row) {
    return row && lenient::flag(json::at(*row, key.toStdString().c_str())) == on;
  });
  r.m_part = key;
  r.m_wants = on;
  return r;
}

Reread Reread::rowGone(ListPage* page, qint64 id) {
  return row(page, Change::Delete, id, [](const Json* row) { return row == nullptr; });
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

Reread& Reread::asking(QString question) {
  m_question = std::move(question);
  return *this;
}

Reread& Reread::readBy(Read read) {
  m_read = std::move(read);
  return *this;
}

Reread& Reread::listedBy(ListRead read) {
  m_listedBy = std::move(read);
  return *this;
}

Reread& Reread::anyRow() {
  m_anyRow = true;
  return *this;
}

Reread& Reread::askedAlready() {
  m_asked = true;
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

Reread& Reread::sameWhen(std::function<bool(const ApiRequest& earlier, const ApiRequest& now)> same) {
  m_same = std::move(same);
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

ListedIds ListedIds::of(const std::optional<Json>& rows) {
  ListedIds listed;
  listed.known = rows.has_value();
  if (!rows) return listed;
  for (const Json& row : *rows)
    if (const std::optional<qint64> id = idOf(row)) {
      listed.ids.insert(*id);
      listed.newest = std::max(listed.newest, *id);
    }
  return listed;
}

// ----- reading every page ------------------------------------------------------------------------

namespace {

// An answer the server gave as a success (an explicit `"status": false` is none).
bool readable(const ApiResult& r) {
  return r.ok() && r.body().is_object() && !(json::at(r.body(), "status").is_boolean() && !lenient::flag(json::at(r.body(), "status")));
}

// The last page a list answer names (`pagination.last_page`, or a paginator's under `data`).
std::optional<qint64> lastPageNamed(const Json& answer) {
  for (const Json* paging : {&json::at(answer, "pagination"), &json::at(answer, "data")})
    if (const std::optional<qint64> last = lenient::integerFromText(json::at(*paging, "last_page"))) return last;
  return std::nullopt;
}

}  // namespace

QCoro::Task<std::optional<Json>> readEveryPage(QString path, QueryItems query,
                                               std::function<std::optional<Json>(const Json& answer)> rows, int maxPages) {
  Json all = Json::array();
  for (int page = 1; page <= maxPages; ++page) {
    QueryItems asked = query;
    // A query that carries `page` has it numbered on every page; else the first page goes without.
    bool numbered = false;
    for (auto& [key, value] : asked)
      if (key == QLatin1String("page")) {
        value = QString::number(page);
        numbered = true;
      }
    if (!numbered && page > 1) asked.append({QStringLiteral("page"), QString::number(page)});
    auto reading = ApiClient::getClient()->get(path, asked);
    const ApiResult got = co_await reading;
    if (!readable(got)) co_return std::nullopt;
    std::optional<Json> these;
    if (rows) {
      these = rows(got.body());
    } else if (const Json* listed = envelope::listRows(got.body())) {
      these = *listed;
    }
    if (!these || !these->is_array()) co_return std::nullopt;
    for (const Json& row : *these) all.push_back(row);
    if (these->empty()) co_return all;
    // A paginator (rows under `data.data`) that names no last page goes on to its first empty page;
    // any other answer without one is the whole list.
    const std::optional<qint64> last = lastPageNamed(got.body());
    const bool paginator = json::at(json::at(got.body(), "data"), "data").is_array();
    if (last ? page >= *last : !paginator) co_return all;
  }
  // More pages than a read of the app's own should walk: nothing is known of the rest.
  co_return std::nullopt;
}

// ----- the memory --------------------------------------------------------------------------------

OutcomeEvents& OutcomeEvents::instance() {
  static OutcomeEvents* one = new OutcomeEvents;
  return *one;
}

namespace {

// The question before a write to a target whose earlier write has an unknown outcome.
QString unknownQuestion(Change change, bool same) {
  switch (change) {
    case Change::Create: return unknown::resendQuestion();
    case Change::Switch: return unknown::switchQuestion();
    case Change::Delete: return unknown::deleteQuestion();
    case Change::Edit:
    case Change::Resave: return unknown::editQuestion();
    case Change::Action: return same ? unknown::actionQuestion() : unknown::otherActionQuestion();
  }
  return unknown::resendQuestion();
}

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

// Whether `now` means what `earlier` meant (see Reread::sameWhen).
bool sameWrite(const Reread& reread, const ApiRequest& earlier, const ApiRequest& now) {
  if (reread.change() == Change::Create) return true;
  return sameRequest(earlier, now);
}

}  // namespace

class Outcomes final {
 public:
  struct Entry {
    QString key;
    std::optional<Reread> reread;  // of the write that went last
    std::optional<ApiRequest> last;  // that write, as it went
    bool out = false;      // a write to it is out or being asked about: a second press sends nothing
    bool sending = false;  // its request is on the wire: no read judges it meanwhile
    bool unknown = false;
    // Found landed by a read the user was not shown (a list's load, a read of the memory's own):
    // the next write to it is judged against it, and the user told.
    bool landedUnseen = false;
    Json found;  // the row that proved a create
    // A read listed a row that may be it but cannot show enough (an invoice's lines): the memory
    // reads it for itself, once per such read.
    bool candidate = false;
    bool checking = false;
    // What the last read that could judge it said (Unread: none could).
    Seen lastSeen = Seen::Unread;
    // Not remembered beyond the screen that sent it (a write whose effect nothing reads).
    QPointer<QWidget> owner;
    bool ownedOnly = false;
    // A create: what a read just before it went listed.
    ListedIds before;
    // The sending widget and those that held it when it went.
    QList<QPointer<QWidget>> senders;
  };
  using EntryPtr = std::shared_ptr<Entry>;

  static Outcomes& instance() {
    static Outcomes* one = new Outcomes;
    return *one;
  }

  EntryPtr entry(const QString& key, QWidget* owner, bool ownedOnly) {
    prune();
    const QString full = ownedOnly ? QStringLiteral("screen %1 ").arg(quintptr(owner), 0, 16) + key : key;
    for (const EntryPtr& e : m_entries)
      if (e->key == full) return e;
    auto e = std::make_shared<Entry>();
    e->key = full;
    e->owner = owner;
    e->ownedOnly = ownedOnly;
    m_entries.push_back(e);
    return e;
  }

  EntryPtr find(const QString& key) const {
    for (const EntryPtr& e : m_entries)
      if (e->key == key) return e;
    return nullptr;
  }

  void setUnknown(const EntryPtr& e, bool unknown) {
    const bool was = e->unknown;
    e->unknown = unknown;
    if (e->reread && e->reread->m_note) e->reread->m_note->setVisible(unknown);
    if (was != unknown) Q_EMIT OutcomeEvents::instance().changed();
  }

  // A read found the write landed: the mark goes everywhere, and the record's forms learn it.
  void foundLanded(const EntryPtr& e) {
    if (!e->unknown) return;
    e->landedUnseen = true;
    e->lastSeen = Seen::Landed;
    ++m_landedSerial;
    if (e->reread && e->reread->m_id && !e->reread->m_collection.isEmpty())
      m_landedRecords.insert(recordKey(e->reread->m_collection, *e->reread->m_id), m_landedSerial);
    Q_EMIT OutcomeEvents::instance().foundLanded();
    setUnknown(e, false);
  }

  // ----- what reads showed

  Seen judgeRows(Entry& e, const Json& rows, bool complete) const {
    const Reread& r = *e.reread;
    if (r.m_rows) return r.m_rows(rows);
    if (r.m_matches) {
      // Only a row absent from the read before the write proves it: an older one with the same
      // values is another record.
      if (!r.m_anyRow && !e.before.known) return Seen::Unread;
      bool maybe = false;
      for (const Json& row : rows) {
        if (!r.m_anyRow) {
          const std::optional<qint64> id = idOf(row);
          if (!id || !e.before.addedSince(*id)) continue;
        }
        const Seen seen = r.m_matches(row);
        if (seen == Seen::Landed) {
          e.found = row;
          return Seen::Landed;
        }
        if (seen == Seen::Unread) {
          maybe = true;
          e.candidate = true;
        }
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

  void sawRows(const QString& collection, const Json& rows, bool complete) {
    if (!rows.is_array()) return;
    const std::list<EntryPtr> entries = m_entries;
    for (const EntryPtr& e : entries) {
      if (!e->unknown || e->sending || !e->reread || e->reread->m_collection != collection) continue;
      e->candidate = false;
      const Seen seen = judgeRows(*e, rows, complete);
      if (seen != Seen::Unread) e->lastSeen = seen;
      if (seen == Seen::Landed) foundLanded(e);
      if (seen == Seen::Unread && e->candidate && !e->checking) checkCandidate(e);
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

  void sawRecord(const QString& path, const Json* record) {
    const std::list<EntryPtr> entries = m_entries;
    for (const EntryPtr& e : entries) {
      if (!e->unknown || e->sending || !e->reread || e->reread->m_alone != path || !e->reread->m_judge) continue;
      const Seen seen = e->reread->m_judge(record);
      if (seen != Seen::Unread) e->lastSeen = seen;
      if (seen == Seen::Landed) foundLanded(e);
    }
  }

  // ----- reads of the memory's own, for a target whose screen is gone or cannot show it

  // The rows of `collection`: by `listedBy` when given, else every page of GET of the path.
  static QCoro::Task<std::optional<Json>> listed(QString collection, Reread::ListRead listedBy) {
    if (listedBy) co_return co_await listedBy();
    auto reading = readEveryPage(collection);
    co_return co_await reading;
  }

  // Reads the rows of `collection` and judges them; false when the read failed.
  static QCoro::Task<bool> readRows(QString collection, Reread::ListRead listedBy) {
    auto reading = listed(collection, std::move(listedBy));
    const std::optional<Json> rows = co_await reading;
    if (rows) instance().sawRows(collection, *rows, true);
    co_return rows.has_value();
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

  static QCoro::Task<Seen> serverRead(EntryPtr e) {
    if (!e->reread) co_return Seen::Unread;
    const Reread r = *e->reread;
    if (r.m_read) {
      const Seen seen = co_await r.m_read();
      if (!e->unknown) co_return Seen::Landed;
      if (seen == Seen::Landed) {
        if (r.m_foundIn && !r.m_foundIn->is_null()) e->found = *r.m_foundIn;
        instance().foundLanded(e);
      }
      co_return seen;
    }
    e->lastSeen = Seen::Unread;
    if (!r.m_alone.isEmpty()) co_await readRecord(r.m_alone);
    // The record alone shows more than its row: the list is read only when it could not tell.
    if (e->unknown && e->lastSeen == Seen::Unread && !r.m_collection.isEmpty()) co_await readRows(r.m_collection, r.m_listedBy);
    if (!e->unknown) co_return Seen::Landed;
    co_return e->lastSeen;
  }

  // The read after a write whose answer never came, or before one that follows it: the screen's
  // own read while it answers (it shows what it reads), then the memory's when that could not tell.
  static QCoro::Task<Seen> readAgain(EntryPtr e, Reread caller, QPointer<QWidget> sender) {
    QPointer<QWidget> shower = caller.m_page ? QPointer<QWidget>(caller.m_page.data())
                                             : caller.m_screen ? caller.m_screen : sender;
    const quint64 era = instance().era();
    e->lastSeen = Seen::Unread;
    if (caller.m_shownBy && shower) {
      const Seen seen = co_await caller.m_shownBy();
      // Signed out meanwhile: nothing more is read for a session that is over.
      if (era != instance().era()) co_return Seen::Unread;
      if (!e->unknown) co_return Seen::Landed;
      if (seen == Seen::Landed) {
        if (caller.m_foundIn && !caller.m_foundIn->is_null()) e->found = *caller.m_foundIn;
        instance().foundLanded(e);
        co_return Seen::Landed;
      }
      // Its read failed: not tried again at once.
      if (seen == Seen::Unread) co_return Seen::Unread;
      // A read that judges the target itself said it is not there; a page load that went through
      // only says so when the memory judged its rows.
      if (caller.m_shownJudges || e->lastSeen == Seen::NotYet) co_return Seen::NotYet;
      // It went through but could not show the target (a page that does not hold the row).
    }
    const Seen seen = co_await serverRead(e);
    if (era != instance().era()) co_return Seen::Unread;
    co_return seen;
  }

  // What a create's list holds just before it goes.
  static QCoro::Task<> rememberListed(EntryPtr e, QString collection, Reread::ListRead listedBy) {
    auto reading = listed(collection, std::move(listedBy));
    const std::optional<Json> rows = co_await reading;
    e->before = ListedIds::of(rows);
  }

  static QCoro::Task<Sent> send(QWidget* sender, ApiRequest request, Reread reread);
  static QWidget* screenOf(QWidget* sender, const Reread& reread);

  // ----- questions of the screens

  bool unknownAt(const QString& key) const {
    for (const EntryPtr& e : m_entries)
      if (e->unknown && !e->ownedOnly && e->key == key) return true;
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

  // Whether `now`, sent with `reread`, means what the entry's last write meant: the caller's rule
  // (Reread::sameWhen), the same wanted state for two switches of a flag (whatever they send), the
  // same target for a create, else the same request.
  static bool sameAsLast(const Entry& e, const Reread& reread, const ApiRequest& now) {
    if (!e.last) return false;
    if (reread.m_same) return reread.m_same(*e.last, now);
    if (reread.m_wants && e.reread && e.reread->m_wants) return *reread.m_wants == *e.reread->m_wants;
    return sameWrite(reread, *e.last, now);
  }

  bool landedAs(const QString& key, const ApiRequest& request) const {
    const EntryPtr e = find(key);
    return e && e->landedUnseen && e->reread && sameAsLast(*e, *e->reread, request);
  }

  std::optional<ApiRequest> heldWrite(const QString& key) const {
    for (const EntryPtr& e : m_entries)
      if (e->unknown && e->key == key) return e->last;
    return std::nullopt;
  }

  QStringList heldValues(const QString& collection, const char* key) const {
    QStringList out;
    for (const EntryPtr& e : m_entries) {
      if (!e->unknown || !e->reread || !e->reread->m_matches || e->reread->m_collection != collection) continue;
      if (!e->last || !e->last->json) continue;
      const QString value = json::text(json::at(*e->last->json, key)).trimmed();
      if (!value.isEmpty()) out.append(value);
    }
    return out;
  }

  bool landedSince(const QString& collection, qint64 id, quint64 serial) const {
    return m_landedRecords.value(recordKey(collection, id), 0) > serial;
  }
  quint64 landedSerial() const { return m_landedSerial; }

  bool anyUnknown(const QWidget* root) const {
    for (const EntryPtr& e : m_entries) {
      if (!e->unknown) continue;
      for (const QPointer<QWidget>& w : e->senders)
        if (w && (w == root || root->isAncestorOf(w))) return true;
    }
    return false;
  }

  // Forgets everything; a write still out when this happens leaves nothing behind when it ends.
  void forget() {
    ++m_era;
    m_entries.clear();
    m_landedRecords.clear();
    Q_EMIT OutcomeEvents::instance().changed();
  }
  quint64 era() const { return m_era; }
  // The entries of `collection` whose outcome is unknown and that no request of theirs is out for.
  QList<EntryPtr> unknownEntriesIn(const QString& collection) const {
    QList<EntryPtr> out;
    for (const EntryPtr& e : m_entries)
      if (e->unknown && !e->sending && !e->ownedOnly && e->reread && e->reread->m_collection == collection) out.append(e);
    return out;
  }

 private:
  void prune() {
    m_entries.remove_if([](const EntryPtr& e) {
      if (e->out) return false;
      if (e->ownedOnly) return !e->unknown || !e->owner;
      return !e->unknown && !e->landedUnseen;
    });
  }
  std::list<EntryPtr> m_entries;
  QHash<QString, quint64> m_landedRecords;
  quint64 m_landedSerial = 0;
  quint64 m_era = 0;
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

QCoro::Task<Sent> Outcomes::send(QWidget* sender, ApiRequest request, Reread reread) {
  QPointer<QWidget> self(sender);
  Outcomes& outcomes = Outcomes::instance();
  const EntryPtr e = outcomes.entry(reread.key(request), screenOf(sender, reread), !reread.m_remembered);
  // One press, one request: a write to the same target still out (or being asked about) holds it.
  if (e->out) co_return Sent{notSent(), false, true};
  const Change change = reread.change();
  const bool isDelete = request.method.trimmed().toUpper() == "DELETE" || change == Change::Delete;
  if ((e->unknown || e->landedUnseen) && change != Change::Resave && !reread.m_asked) {
    const bool same = sameAsLast(*e, reread, request);
    Seen seen = Seen::Landed;
    if (e->unknown) {
      // What the screen shows may be older than the server: read it before anything is asked.
      e->out = true;
      seen = co_await readAgain(e, reread, self);
      e->out = false;
      if (!self) co_return Sent{notSent(), false, true};
    }
    if (seen == Seen::Landed) {
      // The user learns it now; the next write is judged on its own.
      e->landedUnseen = false;
      if (reread.m_resend || (same && change != Change::Create && change != Change::Action)) {
        // The held write itself, or the same switch, delete or edit: it is there, nothing goes.
        showToast(sender, isDelete ? unknown::goneNotice() : unknown::landedNotice(), true);
        co_return Sent{notSent(), false, true, true};
      }
      if (same) {
        // The same create or payment again: at a counter two alike are normal, so it goes on "إرسال".
        const std::function<QString(const Json&)> describe =
            reread.m_describe ? reread.m_describe : e->reread ? e->reread->m_describe : nullptr;
        QString what = describe && !e->found.is_null() ? describe(e->found) : QString();
        if (what.isEmpty() && e->reread) what = e->reread->m_what;
        e->out = true;
        const bool again = co_await askResend(sender, unknown::storedQuestion(change == Change::Create, what), unknown::sendNew());
        e->out = false;
        if (!again || !self) co_return Sent{notSent(), false, true};
      }
      // Another write: it goes at once.
    } else {
      QString question = reread.m_question;
      if (question.isEmpty() && same && e->reread) question = e->reread->m_question;
      if (question.isEmpty()) question = unknownQuestion(change, same);
      e->out = true;
      const bool again = co_await askResend(sender, question);
      e->out = false;
      if (!again || !self) co_return Sent{notSent(), false, true};
    }
  }

  e->out = true;
  // The screen is held from here through the answer and, when none comes, through the read after it.
  auto hold = std::make_unique<WriteOut>(sender);
  // A create is proven later only against what a read just before it went listed.
  if (reread.m_matches && !reread.m_anyRow) {
    co_await rememberListed(e, reread.m_collection, reread.m_listedBy);
    // The sending screen went meanwhile: nothing is sent for it.
    if (!self) {
      e->out = false;
      co_return Sent{notSent(), false, true};
    }
  }
  e->reread = reread;
  e->last = request;
  e->found = Json();
  e->landedUnseen = false;
  e->senders.clear();
  for (QWidget* w = sender; w; w = w->parentWidget()) e->senders.append(w);
  e->sending = true;
  const quint64 era = outcomes.era();
  ApiResult result = co_await ApiClient::getClient()->send(WriteAccess(), std::move(request));
  e->sending = false;
  const bool unknown = !result.ok() && result.error().outcomeUnknown();
  // Signed out meanwhile: what this write did belongs to a session that is over.
  if (era != outcomes.era()) co_return Sent{std::move(result), unknown, false};
  if (!unknown) {
    e->out = false;
    outcomes.setUnknown(e, false);
    // A delete of a record that is gone already: the list shows what the server holds.
    if (self && isDelete && !result.ok() && result.error().hasAnswer() && result.error().status == 404 && reread.m_shownBy)
      co_await reread.m_shownBy();
    co_return Sent{std::move(result), false, false};
  }
  // A press meanwhile reads again and asks: the way out alone waits for this read.
  e->out = false;
  outcomes.setUnknown(e, true);
  const Seen seen = co_await readAgain(e, reread, self);
  if (era != outcomes.era()) co_return Sent{std::move(result), true, false};
  const bool landed = seen == Seen::Landed;
  // Found by the read right after it: the sending screen says so.
  if (landed) e->landedUnseen = false;
  // A way out waiting on this write goes on now; it asks when the outcome stays unknown.
  hold->endedUnknown(!landed);
  hold.reset();
  co_return Sent{std::move(result), true, false, landed};
}

QCoro::Task<Seen> readTarget(QString key) {
  const Outcomes::EntryPtr e = Outcomes::instance().find(key);
  if (!e || !e->unknown) co_return Seen::Landed;
  if (e->sending) co_return Seen::Unread;
  const quint64 era = Outcomes::instance().era();
  const Seen seen = co_await Outcomes::serverRead(e);
  co_return era == Outcomes::instance().era() ? seen : Seen::Unread;
}

QCoro::Task<> readUnknownIn(QString collection) {
  const QList<Outcomes::EntryPtr> held = Outcomes::instance().unknownEntriesIn(collection);
  const quint64 era = Outcomes::instance().era();
  for (const Outcomes::EntryPtr& e : held) {
    if (era != Outcomes::instance().era()) co_return;
    if (e->unknown && !e->sending) co_await Outcomes::serverRead(e);
  }
}

QCoro::Task<Sent> send(QWidget* sender, ApiRequest request, Reread reread) {
  return Outcomes::send(sender, std::move(request), std::move(reread));
}

bool unknownAt(const QString& key) { return Outcomes::instance().unknownAt(key); }
bool unknownRow(const QString& collection, qint64 id) { return Outcomes::instance().unknownRow(collection, id); }
bool unknownCreateIn(const QString& collection) { return Outcomes::instance().unknownCreateIn(collection); }
bool unknownIn(const QString& collection) { return Outcomes::instance().unknownIn(collection); }
bool landedAs(const QString& key, const ApiRequest& request) { return Outcomes::instance().landedAs(key, request); }
std::optional<ApiRequest> heldWrite(const QString& key) { return Outcomes::instance().heldWrite(key); }
QStringList heldValues(const QString& collection, const char* key) { return Outcomes::instance().heldValues(collection, key); }
quint64 landedSerial() { return Outcomes::instance().landedSerial(); }
bool landedSince(const QString& collection, qint64 id, quint64 serial) {
  return Outcomes::instance().landedSince(collection, id, serial);
}
void sawRows(const QString& collection, const Json& rows, bool complete) { Outcomes::instance().sawRows(collection, rows, complete); }
void sawRecord(const QString& path, const Json* record) { Outcomes::instance().sawRecord(path, record); }

bool rowUnknown(const ListPage* page, qint64 id) {
  return page && Outcomes::instance().unknownRow(page->list()->config().path, id);
}

bool anyUnknown(QWidget* anywhere) { return anywhere && Outcomes::instance().anyUnknown(anywhere); }

void forgetOutcomes() { Outcomes::instance().forget(); }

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

void UnknownNote::follow(QStringList keys) {
  showWhile(this, [keys] {
    return std::any_of(keys.cbegin(), keys.cend(), [](const QString& key) { return unknownAt(key); });
  });
}

}  // namespace kit
