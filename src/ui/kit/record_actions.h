#pragma once
// Writes on one record (switch, delete, any save) with the notice rules written once:
// a 2xx answer is a success by the screen's rule, an explicit `"status": false` is a refusal that
// shows the server's reason (or the screen's text), a request refused with a 4xx answer shows the
// server's reason too, any other failure (an answer that cannot be read included) the screen's
// failure text. A record without a readable positive integer id never becomes a path.

#include "core/api_client.h"
#include "core/json.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/write_road.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kit {

class ListPage;

// The record's id (or the id value itself) by lenient::idOrNone(): a positive integer; never 0.
std::optional<qint64> idOf(const Json& recordOrId);
// base + "/" + id (+ suffix), or nullopt for a record without a readable id.
std::optional<QString> recordPath(const QString& base, const Json& recordOrId, const QString& suffix = {});
// A request to the record's path; nullopt when the record has no readable id.
std::optional<ApiRequest> recordRequest(const QByteArray& method, const QString& base, const Json& recordOrId,
                                        std::optional<Json> body = std::nullopt, const QString& suffix = {});
ApiRequest request(const QByteArray& method, const QString& path, std::optional<Json> body = std::nullopt);
// The same with a multipart body.
ApiRequest request(const QByteArray& method, const QString& path, MultipartForm form);

struct ActTexts {
  QString done;     // success notice ("" shows none)
  QString refused;  // refusal without a server text
  QString failed;   // the request failed (network, time-out, non-2xx); also a record without an id
  bool doneFromMessage = false;  // success shows the answer's `message` when it has one
  // A request the server refused with an error status whose body carries `errors` as a non-empty
  // object shows the first message of its first field (the server's order) instead of `failed`.
  bool failedFromErrors = false;
  // A failed request whose answer has an object body shows its `message`, else its `error`,
  // else `failed`.
  bool failedFromBody = false;
  // A failed request shows this function's text (before every other rule); `failed` stays the
  // text of a record without an id.
  std::function<QString(const ApiError& error)> failedText;
  // The server's reason (serverReason() below) before the screen's texts, for a refusal and for a
  // request refused with a 4xx answer. A 5xx answer keeps `failed`: what a broken server says is
  // not written for the user.
  bool reason = true;
  Success success = Success::StatusTrue;
  Refusal refusal = Refusal::Message;
};

// The outcome of a write; `answer` is the decoded body of the answer, a refusal's included
// (null when none could be read).
struct ActResult {
  bool ok = false;
  Json answer;
  // No readable answer came (time-out, connection lost after sending): the server may have done
  // it all the same. A request that never left is no such case.
  bool unanswered = false;
  // The road sent nothing; `why` says why (see NotSent).
  bool skipped = false;
  NotSent why = NotSent::No;
  // A read found the change on the server though its answer never came (see Sent::landed);
  // `ok` is true then unless nothing was sent.
  bool landed = false;
  explicit operator bool() const { return ok; }
};

// Why the server refused, as it says it: the first message of `errors`, else `message`, else
// `error` (envelope::Reason::FirstErrorThenMessage); nullopt when the answer gives none.
std::optional<QString> serverReason(const Json& body);
// Whether a failed request was refused with an answer whose reason is meant for the user (4xx).
bool carriesReason(const ApiError& error);
// The notice of a write that did not succeed, for writes sent outside act(): the server's reason
// (a refusal's, or a 4xx answer's), else `fixed`.
QString failedWriteText(const ApiResult& result, const QString& fixed);

// Sends the request on the write road (write_road.h: the screen is held while it is out, and an
// answer that never came reads again through `reread`) and shows the notice on `owner`'s window.
// Resolves ok only on success and only while `owner` lives, so `if (co_await act(...)) reload();`
// never touches a closed screen. A nullopt request (no readable id) shows `failed` and sends
// nothing. A write the road did not send resolves skipped with the road's reason; the road showed
// whatever notice that reason has.
QCoro::Task<ActResult> act(QWidget* owner, std::optional<ApiRequest> request, ActTexts texts, Reread reread);

// A row's switch, one way for every list: `request` sent on the road as a switch of the row's
// `key` to `on` (Reread::rowFlag: it goes only when a read just before shows the server holding
// the other value, and is proven by a read that shows `on`; `read` is how the screen reads the
// flag), with the screen's notices. Then the list reads again (`reload`, by default the page's),
// unless a read of the road's own showed it already: one rule for every list.
QCoro::Task<ActResult> switchRow(QWidget* owner, ListPage* page, std::optional<ApiRequest> request, Json row, QString key,
                                 bool on, ActTexts texts, std::function<void()> reload = {}, Reread::FlagRead read = {});

// The delete question: the shared confirmation dialog with the screen's texts. A dismissed dialog
// is a no; resolves false too when `owner` is gone by the time it is answered.
struct Question {
  QString message;
  QString title = QStringLiteral("تأكيد العملية");
  QString confirm = QStringLiteral("تأكيد");
};
QCoro::Task<bool> ask(QWidget* owner, Question question);

}  // namespace kit
