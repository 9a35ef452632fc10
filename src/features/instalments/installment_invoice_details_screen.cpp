/*
 * Builds the page of one instalment invoice as a column of cards and keeps it in step with
 * payments made on its instalments. The constructor starts a read of loadPath(); loaded() and
 * redraw() both work from m_record, the first settling writes whose outcome is unknown, the second
 * rebuilding the cards. A tap on an instalment row runs openInstallment(), which waits for the
 * pushed screen and reads the invoice again when that screen reports a change. paymentKey() gives
 * loaded() and the warning label in redraw() the same key for an instalment, so both speak of the
 * same pending payment.
 */
#include "features/instalments/installment_invoice_details_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "core/invoice_record.h"
#include "features/instalments/installment_details_screen.h"
#include "features/instalments/installment_records.h"
#include "features/instalments/instalment_widgets.h"
#include "ui/icons.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/bidi_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using instalui::line;
using F = InvoiceField;
using I = InvoiceItemField;

InstallmentInvoiceDetailsScreen::InstallmentInvoiceDetailsScreen(qint64 id, QWidget* parent)
    : InstalmentRecordPage(QStringLiteral("InstallmentInvoiceDetailsScreen"), QStringLiteral("تفاصيل فاتورة التقسيط"), parent),
      m_id(id) {
  // The load has to start in the body: m_id is set by then, which loadPath() needs, and virtual
  // calls reach this class's overrides, as they would not from the base constructor.
  _load();
}

QString InstallmentInvoiceDetailsScreen::loadPath() const {
  return collections::installmentInvoices() + QLatin1Char('/') + QString::number(m_id);
}

QCoro::Task<> InstallmentInvoiceDetailsScreen::openInstallment(const Json& row) {
  // `row` is a reference, so it is read only here, before the first co_await; after a suspension
  // the caller's value may be gone. An id that does not read as a whole number gives 0 and ends in
  // the message instead of a screen.
  const qint64 n = instalrec::rowId(json::at(row, "id"));
  if (n <= 0) {
    showToast(this, QStringLiteral("رقم القسط غير صحيح"), false);
    co_return;
  }
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  // The page can be destroyed while the pushed screen is open. The pointer turns null then, and
  // testing it first after the wait keeps the coroutine from touching a deleted object.
  QPointer<InstallmentInvoiceDetailsScreen> self(this);
  auto pushing = nav->push(new InstallmentDetailsScreen(n));
  const QVariant result = co_await pushing;
  // An invalid QVariant converts to false, so coming back without a result leaves the page as it
  // is and starts no read.
  if (!self || !result.toBool()) co_return;
  Navigator::setResult(this, true);  // a payment changed the invoice: its list reloads on the way back
  _load();
}

namespace {
// The target of a payment on the instalment of `row` (see InstallmentDetailsScreen); empty
// without a readable id.
QString paymentKey(const Json& row) {
  const qint64 id = instalrec::rowId(json::at(row, "id"));
  // rowId() gives 0 for what it cannot read. Keeping 0 out stops unreadable rows from sharing one
  // key and showing each other's pending payment.
  return id > 0 ? InstallmentDetailsScreen::paymentKeyOf(id) : QString();
}
}  // namespace

void InstallmentInvoiceDetailsScreen::loaded() {
  // What this read shows settles what it can: the invoice (an entry whose answer never came) and
  // its instalments. A row cannot show a payment itself: the memory reads a marked instalment alone.
  kit::sawRows(collections::installmentInvoices(), Json::array({m_record}), false);
  const Json& rows = json::at(m_record, "installments");
  if (!rows.is_array()) return;
  kit::sawRows(collections::installments(), rows, false);
  for (const Json& row : rows) {
    const QString key = paymentKey(row);
    // Only an instalment whose payment is still unknown is read by itself: of twelve rows with one
    // marked, one such read starts. The test comes after sawRows(), so it sees whatever this
    // answer has already settled.
    if (!key.isEmpty() && kit::unknownAt(key)) kit::readTarget(key);
  }
}

void InstallmentInvoiceDetailsScreen::redraw() {
  // Everything below is built anew from m_record, so the old widgets must go first; otherwise each
  // reload would add a second set of cards under the first.
  instalui::clearLayout(m_column);
  const InvoiceSummary inv(m_record, InvoiceKind::Sale);

  auto* head = new QVBoxLayout;
  head->setSpacing(6);
  head->addWidget(line(QStringLiteral("فاتورة: ") + inv.valueOr(F::InvoiceNumber, QStringLiteral("-")), Palette::text, 16, 900));
  head->addWidget(line(QStringLiteral("تاريخ: ") + isolateText(inv.valueOr(F::Date, QStringLiteral("-"))), Palette::muted, 13, 600));
  head->addWidget(instalui::divider());
  head->addWidget(line(QStringLiteral("الزبون: ") + inv.valueOr(F::PartyName, QStringLiteral("-")), Palette::text, 14, 800));
  head->addWidget(line(QStringLiteral("الهاتف: ") + inv.valueOr(F::PartyPhone, QStringLiteral("-")), Palette::muted, 13, 600));
  m_column->addWidget(glassCard(head));

  auto* sum = new QVBoxLayout;
  sum->setSpacing(2);
  sum->addWidget(instalui::title(QStringLiteral("ملخص المبالغ")));
  // Captures by reference, which holds only because the helper is called within this function and
  // never stored.
  const auto plain = [&](const QString& label, F field) {
    sum->addWidget(instalui::kvRow(label, inv.money(field), Palette::muted, false));
  };
  plain(QStringLiteral("Subtotal"), F::Subtotal);
  plain(QStringLiteral("VAT"), F::VatAmount);
  plain(QStringLiteral("Discount"), F::DiscountAmount);
  sum->addWidget(instalui::divider());
  sum->addWidget(instalui::kvRow(QStringLiteral("Total"), inv.money(F::TotalAmount), Palette::text, true));
  plain(QStringLiteral("Paid"), F::PaidAmount);
  QLabel* due = nullptr;
  // The colour follows the numeric amount, not the formatted text: 0 and below stay in the normal
  // colour, anything above 0 turns red. kvRow() hands the value's label back through `due`, so it
  // can be named below.
  sum->addWidget(instalui::kvRow(QStringLiteral("Due"), inv.money(F::DueAmount),
                                 inv.amount(F::DueAmount) > 0 ? Palette::danger : Palette::text, true, &due));
  due->setObjectName(QStringLiteral("invoice_due"));
  m_column->addWidget(glassCard(sum));

  const QString note = inv.valueOr(F::Note, QString());
  // A note of nothing but spaces counts as no note and gets no card.
  if (!note.trimmed().isEmpty()) {
    auto* n = new QVBoxLayout;
    n->addWidget(instalui::title(QStringLiteral("ملاحظة الفاتورة")));
    n->addWidget(line(note, Palette::muted, 13, 600));
    m_column->addWidget(glassCard(n));
  }

  auto* items = new QVBoxLayout;
  items->setSpacing(8);
  items->addWidget(instalui::title(QStringLiteral("الأصناف")));
  const Json list = inv.items();
  int shown = 0;
  for (const Json& item : list) {
    const InvoiceItemRow it(item);
    QFrame* box = instalui::rowBox();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(3);
    col->addWidget(line(instalrec::text(it.value(I::Name)), Palette::text, 14, 800));
    col->addWidget(line(QStringLiteral("كود: ") + instalrec::text(it.value(I::Code)), Palette::muted, 12, 600));
    // The quantity goes through the same two-decimal format as the price, so fractional quantities
    // stay visible; it is read from the raw item, not through InvoiceItemRow.
    col->addWidget(line(QStringLiteral("السعر: ") + instalrec::money(it.value(I::Price)) + QStringLiteral(" • الكمية: ") +
                            instalrec::money(json::at(item, "qty")),
                        Palette::muted, 12, 600));
    col->addWidget(line(QStringLiteral("الإجمالي: ") + instalrec::money(it.value(I::Total)), Palette::primary, 13, 800));
    items->addWidget(box);
    ++shown;
  }
  if (shown == 0) items->addWidget(line(QStringLiteral("لا توجد أصناف"), Palette::muted, 13, 600));
  m_column->addWidget(glassCard(items));

  auto* plan = new QVBoxLayout;
  plan->setSpacing(8);
  plan->addWidget(instalui::title(QStringLiteral("الأقساط")));
  const Json& rows = json::at(m_record, "installments");
  int planned = 0;
  if (rows.is_array()) {
    for (const Json& row : rows) {
      // The handler keeps its own copy of the row. It runs long after this loop, when a reload may
      // have replaced m_record and a reference would dangle.
      QFrame* box = instalui::tapRow(QStringLiteral("invoice_installment_row"), [this, row] { openInstallment(row); });
      // The mark knows two states only: an instalment past its due date shows the same hourglass
      // as one that is not yet due.
      const bool paid = instalrec::isPaid(json::at(row, "is_paid"));
      QLabel* mark = instalui::rowMark(paid ? QStringLiteral("check_circle") : QStringLiteral("hourglass_empty"), 22,
                                       paid ? Palette::success : Palette::warning);
      mark->setObjectName(paid ? QStringLiteral("mark_paid") : QStringLiteral("mark_unpaid"));
      QVBoxLayout* text = instalui::markedRow(box, mark);
      text->addWidget(line(QStringLiteral("استحقاق: ") + isolateText(instalrec::text(json::at(row, "due_date"))), Palette::text, 14, 800));
      text->addWidget(line(QStringLiteral("المبلغ: ") + instalrec::money(json::at(row, "amount")) +
                               QStringLiteral(" • المدفوع: ") + instalrec::money(json::at(row, "paid_amount")) +
                               QStringLiteral(" • المتبقي: ") + instalrec::money(json::at(row, "remaining")),
                           Palette::muted, 12, 600));
      // A payment of this instalment whose answer never came, from any screen: marked until a read
      // of the instalment shows it.
      const QString paying = paymentKey(row);
      QLabel* unsure = line(QStringLiteral("لم يصل رد الخادم على دفعة لهذا القسط؛ ربما تمت. يتم التحقق عند كل تحديث"), Palette::warning, 12, 700);
      unsure->setObjectName(QStringLiteral("installmentUnknownPayment"));
      text->addWidget(unsure);
      // The label is made for every row and its condition decides whether it shows, so a change in
      // the pending state needs no redraw here. The key is captured by value because the condition
      // outlives this loop; an empty key keeps the label hidden.
      kit::showWhile(unsure, [paying] { return !paying.isEmpty() && kit::unknownAt(paying); });
      instalui::endWithChevron(box);
      plan->addWidget(box);
      ++planned;
    }
  }
  // Reached both for an empty list and for a record whose `installments` is not a list.
  if (planned == 0) plan->addWidget(line(QStringLiteral("لا توجد أقساط"), Palette::muted, 13, 600));
  m_column->addWidget(glassCard(plan));
  m_column->addSpacing(80);
  // The stretch takes up the spare height, so a short invoice keeps its cards at the top.
  m_column->addStretch(1);
}
