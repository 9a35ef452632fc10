#include "ui/entry/entry_session.h"

#include "ui/result_relay.h"
#include "ui/ui_components.h"

#include <QWidget>

namespace {

// The rows of a list answer: `data` as a list, or the `data` of a paged `data`.
const Json& listRows(const Json& answer) {
  const Json& data = json::at(answer, "data");
  if (data.is_array()) return data;
  return json::at(data, "data");
}

}  // namespace

EntrySession::EntrySession(QWidget* screen) : QObject(screen), m_screen(screen) {
  setObjectName(QStringLiteral("entry_session"));
  guardLeaving();
}

EntrySession::EntrySession(QWidget* screen, const QString& name, std::function<bool()> unsaved,
                           const std::function<void(bool)>& onSaving)
    : QObject(screen), unsavedWork(std::move(unsaved)), m_screen(screen) {
  setObjectName(QStringLiteral("entry_session"));
  screen->setObjectName(name);
  screen->setLayoutDirection(Qt::RightToLeft);
  if (onSaving) connect(this, &EntrySession::savingChanged, screen, onSaving);
  guardLeaving();
}

void EntrySession::guardLeaving() {
  auto* guard = new LeaveGuard(m_screen, kDiscardInvoiceText, [self = QPointer<EntrySession>(this)] {
    return self ? self->leaveState() : Held::Nothing;
  });
  connect(this, &EntrySession::savingChanged, guard, &LeaveGuard::notify);
}

Held EntrySession::leaveState() const {
  if (m_saving) return Held::Saving;
  if (m_ledger.unknownNumber() || (unsavedWork && unsavedWork())) return Held::Work;
  return Held::Nothing;
}

bool EntrySession::begin(const std::optional<QString>& blocker) {
  if (m_saving) return false;
  if (blocker) {
    showToast(m_screen, *blocker, false);
    return false;
  }
  m_saving = true;
  Q_EMIT savingChanged(true);
  return true;
}

void EntrySession::end() {
  if (!m_saving) return;
  m_saving = false;
  Q_EMIT savingChanged(false);
}

QCoro::Task<std::optional<bool>> EntrySession::storedAlready(const InvoicePost& invoice) {
  QPointer<EntrySession> self(this);
  // The number that went out unanswered, even if a reload has shown another since.
  const QString number = m_ledger.unknownNumber().value_or(QString()).trimmed();
  if (invoice.listPath.isEmpty() || number.isEmpty()) {
    // Nothing to look for: the user decides, knowing the first one may be stored.
    const QString question =
        QStringLiteral("لم يصل رد الخادم على الحفظ السابق وقد يكون محفوظاً. تحقق من القائمة أولاً. هل تريد الإرسال مرة أخرى؟");
    auto asking = showConfirm(m_screen, question);
    const bool again = co_await asking;
    if (!self) co_return std::nullopt;
    co_return again ? std::optional<bool>(false) : std::nullopt;
  }
  QueryItems query;
  query.append({QStringLiteral("search"), number});
  auto asking = ApiClient::getClient()->get(invoice.listPath, query);
  const ApiResult r = co_await asking;
  if (!self) co_return std::nullopt;
  if (!r.ok() || !envelope::statusS1(r.body()) || !listRows(r.body()).is_array()) {
    showToast(m_screen, QStringLiteral("تعذر التحقق من حفظ الفاتورة السابقة، حاول مرة أخرى"), false);
    co_return std::nullopt;
  }
  for (const Json& row : listRows(r.body())) {
    if (json::text(json::at(row, "invoiceNumber")).trimmed() == number) {
      m_lastFound = row;
      co_return true;
    }
  }
  co_return false;
}

QCoro::Task<InvoicePostResult> EntrySession::post(InvoicePost invoice) {
  QPointer<EntrySession> self(this);
  InvoicePostResult result;
  if (const std::optional<QString> blocker = m_ledger.blocker(invoice.number)) {
    showToast(m_screen, *blocker, false);
    co_return result;
  }
  if (m_ledger.unknownNumber()) {
    auto checking = storedAlready(invoice);
    const std::optional<bool> stored = co_await checking;
    if (!self || !stored) co_return result;
    m_ledger.outcomeChecked(*stored);
    if (*stored) {
      result.outcome = InvoicePostResult::Outcome::Found;
      result.found = m_lastFound;
      co_return result;
    }
  }
  auto sending = ApiClient::getClient()->post(invoice.path, invoice.body);
  ApiResult r = co_await sending;
  if (!self) co_return result;
  if (r.ok()) {
    const bool saved = envelope::statusS1(r.body());
    if (saved) m_ledger.saved(invoice.number);
    result.outcome = saved ? InvoicePostResult::Outcome::Saved : InvoicePostResult::Outcome::Refused;
  } else {
    // No answer: the request may have reached the server and been stored (a small body can be
    // out before the client counts it as sent, so a connect time-out is no proof either).
    const bool unknown = !r.error().hasAnswer();
    if (unknown) m_ledger.outcomeUnknown(invoice.number);
    result.outcome = unknown ? InvoicePostResult::Outcome::Unknown : InvoicePostResult::Outcome::Failed;
  }
  result.answer = std::move(r);
  co_return result;
}

void EntrySession::showFailure(const InvoicePostResult& r, const QString& refusedText,
                               const std::function<QString(const ApiError&)>& errorText) const {
  if (r.outcome == InvoicePostResult::Outcome::Refused)
    showToast(m_screen, envelope::refusalM1(r.answer->body(), refusedText), false);
  else if (r.answer && !r.answer->ok())
    showToast(m_screen, errorText(r.answer->error()), false);
}

QCoro::Task<> loadEntryConfig(QWidget* screen, EntryConfigLoad load) {
  QPointer<QWidget> alive(screen);
  load.loading(true);
  auto fetching = fetchProductAnswer(load.path, load.reading);
  std::optional<ProductAnswer> answer = co_await fetching;
  if (!alive) co_return;
  if (!answer)
    showToast(screen, load.offline, false);
  else if (!envelope::statusS1(answer->answer))
    showToast(screen, load.refusalMessage ? envelope::refusalM1(answer->answer, load.refused) : load.refused, false);
  else if (!load.apply(*answer))
    showToast(screen, load.unreadable, false);
  load.loading(false);
}

EntrySession* entrySessionOf(QWidget* screen) {
  return screen ? screen->findChild<EntrySession*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
