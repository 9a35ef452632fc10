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
// what it read; NotYet only says that the read went through.
QCoro::Task<Seen> reloadAndWait(QPointer<ListPage> page) {
  if (!page) co_return Seen::Unread;
  RemoteList* list = page->list();
  auto ended = signalOrGone(list, &RemoteList::finished);
  page->reload();
  const bool came = co_await ended;
  co_return came && page && list->state() != RemoteList::State::Failed && !list->stale() ? Seen::NotYet : Seen::Unread;
}

}  // namespace

Reread Reread::record(Change change, QString collection, qint64 id, Landed landed) {
  Reread r(change, {});
  r.m_collection = std::move(collection);
  r.m_id = id;
  r.m_landed = std::move(landed);
  return r;
}

Reread Reread::row(ListPage* page, Change change, qint64 id, Landed landed) {
  Reread r = record(change, page ? page->list()->config().path : QString(), id, std::move(landed));
  r.m_page = page;
  r.shownByReloading(page);
  return r;
}

Reread Reread::rowFlag(ListPage* page, qint64 id, QString key, bool on) {
  Reread r = row(page, Change::Switch, id, [key, on](const Json* row) {
    return row && lenient::flag(json::at(*row, key.toStdString().c_str())) == on;
  });
  r.m_part = key;
  return r;
}

Reread Reread::rowGone(ListPage* page, qint64 id) {
  return row(page, Change::Delete, id, [](const Json* row) { return row == nullptr; });
}

Reread Reread::single(Change change, QString path, Landed landed) {
  Reread r(change, {});
  r.m_alone = std::move(path);
  r.m_landed = std::move(landed);
  return r;
}

Reread Reread::created(QString collection, QString values, std::function<bool(const Json& row)> matches) {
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

Reread& Reread::part(QString name) {
  m_part = std::move(name);
  return *this;
}

Reread& Reread::readAlone(QString path) {
  m_alone = std::move(path);
  return *this;
}

Reread& Reread::shownBy(Read read) {
  m_shownBy = std::move(read);
  return *this;
}

Reread& Reread::shownByReloading(ListPage* page) {
  QPointer<ListPage> p(page);
  m_shownBy = [p]() { return reloadAndWait(p); };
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

// ----- the memory --------------------------------------------------------------------------------

OutcomeEvents& OutcomeEvents::instance() {
  static OutcomeEvents* one = new OutcomeEvents;
  return *one;
}

namespace {

QString questionFor(Change change) {
  switch (change) {
    case Change::Create: return unknown::resendQuestion();
    case Change::Switch: return unknown::switchQuestion();
    case Change::Delete: return unknown::deleteQuestion();
    case Change::Edit:
    case Change::Resave: return unknown::editQuestion();
    case Change::Action: return unknown::actionQuestion();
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

// Whether a list answer says that further pages follow.
bool morePages(const Json& answer) {
  for (const Json* paging : {&json::at(answer, "pagination"), &json::at(answer, "data")}) {
    const std::optional<qint64> current = lenient::integerFromText(json::at(*paging, "current_page"));
    const std::optional<qint64> last = lenient::integerFromText(json::at(*paging, "last_page"));
    if (current && last) return *current < *last;
  }
  return false;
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

// An answer the server gave as a success (an explicit `"status": false` is none).
bool readable(const ApiResult& r) {
  return r.ok() && r.body().is_object() && !(json::at(r.body(), "status").is_boolean() && !lenient::flag(json::at(r.body(), "status")));
}

}  // namespace

class Outcomes final {
 public:
  struct Entry {
    QString key;
    std::optional<Reread> reread;  // of the write that went last
    std::optional<ApiRequest> sent;
    bool out = false;      // a write to it is out or being asked about: a second press sends nothing
    bool sending = false;  // its request is on the wire: no read judges it meanwhile
    bool unknown = false;
    // Not remembered beyond the screen that sent it (a write whose effect nothing reads).
    QPointer<QWidget> owner;
    bool ownedOnly = false;
    // A create: what was listed before it went.
    QSet<qint64> before;
    qint64 newest = 0;
    bool beforeKnown = false;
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

  void setUnknown(const EntryPtr& e, bool unknown) {
    const bool was = e->unknown;
    e->unknown = unknown;
    if (e->reread && e->reread->m_note) e->reread->m_note->setVisible(unknown);
    if (!unknown) e->sent.reset();
    if (was != unknown) Q_EMIT OutcomeEvents::instance().changed();
  }

  // ----- what reads showed

  Seen judgeRows(const Entry& e, const Json& rows, bool complete) const {
    const Reread& r = *e.reread;
    if (r.m_rows) return r.m_rows(rows);
    if (r.m_matches) {
      // Only a row that was not listed before the write proves it: an older one with the same
      // values is another record.
      if (r.m_anyRow) {
        for (const Json& row : rows)
          if (r.m_matches(row)) return Seen::Landed;
        return Seen::NotYet;
      }
      if (!e.beforeKnown) return Seen::Unread;
      for (const Json& row : rows) {
        const std::optional<qint64> id = idOf(row);
        if (id && !e.before.contains(*id) && *id > e.newest && r.m_matches(row)) return Seen::Landed;
      }
      return Seen::NotYet;
    }
    if (r.m_id && r.m_landed) {
      for (const Json& row : rows)
        if (idOf(row) == r.m_id) return r.m_landed(&row) ? Seen::Landed : Seen::NotYet;
      if (!complete) return Seen::Unread;
      return r.m_landed(nullptr) ? Seen::Landed : Seen::NotYet;
    }
    return Seen::Unread;
  }

  void sawRows(const QString& collection, const Json& rows, bool complete) {
    if (!rows.is_array()) return;
    Listed& listed = m_listed[collection];
    listed.known = true;
    for (const Json& row : rows)
      if (const std::optional<qint64> id = idOf(row)) {
        listed.ids.insert(*id);
        listed.newest = std::max(listed.newest, *id);
      }
    const std::list<EntryPtr> entries = m_entries;
    for (const EntryPtr& e : entries) {
      if (!e->unknown || e->sending || !e->reread || e->reread->m_collection != collection) continue;
      if (judgeRows(*e, rows, complete) == Seen::Landed) setUnknown(e, false);
    }
  }

  void sawRecord(const QString& path, const Json* record) {
    const std::list<EntryPtr> entries = m_entries;
    for (const EntryPtr& e : entries) {
      if (!e->unknown || e->sending || !e->reread || e->reread->m_alone != path || !e->reread->m_landed) continue;
      if (e->reread->m_landed(record)) setUnknown(e, false);
    }
  }

  // ----- reads of the memory's own, for a target whose screen is gone

  // Reads the rows of `collection` (by `listedBy` when given, else GET of the path) and judges
  // them; false when the read failed.
  static QCoro::Task<bool> readRows(QString collection, Reread::ListRead listedBy) {
    if (listedBy) {
      const std::optional<Json> rows = co_await listedBy();
      if (rows) instance().sawRows(collection, *rows, false);
      co_return rows.has_value();
    }
    const ApiResult got = co_await ApiClient::getClient()->get(collection);
    const Json* rows = readable(got) ? envelope::listRows(got.body()) : nullptr;
    if (rows) instance().sawRows(collection, *rows, !morePages(got.body()));
    co_return rows != nullptr;
  }

  static QCoro::Task<Seen> serverRead(EntryPtr e) {
    if (!e->reread) co_return Seen::Unread;
    const Reread r = *e->reread;
    if (r.m_read) {
      const Seen seen = co_await r.m_read();
      co_return seen;
    }
    bool read = false;
    if (!r.m_alone.isEmpty()) {
      const ApiResult got = co_await ApiClient::getClient()->get(r.m_alone);
      if (!got.ok() && got.error().hasAnswer() && got.error().status == 404) {
        instance().sawRecord(r.m_alone, nullptr);
        read = true;
      } else if (readable(got) && json::at(got.body(), "data").is_object()) {
        instance().sawRecord(r.m_alone, &json::at(got.body(), "data"));
        read = true;
      }
    }
    if (e->unknown && !r.m_collection.isEmpty()) {
      const bool listed = co_await readRows(r.m_collection, r.m_listedBy);
      read = read || listed;
    }
    if (!e->unknown) co_return Seen::Landed;
    co_return read ? Seen::NotYet : Seen::Unread;
  }

  // The read after a write whose answer never came, or before one that follows it: the screen's
  // own read while it answers (it shows what it reads), else the memory's.
  static QCoro::Task<Seen> readAgain(EntryPtr e, Reread caller, QPointer<QWidget> sender) {
    Seen seen = Seen::Unread;
    // The screen that shows the target reads it while it is there; a read of its that failed is
    // not tried again at once. Once it is gone the memory reads for itself.
    QPointer<QWidget> shower = caller.m_page ? QPointer<QWidget>(caller.m_page.data())
                                             : caller.m_screen ? caller.m_screen : sender;
    const bool shown = caller.m_shownBy && shower;
    const quint64 era = instance().era();
    if (shown) seen = co_await caller.m_shownBy();
    // Signed out meanwhile: nothing more is read for a session that is over.
    if (era != instance().era()) co_return Seen::Unread;
    if (!e->unknown) co_return Seen::Landed;
    if (seen == Seen::Unread && (!shown || !shower)) seen = co_await serverRead(e);
    if (!e->unknown) co_return Seen::Landed;
    if (seen == Seen::Landed) instance().setUnknown(e, false);
    co_return seen;
  }

  // What a create's list held before it went: the rows listed so far, else a read of it.
  static QCoro::Task<> rememberListed(EntryPtr e, QString collection, Reread::ListRead listedBy) {
    Outcomes& self = instance();
    if (!self.m_listed.value(collection).known) co_await readRows(collection, listedBy);
    const Listed listed = self.m_listed.value(collection);
    e->beforeKnown = listed.known;
    e->before = listed.ids;
    e->newest = listed.newest;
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

  std::optional<ApiRequest> heldWrite(const QString& key) const {
    for (const EntryPtr& e : m_entries)
      if (e->unknown && e->key == key) return e->sent;
    return std::nullopt;
  }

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
    m_listed.clear();
    Q_EMIT OutcomeEvents::instance().changed();
  }
  quint64 era() const { return m_era; }

 private:
  struct Listed {
    bool known = false;
    QSet<qint64> ids;
    qint64 newest = 0;
  };

  void prune() {
    m_entries.remove_if([](const EntryPtr& e) { return !e->out && (!e->unknown || (e->ownedOnly && !e->owner)); });
  }
  std::list<EntryPtr> m_entries;
  QHash<QString, Listed> m_listed;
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
  const bool isDelete = request.method.trimmed().toUpper() == "DELETE" || reread.change() == Change::Delete;
  if (e->unknown && reread.change() != Change::Resave && !reread.m_asked) {
    e->out = true;
    // The same edit again has nothing to add once the first is there.
    const bool same = e->sent && sameRequest(*e->sent, request);
    // What the screen shows may be older than the server: read it before anything is asked.
    const Seen seen = co_await readAgain(e, reread, self);
    e->out = false;
    if (!self) co_return Sent{notSent(), false, true};
    if (seen == Seen::Landed) {
      // An edit of other values goes whatever the earlier one did.
      if (reread.change() != Change::Edit || same) {
        showToast(sender, isDelete ? unknown::goneNotice() : unknown::landedNotice(), true);
        co_return Sent{notSent(), false, true, true};
      }
    } else {
      e->out = true;
      const QString question = !e->reread || e->reread->m_question.isEmpty() ? questionFor(reread.change()) : e->reread->m_question;
      const bool again = co_await askResend(sender, question);
      e->out = false;
      if (!again || !self) co_return Sent{notSent(), false, true};
    }
  }

  e->out = true;
  if (reread.m_matches && !reread.m_anyRow) co_await rememberListed(e, reread.m_collection, reread.m_listedBy);
  e->reread = reread;
  e->sent = request;
  e->senders.clear();
  for (QWidget* w = sender; w; w = w->parentWidget()) e->senders.append(w);
  // The screen is held through the answer and, when none comes, through the read after it.
  auto hold = std::make_unique<WriteOut>(sender);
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
  if (landed) outcomes.setUnknown(e, false);
  // A way out waiting on this write goes on now; it asks when the outcome stays unknown.
  hold->endedUnknown(!landed);
  hold.reset();
  co_return Sent{std::move(result), true, false, landed};
}

QCoro::Task<Sent> send(QWidget* sender, ApiRequest request, Reread reread) {
  return Outcomes::send(sender, std::move(request), std::move(reread));
}

bool unknownAt(const QString& key) { return Outcomes::instance().unknownAt(key); }
bool unknownRow(const QString& collection, qint64 id) { return Outcomes::instance().unknownRow(collection, id); }
bool unknownCreateIn(const QString& collection) { return Outcomes::instance().unknownCreateIn(collection); }
bool unknownIn(const QString& collection) { return Outcomes::instance().unknownIn(collection); }
std::optional<ApiRequest> heldWrite(const QString& key) { return Outcomes::instance().heldWrite(key); }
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
