#pragma once
// The reads that prove a write (see write_road.h): small ones, whatever the size of the store.
// A write is found by the record alone, by the first page of a search or filter of its list by the
// write's own values, by the newest pages of a list that shows its newest rows first, or, for a
// record no search shows, sought by its id in its list; the read before a create is its list's
// first page. There is one walker over every page of a list; it ends where the answers themselves
// say the list ends, and only an invoice's search by its number uses it.

#include "core/api_client.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace kit {

// An answer the server gave as a success (an explicit `"status": false` is none).
bool readable(const ApiResult& r);

// Where the rows of one answer are; nullopt: the answer is malformed. Unset: `data` as a list, or
// the list under `data.data`.
using PageRows = std::function<std::optional<Json>(const Json& answer)>;

// How a walk over a list's pages ended.
enum class PagesEnd {
  Complete,    // the answers said where the list ends, and every page up to it was read
  CannotTell,  // an answer did not say where the list ends, or the list runs past the pages allowed
  Failed,      // a page failed or could not be read
};

struct PagesRead {
  Json rows = Json::array();  // every row read, in order (all of them only when Complete)
  PagesEnd end = PagesEnd::Failed;
  int requests = 0;
  bool complete() const { return end == PagesEnd::Complete; }
};

// Reads the pages of the list at `path` with `query`, one after another, and ends by the answers'
// own paging: `pagination.last_page`, a paginator's `last_page` or a `next_page_url` that is null,
// a `total` reached, or an empty page. An answer of rows with no paging at all is the whole list.
// An answer that names a page other than the one asked for, or paging that names no end, cannot
// tell; so can a list longer than `maxPages`. A `page` in `query` is numbered on every page (the
// first included); without one the first page goes unnumbered, as a plain read of the list does.
QCoro::Task<PagesRead> walkPages(QString path, QueryItems query = {}, PageRows rows = {}, int maxPages = 50);

// The rows of every page (walkPages); nullopt when it failed or cannot tell.
QCoro::Task<std::optional<Json>> readEveryPage(QString path, QueryItems query = {}, PageRows rows = {},
                                               int maxPages = 50);

// A read of the rows that could be one write's record: the list searched or filtered by the
// write's own values. Its pages are walked, but a search that lists more pages than a few of
// records that share those values cannot tell.
QCoro::Task<std::optional<Json>> readSearch(QString path, QueryItems query, PageRows rows = {});

// ----- reads that stay small at any size of the store
//
// They rest on what the server's lists do: a list answered with no paging is the whole list; a
// paged list (and a search of it) shows its newest rows first, and a new record's id is above every
// id before it. Where an answer shows otherwise (a first page whose ids do not fall), a read says it
// cannot tell rather than guess.

// A list as one query reads it, a page at a time.
struct ListQuery {
  QString path;
  QueryItems query;  // its filters and search; `page` is added to it
  PageRows rows;     // where an answer's rows are (unset: `data`, or `data.data`)
  // Its search finds whatever the write may have stored (its terms read as a server keeps them):
  // only then can its rows show a create absent.
  bool showsAbsence = true;
};

// One page of a list as read.
struct PageRead {
  Json rows = Json::array();
  bool whole = false;  // the answer has no paging: it is the whole list
  bool last = false;   // the answers say the list ends on this page (or it came whole)
  std::optional<int> lastPage;  // the number of the list's last page, where the answer names it
  // The ids of its rows fall from the first to the last, every row with one.
  bool newestFirst() const;
  std::optional<qint64> topId() const;     // the first row's id
  std::optional<qint64> bottomId() const;  // the last row's id
};
// nullopt when it failed, could not be read, or answered another page than the one asked.
QCoro::Task<std::optional<PageRead>> readPage(ListQuery list, int page);

// What a read of a list made just before a create held: a row absent from it, where it would have
// been listed, was added after the read (what proves a create, or leaves it open).
struct ListedIds {
  QHash<qint64, Json> rows;  // every row it held, by its id
  qint64 newest = 0;
  qint64 oldest = 0;
  bool read = false;   // the read went through
  bool known = false;  // and it can tell what is new after it (the whole list, or its newest rows)
  // It held every row that could be new (the whole list, or a search by the write's own values,
  // read to its end): a row absent from it is new whatever its id. Else it held the newest rows of
  // a list that shows its newest first, and a row older than all of them stood on a later page.
  bool whole = false;
  // Every row that could match a write: the whole list, or a search by the write's own values.
  static ListedIds of(const std::optional<Json>& rows);
  // Whether a row of `id` is absent from the read where the read would have listed it: added since,
  // or given an id freed since. nullopt when the read cannot tell.
  std::optional<bool> absent(qint64 id) const;
  // The row of `id` as the read held it; nullptr when it held none.
  const Json* held(qint64 id) const;
};

// The read before a create: the first page of its list (its newest rows). It can tell what is new
// after it when the page is the whole list, its last page, or shows its newest rows first; a read
// that went through but cannot tell is `read` and not `known`. nullopt when it failed.
QCoro::Task<std::optional<ListedIds>> readBefore(ListQuery list);

// The rows a list added since `before`: its newest pages, read until one reaches a row `before`
// held or older, or the list ends (one page unless more than a page was added meanwhile).
// `complete`: every row added since is among `rows` (else a row that is not there proves nothing).
struct NewRows {
  Json rows = Json::array();
  bool complete = false;
  int requests = 0;
};
QCoro::Task<std::optional<NewRows>> readNewRows(ListQuery list, ListedIds before, int maxPages = 5);

// How to find one record of a list by its id with a few small reads: its own read where the server
// has one; else searches of the list by the record's own values (a name, a phone), the first page of
// each; else, where `wholeList` allows, the list without filters: a paged list sought by id (its
// pages fall by id, so a few pages find where the id is, whatever the list's length), one that
// answers whole read once.
struct RecordFind {
  QString collection;  // the list's path, what the app knows it by
  PageRows rows;
  QString alone;                // <collection>/<id> where the server reads it (GET: under `data`; 404: gone)
  QList<QueryItems> searches;   // tried in turn; one that finds the record ends the read
  bool wholeList = true;
};
enum class Finding {
  Found,       // `record` is it as the server holds it
  Gone,        // a read that can tell shows no such record
  CannotTell,  // the reads went through but none can say (not in the searches, no other read)
  Failed,      // a read failed
};
struct FoundRecord {
  Finding finding = Finding::Failed;
  Json record;
  int requests = 0;
};
// What it read is told to the memory of unknown outcomes (write_road.h).
QCoro::Task<FoundRecord> findRecord(RecordFind find, qint64 id);

// The page of a paged list (without filters) that holds `id`, sought by id: Found with its row,
// Gone when the pages on both sides of where it would stand do not hold it. Reads a handful of
// pages whatever the list's length (at most `maxReads`).
QCoro::Task<FoundRecord> seekById(ListQuery list, qint64 id, int maxReads = 24);

// The first page alone of a list that shows its newest rows first: what a create adds shows on it,
// and a row with an id above the newest it held before is new. A list that answers whole is read
// whole. nullopt when the read failed.
QCoro::Task<std::optional<Json>> readNewestPage(QString path, QueryItems query = {}, PageRows rows = {});

// The record of `rows` whose id is `id`, found by its id alone (a bare number in the list is no
// record); nullopt when none is (or `rows` is no list).
std::optional<Json> rowWithId(const Json& rows, qint64 id);

// The text a request sent under `key` (a JSON body's key, else a form part's), trimmed.
QString sentText(const ApiRequest& sent, const QString& key);

}  // namespace kit
