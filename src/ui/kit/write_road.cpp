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
#include <QLabel>
#include <list>
#include <memory>

namespace kit {

// ----- Reread ------------------------------------------------------------------------------------

Reread::Reread(Change change, Read read) : m_change(change), m_read(std::move(read)) {}

Reread Reread::nothingShown(Change change) {
  return Reread(change, []() -> QCoro::Task<Seen> { co_return Seen::Unread; });
}

namespace {

const Json* rowWithId(const ListPage* page, qint64 id) {
  if (!page) return nullptr;
  const Json& rows = page->list()->allRows();
  for (const Json& row : rows)
    if (idOf(row) == id) return &row;
  return nullptr;
}

// Loads the page again and waits for the answer (or for the page to go).
QCoro::Task<bool> reloadAndWait(QPointer<ListPage> page) {
  if (!page) co_return false;
  RemoteList* list = page->list();
  auto ended = signalOrGone(list, &RemoteList::finished);
  page->reload();
  const bool came = co_await ended;
  co_return came && page && list->state() != RemoteList::State::Failed && !list->stale();
}

}  // namespace

Reread Reread::row(ListPage* page, Change change, qint64 id, std::function<bool(const Json* row)> landed) {
  QPointer<ListPage> p(page);
  auto judge = [p, id, landed]() {
    if (!p) return Seen::Unread;
    return landed(rowWithId(p, id)) ? Seen::Landed : Seen::NotYet;
  };
  Reread r(change, [p, judge]() -> QCoro::Task<Seen> {
    const bool read = co_await reloadAndWait(p);
    co_return read ? judge() : Seen::Unread;
  });
  r.m_judge = judge;
  r.m_page = page;
  r.m_rowId = id;
  return r;
}

Reread Reread::rowFlag(ListPage* page, qint64 id, QString key, bool on) {
  return row(page, Change::Switch, id, [key, on](const Json* found) {
    const Json* row = found;
    return row && lenient::flag(json::at(*row, key.toStdString().c_str())) == on;
  });
}

Reread Reread::rowGone(ListPage* page, qint64 id) {
  return row(page, Change::Delete, id, [](const Json* row) { return row == nullptr; });
}

Reread& Reread::judgedBy(Judge judge) {
  m_judge = std::move(judge);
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

// ----- the registry of targets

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

}  // namespace

class Outcomes final {
 public:
  struct Entry {
    QPointer<QWidget> screen;
    QString target;
    std::optional<Reread> reread;
    bool out = false;
    bool unknown = false;
  };
  using EntryPtr = std::shared_ptr<Entry>;

  static Outcomes& instance() {
    static Outcomes* one = new Outcomes;
    return *one;
  }

  // The screen a write is remembered under: the list page of its row, else the page of the
  // navigator that holds the sender, else its window.
  static QWidget* screenOf(QWidget* sender, const Reread& reread) {
    if (reread.m_screen) return reread.m_screen;
    if (reread.m_page) return reread.m_page;
    for (QWidget* w = sender; w; w = w->parentWidget())
      if (qobject_cast<Navigator*>(w->parentWidget())) return w;
    return sender ? sender->window() : nullptr;
  }

  EntryPtr entry(QWidget* screen, const QString& target) {
    prune();
    for (const EntryPtr& e : m_entries)
      if (e->screen == screen && e->target == target) return e;
    auto e = std::make_shared<Entry>();
    e->screen = screen;
    e->target = target;
    m_entries.push_back(e);
    return e;
  }

  void setUnknown(const EntryPtr& e, bool unknown, std::optional<Reread> reread = std::nullopt) {
    const bool was = e->unknown;
    e->unknown = unknown;
    if (reread) e->reread = std::move(reread);
    if (e->reread && e->reread->m_note) e->reread->m_note->setVisible(unknown);
    if (was != unknown && e->reread && e->reread->m_page) e->reread->m_page->outcomesChanged();
  }

  // Every unknown outcome under `screen` judged against what it shows now.
  void rejudge(const QWidget* screen, const ListPage* page) {
    prune();
    const std::list<EntryPtr> entries = m_entries;
    for (const EntryPtr& e : entries) {
      if (!e->unknown || e->out || !e->reread || !e->reread->m_judge) continue;
      const bool mine = page ? e->reread->m_page == page : (e->screen == screen || (screen && e->screen && screen->isAncestorOf(e->screen)) ||
                                                            (e->screen && screen && e->screen->isAncestorOf(screen)));
      if (!mine) continue;
      if (e->reread->m_judge() == Seen::Landed) setUnknown(e, false);
    }
  }

  bool rowUnknown(const ListPage* page, qint64 id) const {
    for (const EntryPtr& e : m_entries)
      if (e->unknown && e->reread && e->reread->m_page == page && e->reread->m_rowId == id) return true;
    return false;
  }

  static QCoro::Task<Sent> send(QWidget* sender, ApiRequest request, Reread reread);

  bool anyUnknown(const QWidget* screen) const {
    for (const EntryPtr& e : m_entries)
      if (e->unknown && e->screen && (e->screen == screen || e->screen->isAncestorOf(screen) || screen->isAncestorOf(e->screen))) return true;
    return false;
  }

 private:
  void prune() {
    m_entries.remove_if([](const EntryPtr& e) { return !e->screen && !e->out; });
  }
  std::list<EntryPtr> m_entries;
};

void ListPage::outcomesChanged() { rebuildCards(); }

void rejudge(QWidget* anywhere) {
  if (!anywhere) return;
  Outcomes::instance().rejudge(Outcomes::screenOf(anywhere, Reread::nothingShown()), nullptr);
}

void rejudgePage(const ListPage* page) { Outcomes::instance().rejudge(nullptr, page); }

bool rowUnknown(const ListPage* page, qint64 id) { return Outcomes::instance().rowUnknown(page, id); }

bool anyUnknown(QWidget* anywhere) {
  if (!anywhere) return false;
  return Outcomes::instance().anyUnknown(anywhere);
}

// ----- the road ----------------------------------------------------------------------------------


QCoro::Task<Sent> Outcomes::send(QWidget* sender, ApiRequest request, Reread reread) {
  QPointer<QWidget> self(sender);
  Outcomes& outcomes = Outcomes::instance();
  const QString target = reread.m_target.isEmpty()
                             ? QString::fromLatin1(request.method.trimmed().toUpper()) + QLatin1Char(' ') + request.path
                             : reread.m_target;
  const Outcomes::EntryPtr entry = outcomes.entry(Outcomes::screenOf(sender, reread), target);
  // One press, one request: a write to the same target still out (or being asked about) holds it.
  if (entry->out) co_return Sent{notSent(), false, true};
  const bool isDelete = request.method.trimmed().toUpper() == "DELETE" ||
                        (reread.change() == Change::Delete);
  if (entry->unknown && reread.change() != Change::Resave) {
    entry->out = true;
    // What the screen shows may be older than the server: read it before anything is asked.
    const Seen seen = co_await reread.m_read();
    entry->out = false;
    if (!self) co_return Sent{notSent(), false, true};
    if (seen == Seen::Landed) {
      outcomes.setUnknown(entry, false);
      if (reread.change() != Change::Edit) {
        showToast(sender, isDelete ? unknown::goneNotice() : unknown::landedNotice(), true);
        co_return Sent{notSent(), false, true, true};
      }
    } else {
      entry->out = true;
      const bool again = co_await askResend(sender, questionFor(reread.change()));
      entry->out = false;
      if (!again || !self) co_return Sent{notSent(), false, true};
    }
  }

  entry->out = true;
  ApiResult result = notSent();
  {
    WriteOut hold(sender);
    result = co_await ApiClient::getClient()->send(std::move(request));
  }
  entry->out = false;
  const bool unknown = !result.ok() && result.error().outcomeUnknown();
  if (!unknown) {
    outcomes.setUnknown(entry, false, reread);
    // A delete of a record that is gone already: the list shows what the server holds.
    if (self && isDelete && !result.ok() && result.error().hasAnswer() && result.error().status == 404) co_await reread.m_read();
    co_return Sent{std::move(result), false, false};
  }
  outcomes.setUnknown(entry, true, reread);
  if (!self) co_return Sent{std::move(result), true, false};
  const Seen seen = co_await reread.m_read();
  if (seen != Seen::Landed) co_return Sent{std::move(result), true, false};
  outcomes.setUnknown(entry, false);
  co_return Sent{std::move(result), true, false, true};
}

QCoro::Task<Sent> send(QWidget* sender, ApiRequest request, Reread reread) {
  return Outcomes::send(sender, std::move(request), std::move(reread));
}

// ----- UnknownNote -------------------------------------------------------------------------------

UnknownNote::UnknownNote(QWidget* parent, QString text) : QFrame(parent) {
  setObjectName(QStringLiteral("unknownChangeNote"));
  setStyleSheet(QStringLiteral("QFrame#unknownChangeNote { background: #FFF7E6; border: 1px solid %1; border-radius: 10px; }")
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

}  // namespace kit
