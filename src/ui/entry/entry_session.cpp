#include "ui/entry/entry_session.h"

#include "ui/kit/record_actions.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/result_relay.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QEvent>
#include <algorithm>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Looks the invoice `number` up in `listPath` by its `search` and tells the app's memory of
// unknown outcomes what the list holds; `found` gets the row. Needs no screen: the memory may run
// it after the entry that sent the invoice is gone.
QCoro::Task<kit::Seen> lookUpInvoice(QString listPath, QString number, std::shared_ptr<Json> found) {
  QueryItems query;
  query.append({QStringLiteral("search"), number});
  auto asking = ApiClient::getClient()->get(listPath, query);
  const ApiResult r = co_await asking;
  const Json* rows = r.ok() && envelope::statusTrue(r.body()) ? envelope::listRows(r.body()) : nullptr;
  if (!rows) co_return kit::Seen::Unread;
  kit::sawRows(listPath, *rows, false);
  for (const Json& row : *rows) {
    if (json::text(json::at(row, "invoiceNumber")).trimmed() == number) {
      *found = row;
      co_return kit::Seen::Landed;
    }
  }
  co_return kit::Seen::NotYet;
}

// Whether a stored invoice can be looked up: the entry has a list to search and a number.
bool invoiceLookable(const InvoicePost& invoice) { return !invoice.listPath.isEmpty() && !invoice.number.trimmed().isEmpty(); }

// What the write road remembers an invoice by: the list it shows in and its values without its
// number and date. A stored row with the invoice's number is it.
kit::Reread invoiceTarget(const InvoicePost& invoice) {
  Json values = invoice.body;
  if (values.is_object())
    for (const QString& key : invoice.varying) values.erase(key.toStdString());
  const QString number = invoice.number.trimmed();
  const bool lookable = invoiceLookable(invoice);
  kit::Reread target = kit::Reread::created(lookable ? invoice.listPath : invoice.path, QString::fromStdString(values.dump()),
                                            [number](const Json& row) {
                                              return !number.isEmpty() && json::text(json::at(row, "invoiceNumber")).trimmed() == number;
                                            });
  target.anyRow().asking(lookable ? kit::unknown::notFoundQuestion() : kit::unknown::resendQuestion());
  if (lookable) {
    const QString listPath = invoice.listPath;
    target.readBy([listPath, number] { return lookUpInvoice(listPath, number, std::make_shared<Json>()); });
  } else {
    target.readBy([]() -> QCoro::Task<kit::Seen> { co_return kit::Seen::Unread; });
  }
  return target;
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
  if (m_held || m_ledger.unknownNumber() || (unsavedWork && unsavedWork())) return Held::Work;
  return Held::Nothing;
}

bool EntrySession::begin(const std::optional<QString>& blocker) {
  if (m_saving) return false;
  if (blocker && !m_held) {
    showToast(m_screen, *blocker, false);
    return false;
  }
  m_saving = true;
  changed();
  return true;
}

void EntrySession::end() {
  if (!m_saving) return;
  m_saving = false;
  changed();
}

void EntrySession::changed() {
  redrawNote();
  Q_EMIT savingChanged(held());
}

bool EntrySession::mayGoOnEditing() const {
  return m_held && !m_saving && (m_lookedUp || !invoiceLookable(*m_held));
}

void EntrySession::goOnEditing() {
  if (!mayGoOnEditing()) return;
  // The number that went may still arrive: it is retired. Without one the ledger keeps the
  // outcome unknown, so the next save asks.
  m_ledger.retire();
  m_held.reset();
  m_lookedUp = false;
  changed();
}

QCoro::Task<std::optional<bool>> EntrySession::storedAlready(const InvoicePost& invoice) {
  QPointer<EntrySession> self(this);
  auto looking = lookUpInvoice(invoice.listPath, invoice.number.trimmed(), m_lastFound);
  const kit::Seen seen = co_await looking;
  if (!self) co_return std::nullopt;
  if (seen == kit::Seen::Unread) {
    showToast(m_screen, kit::unknown::checkFailed(), false);
    co_return std::nullopt;
  }
  co_return seen == kit::Seen::Landed;
}

QCoro::Task<InvoicePostResult> EntrySession::postHeld() {
  QPointer<EntrySession> self(this);
  InvoicePostResult result;
  // A copy: the held invoice is what goes, whatever the screen would build now.
  const InvoicePost held = *m_held;
  QString question = kit::unknown::resendQuestion();
  if (invoiceLookable(held)) {
    auto checking = storedAlready(held);
    const std::optional<bool> stored = co_await checking;
    if (!self || !stored) co_return result;
    if (*stored) {
      // The cart on screen is the one that went: it was held since.
      m_ledger.outcomeChecked(true);
      m_held.reset();
      m_lookedUp = false;
      result.outcome = InvoicePostResult::Outcome::Found;
      result.found = *m_lastFound;
      co_return result;
    }
    m_lookedUp = true;
    redrawNote();
    question = kit::unknown::notFoundQuestion();
  }
  auto asking = kit::askResend(m_screen, question);
  const bool again = co_await asking;
  if (!self || !again) co_return result;
  auto sending = send(held, true);
  co_return co_await sending;
}

QCoro::Task<InvoicePostResult> EntrySession::send(InvoicePost invoice, bool asked) {
  QPointer<EntrySession> self(this);
  InvoicePostResult result;
  // The road holds the screen while the invoice is out; after an answer that never came it looks
  // the invoice up by its number at once. The same cart whose save went unanswered on an earlier
  // entry is the same target: the road looks that one up first and asks before this one goes.
  ApiRequest request = kit::request("POST", invoice.path, invoice.body);
  kit::Reread lookup = invoiceTarget(invoice);
  lookup.in(m_screen);
  if (asked) lookup.askedAlready();
  QString lookFor = invoice.number.trimmed();
  if (const std::optional<ApiRequest> earlier = kit::heldWrite(lookup.key(request)); earlier && earlier->json)
    lookFor = json::text(json::at(*earlier->json, "invoiceNumber")).trimmed();
  *m_lastFound = Json();
  if (invoiceLookable(invoice) && !lookFor.isEmpty()) {
    const QString listPath = invoice.listPath;
    std::shared_ptr<Json> found = m_lastFound;
    lookup.shownBy([listPath, lookFor, found] { return lookUpInvoice(listPath, lookFor, found); });
  }
  auto sending = kit::send(m_screen, std::move(request), std::move(lookup));
  const kit::Sent sent = co_await sending;
  if (!self) co_return result;
  ApiResult r = sent.result;
  m_lookedUp = false;
  if (sent.landed) {
    // Found stored by its number (this one, or the earlier save of the same cart): the cart on
    // screen is the one that went.
    m_ledger.outcomeChecked(true);
    m_held.reset();
    result.outcome = InvoicePostResult::Outcome::Found;
    result.found = *m_lastFound;
    co_return result;
  } else if (sent.skipped) {
    // Nothing went: the user kept it after the question about an earlier save of this cart.
    result.outcome = InvoicePostResult::Outcome::Stopped;
    co_return result;
  } else if (r.ok()) {
    const bool saved = envelope::statusTrue(r.body());
    if (saved) m_ledger.saved(invoice.number);
    else m_ledger.outcomeChecked(false);
    m_held.reset();
    result.outcome = saved ? InvoicePostResult::Outcome::Saved : InvoicePostResult::Outcome::Refused;
  } else if (r.error().outcomeUnknown()) {
    // The request may have reached the server and been stored (a small body can be out before
    // the client counts it as sent, so a connect time-out is no proof either).
    m_ledger.outcomeUnknown(invoice.number);
    m_held = std::move(invoice);
    result.outcome = InvoicePostResult::Outcome::Unknown;
  } else {
    // Answered: the server did not store it.
    m_ledger.outcomeChecked(false);
    m_held.reset();
    result.outcome = InvoicePostResult::Outcome::Failed;
  }
  result.answer = std::move(r);
  co_return result;
}

QCoro::Task<InvoicePostResult> EntrySession::save(InvoicePost invoice) {
  QPointer<EntrySession> self(this);
  if (m_held) {
    auto resolving = postHeld();
    co_return co_await resolving;
  }
  InvoicePostResult result;
  if (const std::optional<QString> blocker = m_ledger.blocker(invoice.number)) {
    showToast(m_screen, *blocker, false);
    co_return result;
  }
  // An earlier save without a number went unanswered and the user went on editing, or this
  // number went unanswered and was not found: the earlier request may still be stored.
  if (m_ledger.unknownNumber() || m_ledger.isRetired(invoice.number)) {
    auto asking = kit::askResend(m_screen, m_ledger.unknownNumber() ? kit::unknown::resendQuestion() : kit::unknown::notFoundQuestion());
    const bool again = co_await asking;
    if (!self || !again) co_return result;
  }
  auto sending = send(std::move(invoice));
  co_return co_await sending;
}

void EntrySession::redrawNote() {
  if (!m_screen) return;
  if (!m_held) {
    if (m_note) m_note->hide();
    return;
  }
  if (!m_note) {
    // Over the screen's top edge, so every entry shows it without a place in its own layout.
    auto* note = new QFrame(m_screen);
    note->setObjectName(QStringLiteral("entryUnknownOutcome"));
    note->setLayoutDirection(Qt::RightToLeft);
    note->setAttribute(Qt::WA_StyledBackground, true);
    note->setStyleSheet(QStringLiteral("QFrame#entryUnknownOutcome { background: #FFF7E6; border: 1px solid %1; border-radius: 12px; }")
                            .arg(Palette::css(Palette::warning)));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    QLabel* text = plainLabel(kit::unknown::note());
    text->setObjectName(QStringLiteral("unknownOutcomeNote"));
    text->setWordWrap(true);
    text->setFont(TextStyle::font(13.5, 800));
    row->addWidget(text, 1);
    auto* goOn = new QPushButton(kit::unknown::goOnEditing());
    goOn->setProperty("kind", "outlined");
    goOn->setCursor(Qt::PointingHandCursor);
    connect(goOn, &QPushButton::clicked, this, [this] { goOnEditing(); });
    row->addWidget(goOn);
    auto* check = new QPushButton;
    check->setCursor(Qt::PointingHandCursor);
    connect(check, &QPushButton::clicked, this, [this] {
      if (m_held && !m_saving) Q_EMIT checkRequested();
    });
    row->addWidget(check);
    m_note = note;
    m_noteCheck = check;
    m_noteGoOn = goOn;
    m_screen->installEventFilter(this);
  }
  m_noteCheck->setText(invoiceLookable(*m_held) ? kit::unknown::check() : kit::unknown::sendAgain());
  m_noteCheck->setEnabled(!m_saving);
  m_noteGoOn->setVisible(m_lookedUp || !invoiceLookable(*m_held));
  m_noteGoOn->setEnabled(!m_saving);
  const int width = std::min(m_screen->width() - 24, 620);
  m_note->setFixedWidth(std::max(width, 200));
  m_note->adjustSize();
  m_note->move((m_screen->width() - m_note->width()) / 2, 12);
  m_note->show();
  m_note->raise();
}

bool EntrySession::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_screen && e->type() == QEvent::Resize && m_note && m_note->isVisible()) redrawNote();
  return QObject::eventFilter(watched, e);
}

void EntrySession::showFailure(const InvoicePostResult& r, const QString& refusedText,
                               const std::function<QString(const ApiError&)>& errorText) const {
  if (r.outcome == InvoicePostResult::Outcome::Refused)
    showToast(m_screen, envelope::messageOr(r.answer->body(), refusedText), false);
  else if ((r.outcome == InvoicePostResult::Outcome::Failed || r.outcome == InvoicePostResult::Outcome::Unknown) && r.answer && !r.answer->ok())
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
  else if (!envelope::statusTrue(answer->answer))
    showToast(screen, load.refusalMessage ? envelope::messageOr(answer->answer, load.refused) : load.refused, false);
  else if (!load.apply(*answer))
    showToast(screen, load.unreadable, false);
  load.loading(false);
}

EntrySession* entrySessionOf(QWidget* screen) {
  return screen ? screen->findChild<EntrySession*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
