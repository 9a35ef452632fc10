#pragma once
// RemoteList: the widget-free controller of one server list. A screen declares a ListConfig (path,
// query, success rule, where the rows are, paging form, search mode, what a refusal or a failure
// does) and the list does the rest: pages, search pauses, and the rule that only the latest
// request's answer applies. Every request carries a generation; an overtaken answer, or one that
// arrives after the list is gone, touches nothing.

#include "core/api_client.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <optional>

namespace kit {

// Whether a delivered (2xx) answer counts as success.
enum class Success {
  StatusTrue,       // only `"status": true`
  StatusTrueOrOne,  // true or the integer 1
  NotFalse,         // status is not read, but an explicit `"status": false` is a refusal
};
bool succeeded(const Json& answer, Success rule);

// The text a refusal shows: the answer's `message`, then (by rule) `error` or the first of
// `errors` in the server's order, else the screen's fixed text.
// Fixed: the screen's own text only, never the server's.
enum class Refusal { Message, MessageOrError, MessageOrFirstError, Fixed };
QString refusalText(const Json& answer, Refusal rule, const QString& fixed);

// Where the rows of an answer are. nullopt means the answer is malformed (the key holds something
// that is not a list, or a level on the way is not an object) and counts as a failed request,
// never as an empty list; a missing key gives no rows.
using RowsReader = std::function<std::optional<Json>(const Json& answer)>;
RowsReader rowsAt(QStringList keys);    // e.g. {"data"}, {"data", "items"}
RowsReader rowsInData();                // `data`
RowsReader rowsInDataOrPaginator();     // `data` as a list, or the list under `data.data`
// Searches by `key` for each of `values` that `row` holds as a text that is not blank, in order.
QList<QueryItems> searchesBy(const QString& key, const Json& row, std::initializer_list<const char*> values);

enum class Paging {
  None,       // one request, every row
  Envelope,   // `page` from 1; `current_page` / `last_page` inside `pagination`
  Paginator,  // `page` from 1; rows under `data.data`; stops at the first empty page
  LastPage,   // `page` from 1 counted here; only `last_page` inside `pagination` is read (an integer
              // or a text holding one; anything else means this is the last page)
};
// The `last_page` of a LastPage answer.
int lastPageOf(const Json& answer);
// The rows of a further page that `listed` does not hold yet. A write between two page reads shifts
// the server's pages: a row saved meanwhile pushes the last rows of one page onto the next, where
// they would show a second time. A row is the same record when its id is; rows without one are
// compared whole.
Json rowsNotListed(const Json& listed, Json page);
enum class Search {
  None,
  Local,       // filters the loaded rows, no request
  EveryKey,    // a request per change of the term
  AfterPause,  // a request once typing pauses for `pauseMs`
  OnSubmit,    // a request when the term is submitted (Enter or the search button)
};
// What a refusal or a failure of a load shows besides its place in the body: nothing more, a
// notice, or the failure panel in the body even when earlier rows of the same query could stay.
// Whatever is chosen, a failed load never reads as data: with no rows of the same query to keep it
// shows the failure panel (message and retry), never the empty text; rows kept from an earlier
// answer of the same query are marked as not updated (see stale()).
enum class Show { Nothing, Notice, Body };

struct ListTexts {
  QString title;
  QString empty;       // no rows
  QString loadFailed;  // the request failed (network, time-out, non-2xx, malformed)
  QString refused;     // the server refused and sent no text
};
// What the failure panel says when a screen gives no text of its own.
QString defaultLoadFailedText();

struct ListConfig {
  QString path;
  // The server reads one record of the list alone at <path>/<id> (under `data`; 404 once it is
  // gone): an edit form opens on that read, and writes to a row are proven by it.
  bool recordsAlone = false;
  // Searches of the server that list `row` by its own values (its name, else its phone...), tried
  // in turn: the small reads that find the record where the server reads none alone. Unset: the
  // list itself.
  std::function<QList<QueryItems>(const Json& row)> searchFor;
  // Filters of the moment; the list puts `page` and the search term before them.
  std::function<QueryItems()> query;
  Success success = Success::StatusTrue;
  Refusal refusal = Refusal::Message;
  RowsReader rows = rowsInData();
  Paging paging = Paging::None;
  PagedList::LastPageDefault lastPage = PagedList::LastPageDefault::One;
  bool lenientPageNumbers = false;  // page numbers given as integer text are accepted

  Search search = Search::None;
  int pauseMs = 350;
  QString searchKey = QStringLiteral("q");
  // Local search: whether a row matches the term (default: any text value contains it, any case).
  std::function<bool(const Json& row, const QString& term)> matches;

  // A failed request whose answer has an object body shows that body's `message`, else its
  // `error`, else texts.loadFailed.
  bool failureFromBody = false;
  // Sees each successful answer before its rows apply (e.g. to keep a currency the answer
  // carries); false counts the answer as malformed, like rows that are not a list.
  std::function<bool(const Json& answer)> inspect;

  // A refused / failed first page drops the rows of the earlier answer even when it asked the same
  // query (the failure panel shows in their place) instead of keeping them marked as not updated.
  bool clearRowsOnRefusal = true;
  bool clearRowsOnFailure = false;
  Show onRefusal = Show::Nothing;
  Show onFailure = Show::Notice;
  Show onMoreFailure = Show::Notice;  // a further page failed: the page number stays for the next try
  ListTexts texts;
};

class RemoteList final : public QObject {
  Q_OBJECT
 public:
  enum class State { Idle, Loading, Rows, Empty, Failed };
  Q_ENUM(State)

  explicit RemoteList(ListConfig config, QObject* parent = nullptr);

  const ListConfig& config() const { return m_config; }
  // The rows shown: every loaded row, or those matching a local search.
  const Json& rows() const { return m_local ? m_shown : m_rows; }
  const Json& allRows() const { return m_rows; }
  int count() const { return int(rows().size()); }
  State state() const { return m_state; }
  // The text of the last failed or refused load (the screen's, the server's, or the default).
  QString failureText() const { return m_failure; }
  // The rows shown are those of an earlier answer to the same query: the latest load of it failed.
  bool stale() const { return m_stale; }
  // The query (search term and filters, without the page) that the loaded rows answer.
  const QueryItems& rowsQuery() const { return m_rowsQuery; }
  bool loading() const { return m_state == State::Loading; }
  bool loadingMore() const { return m_paged.loadingMore; }
  bool hasMore() const { return m_config.paging != Paging::None && m_paged.hasMore; }
  // Every row is loaded and the server said so: one answer of the whole list, or pages from the
  // first whose answers named where the list ends.
  bool endReached() const {
    return m_config.paging == Paging::None || (!m_paged.hasMore && m_endNamed && m_firstPage == 1);
  }
  // The last further page asked for failed: the end of the list offers to ask again.
  bool moreFailed() const { return m_moreFailed; }
  int nextPage() const { return m_paged.page; }
  // The page the loaded rows begin at: 1, unless a reload of the same rows began at the page in
  // view (see setReloadPage). The rows before it are read by loadEarlier().
  int firstPage() const { return m_firstPage; }
  bool hasEarlier() const { return m_config.paging != Paging::None && m_firstPage > 1; }
  bool loadingEarlier() const { return m_loadingEarlier; }
  // The last earlier page asked for failed: it stays unread until asked again.
  bool earlierFailed() const { return m_earlierFailed; }
  // The rows of a full page (0 while unknown: every row loaded stands on the first page read).
  int pageSize() const { return m_pageSize; }
  // The page the loaded row `index` (of allRows()) stands on, as the server's pages stand now: rows
  // taken out since close them up, as the server's do.
  int pageOf(int index) const;
  // The generation of the first page whose answer the rows are (see generation()).
  quint64 rowsGeneration() const { return m_rowsGeneration; }
  // Where a reload of the rows shown (the same query) begins: the page `pageInView` names, which
  // holds what the screen shows, so that a refresh deep in a long list reads that page, not every
  // page above it. A new query, or a list with no rows, begins at page 1.
  void setReloadPage(std::function<int()> pageInView) { m_reloadPage = std::move(pageInView); }
  const QString& searchTerm() const { return m_term; }
  quint64 generation() const { return m_generation; }

  // Loads again: a new filter or search from page 1, the rows shown (a refresh) from the page in
  // view (setReloadPage), the rows before it left to loadEarlier(). An earlier request still out is
  // overtaken, but the same first page of the same query already on its way, with no write ended
  // and no landing found since it was asked, is not asked twice.
  void reload();
  // A reload that empties the rows at once instead of keeping them until the first page answers.
  void reloadEmptied();
  // The next page, when there is one and none is being asked for.
  void loadMore();
  // The page before the first loaded, when the rows begin past page 1 and none is being asked
  // for. Its rows come before those shown (those listed already left out) as a reset of the rows;
  // a failure leaves the first page where it was.
  void loadEarlier();
  // The search box changed; what follows depends on the search mode.
  void setSearchTerm(const QString& text);
  // Enter or the search button: searches at once (every mode but Local).
  void submitSearch();
  // Replaces one row in place (after a local change) without a request.
  void setRow(int index, const Json& row);
  // Takes out every row that matches (after a delete) without a request. While further pages
  // remain, the server's pages now start earlier than counted: the next page asked is the one
  // that holds the first row not loaded, its rows already shown are left out, and a further page
  // still out (counted the old way) is asked again. Returns how many went.
  int removeRows(const std::function<bool(const Json& row)>& match);
  // Rows that came from elsewhere (a configuration answer): shown without a request; any request
  // still out is overtaken.
  void setRows(Json rows);
  void appendRows(Json rows);

 Q_SIGNALS:
  void stateChanged(kit::RemoteList::State state);
  void rowsReset();
  void rowsAppended(int first, int count);
  void notice(const QString& text, bool success);
  void loadingMoreChanged(bool loadingMore);
  void loadingEarlierChanged(bool loadingEarlier);
  // A reload sent its first request, for `page`.
  void reloadStarted(int page);
  // A delivered answer of the latest first-page request, accepted or refused (not a failed or
  // malformed one), after its rows were applied: for screens that read more than the rows.
  void answered(const Json& answer);
  // A successful answer of a further page, after its rows were appended.
  void moreAnswered(const Json& answer);
  // A request of the latest generation ended (success or not): pull indicators stop here.
  void finished();

 private:
  enum class Fetch { First, More, Earlier };
  // `query`: the filters asked, when the caller worked them out (else read now).
  QCoro::Task<> fetch(int page, quint64 generation, Fetch kind, std::optional<QueryItems> query = std::nullopt);
  void fetchMore();
  // The search term and the screen's filters: the query of a load without its page.
  QueryItems filters() const;
  QueryItems queryFor(int page, const QueryItems& filters) const;
  void setState(State s);
  void applyLocalFilter();
  void clearRows();
  void fail(Fetch kind, const QString& text, Show show, bool clear, const QueryItems& asked);

  ListConfig m_config;
  Json m_rows = Json::array();
  Json m_shown = Json::array();
  bool m_local = false;
  // The paging of the rows shown; a first page replaces it only when its answer is taken, so a
  // failed refresh that keeps the rows keeps the pages that belong to them.
  PagedList m_paged;
  bool m_endNamed = true;  // the last answer said where the list ends
  int m_pageSize = 0;        // rows of a full page (a first page that more followed); 0 unknown
  int m_repeatedPages = 0;   // further pages in a row that held nothing but rows already listed
  bool m_moreFailed = false;
  int m_firstPage = 1;       // the page the rows begin at
  bool m_loadingEarlier = false;
  bool m_earlierFailed = false;
  quint64 m_rowsGeneration = 0;
  std::function<int()> m_reloadPage;
  quint64 m_moreTicket = 0;  // a further page re-asked after a delete overtakes the one out
  State m_state = State::Idle;
  QString m_failure;
  bool m_stale = false;
  QueryItems m_rowsQuery;  // the query (without the page) that the rows answer
  QString m_term;
  quint64 m_generation = 0;
  // The first page on its way: its generation, query, page, and the writes ended and landings
  // found when it was asked.
  struct FirstOut {
    quint64 generation;
    QueryItems query;
    int page;
    quint64 writes;
    quint64 landings;
  };
  std::optional<FirstOut> m_firstOut;
  QTimer m_pause;
};

}  // namespace kit
