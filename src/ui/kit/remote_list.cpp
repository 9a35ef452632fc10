#include "ui/kit/remote_list.h"

#include "ui/kit/write_road.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>

#include <climits>
#include <utility>

namespace kit {

namespace {
// Further pages of nothing new that are followed at once before the list waits for the user again.
constexpr int kRepeatedPagesFollowed = 3;
}  // namespace

bool succeeded(const Json& answer, Success rule) {
  switch (rule) {
    case Success::StatusTrue: return envelope::statusTrue(answer);
    case Success::StatusTrueOrOne: return envelope::statusTrueOrOne(answer);
    case Success::NotFalse: return json::at(answer, "status") != Json(false);
  }
  return false;
}

QString refusalText(const Json& answer, Refusal rule, const QString& fixed) {
  switch (rule) {
    case Refusal::Message: return envelope::messageOr(answer, fixed);
    case Refusal::MessageOrError: return envelope::messageOrError(answer, fixed);
    case Refusal::MessageOrFirstError: return envelope::messageOrFirstError(answer, fixed);
    case Refusal::Fixed: return fixed;
  }
  return fixed;
}

RowsReader rowsAt(QStringList keys) {
  return [keys = std::move(keys)](const Json& answer) -> std::optional<Json> {
    const Json* node = &answer;
    for (const QString& key : keys) {
      // A missing level holds no rows; a level that is there but is no object holds no
      // readable rows (an answer that is a bare list, `data` that is a text).
      if (node->is_null()) return Json::array();
      if (!node->is_object()) return std::nullopt;
      node = &json::at(*node, key.toUtf8().constData());
    }
    if (node->is_null()) return Json::array();
    if (!node->is_array()) return std::nullopt;
    return *node;
  };
}

RowsReader rowsInData() { return rowsAt({QStringLiteral("data")}); }

RowsReader rowsInDataOrPaginator() {
  return [](const Json& answer) -> std::optional<Json> {
    const Json& data = json::at(answer, "data");
    if (data.is_object()) return rowsAt({QStringLiteral("data")})(data);
    return rowsAt({QStringLiteral("data")})(answer);
  };
}

QList<QueryItems> searchesBy(const QString& key, const Json& row, std::initializer_list<const char*> values) {
  QList<QueryItems> out;
  for (const char* name : values) {
    const QString text = json::text(json::at(row, name)).trimmed();
    if (!text.isEmpty()) out.append(QueryItems{{key, text}});
  }
  return out;
}

int lastPageOf(const Json& answer) {
  const std::optional<qint64> n = lenient::integerFromText(json::at(json::at(answer, "pagination"), "last_page"));
  return n && *n >= 1 && *n <= INT_MAX ? int(*n) : 1;
}

Json rowsNotListed(const Json& listed, Json page) {
  QSet<qint64> ids;
  bool anyWithoutId = false;
  for (const Json& row : listed) {
    if (const std::optional<qint64> id = lenient::idOrNone(json::at(row, "id"))) ids.insert(*id);
    else anyWithoutId = true;
  }
  Json fresh = Json::array();
  if (!page.is_array()) return fresh;
  for (Json& row : page) {
    const std::optional<qint64> id = lenient::idOrNone(json::at(row, "id"));
    const bool seen = id ? ids.contains(*id)
                         : anyWithoutId && std::find(listed.begin(), listed.end(), row) != listed.end();
    if (!seen) fresh.push_back(std::move(row));
  }
  return fresh;
}

namespace {
bool anyTextContains(const Json& row, const QString& term) {
  if (row.is_string() || row.is_number()) return json::text(row).contains(term, Qt::CaseInsensitive);
  if (row.is_object() || row.is_array()) {
    for (const Json& v : row)
      if (anyTextContains(v, term)) return true;
  }
  return false;
}
}  // namespace

RemoteList::RemoteList(ListConfig config, QObject* parent) : QObject(parent), m_config(std::move(config)) {
  m_pause.setSingleShot(true);
  m_pause.setInterval(m_config.pauseMs);
  connect(&m_pause, &QTimer::timeout, this, &RemoteList::reload);
}

QString defaultLoadFailedText() { return QStringLiteral("فشل تحميل البيانات"); }

QueryItems RemoteList::filters() const {
  QueryItems q;
  if (m_config.search != Search::None && m_config.search != Search::Local && !m_term.isEmpty())
    q.append({m_config.searchKey, m_term});
  if (m_config.query) q.append(m_config.query());
  return q;
}

QueryItems RemoteList::queryFor(int page, const QueryItems& filters) const {
  QueryItems q;
  if (m_config.paging != Paging::None) q.append({QStringLiteral("page"), QString::number(page)});
  q.append(filters);
  return q;
}

void RemoteList::setState(State s) {
  if (m_state == s) return;
  m_state = s;
  Q_EMIT stateChanged(s);
}

int RemoteList::pageOf(int index) const {
  if (m_config.paging == Paging::None || m_pageSize <= 0 || index < 0) return m_firstPage;
  return m_firstPage + index / m_pageSize;
}

void RemoteList::reload() {
  m_pause.stop();
  const QueryItems query = filters();
  // The rows shown read again (a refresh, a save, a write decided): from the page that holds what
  // the screen shows, not from the first, however deep that is.
  int page = 1;
  if (m_reloadPage && m_config.paging != Paging::None && !m_rows.empty() && query == m_rowsQuery)
    page = std::max(1, m_reloadPage());
  // The same page of the same query is on its way and no write ended and no landing was found
  // since it was asked: its answer is what this load would read, so it is not asked twice (a
  // confirmation that both clears a mark and closes a form reloads the list from two places at
  // once). A page asked before a landing was found may well hold the values from before it.
  if (m_firstOut && m_firstOut->generation == m_generation && m_firstOut->query == query && m_firstOut->page == page &&
      m_firstOut->writes == ApiClient::writesEnded() && m_firstOut->landings == kit::landedSerial())
    return;
  ++m_generation;
  // The pages counted so far stay with the rows until the first page's answer replaces both.
  m_moreFailed = false;
  m_earlierFailed = false;
  if (m_paged.loadingMore) {
    m_paged.loadingMore = false;
    Q_EMIT loadingMoreChanged(false);
  }
  if (m_loadingEarlier) {
    m_loadingEarlier = false;
    Q_EMIT loadingEarlierChanged(false);
  }
  setState(State::Loading);
  Q_EMIT reloadStarted(page);
  // The query as worked out once: a screen's filters may read what was typed only once.
  fetch(page, m_generation, Fetch::First, query);
}

void RemoteList::reloadEmptied() {
  // Emptied in place: a first page of the same query already out still answers this load.
  const bool loadingMore = m_paged.loadingMore;  // the reload ends it and says so
  m_paged = PagedList{};
  m_paged.hasMore = false;
  m_paged.loadingMore = loadingMore;
  m_pageSize = 0;
  m_firstPage = 1;
  m_rows = Json::array();
  m_rowsQuery = filters();
  applyLocalFilter();
  Q_EMIT rowsReset();
  reload();
}

void RemoteList::loadMore() {
  if (!hasMore() || m_paged.loadingMore || m_state != State::Rows) return;
  m_paged.loadingMore = true;
  m_moreFailed = false;
  Q_EMIT loadingMoreChanged(true);
  fetchMore();
}

void RemoteList::fetchMore() { fetch(m_paged.page, m_generation, Fetch::More); }

void RemoteList::loadEarlier() {
  if (!hasEarlier() || m_loadingEarlier || m_state != State::Rows) return;
  m_loadingEarlier = true;
  m_earlierFailed = false;
  Q_EMIT loadingEarlierChanged(true);
  fetch(m_firstPage - 1, m_generation, Fetch::Earlier);
}

void RemoteList::setSearchTerm(const QString& text) {
  const QString term = text.trimmed();
  switch (m_config.search) {
    case Search::None: return;
    case Search::Local:
      m_term = term;
      applyLocalFilter();
      Q_EMIT rowsReset();
      if (m_state == State::Rows || m_state == State::Empty) setState(rows().empty() ? State::Empty : State::Rows);
      return;
    case Search::EveryKey:
      if (term == m_term) return;
      m_term = term;
      reload();
      return;
    case Search::AfterPause:
      m_term = term;
      m_pause.start();
      return;
    case Search::OnSubmit: m_term = term; return;
  }
}

void RemoteList::submitSearch() {
  if (m_config.search == Search::None || m_config.search == Search::Local) return;
  reload();
}

void RemoteList::setRow(int index, const Json& row) {
  if (index < 0 || index >= int(m_rows.size())) return;
  m_rows[std::size_t(index)] = row;
  applyLocalFilter();
  Q_EMIT rowsReset();
}

int RemoteList::removeRows(const std::function<bool(const Json& row)>& match) {
  Json kept = Json::array();
  int removed = 0;
  for (Json& row : m_rows) {
    if (match(row)) ++removed;
    else kept.push_back(std::move(row));
  }
  m_rows = std::move(kept);
  if (removed == 0) return 0;
  if (m_config.paging != Paging::None && m_paged.hasMore && m_pageSize > 0) {
    // The server's pages close up over the rows that went: ask next for the page that now holds
    // the first row not loaded (its rows already listed are left out when it comes).
    const int loaded = int(m_rows.size());
    m_paged.page = m_firstPage + loaded / m_pageSize;
    if (m_paged.loadingMore) {
      ++m_moreTicket;
      fetchMore();
    }
  }
  applyLocalFilter();
  Q_EMIT rowsReset();
  if (m_state == State::Rows || m_state == State::Empty) setState(rows().empty() ? State::Empty : State::Rows);
  return removed;
}

void RemoteList::setRows(Json rows) {
  ++m_generation;
  // No page of this list's own is loaded: only a reload starts the paging again.
  const bool wasLoadingMore = m_paged.loadingMore;
  m_paged = PagedList{};
  m_paged.hasMore = false;
  m_pageSize = 0;
  m_moreFailed = false;
  m_firstPage = 1;
  m_earlierFailed = false;
  m_rowsGeneration = m_generation;
  if (wasLoadingMore) Q_EMIT loadingMoreChanged(false);
  if (std::exchange(m_loadingEarlier, false)) Q_EMIT loadingEarlierChanged(false);
  m_rows = rows.is_array() ? std::move(rows) : Json::array();
  m_rowsQuery = filters();
  m_stale = false;
  applyLocalFilter();
  Q_EMIT rowsReset();
  setState(this->rows().empty() ? State::Empty : State::Rows);
}

void RemoteList::appendRows(Json rows) {
  if (!rows.is_array() || rows.empty()) return;
  const int first = count();
  const int before = int(m_rows.size());
  for (Json& row : rows) m_rows.push_back(std::move(row));
  applyLocalFilter();
  if (m_local) Q_EMIT rowsReset();
  else Q_EMIT rowsAppended(first, int(m_rows.size()) - before);
  setState(this->rows().empty() ? State::Empty : State::Rows);
}

void RemoteList::applyLocalFilter() {
  m_local = m_config.search == Search::Local && !m_term.isEmpty();
  if (!m_local) {
    m_shown = Json::array();
    return;
  }
  m_shown = Json::array();
  for (const Json& row : m_rows) {
    const bool hit = m_config.matches ? m_config.matches(row, m_term) : anyTextContains(row, m_term);
    if (hit) m_shown.push_back(row);
  }
}

void RemoteList::clearRows() {
  m_firstPage = 1;
  if (m_rows.empty()) return;
  m_rows = Json::array();
  applyLocalFilter();
  Q_EMIT rowsReset();
}

void RemoteList::fail(Fetch kind, const QString& text, Show show, bool clear, const QueryItems& asked) {
  if (kind == Fetch::Earlier) {
    // The first page stays where it was, so the next try asks for the same page again.
    m_loadingEarlier = false;
    m_earlierFailed = true;
    Q_EMIT loadingEarlierChanged(false);
    if (show != Show::Nothing && !text.isEmpty()) Q_EMIT notice(text, false);
    return;
  }
  if (kind == Fetch::More) {
    // The page number stays where it was, so the next try asks for the same page again.
    m_paged.loadingMore = false;
    m_moreFailed = true;
    Q_EMIT loadingMoreChanged(false);
    if (show != Show::Nothing && !text.isEmpty()) Q_EMIT notice(text, false);
    return;
  }
  m_failure = text.isEmpty() ? defaultLoadFailedText() : text;
  // Rows of another query (other filters, another search) would read as the answer to this one.
  const bool sameQuery = !m_rows.empty() && asked == m_rowsQuery;
  const bool keep = !clear && show != Show::Body && sameQuery;
  if (!keep) {
    // No rows left to page on from.
    m_paged = PagedList{};
    m_pageSize = 0;
    m_firstPage = 1;
  }
  if (clear || !sameQuery) clearRows();
  if (show == Show::Notice && !text.isEmpty()) Q_EMIT notice(text, false);
  m_stale = keep;
  setState(keep ? State::Rows : State::Failed);
}

QCoro::Task<> RemoteList::fetch(int page, quint64 generation, Fetch kind, std::optional<QueryItems> query) {
  QPointer<RemoteList> self(this);
  const bool first = kind == Fetch::First;
  const bool more = kind == Fetch::More;
  const bool earlier = kind == Fetch::Earlier;
  const QueryItems asked = query ? std::move(*query) : filters();
  const quint64 ticket = m_moreTicket;
  if (first) m_firstOut = FirstOut{generation, asked, page, ApiClient::writesEnded(), kit::landedSerial()};
  const ApiResult result = co_await ApiClient::getClient()->get(m_config.path, queryFor(page, asked));
  if (!self) co_return;
  if (first && m_firstOut && m_firstOut->generation == generation) m_firstOut.reset();
  if (generation != m_generation) co_return;            // overtaken
  if (!earlier && more != m_paged.loadingMore) co_return;  // a reload started meanwhile
  if (more && ticket != m_moreTicket) co_return;        // asked again after a delete
  if (earlier && !m_loadingEarlier) co_return;

  const Show failureShows = first ? m_config.onFailure : m_config.onMoreFailure;
  if (!result.ok()) {
    QString text = m_config.texts.loadFailed;
    if (m_config.failureFromBody && result.body().is_object()) text = envelope::messageOrError(result.body(), text);
    fail(kind, text, failureShows, m_config.clearRowsOnFailure, asked);
    Q_EMIT finished();
    co_return;
  }
  const Json& body = result.response().body;
  if (!succeeded(body, m_config.success)) {
    const QString text = refusalText(body, m_config.refusal, m_config.texts.refused);
    fail(kind, text, first ? m_config.onRefusal : m_config.onMoreFailure, m_config.clearRowsOnRefusal, asked);
    if (first) Q_EMIT answered(body);
    Q_EMIT finished();
    co_return;
  }

  if (m_config.inspect && !m_config.inspect(body)) {
    fail(kind, m_config.texts.loadFailed, failureShows, m_config.clearRowsOnFailure, asked);
    Q_EMIT finished();
    co_return;
  }
  std::optional<Json> rows;
  bool pagesOk = true;
  // A first page counts its pages afresh (no last page known from an earlier query); an earlier
  // page counts nothing: the next page stays the one after the rows.
  PagedList paged = more ? m_paged : PagedList{};
  std::optional<qint64> lastNamed;  // the last page the answer names
  if (m_config.paging == Paging::Envelope) {
    rows = m_config.rows(body);
    if (rows) paged.applyEnvelope(body, page, m_config.lastPage, m_config.lenientPageNumbers, &pagesOk);
    lastNamed = lenient::integerFromText(json::at(json::at(body, "pagination"), "last_page"));
  } else if (m_config.paging == Paging::LastPage) {
    rows = m_config.rows(body);
    if (rows) {
      paged.lastPage = lastPageOf(body);
      paged.page = page < INT_MAX ? page + 1 : page;
      paged.hasMore = page < INT_MAX && paged.page <= paged.lastPage;
    }
    lastNamed = paged.lastPage;
  } else if (m_config.paging == Paging::Paginator) {
    rows = rowsAt({QStringLiteral("data"), QStringLiteral("data")})(body);
    if (rows) paged.applyPaginator(body, page);
    lastNamed = lenient::integerFromText(json::at(json::at(body, "data"), "last_page"));
  } else {
    rows = m_config.rows(body);
  }
  if (!rows || !pagesOk) {
    fail(kind, m_config.texts.loadFailed, failureShows, m_config.clearRowsOnFailure, asked);
    Q_EMIT finished();
    co_return;
  }
  if (first && page > 1 && rows->empty()) {
    // The list no longer reaches the page that was in view (rows went meanwhile): its last page,
    // where the answer names one before this, else the first.
    const int back = lastNamed && *lastNamed >= 1 && *lastNamed < page ? int(*lastNamed) : 1;
    QCoro::Task<> again = fetch(back, generation, Fetch::First, asked);  // named: GCC 12 mishandles await temporaries
    co_await again;
    co_return;
  }
  if (earlier) {
    m_loadingEarlier = false;
    m_earlierFailed = false;
    // Rows listed already (pushed down a page by rows taken out above them) stay where they are.
    Json fresh = rowsNotListed(m_rows, std::move(*rows));
    m_firstPage = page;
    if (!fresh.empty()) {
      for (Json& row : m_rows) fresh.push_back(std::move(row));
      m_rows = std::move(fresh);
      applyLocalFilter();
      Q_EMIT rowsReset();
      setState(this->rows().empty() ? State::Empty : State::Rows);
    }
    Q_EMIT loadingEarlierChanged(false);
    Q_EMIT moreAnswered(body);
    Q_EMIT finished();
    co_return;
  }
  m_paged = paged;
  // A paginator's end is named by an empty page, its last page or no next page; the others name it
  // only by a readable `last_page`.
  m_endNamed = (m_config.paging != Paging::Envelope && m_config.paging != Paging::LastPage) ||
               lenient::integerFromText(json::at(json::at(body, "pagination"), "last_page")).has_value();
  m_failure.clear();
  m_stale = false;
  m_moreFailed = false;
  if (more) {
    const bool brought = !rows->empty();
    *rows = rowsNotListed(m_rows, std::move(*rows));
    // A page of rows all listed already (writes pushed them down a page) says nothing of what
    // follows it: the next page is asked at once, as the user asked for more. A few such pages in
    // a row is a server that gives the same rows whatever page is asked.
    m_repeatedPages = brought && rows->empty() ? m_repeatedPages + 1 : 0;
    if (m_repeatedPages > 0 && m_repeatedPages <= kRepeatedPagesFollowed && m_paged.hasMore) {
      Q_EMIT moreAnswered(body);
      fetchMore();
      co_return;
    }
    m_paged.loadingMore = false;
    Q_EMIT loadingMoreChanged(false);
    appendRows(std::move(*rows));
    Q_EMIT moreAnswered(body);
  } else {
    // The page the answer is (a server may answer another than asked, and say so).
    const int answeredPage = m_paged.page > 1 ? m_paged.page - 1 : 1;
    const bool sameRows = asked == m_rowsQuery && !m_rows.empty();
    m_firstPage = m_config.paging == Paging::None ? 1 : answeredPage;
    // A full page is one that more followed; the last page of the rows shown keeps what was known.
    if (m_paged.hasMore) m_pageSize = int(rows->size());
    else if (!sameRows || m_firstPage == 1) m_pageSize = 0;
    m_repeatedPages = 0;
    m_earlierFailed = false;
    m_rows = std::move(*rows);
    m_rowsQuery = asked;
    m_rowsGeneration = generation;
    applyLocalFilter();
    Q_EMIT rowsReset();
    setState(this->rows().empty() ? State::Empty : State::Rows);
    Q_EMIT answered(body);
  }
  Q_EMIT finished();
}

}  // namespace kit
