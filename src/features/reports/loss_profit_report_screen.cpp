/*
 * Shows the profit or loss of each sale with two total cards above, and opens the sale's details
 * when a row is activated. A shared report frame loads the rows and reports the end of each load;
 * a successful answer carries both totals, which are shown as received and not added up from the
 * rows. The row view is a pure conversion from a record, so it needs no screen state.
 */
#include "features/reports/loss_profit_report_screen.h"

#include "core/collections.h"
#include "ui/kit/write_road.h"
#include "features/shared/pos_details_screen.h"
#include "features/reports/report_frame.h"
#include "features/reports/report_rows.h"
#include "features/shell/shell_registry.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

KESTROVA_REGISTER_SCREEN("loss_profit", [] { return new LossProfitReportScreen; });

using namespace reports;

LossProfitReportScreen::LossProfitReportScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LossProfitReportScreen"));
  m_frame = addReportFrame(this, {.title = QStringLiteral("تقرير الربح والخسارة"),
                                  .path = QStringLiteral("/v1/store/loss-profit-reports"),
                                  .searchHint = QStringLiteral("بحث عن فاتورة / زبون / ربح / خسارة"),
                                  .empty = QStringLiteral("لا توجد بيانات"),
                                  .success = kit::Success::StatusTrueOrOne,
                                  // Made of the sales, the purchases, the incomes and the expenses.
                                  .follows = [](const kit::Decision& d) {
                                    return d.in(collections::posSales()) || d.in(collections::posPurchases()) ||
                                           d.in(collections::incomes()) || d.in(collections::expenses());
                                  }});

  auto* cards = new QWidget;
  auto* line = new QHBoxLayout(cards);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(10);
  m_profit = new KpiCard(QStringLiteral("trending_up"), QStringLiteral("إجمالي الربح"), Palette::success);
  m_loss = new KpiCard(QStringLiteral("trending_down"), QStringLiteral("إجمالي الخسارة"), Palette::danger);
  // Both cards read "0" until a load succeeds, the same text a successful answer without totals
  // gives.
  m_profit->setValue(QStringLiteral("0"));
  m_loss->setValue(QStringLiteral("0"));
  // Equal stretch factors share the spare width evenly between the two cards.
  line->addWidget(m_profit, 1);
  line->addWidget(m_loss, 1);
  m_frame->addTotals(cards);

  setInvoiceRows(m_frame, 2, &LossProfitReportScreen::rowView, [this](const Json& row, int, const QPoint&, const QRect&) {
    // The sale details need a sale id: a row without a readable one opens nothing.
    const std::optional<qint64> id = strictId(json::at(row, "id"));
    if (!id) return;
    // The details screen is created only when there is a navigator to take it.
    if (Navigator* nav = Navigator::of(this)) nav->pushPage(new PosDetailsScreen(*id));
  });

  connect(m_frame, &ReportFrame::loadEnded, this, [this](const Json& answer, bool success) {
    // An unsuccessful load returns before either card is touched, so the two totals always come
    // from the same answer.
    if (!success) return;
    m_profit->setValue(shown(answer, "total_profit", QStringLiteral("0")));
    m_loss->setValue(shown(answer, "total_loss", QStringLiteral("0")));
  });
  // Comes after the connection above, so the first answer finds its listener in place.
  loadData();
}

InvoiceRowView LossProfitReportScreen::rowView(const Json& row) {
  // Worked out once per row: the end pill and the second chip take the same text and colour from
  // it, so they cannot disagree.
  const LossProfit result = lossProfitOf(row);
  InvoiceRowView v;
  v.invoiceNumber = shown(row, "invoiceNumber", QStringLiteral("-"));
  v.printIcon = false;
  v.endPill = result.text;
  v.endPillColor = result.color;
  // Missing names and dates read "-", while a missing invoice total in the chips below reads "0".
  v.metas = {{QStringLiteral("person"), QStringLiteral("الزبون"), shown(row, "customer_name", QStringLiteral("-"))},
             {QStringLiteral("event"), QStringLiteral("التاريخ"), shown(row, "date", QStringLiteral("-"))}};
  v.chips = {{QStringLiteral("الإجمالي"), shown(row, "totalAmount", QStringLiteral("0")), Palette::information},
             {result.word, result.text, result.color}};
  return v;
}

void LossProfitReportScreen::loadData() { m_frame->loadData(); }
void LossProfitReportScreen::filter() { m_frame->filter(); }
