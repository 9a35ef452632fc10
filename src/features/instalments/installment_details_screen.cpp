#include "features/instalments/installment_details_screen.h"
#include "core/loose_text.h"
#include "ui/kit/edit_merge.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "core/log_redaction.h"
#include "features/instalments/installment_records.h"
#include "features/instalments/instalment_widgets.h"
#include "ui/icons.h"
#include "ui/load_stack.h"
#include "ui/kit/held_write.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/fields.h"
#include "ui/leave_guard.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/bidi_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

Q_LOGGING_CATEGORY(lcInstalment, "kestrova.instalments")
// Refused answers' bodies only for a developer who asks for them.
Q_LOGGING_CATEGORY(lcInstalmentBody, "kestrova.instalments.body", QtInfoMsg)

using instalui::line;

namespace {


// The load failure text: "Server Error (<status or null>): <detail>".
QString loadFailureText(const ApiError& e) {
  const QString status = e.hasAnswer() ? QString::number(e.status) : QStringLiteral("null");
  QString detail;
  if (e.body.is_object()) {
    // Past `message` and `error`, the whole of `errors` in its text form.
    detail = envelope::reason(e.body, envelope::Reason::MessageThenError).value_or(json::text(json::at(e.body, "errors")));
  } else if (e.body.is_string()) {
    detail = json::text(e.body);
  }
  if (detail.isEmpty()) detail = e.detail;
  if (detail.isEmpty()) detail = QStringLiteral("Unknown error");
  return QStringLiteral("Server Error (") + status + QStringLiteral("): ") + detail;
}

// One instalment, read alone.
QString instalmentPath(qint64 id) { return collections::installments() + QLatin1Char('/') + QString::number(id); }
// What a payment changes of an instalment, as the write road remembers it.
const QString kPaymentPart = QStringLiteral("payment");

QColor statusColor(InstallmentStatus s) {
  switch (s) {
    case InstallmentStatus::Paid: return Palette::success;
    case InstallmentStatus::Overdue: return Palette::danger;
    case InstallmentStatus::Unpaid: return Palette::warning;
  }
  return Palette::warning;
}

}  // namespace

InstallmentDetailsScreen::InstallmentDetailsScreen(qint64 id, QWidget* parent) : QWidget(parent), m_id(id) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("InstallmentDetailsScreen"));
  m_body = instalui::loadedPage(this, QStringLiteral("تفاصيل القسط"), &m_column, [this] { _load(); });
  // Over an instalment kept from an earlier load after a later one failed.
  m_stale = new StaleNotice;
  m_stale->setContentsMargins(16, 12, 16, 0);
  m_stale->hide();
  connect(m_stale, &StaleNotice::retry, this, [this] { _load(); });
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_stale);

  m_bottom = new QFrame;
  m_bottom->setObjectName(QStringLiteral("installment_pay_bar"));
  m_bottom->setStyleSheet(QStringLiteral("QFrame#installment_pay_bar { background: white; border-top: 1px solid %1; }")
                              .arg(Palette::css(Palette::border)));
  auto* b = new QHBoxLayout(m_bottom);
  b->setContentsMargins(16, 10, 16, 10);
  m_payButton = instalui::filledButton(QStringLiteral("دفع القسط"), QStringLiteral("payments"));
  m_payButton->setObjectName(QStringLiteral("installment_pay"));
  m_payButton->setFixedHeight(50);
  connect(m_payButton, &QPushButton::clicked, this, [this] { _openPaySheet(); });
  // While a payment of this instalment is on its way (and read after no answer came) the button
  // shows it and takes no press.
  kit::holdWhileWriting(m_payButton, kit::recordKey(collections::installments(), m_id), kPaymentPart);
  // Beside the pay button while a payment's outcome is unknown: the button opens it as it went.
  m_unknownNote = line(kit::unknown::note(), Palette::warning, 13, 800);
  m_unknownNote->setObjectName(QStringLiteral("unknownOutcomeNote"));
  m_unknownNote->hide();
  b->addWidget(m_unknownNote, 1);
  // A read of the app's own (at the payment's bound) may decide a held payment: the screen says so
  // and shows the instalment as the server holds it.
  m_held = new kit::HeldWrite(this);
  connect(m_held, &kit::HeldWrite::told, this, [this](const kit::HeldWrite::Told& told) {
    if (told.verdict == kit::HeldWrite::Verdict::MayArrive || told.verdict == kit::HeldWrite::Verdict::CheckFailed) return;
    // A press waiting on it hears from the road what the read found.
    if (m_paying) return;
    heldDecided(told);
    _load();
  });
  b->addWidget(m_payButton, 1);
  static_cast<QVBoxLayout*>(layout())->addWidget(m_bottom);

  // The sheet's fields belong to the screen, so what was typed survives closing the sheet.
  m_sheetContent = new QWidget(this);
  m_sheetContent->hide();
  m_amount = new NumberField(QStringLiteral("مبلغ الدفع"), QStringLiteral("payments"), false, m_sheetContent);
  m_amount->label()->hide();  // the placeholder names it, as the sheet has always shown it
  m_note = new QPlainTextEdit(m_sheetContent);
  m_note->setObjectName(QStringLiteral("ملاحظة الدفع (اختياري)"));
  m_note->setPlaceholderText(QStringLiteral("ملاحظة الدفع (اختياري)"));
  m_note->setFixedHeight(60);

  // A payment whose outcome is unknown may still arrive: every way out asks first, whether or not
  // the read after its time-out answered.
  new LeaveGuard(this, kLeaveUnknownText, [self = QPointer<InstallmentDetailsScreen>(this)] {
    return self && self->m_unknown ? Held::Work : Held::Nothing;
  });

  m_bottom->hide();
  _load();
}

QCoro::Task<> InstallmentDetailsScreen::_load() {
  QPointer<InstallmentDetailsScreen> self(this);
  m_loading = true;
  // Read while a payment is out (the read after no answer came): the instalment stays in view, its
  // pay button showing that the payment is on its way.
  if (!(m_paying && m_loadedOk)) {
    m_body->showLoading();
    m_bottom->hide();
  }
  QString message;
  const QString path = instalmentPath(m_id);
  auto request = ApiClient::getClient()->get(path);
  const ApiResult r = co_await request;
  if (!self) co_return;
  if (r.ok()) {
    const Json& body = r.body();
    const Json& data = json::at(body, "data");
    // A record without this instalment's id (`{}` included) is no record: nothing to pay against.
    if (envelope::statusTrue(body) && data.is_object() && kit::idOf(json::at(data, "id")) == m_id) {
      m_record = data;
    } else if (envelope::statusTrue(body)) {
      message = QStringLiteral("فشل التحميل من السيرفر");
    } else {
      message = envelope::messageOr(body, QStringLiteral("فشل التحميل من السيرفر"));
    }
  } else {
    const ApiError& e = r.error();
    qCDebug(lcInstalment) << "instalment load failed, status" << (e.hasAnswer() ? e.status : -1);
    qCDebug(lcInstalmentBody).noquote() << redactedForLog(e.body);
    message = loadFailureText(e);
  }
  m_loading = false;
  m_loadedOk = message.isEmpty();
  if (!message.isEmpty() && m_shown) {
    // The instalment shown stays, with its pay button and any payment held as it went (the read
    // after a payment's time-out among such loads): the notice says it is not updated.
    showToast(this, message, false);
    m_stale->setMessage(message);
    m_stale->show();
    m_body->showContent();
    m_bottom->show();
    co_return;
  }
  // Nothing to pay against: no invented record, no pay button.
  if (instalui::showLoadFailure(this, m_body, message)) co_return;
  m_shown = true;
  m_stale->hide();
  // A payment that went unanswered (from this screen, or from one opened on this instalment
  // before) is settled once a read shows it; until then the sheet keeps it as it went, and shows
  // what "إرسال مرة أخرى" would send.
  kit::sawRecord(instalmentPath(m_id), &m_record);
  takeHeldPayment();
  redraw();
  m_body->showContent();
  m_bottom->show();
}

void InstallmentDetailsScreen::redrawPayButton() {
  const bool paid = instalrec::isPaid(json::at(m_record, "is_paid"));
  m_payButton->setText(paid ? QStringLiteral("مدفوع") : QStringLiteral("دفع القسط"));
  m_payButton->setEnabled(!paid && !m_paidHere);
}

void InstallmentDetailsScreen::redraw() {
  instalui::clearLayout(m_column);
  const Json& r = m_record;
  const QString due = instalrec::text(json::at(r, "due_date"));
  const InstallmentStatus status = installmentStatus(json::at(r, "is_paid"), json::text(json::at(r, "due_date")), today());

  auto* main = new QVBoxLayout;
  main->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->addWidget(line(QStringLiteral("فاتورة: ") + instalrec::text(json::at(r, "invoice")), Palette::text, 16, 900), 1);
  QWidget* pill = instalui::pill(statusLabel(status), statusColor(status),
                                 status == InstallmentStatus::Paid ? QStringLiteral("check_circle")
                                                                   : QStringLiteral("hourglass_empty"));
  pill->setObjectName(QStringLiteral("pill"));
  top->addWidget(pill, 0, Qt::AlignTop);
  main->addLayout(top);
  main->addWidget(instalui::iconLine(QStringLiteral("event"), QStringLiteral("تاريخ البيع: ") + isolateText(instalrec::text(json::at(r, "saleDate"))),
                                     Palette::muted));
  main->addWidget(instalui::iconLine(QStringLiteral("calendar_today"), QStringLiteral("الاستحقاق: ") + isolateText(due), Palette::muted));
  main->addWidget(instalui::pair(instalui::miniTile(QStringLiteral("المبلغ"), instalrec::money(json::at(r, "amount"))),
                                 instalui::miniTile(QStringLiteral("المدفوع"), instalrec::money(json::at(r, "paid_amount")))));
  main->addWidget(instalui::miniTile(QStringLiteral("المتبقي"), instalrec::money(json::at(r, "remaining")), true));
  m_column->addWidget(glassCard(main));

  auto* customer = new QVBoxLayout;
  customer->setSpacing(6);
  customer->addWidget(instalui::title(QStringLiteral("الزبون")));
  customer->addWidget(instalui::iconLine(QStringLiteral("person"), instalrec::text(json::at(r, "customer")), Palette::text, 14, 700));
  customer->addWidget(instalui::iconLine(QStringLiteral("phone"), instalrec::text(json::at(r, "customer_phone")), Palette::muted));
  m_column->addWidget(glassCard(customer));

  const Json& summaryValue = json::at(r, "sale_summary");
  const Json summary = summaryValue.is_object() ? summaryValue : Json::object();
  auto* sum = new QVBoxLayout;
  sum->setSpacing(8);
  sum->addWidget(instalui::title(QStringLiteral("ملخص الفاتورة")));
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(8);
  tiles->addWidget(instalui::miniTile(QStringLiteral("الإجمالي"), instalrec::money(json::at(summary, "totalAmount"))));
  tiles->addWidget(instalui::miniTile(QStringLiteral("مدفوع"), instalrec::money(json::at(summary, "paidAmount"))));
  tiles->addWidget(instalui::miniTile(QStringLiteral("متبقي"), instalrec::money(json::at(summary, "dueAmount")), true));
  sum->addLayout(tiles);
  m_column->addWidget(glassCard(sum));

  const QString note = json::text(json::at(r, "invoice_note"));
  if (!note.trimmed().isEmpty()) {
    auto* n = new QVBoxLayout;
    n->addWidget(instalui::title(QStringLiteral("ملاحظة الفاتورة")));
    n->addWidget(line(note, Palette::muted, 13, 600));
    m_column->addWidget(glassCard(n));
  }

  auto* pays = new QVBoxLayout;
  pays->setSpacing(8);
  pays->addWidget(instalui::title(QStringLiteral("سجل الدفعات")));
  const Json& payments = json::at(r, "payments");
  int shown = 0;
  if (payments.is_array()) {
    for (const Json& p : payments) {
      if (!p.is_object()) continue;
      QFrame* box = instalui::rowBox(QStringLiteral("installment_payment_row"));
      QVBoxLayout* col = instalui::markedRow(box, instalui::rowMark(QStringLiteral("payments"), 20, Palette::primary));
      auto* first = new QHBoxLayout;
      first->addWidget(line(QStringLiteral("المبلغ: ") + instalrec::text(json::at(p, "amount"), QStringLiteral("0")),
                            Palette::text, 14, 800),
                       1);
      first->addWidget(line(instalrec::text(json::at(p, "paid_at")), Palette::muted, 12, 600, false));
      col->addLayout(first);
      const QString pnote = json::text(json::at(p, "note"));
      if (!pnote.trimmed().isEmpty()) col->addWidget(line(QStringLiteral("ملاحظة: ") + pnote, Palette::muted, 12, 600));
      pays->addWidget(box);
      ++shown;
    }
  }
  if (shown == 0) pays->addWidget(line(QStringLiteral("لا توجد دفعات بعد"), Palette::muted, 13, 600));
  m_column->addWidget(glassCard(pays));
  m_column->addSpacing(80);
  m_column->addStretch(1);
  redrawPayButton();
}

QCoro::Task<> InstallmentDetailsScreen::_openPaySheet() {
  if (m_sheet || m_paidHere) co_return;
  const double remaining = lenient::number(json::at(m_record, "remaining"));
  if (!(remaining > 0)) {
    showToast(this, QStringLiteral("لا يوجد مبلغ متبقي"), false);
    co_return;
  }
  QPointer<InstallmentDetailsScreen> self(this);
  // A payment that did not go, or was found not stored, keeps its amount and note as typed.
  if (!m_unknown && !m_keepTyped) m_note->clear();
  auto* content = new QWidget;
  content->setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->addWidget(line(QStringLiteral("دفع القسط"), Palette::text, 17, 900), 1);
  auto* close = new QToolButton;
  close->setIcon(appIcon(QStringLiteral("close"), Palette::text));
  close->setAutoRaise(true);
  close->setToolTip(QStringLiteral("إغلاق"));
  close->setAccessibleName(QStringLiteral("إغلاق"));
  head->addWidget(close);
  col->addLayout(head);
  col->addWidget(instalui::kvRow(QStringLiteral("المتبقي"), numtext::money2(remaining), Palette::text, true));
  col->addWidget(m_amount);
  col->addWidget(m_note);
  // A payment whose answer never came: the sheet shows it as it went, and offers the check.
  const bool held = m_unknown;
  m_amount->edit()->setReadOnly(held);
  m_note->setReadOnly(held);
  if (held) {
    QLabel* note = line(kit::unknown::note(), Palette::warning, 13, 800);
    note->setObjectName(QStringLiteral("unknownOutcomeNote"));
    col->addWidget(note);
  }
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  m_fullButton = instalui::outlinedButton(held ? kit::unknown::check() : QStringLiteral("كامل"));
  m_confirmButton = instalui::filledButton(held ? kit::unknown::sendAgain() : QStringLiteral("تأكيد"));
  buttons->addWidget(m_fullButton, 1);
  buttons->addWidget(m_confirmButton, 1);
  col->addLayout(buttons);
  m_sheetSpinner = new Spinner;
  col->addWidget(m_sheetSpinner, 0, Qt::AlignHCenter);
  redrawSheetBusy();
  // What the user types here is work: Escape, the backdrop and the close button ask before it goes.
  auto* edits = new UserEdits(content);
  edits->scan();
  new LeaveGuard(content, kDiscardChangesText, [edits = QPointer<UserEdits>(edits), held] {
    return !held && edits && edits->touched() ? Held::Work : Held::Nothing;
  });
  auto* sheet = new BottomSheet(this, content);
  m_sheet = sheet;
  connect(close, &QToolButton::clicked, sheet, [sheet] { sheet->dismiss(); });
  if (held) {
    connect(m_fullButton, &QPushButton::clicked, sheet, [this, sheet] {
      sheet->close(QVariant());
      checkHeldPayment();
    });
  } else {
    connect(m_fullButton, &QPushButton::clicked, this, [this, remaining] { m_amount->setText(numtext::money2(remaining)); });
  }
  // An amount that does not read as one stays in the sheet, marked with the reason.
  connect(m_confirmButton, &QPushButton::clicked, sheet, [this, sheet, held] {
    if (held || m_amount->validate()) sheet->close(true);
  });
  auto shown = sheet->exec();
  const QVariant result = co_await shown;
  if (!self) co_return;
  // The fields go back to the screen before the sheet and its content go away.
  m_amount->setParent(m_sheetContent);
  m_note->setParent(m_sheetContent);
  m_fullButton = m_confirmButton = nullptr;
  m_sheetSpinner = nullptr;
  if (!(result.isValid() && result.toBool())) {
    // Closed without paying: what was typed went with it (the user was asked first).
    if (!m_unknown) {
      m_amount->setText(instalrec::money(json::at(m_record, "remaining")));
      m_note->clear();
      m_keepTyped = false;
    }
    co_return;
  }
  _payNow(m_amount->value().value_or(0.0));
}

namespace {
// How many payments of `amount` with `note` the record lists; -1 when it lists none at all.
// How many payments of `amount` the instalment lists, and how many of them with `note` too, as a
// server may keep the note; nullopt when it lists none at all.
struct PaymentsLike {
  int ofAmount = 0;
  int withNote = 0;
};
std::optional<PaymentsLike> paymentsLike(const Json& record, double amount, const QString& note) {
  const Json& payments = json::at(record, "payments");
  if (!payments.is_array()) return std::nullopt;
  PaymentsLike n;
  const QString wanted = loose::text(note);
  for (const Json& p : payments) {
    if (!p.is_object() || std::abs(lenient::number(json::at(p, "amount")) - amount) >= 0.0051) continue;
    ++n.ofAmount;
    if (loose::text(json::text(json::at(p, "note"))) == wanted) ++n.withNote;
  }
  return n;
}
}  // namespace

QString InstallmentDetailsScreen::paymentKeyOf(qint64 id) { return kit::recordKey(collections::installments(), id, kPaymentPart); }

QString InstallmentDetailsScreen::paymentKey() const { return paymentKeyOf(m_id); }

void InstallmentDetailsScreen::takeHeldPayment() {
  m_unknown = kit::unknownAt(paymentKey());
  if (m_unknown) {
    // Held as it went: the amount and note that would go again.
    if (!m_sent) m_sent = kit::heldWrite(paymentKey());
    if (m_sent && !m_held->held()) m_held->hold(paymentKey(), *m_sent, kit::Change::Action, {}, QStringLiteral("تم الدفع ✅"));
    const Json body = m_sent && m_sent->json ? *m_sent->json : Json::object();
    m_amount->setText(numtext::money2(lenient::number(json::at(body, "amount"))));
    m_note->setPlainText(json::text(json::at(body, "note")));
  } else {
    m_sent.reset();
    // A payment not stored keeps its amount and note as typed, free to send.
    if (!m_keepTyped) m_amount->setText(instalrec::money(json::at(m_record, "remaining")));
  }
  m_unknownNote->setVisible(m_unknown);
}

QCoro::Task<> InstallmentDetailsScreen::checkHeldPayment() {
  QPointer<InstallmentDetailsScreen> self(this);
  if (!m_held->held()) m_held->hold(paymentKey(), *m_sent, kit::Change::Action, {}, QStringLiteral("تم الدفع ✅"));
  auto checking = m_held->check();
  const kit::HeldWrite::Told told = co_await checking;
  if (!self) co_return;
  // A decision came through `told`; before the bound only a notice says when a read can tell.
  if (told.verdict == kit::HeldWrite::Verdict::MayArrive) showToast(this, told.note, false);
  else if (told.verdict == kit::HeldWrite::Verdict::CheckFailed) showToast(this, told.notice, false);
  // The instalment as the server holds it now, with the payment or without it.
  _load();
}

void InstallmentDetailsScreen::heldDecided(const kit::HeldWrite::Told& told) {
  // Not stored, or not confirmed: the amount and note stay as typed, free to send (one that could
  // not be confirmed asks first). Saved: the payment is there.
  m_keepTyped = told.freeAgain();
  m_unknown = false;
  m_sent.reset();
  m_unknownNote->hide();
  if (told.verdict == kit::HeldWrite::Verdict::Saved) showToast(this, told.notice, true);
  else showToast(this, told.note, false);
}

kit::Reread InstallmentDetailsScreen::paymentRead(double amount, const QString& note) {
  QPointer<InstallmentDetailsScreen> self(this);
  // A new payment of that amount and note in the instalment's list of payments is the payment,
  // counted against a read of the instalment made just before this payment went (each payment its
  // own). A read that lists no payments (an invoice's row of the instalment) cannot show it.
  auto before = std::make_shared<std::optional<PaymentsLike>>();
  const qint64 id = m_id;
  kit::Reread reread = kit::Reread::recordJudged(kit::Change::Action, collections::installments(), m_id,
                                                 [amount, note, before](const Json* record) {
    if (!record || !*before) return kit::Seen::Unread;
    const std::optional<PaymentsLike> now = paymentsLike(*record, amount, note);
    if (!now) return kit::Seen::Unread;
    if (now->withNote > (*before)->withNote) return kit::Seen::Landed;
    // A new payment of its amount with another note could be it as the server keeps the note.
    return now->ofAmount > (*before)->ofAmount ? kit::Seen::Unread : kit::Seen::NotYet;
  });
  reread.readFirst([id, amount, note, before]() -> QCoro::Task<bool> {
    auto reading = ApiClient::getClient()->get(instalmentPath(id));
    const ApiResult r = co_await reading;
    const Json& data = json::at(r.body(), "data");
    if (!r.ok() || !envelope::statusTrue(r.body()) || !data.is_object()) co_return false;
    *before = paymentsLike(data, amount, note);
    co_return before->has_value();
  });
  reread.describing(QStringLiteral("دفعة ") + numtext::money2(amount));
  reread.part(kPaymentPart).readAlone(instalmentPath(m_id)).shownBy([self]() -> QCoro::Task<kit::Seen> {
    if (!self) co_return kit::Seen::Unread;
    QCoro::Task<> loading = self->_load();
    co_await loading;
    co_return self && self->m_loadedOk ? kit::Seen::NotYet : kit::Seen::Unread;
  });
  return reread;
}

void InstallmentDetailsScreen::finishPaid() {
  m_paidHere = true;
  redrawPayButton();
  redrawSheetBusy();
  m_unknown = false;
  m_sent.reset();
  // A sheet opened again while the payment was out has nothing left to do; it lives on the
  // window, so it would outlive this screen.
  if (m_sheet) m_sheet->close(QVariant());
  Navigator::closeScreen(this, true);
}

QCoro::Task<> InstallmentDetailsScreen::_payNow(double amount) {
  // One payment per press (the sheet's buttons are off meanwhile), and none once this screen paid
  // and closes.
  if (m_paying || m_paidHere) co_return;
  const bool held = m_unknown && m_sent;
  if (!held && !(amount > 0)) {
    showToast(this, QStringLiteral("أدخل مبلغ صحيح"), false);
    co_return;
  }
  QPointer<InstallmentDetailsScreen> self(this);
  if (!held && m_held->asksBeforeResend()) {
    // The earlier payment could not be confirmed: it may be stored already.
    auto asking = kit::askResend(this, m_held->resendQuestion());
    const bool again = co_await asking;
    if (!self || !again) co_return;
    m_held->resendAsked();
  }
  // Whatever stops this payment, what was typed stays for the next try.
  m_keepTyped = true;
  if (!held) {
    Json body = Json::object();
    body["id"] = m_id;
    body["amount"] = amount;
    const QString note = m_note->toPlainText().trimmed();
    body["note"] = note.isEmpty() ? Json(nullptr) : Json(note.toStdString());
    m_sent = kit::request("POST", collections::installments() + QStringLiteral("/pay"), body);
  }
  const Json sentBody = m_sent->json.value_or(Json::object());
  // A held payment goes again as it went: the road reads the instalment first and asks.
  m_paying = true;
  redrawSheetBusy();
  kit::Reread reread = paymentRead(lenient::number(json::at(sentBody, "amount")), json::text(json::at(sentBody, "note")).trimmed());
  // The held payment sent again by the user's own retry: found stored, it is done.
  if (held) reread.resend();
  QCoro::Task<kit::Sent> sending = kit::send(this, *m_sent, std::move(reread));
  const kit::Sent sent = co_await sending;
  if (!self) co_return;
  m_paying = false;
  redrawSheetBusy();
  if (sent.landed) {
    // A read found it: the road said so when it sent nothing more.
    if (!sent.skipped) showToast(this, QStringLiteral("تم الدفع ✅"));
    finishPaid();
    co_return;
  }
  if (sent.skipped) co_return;  // "إلغاء": nothing went, and what was typed stays
  if (sent.unknown) {
    m_unknown = true;
    m_unknownNote->show();
    takeHeldPayment();
    showToast(this, kit::unknown::changeNote(), false);
    // The invoice behind shows what the server holds once this screen goes, however it goes.
    Navigator::setResult(this, true);
    // A sheet opened meanwhile offers editing: it goes, and the next one shows the payment as it went.
    if (m_sheet) m_sheet->close(QVariant());
    co_return;
  }
  m_unknown = false;
  m_unknownNote->hide();
  const ApiResult& r = sent.result;
  if (r.ok() && envelope::statusTrue(r.body())) {
    showToast(this, QStringLiteral("تم الدفع ✅"));
    finishPaid();
    co_return;
  }
  m_sent.reset();
  showToast(this, kit::failedWriteText(r, r.ok() ? QStringLiteral("فشل الدفع") : QStringLiteral("خطأ أثناء الدفع")), false);
}

void InstallmentDetailsScreen::redrawSheetBusy() {
  if (m_sheetSpinner) m_sheetSpinner->setVisible(m_paying);
  if (m_fullButton) m_fullButton->setEnabled(!m_paying && !m_paidHere);
  if (m_confirmButton) m_confirmButton->setEnabled(!m_paying && !m_paidHere);
}

QLineEdit* InstallmentDetailsScreen::amountField() const { return m_amount->edit(); }
