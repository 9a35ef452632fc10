/*
 * Shows a period's incomes as painted rows under a total card, while a shared report frame handles
 * loading and filtering. A row's meta lines decide both its height and its painting. The total
 * comes from the answer of a successful load and not from adding up the rows.
 */
#include "features/reports/income_report_screen.h"

#include "core/collections.h"
#include "ui/kit/write_road.h"
#include "features/reports/report_frame.h"
#include "features/reports/report_rows.h"
#include "features/shell/shell_registry.h"
#include "ui/theme.h"

#include <QVBoxLayout>

KESTROVA_REGISTER_SCREEN("income_report", [] { return new IncomeReportScreen; });
KESTROVA_REGISTER_SCREEN("income_report2", [] { return new IncomeReportScreen; });

using namespace reports;

namespace {
// The description always, then the lines whose value is not empty.
QList<MetaLine> incomeMetas(const Json& row) {
  QList<MetaLine> metas{{QStringLiteral("text_fields"), QStringLiteral("الوصف"), shown(row, "incomeFor", QStringLiteral("-"))}};
  const auto add = [&](const char* icon, const char* label, const char* key) {
    const QString value = shown(row, key, QString());
    // Only an empty text drops the line; unlike the test in the expenses report, this one does not
    // trim first.
    if (!value.isEmpty()) metas.append({QString::fromLatin1(icon), QString::fromUtf8(label), value});
  };
  add("category", "الفئة", "category");
  add("payments", "طريقة الدفع", "payment_type");
  add("store", "الفرع", "branch");
  add("receipt_long", "المرجع", "referenceNo");
  return metas;
}
}  // namespace

IncomeReportScreen::IncomeReportScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("IncomeReportScreen"));
  m_frame = addReportFrame(this, {.title = QStringLiteral("تقرير الإيرادات"),
                                  .path = QStringLiteral("/v1/store/income-reports"),
                                  .searchHint = QStringLiteral("بحث عن وصف / مرجع"),
                                  .empty = QStringLiteral("لا توجد بيانات"),
                                  .success = kit::Success::StatusTrueOrOne,
                                  .follows = [](const kit::Decision& d) { return d.in(collections::incomes()); }});

  m_totalCard = new KpiTotal(QStringLiteral("attach_money"), QStringLiteral("إجمالي الإيرادات"), Palette::success);
  m_frame->addTotals(m_totalCard);
  setTotal(0);

  // The base height counts one meta line, because the description is present in every row.
  auto* delegate = new kit::RowDelegate(moneyRowHeight(1), [this](QPainter* p, const QRect& rect, const Json& row,
                                                                 bool) { paintMoneyRow(p, rect, isRightToLeft(), rowView(row)); });
  // A row with a category and a branch has three lines with its description, and so gets
  // moneyRowHeight(3).
  delegate->setHeightFor([](const Json& row) { return moneyRowHeight(int(incomeMetas(row).size())); });
  m_frame->setRows(delegate, false);

  connect(m_frame, &ReportFrame::loadEnded, this, [this](const Json& answer, bool success) {
    // After an unsuccessful load the earlier total stays, in step with the rows that are kept.
    if (success) setTotal(lenientDecimal(json::at(answer, "total_income")));
  });
  // Runs after the connection above, so the end of the first load cannot pass before the total
  // listens for it.
  _loadData();
}

// Leaves the title unset, since the description travels as the first meta line. A missing amount
// reads "0" and a missing date "-".
MoneyRowView IncomeReportScreen::rowView(const Json& row) {
  MoneyRowView v;
  v.amount = shown(row, "amount", QStringLiteral("0"));
  v.amountColor = Palette::success;
  v.date = shown(row, "incomeDate", QStringLiteral("-"));
  v.metas = incomeMetas(row);
  return v;
}

void IncomeReportScreen::_loadData() { m_frame->loadData(); }
void IncomeReportScreen::_filter() { m_frame->filter(); }

void IncomeReportScreen::setTotal(double total) {
  m_total = total;
  m_totalCard->setValue(decimalText(total));
}
