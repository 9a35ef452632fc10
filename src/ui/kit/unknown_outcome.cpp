/*
 * Judges from a request's method, `_method` override and path alone, with no read of the server,
 * whether a repeat could create a second record, and puts the question to the user before a
 * resend.
 */
#include "ui/kit/unknown_outcome.h"

#include "ui/kit/record_actions.h"
#include "ui/ui_components.h"

#include <QPointer>
#include <QUrlQuery>
#include <QWidget>

namespace kit {

namespace {

bool editsByMethod(const QString& method) {
  const QString m = method.trimmed().toUpper();
  return m == QLatin1String("PUT") || m == QLatin1String("PATCH") || m == QLatin1String("DELETE");
}

// The method a POST stands in for (`_method`), wherever the request carries it.
bool overriddenToEdit(const ApiRequest& request) {
  for (const auto& [key, value] : request.query)
    if (key == QLatin1String("_method") && editsByMethod(value)) return true;
  if (request.json && request.json->is_object()) {
    const Json& method = json::at(*request.json, "_method");
    if (method.is_string() && editsByMethod(json::text(method))) return true;
  }
  if (request.form)
    for (const FormPart& part : request.form->parts())
      if (!part.isFile() && part.name == QLatin1String("_method") && editsByMethod(part.value)) return true;
  return false;
}

// "/v1/drivers/12": a write to the record itself.
bool endsInRecordId(const QString& path) {
  // The query is cut first and empty sections are skipped, so "/v1/drivers/12/?page=2" still
  // yields "12".
  const QString last = path.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
  bool ok = false;
  const qint64 id = last.toLongLong(&ok);
  return ok && id > 0;
}

}  // namespace

bool mayCreate(const ApiRequest& request) {
  if (request.method.trimmed().toUpper() != "POST") return false;
  // A POST to "/v1/drivers" or "/v1/drivers/12/pay" may create; one to "/v1/drivers/12" may not.
  return !overriddenToEdit(request) && !endsInRecordId(request.path);
}

QCoro::Task<bool> askResend(QWidget* owner, QString question, QString confirm) {
  // The owner can be destroyed while the dialog is awaited, so it is tracked here and tested after
  // resuming.
  QPointer<QWidget> self(owner);
  const std::optional<bool> answer =
      co_await showConfirmDialog(owner, QStringLiteral("تأكيد العملية"), question, confirm);
  // No answer, or an owner that is gone, counts as a refusal.
  co_return self && answer.value_or(false);
}

}  // namespace kit
