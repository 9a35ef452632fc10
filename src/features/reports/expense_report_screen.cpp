/*
 * Shows a period's expenses as painted rows under a total card, on a shared report frame that does
 * the loading. The constructor gives the frame its settings, the card and a row delegate, then
 * takes the total from the answer whenever a load ends in success. Row height and row painting use
 * the same meta lines, so the height reserved for a row fits what is drawn in it.
 */
#include "features/reports/expense_report_screen.h"

#include "core/collections.h"
#include "ui/kit/write_road.h"
#include "features/reports/report_frame.h"
#include "features/reports/report_rows.h"
#include "features/shell/shell_registry.h"
#include "ui/theme.h"

#include <QTimer>
#include <QVBoxLayout>

KESTROVA_REGISTER_SCREEN("expense_report", [] { return new ExpenseReportScreen; });
KESTROVA_REGISTER_SCREEN("expense_report2", [] { return new ExpenseReportScreen; });

using namespace reports;

namespace {
// Meta lines of an expense row: shown only when not blank.
QList<MetaLine> expenseMetas(const Json& row) {
  QList<MetaLine> metas;
  const auto add = [&](const char* icon, const char* label, const char* key) {
    // The blank test uses trimmed text but the value is appended untrimmed: a branch made of
    // spaces gets no line, while " Main" keeps its leading space.
    const QString value = shown(row, key, QString());
    if (!value.trimmed().isEmpty()) metas.append({QString::fromLatin1(icon), QString::fromUtf8(label), value});
  };
  add("payments", "طريقة الدفع", "payment_type");
  add("store", "الفرع", "branch");
  add("text_fields", "لأجل", "expenseFor");
  add("receipt_long", "المرجع", "referenceNo");
  return metas;
}
}  // namespace

ExpenseReportScreen::ExpenseReportScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ExpenseReportScreen"));
  m_frame = addReportFrame(this, {.title = QStringLiteral("تقرير المصاريف"),
                                  .path = QStringLiteral("/v1/store/expense-reports"),
                                  .searchHint = QStringLiteral("بحث عن مصروف / مرجع"),
                                  .empty = QStringLiteral("لا توجد مصاريف في هذه الفترة"),
                                  .success = kit::Success::StatusTrueOrOne,
                                  .openingSendsFilters = true,
                                  .clearOnFailure = true,
                                  .follows = [](const kit::Decision& d) { return d.in(collections::expenses()); }});

  m_totalCard = new KpiTotal(QStringLiteral("money_off"), QStringLiteral("إجمالي المصاريف"), Palette::danger);
  m_frame->addTotals(m_totalCard);
  setTotal(0);

  auto* delegate = new kit::RowDelegate(moneyRowHeight(0), [this](QPainter* p, const QRect& rect, const Json& row,
                                                                 bool) { paintMoneyRow(p, rect, isRightToLeft(), rowView(row)); });
  // Sizes each row by its own lines: with only a payment type and a branch filled in, it gets
  // moneyRowHeight(2). Whatever decides the lines in expenseMetas therefore changes the height
  // too.
  delegate->setHeightFor([](const Json& row) { return moneyRowHeight(int(expenseMetas(row).size())); });
  m_frame->setRows(delegate, false);

  connect(m_frame, &ReportFrame::loadEnded, this, [this](const Json& answer, bool success) {
    // A refusal, a failure and a `data` that is not a list show the failure panel, not a total.
    if (success) setTotal(lenientDecimal(json::at(answer, "total_expense")));
  });
  // The first load runs once the screen has been drawn (its first frame shows the spinner).
  QTimer::singleShot(0, this, &ExpenseReportScreen::_loadData);
}

MoneyRowView ExpenseReportScreen::rowView(const Json& row) {
  MoneyRowView v;
  v.amount = shown(row, "amount", QStringLiteral("0")) + QStringLiteral(" د.ع");
  v.amountColor = Palette::warning;
  v.title = shown(row, "category", QStringLiteral("-"));
  v.date = shown(row, "expenseDate", QStringLiteral("-"));
  v.metas = expenseMetas(row);
  return v;
}

void ExpenseReportScreen::_loadData() { m_frame->loadData(); }

// Keeps the number for total() and its text on the card in step.
void ExpenseReportScreen::setTotal(double total) {
  m_total = total;
  m_totalCard->setValue(decimalText(total));
}
