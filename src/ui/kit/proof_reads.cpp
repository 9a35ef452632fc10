#include "ui/kit/proof_reads.h"

#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"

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

QCoro::Task<std::optional<Json>> readRecordNow(QString collection, qint64 id, QString alone, RowsRead listed) {
  if (!alone.isEmpty()) {
    auto reading = ApiClient::getClient()->get(alone);
    const ApiResult got = co_await reading;
    if (!got.ok() && got.error().hasAnswer() && got.error().status == 404) {
      sawRecord(alone, nullptr);
      co_return Json();
    }
    if (!readable(got) || !json::at(got.body(), "data").is_object()) co_return std::nullopt;
    const Json record = json::at(got.body(), "data");
    sawRecord(alone, &record);
    co_return record;
  }
  if (listed) {
    auto reading = listed();
    const std::optional<Json> rows = co_await reading;
    // A read that failed or could not tell says nothing of the rest of the list either: no walk
    // over every page stands in for it.
    if (!rows) co_return std::nullopt;
    sawRows(collection, *rows, false);
    if (std::optional<Json> row = rowWithId(*rows, id)) co_return row;
  }
  // Not among the rows a search found (a renamed record): every row of the list.
  auto reading = readEveryPage(collection);
  const std::optional<Json> rows = co_await reading;
  if (!rows) co_return std::nullopt;
  sawRows(collection, *rows, true);
  if (std::optional<Json> row = rowWithId(*rows, id)) co_return row;
  co_return Json();
}

QString sentText(const ApiRequest& sent, const QString& key) {
  if (sent.json) return json::text(json::at(*sent.json, key.toStdString().c_str())).trimmed();
  if (sent.form)
    for (const FormPart& part : sent.form->parts())
      if (!part.isFile() && part.name == key) return part.value.trimmed();
  return {};
}

}  // namespace kit
