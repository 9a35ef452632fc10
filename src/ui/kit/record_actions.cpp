/*
 * Builds requests for single records, sends them and turns each outcome into a toast and an
 * ActResult. recordRequest() gives nullopt when no id can be read, and act() accepts that nullopt
 * directly, so callers need no check in between. switchRow() wraps act() with a reread of the
 * row's flag, then decides whether the list must load again. Each coroutine takes a QPointer to
 * its owner before the first co_await and tests it afterwards, because the widget may be destroyed
 * during the wait.
 */
#include "ui/kit/record_actions.h"

#include "ui/kit/list_page.h"

#include "ui/ui_components.h"

#include <QPointer>
#include <QWidget>

namespace kit {

std::optional<qint64> idOf(const Json& recordOrId) {
  return lenient::idOrNone(recordOrId.is_object() ? json::at(recordOrId, "id") : recordOrId);
}

std::optional<QString> recordPath(const QString& base, const Json& recordOrId, const QString& suffix) {
  const std::optional<qint64> id = idOf(recordOrId);
  if (!id) return std::nullopt;
  // The suffix brings its own slash: base "items", id 7 and suffix "/toggle" give
  // "items/7/toggle".
  return base + QLatin1Char('/') + QString::number(*id) + suffix;
}

ApiRequest request(const QByteArray& method, const QString& path, std::optional<Json> body) {
  ApiRequest r;
  r.method = method;
  r.path = path;
  r.json = std::move(body);
  return r;
}

ApiRequest request(const QByteArray& method, const QString& path, MultipartForm form) {
  ApiRequest r;
  r.method = method;
  r.path = path;
  r.form = std::move(form);
  return r;
}

std::optional<ApiRequest> recordRequest(const QByteArray& method, const QString& base, const Json& recordOrId,
                                        std::optional<Json> body, const QString& suffix) {
  const std::optional<QString> path = recordPath(base, recordOrId, suffix);
  if (!path) return std::nullopt;
  return request(method, *path, std::move(body));
}

std::optional<QString> serverReason(const Json& body) {
  return envelope::reason(body, envelope::Reason::FirstErrorThenMessage);
}

bool carriesReason(const ApiError& error) {
  return error.hasAnswer() && error.status >= 400 && error.status <= 499;
}

QString failedWriteText(const ApiResult& result, const QString& fixed) {
  // A result that is ok() can still be a refusal, so its body is searched too. A 422 with a
  // message shows that message; a 503 returns `fixed` without its body being read.
  if (!result.ok() && !carriesReason(result.error())) return fixed;
  return serverReason(result.body()).value_or(fixed);
}

QCoro::Task<ActResult> act(QWidget* owner, std::optional<ApiRequest> req, ActTexts texts, Reread reread) {
  QPointer<QWidget> self(owner);
  if (!req) {
    showToast(owner, texts.failed, false);
    co_return ActResult{};
  }
  const Sent sent = co_await send(owner, std::move(*req), std::move(reread));
  // `owner` may dangle here, so no toast is shown, and the result is not ok even if the write went
  // through.
  if (!self) co_return ActResult{};
  if (sent.skipped) {
    ActResult skipped;
    skipped.skipped = true;
    skipped.why = sent.why;
    skipped.landed = sent.landed;
    co_return skipped;
  }
  const ApiResult& result = sent.result;
  // Settled before result.ok() is consulted: without an answer, only `landed` tells success from
  // doubt. There is no body to take a message from, so `done` is shown as it stands.
  if (sent.unknown) {
    if (sent.landed) {
      if (!texts.done.isEmpty()) showToast(owner, texts.done, true);
      ActResult found{true, Json(), true};
      found.landed = true;
      co_return found;
    }
    showToast(owner, unknown::changeNote(), false);
    co_return ActResult{false, Json(), true};
  }
  if (!result.ok()) {
    const Json& answer = result.body();
    QString text = texts.failed;
    const std::optional<QString> why =
        texts.reason && carriesReason(result.error()) ? serverReason(answer) : std::nullopt;
    // The first matching branch wins. `why` is empty for a 500, so with only failedFromBody set
    // its message is still shown by the last branch.
    if (texts.failedText) {
      text = texts.failedText(result.error());
    } else if (why) {
      text = *why;
    } else if (texts.failedFromErrors) {
      if (const std::optional<QString> fieldError = envelope::firstFieldError(answer)) text = *fieldError;
    } else if (texts.failedFromBody && answer.is_object()) {
      text = envelope::messageOrError(answer, texts.failed);
    }
    showToast(owner, text, false);
    co_return ActResult{false, answer, result.error().outcomeUnknown()};
  }
  const Json& body = result.response().body;
  // A 2xx answer can still refuse: under the default rule {"status": false} ends here, with
  // `unanswered` left false.
  if (!succeeded(body, texts.success)) {
    const std::optional<QString> why = texts.reason ? serverReason(body) : std::nullopt;
    showToast(owner, why ? *why : refusalText(body, texts.refusal, texts.refused), false);
    co_return ActResult{false, body};
  }
  const QString done = texts.doneFromMessage ? envelope::messageOr(body, texts.done) : texts.done;
  if (!done.isEmpty()) showToast(owner, done, true);
  co_return ActResult{true, body};
}

QCoro::Task<ActResult> switchRow(QWidget* owner, ListPage* page, std::optional<ApiRequest> request, Json row, QString key,
                                 bool on, ActTexts texts, std::function<void()> reload, Reread::FlagRead read) {
  QPointer<QWidget> self(owner);
  QPointer<ListPage> list(page);
  // idOf() never yields 0, so 0 stands for a row without a readable id.
  Reread flipped = Reread::rowFlag(page, idOf(row).value_or(0), std::move(key), on, std::move(read));
  // Keep this task in a named variable: GCC 12 mishandles await temporaries.
  QCoro::Task<ActResult> sending = act(owner, std::move(request), std::move(texts), std::move(flipped));
  const ActResult done = co_await sending;
  if (!self) co_return done;
  // Read again after it went and was answered, and after the read just before it went found the
  // server holding it already or stopped it (the rows shown are older than that read); not after
  // an answer that never came (the road read the list then) nor after a refusal.
  const bool readAgain = (done.ok && !done.landed) ||
                         (done.skipped && (done.why == NotSent::Held || done.why == NotSent::Stopped));
  if (!readAgain) co_return done;
  // A given `reload` replaces the page's own. The page is guarded separately, since it may be null
  // or go before the owner does.
  if (reload) reload();
  else if (list) list->reload();
  co_return done;
}

QCoro::Task<bool> ask(QWidget* owner, Question question) {
  QPointer<QWidget> self(owner);
  const std::optional<bool> answer =
      co_await showConfirmDialog(owner, question.title, question.message, question.confirm);
  // A true result also tells the caller that `owner` is still alive.
  co_return self && answer.value_or(false);
}

}  // namespace kit
