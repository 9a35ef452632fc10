#include "ui/kit/proof_reads.h"

#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"

#include <QHash>
#include <algorithm>

namespace kit {

bool readable(const ApiResult& r) {
  return r.ok() && r.body().is_object() && !(json::at(r.body(), "status").is_boolean() && !lenient::flag(json::at(r.body(), "status")));
}

namespace {

std::optional<Json> rowsOf(const Json& answer, const PageRows& rows) {
  if (rows) return rows(answer);
  if (const Json* listed = envelope::listRows(answer)) return *listed;
  return std::nullopt;
}

// `query` asking for `page`: a `page` it carries is numbered, else one is added after the first.
QueryItems pageOf(QueryItems query, int page) {
  bool numbered = false;
  for (auto& [key, value] : query)
    if (key == QLatin1String("page")) {
      value = QString::number(page);
      numbered = true;
    }
  if (!numbered && page > 1) query.append({QStringLiteral("page"), QString::number(page)});
  return query;
}

// What one answer says of the list's end, once its rows (`count` so far in all) are taken.
enum class Next { More, End, CannotTell };

Next afterPage(const Json& answer, int page, bool empty, qsizetype count) {
  const Json& pagination = json::at(answer, "pagination");
  const Json& data = json::at(answer, "data");
  const bool paginator = json::at(data, "data").is_array();
  const Json* paging = pagination.is_object() ? &pagination : paginator ? &data : nullptr;
  if (!paging) {
    // Rows with no paging at all: the whole list, unless it came on a page asked past the first.
    if (page == 1 || empty) return Next::End;
    return Next::CannotTell;
  }
  // A server that ignored the page asked would give the same rows again and again.
  if (const std::optional<qint64> current = lenient::integerFromText(json::at(*paging, "current_page")); current && *current != page)
    return Next::CannotTell;
  if (empty) return Next::End;
  if (const std::optional<qint64> last = lenient::integerFromText(json::at(*paging, "last_page")))
    return page >= *last ? Next::End : Next::More;
  if (paging->contains("next_page_url")) return json::at(*paging, "next_page_url").is_null() ? Next::End : Next::More;
  if (const std::optional<qint64> total = lenient::integerFromText(json::at(*paging, "total")))
    return count >= *total ? Next::End : Next::More;
  // A paginator that names no end ends at its first empty page; other paging that names none
  // leaves the rest unknown.
  return paginator ? Next::More : Next::CannotTell;
}

}  // namespace

QCoro::Task<PagesRead> walkPages(QString path, QueryItems query, PageRows rows, int maxPages) {
  PagesRead read;
  for (int page = 1; page <= maxPages; ++page) {
    auto reading = ApiClient::getClient()->get(path, pageOf(query, page));
    const ApiResult got = co_await reading;
    ++read.requests;
    const std::optional<Json> these = readable(got) ? rowsOf(got.body(), rows) : std::nullopt;
    if (!these || !these->is_array()) {
      read.end = PagesEnd::Failed;
      co_return read;
    }
    for (const Json& row : *these) read.rows.push_back(row);
    switch (afterPage(got.body(), page, these->empty(), qsizetype(read.rows.size()))) {
      case Next::End: read.end = PagesEnd::Complete; co_return read;
      case Next::CannotTell: read.end = PagesEnd::CannotTell; co_return read;
      case Next::More: break;
    }
  }
  // More pages than a read of the app's own walks: nothing is known of the rest.
  read.end = PagesEnd::CannotTell;
  co_return read;
}

QCoro::Task<std::optional<Json>> readEveryPage(QString path, QueryItems query, PageRows rows, int maxPages) {
  auto walking = walkPages(std::move(path), std::move(query), std::move(rows), maxPages);
  PagesRead read = co_await walking;
  if (!read.complete()) co_return std::nullopt;
  co_return std::optional<Json>(std::move(read.rows));
}

QCoro::Task<std::optional<Json>> readSearch(QString path, QueryItems query, PageRows rows) {
  // Records that share a write's own values fill a page or two; more is no search that finds one.
  constexpr int kSearchPages = 5;
  auto reading = readEveryPage(std::move(path), std::move(query), std::move(rows), kSearchPages);
  co_return co_await reading;
}

namespace {

// What an answer names of its list's paging: its last page (given, or from `total` and
// `per_page`), whether it has any paging at all, and the page it says it is.
struct PagingFacts {
  bool paged = false;
  std::optional<int> lastPage;
  std::optional<qint64> current;
};

PagingFacts pagingOf(const Json& answer) {
  PagingFacts facts;
  const Json& pagination = json::at(answer, "pagination");
  const Json& data = json::at(answer, "data");
  const Json* paging = pagination.is_object() ? &pagination : json::at(data, "data").is_array() ? &data : nullptr;
  if (!paging) return facts;
  facts.paged = true;
  facts.current = lenient::integerFromText(json::at(*paging, "current_page"));
  if (const std::optional<qint64> last = lenient::integerFromText(json::at(*paging, "last_page")); last && *last >= 1 && *last < 1000000)
    facts.lastPage = int(*last);
  else if (const std::optional<qint64> total = lenient::integerFromText(json::at(*paging, "total")),
           per = lenient::integerFromText(json::at(*paging, "per_page"));
           total && per && *per > 0 && *total >= 0 && *total / *per < 1000000)
    facts.lastPage = int(std::max<qint64>(1, (*total + *per - 1) / *per));
  return facts;
}

std::optional<qint64> idAt(const Json& rows, bool first) {
  if (!rows.is_array() || rows.empty()) return std::nullopt;
  return idOf(first ? rows.front() : rows.back());
}

}  // namespace

bool PageRead::newestFirst() const {
  std::optional<qint64> above;
  for (const Json& row : rows) {
    const std::optional<qint64> id = idOf(row);
    if (!id || (above && *id >= *above)) return false;
    above = id;
  }
  return true;
}

std::optional<qint64> PageRead::topId() const { return idAt(rows, true); }
std::optional<qint64> PageRead::bottomId() const { return idAt(rows, false); }

QCoro::Task<std::optional<PageRead>> readPage(ListQuery list, int page) {
  auto reading = ApiClient::getClient()->get(list.path, pageOf(list.query, page));
  const ApiResult got = co_await reading;
  if (!readable(got)) co_return std::nullopt;
  std::optional<Json> these = rowsOf(got.body(), list.rows);
  if (!these || !these->is_array()) co_return std::nullopt;
  PageRead read;
  read.rows = std::move(*these);
  const PagingFacts facts = pagingOf(got.body());
  if (!facts.paged) {
    // Rows with no paging: the whole list, unless a page past the first was asked (a server that
    // pages nothing gives the same rows again).
    if (page > 1 && !read.rows.empty()) co_return std::nullopt;
    read.whole = page == 1;
    read.last = true;
    read.lastPage = 1;
    co_return read;
  }
  if (facts.current && *facts.current != page) co_return std::nullopt;
  read.lastPage = facts.lastPage;
  const Json& pagination = json::at(got.body(), "pagination");
  const Json* paging = pagination.is_object() ? &pagination : &json::at(got.body(), "data");
  if (read.rows.empty() || (facts.lastPage && page >= *facts.lastPage)) {
    read.last = true;
  } else if (paging->contains("next_page_url")) {
    read.last = json::at(*paging, "next_page_url").is_null();
  } else if (const std::optional<qint64> total = lenient::integerFromText(json::at(*paging, "total")); total && page == 1) {
    read.last = qint64(read.rows.size()) >= *total;
  }
  co_return read;
}

namespace {
ListedIds listedOf(const Json& rows) {
  ListedIds listed;
  listed.read = true;
  for (const Json& row : rows)
    if (const std::optional<qint64> id = idOf(row)) {
      listed.newest = listed.rows.isEmpty() ? *id : std::max(listed.newest, *id);
      listed.oldest = listed.rows.isEmpty() ? *id : std::min(listed.oldest, *id);
      listed.rows.insert(*id, row);
    }
  return listed;
}
}  // namespace

ListedIds ListedIds::of(const std::optional<Json>& rows) {
  if (!rows || !rows->is_array()) return {};
  ListedIds listed = listedOf(*rows);
  listed.known = listed.whole = true;
  return listed;
}

std::optional<bool> ListedIds::absent(qint64 id) const {
  if (!known) return std::nullopt;
  if (rows.contains(id)) return false;
  // The newest rows of a list: a row older than all of them was on a later page then.
  return whole || rows.isEmpty() || id > oldest;
}

const Json* ListedIds::held(qint64 id) const {
  const auto it = rows.constFind(id);
  return it == rows.cend() ? nullptr : &*it;
}

QCoro::Task<std::optional<ListedIds>> readBefore(ListQuery list) {
  auto reading = readPage(std::move(list), 1);
  const std::optional<PageRead> page = co_await reading;
  if (!page) co_return std::nullopt;
  ListedIds listed = listedOf(page->rows);
  // A first page that is the whole list (or its last page) held every row; one that is not tells
  // what is new after it only when it shows the newest rows: then nothing older than its oldest can
  // be new.
  listed.whole = page->last;
  listed.known = page->last || page->newestFirst();
  co_return listed;
}

QCoro::Task<std::optional<NewRows>> readNewRows(ListQuery list, ListedIds before, int maxPages) {
  NewRows got;
  for (int page = 1; page <= maxPages; ++page) {
    auto reading = readPage(list, page);
    const std::optional<PageRead> read = co_await reading;
    ++got.requests;
    if (!read) co_return std::nullopt;
    for (const Json& row : read->rows) got.rows.push_back(row);
    if (read->last) {
      got.complete = true;
      co_return got;
    }
    // A page whose ids do not fall cannot say where the new rows end.
    if (!read->newestFirst()) co_return got;
    // Reached the rows that were there before: every newer one is above.
    if (const std::optional<qint64> bottom = read->bottomId(); bottom && before.known && *bottom <= before.newest) {
      got.complete = true;
      co_return got;
    }
  }
  co_return got;
}

QCoro::Task<FoundRecord> seekById(ListQuery list, qint64 id, int maxReads) {
  FoundRecord out;
  // What the pages read so far hold: their top and bottom ids, by page number.
  struct Bounds {
    qint64 top = 0;
    qint64 bottom = 0;
    bool empty = false;
  };
  QHash<int, Bounds> seen;
  std::optional<int> lastPage;
  qint64 perPage = 0;
  // The id's place, as far as the pages read say: it stands after page `lo - 1` and before page
  // `hi + 1` (hi unknown while the list's end is).
  int lo = 1;
  std::optional<int> hi;
  int next = 1;
  for (int reads = 0; reads < maxReads; ++reads) {
    auto reading = readPage(list, next);
    const std::optional<PageRead> page = co_await reading;
    ++out.requests;
    if (!page) {
      out.finding = Finding::Failed;
      co_return out;
    }
    if (std::optional<Json> row = rowWithId(page->rows, id)) {
      out.finding = Finding::Found;
      out.record = std::move(*row);
      co_return out;
    }
    if (page->whole) {
      out.finding = Finding::Gone;
      co_return out;
    }
    if (page->lastPage) lastPage = page->lastPage;
    if (!page->newestFirst()) {
      out.finding = Finding::CannotTell;
      co_return out;
    }
    const int at = next;
    if (page->rows.empty()) {
      seen.insert(at, Bounds{0, 0, true});
      if (at == 1) {
        out.finding = Finding::Gone;
        co_return out;
      }
      hi = hi ? std::min(*hi, at - 1) : at - 1;
    } else {
      const qint64 top = *page->topId();
      const qint64 bottom = *page->bottomId();
      seen.insert(at, Bounds{top, bottom, false});
      if (at == 1) perPage = qint64(page->rows.size());
      if (id < top && id > bottom) {
        // Within the ids this page spans, and not on it.
        out.finding = Finding::Gone;
        co_return out;
      }
      if (id > top) {
        if (at == 1) {
          out.finding = Finding::Gone;  // newer than the newest
          co_return out;
        }
        hi = hi ? std::min(*hi, at - 1) : at - 1;
      } else {
        if (page->last) {
          out.finding = Finding::Gone;  // older than the oldest
          co_return out;
        }
        lo = std::max(lo, at + 1);
      }
    }
    if (lastPage) hi = hi ? std::min(*hi, *lastPage) : *lastPage;
    if (hi && lo > *hi) {
      // Between two pages read side by side: no page is left where it could stand.
      out.finding = Finding::Gone;
      co_return out;
    }
    // The next page to read: where the ids fall as evenly as the pages read suggest.
    const auto boundAbove = [&]() -> std::optional<std::pair<int, qint64>> {
      for (int p = lo - 1; p >= 1; --p)
        if (const auto it = seen.constFind(p); it != seen.cend() && !it->empty) return std::make_pair(p, it->bottom);
      return std::nullopt;
    }();
    const auto boundBelow = [&]() -> std::optional<std::pair<int, qint64>> {
      if (!hi) return std::nullopt;
      for (int p = *hi + 1; p <= *hi + 64; ++p)
        if (const auto it = seen.constFind(p); it != seen.cend() && !it->empty) return std::make_pair(p, it->top);
      return std::nullopt;
    }();
    if (!hi) {
      // The end is unknown: a guess from the first page's ids, then doubling.
      if (boundAbove && perPage > 0 && seen.contains(1) && seen[1].top > seen[1].bottom) {
        const double perId = double(perPage - 1) / double(seen[1].top - seen[1].bottom);
        const qint64 rowsAbove = qint64(double(seen[1].top - id) * perId);
        next = std::max<qint64>(lo, std::min<qint64>(2 * qint64(at) + 1, rowsAbove / perPage + 1));
        if (next <= at) next = at + 1;
      } else {
        next = std::max(lo, 2 * at);
      }
      continue;
    }
    if (boundAbove && boundBelow && boundAbove->second > boundBelow->second) {
      const double share = double(boundAbove->second - id) / double(boundAbove->second - boundBelow->second);
      const int guess = boundAbove->first + int(share * double(boundBelow->first - boundAbove->first));
      next = std::clamp(guess, lo, *hi);
    } else if (boundAbove && perPage > 1 && seen.contains(1) && seen[1].top > seen[1].bottom) {
      const double perId = double(perPage - 1) / double(seen[1].top - seen[1].bottom);
      const qint64 rowsAbove = qint64(double(seen[1].top - id) * perId);
      next = int(std::clamp<qint64>(rowsAbove / perPage + 1, lo, *hi));
    } else {
      next = lo + (*hi - lo) / 2;
    }
    if (seen.contains(next)) next = lo + (*hi - lo) / 2;
  }
  out.finding = Finding::CannotTell;
  co_return out;
}

QCoro::Task<FoundRecord> findRecord(RecordFind find, qint64 id) {
  FoundRecord out;
  if (!find.alone.isEmpty()) {
    auto reading = ApiClient::getClient()->get(find.alone);
    const ApiResult got = co_await reading;
    out.requests = 1;
    if (!got.ok() && got.error().hasAnswer() && got.error().status == 404) {
      sawRecord(find.alone, nullptr);
      out.finding = Finding::Gone;
      co_return out;
    }
    if (!readable(got) || !json::at(got.body(), "data").is_object()) co_return out;
    out.record = json::at(got.body(), "data");
    sawRecord(find.alone, &out.record);
    out.finding = Finding::Found;
    co_return out;
  }
  for (const QueryItems& search : find.searches) {
    auto reading = readPage(ListQuery{find.collection, search, find.rows}, 1);
    const std::optional<PageRead> page = co_await reading;
    ++out.requests;
    // A search that failed says nothing of the rest of the list either: nothing more is read.
    if (!page) co_return out;
    sawRows(find.collection, page->rows, false);
    if (std::optional<Json> row = rowWithId(page->rows, id)) {
      out.finding = Finding::Found;
      out.record = std::move(*row);
      co_return out;
    }
  }
  if (!find.wholeList) {
    out.finding = Finding::CannotTell;
    co_return out;
  }
  auto seeking = seekById(ListQuery{find.collection, {}, find.rows}, id);
  FoundRecord sought = co_await seeking;
  sought.requests += out.requests;
  if (sought.finding == Finding::Found) sawRows(find.collection, Json::array({sought.record}), false);
  co_return sought;
}

QCoro::Task<std::optional<Json>> readNewestPage(QString path, QueryItems query, PageRows rows) {
  auto reading = ApiClient::getClient()->get(path, pageOf(std::move(query), 1));
  const ApiResult got = co_await reading;
  if (!readable(got)) co_return std::nullopt;
  std::optional<Json> these = rowsOf(got.body(), rows);
  if (!these || !these->is_array()) co_return std::nullopt;
  co_return these;
}

std::optional<Json> rowWithId(const Json& rows, qint64 id) {
  if (!rows.is_array()) return std::nullopt;
  for (const Json& row : rows)
    if (row.is_object() && idOf(row) == id) return row;
  return std::nullopt;
}

QString sentText(const ApiRequest& sent, const QString& key) {
  if (sent.json) return json::text(json::at(*sent.json, key.toStdString().c_str())).trimmed();
  if (sent.form)
    for (const FormPart& part : sent.form->parts())
      if (!part.isFile() && part.name == key) return part.value.trimmed();
  return {};
}

}  // namespace kit
