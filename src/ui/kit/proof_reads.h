#pragma once
// The reads that prove a write (see write_road.h): small ones, whatever the size of the store.
// A write is found by the record alone, by a search or filter of its list by the write's own
// values, or by the newest page of a list that shows its newest rows first; the read before a
// create is that same read. There is one walker over the pages of a list, and it ends where the
// answers themselves say the list ends: when they do not say, it cannot tell what the rest holds,
// and a proof that rests on it stays unknown.

#include "core/api_client.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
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

// The first page alone of a list that shows its newest rows first: what a create adds shows on it,
// and a row with an id above the newest it held before is new. A list that answers whole is read
// whole. nullopt when the read failed.
QCoro::Task<std::optional<Json>> readNewestPage(QString path, QueryItems query = {}, PageRows rows = {});

// The record `id` of the list at `collection` as the server holds it now, read as little as it can
// be: its own read at `alone` where the server has one (GET gives it under `data`; 404: gone), else
// the rows `listed` gives (a search by the write's own values) and, only when that read went
// through and does not hold it (a renamed record), the list read to its end; found by its id, never
// by a name it may no longer have. nullopt when a read failed or could not tell (a failed search
// walks no pages); a null Json when the record is gone. What it read is told to the memory of
// unknown outcomes (write_road.h).
using RowsRead = std::function<QCoro::Task<std::optional<Json>>()>;
QCoro::Task<std::optional<Json>> readRecordNow(QString collection, qint64 id, QString alone = {}, RowsRead listed = {});

// The record of `rows` whose id is `id`, found by its id alone (a bare number in the list is no
// record); nullopt when none is (or `rows` is no list).
std::optional<Json> rowWithId(const Json& rows, qint64 id);

// The text a request sent under `key` (a JSON body's key, else a form part's), trimmed.
QString sentText(const ApiRequest& sent, const QString& key);

}  // namespace kit
