/*
 * Runs the app's ApiClient coroutines to their end for test code that is not a coroutine itself.
 * QCoro::waitFor keeps an event loop turning until the answer is in, so a test server living in
 * the same thread can still reply meanwhile.
 */
#include "support/server_reads.h"

#include "support/test_writes.h"
#include "ui/kit/record_actions.h"

#include <QCoro/QCoroTask>

namespace testutil {

namespace {
QCoro::Task<Json> answerOf(QString path, QueryItems query) {
  auto reading = ApiClient::getClient()->get(path, query);
  const ApiResult r = co_await reading;
  Json out;
  if (r.ok()) out = r.body();
  co_return out;
}
}  // namespace

Json serverAnswer(const QString& path, const QueryItems& query) { return QCoro::waitFor(answerOf(path, query)); }

Json serverData(const QString& path, const QueryItems& query) { return json::at(serverAnswer(path, query), "data"); }

Json serverRows(const QString& path, const QueryItems& query) {
  // Both {"data": [1, 2]} and {"data": {"data": [1, 2]}} give [1, 2].
  const Json data = serverData(path, query);
  if (data.is_array()) return data;
  const Json& inner = json::at(data, "data");
  return inner.is_array() ? inner : Json::array();
}

bool writeOnServer(const QByteArray& method, const QString& path, const Json& body) {
  // Taken by value, the request lives in the coroutine's own frame across the wait.
  auto writing = [](ApiRequest request) -> QCoro::Task<bool> {
    const ApiResult r = co_await ApiClient::getClient()->send(TestWrites::access(), std::move(request));
    co_return r.ok();
  };
  return QCoro::waitFor(writing(kit::request(method, path, body)));
}

}  // namespace testutil
