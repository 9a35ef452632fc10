/*
 * Lists the server's sale invoices inside a shared report frame and keeps a card with their total.
 * The constructor describes the report to the frame, tells it how to draw a row and what its
 * presses do, then starts the first load. Each finished load comes back through loadEnded, whose
 * handler updates m_totalSale and the card together. Loading and filtering go straight to the
 * frame, so this class keeps no rows of its own.
 */
#include "features/reports/sale_report_screen.h"

#include "core/collections.h"
#include "ui/kit/write_road.h"
#include "core/api_client.h"
#include "features/shared/pos_details_screen.h"
#include "features/reports/report_frame.h"
#include "features/reports/report_rows.h"
#include "features/shell/shell_registry.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSaleReport, "kestrova.reports.sale", QtInfoMsg)

KESTROVA_REGISTER_SCREEN("sale_report", [] { return new SaleReportScreen; });
// A second key for the same screen; the factory builds a new instance here too.
KESTROVA_REGISTER_SCREEN("sale_report2", [] { return new SaleReportScreen; });

using namespace reports;

namespace {
const QString kSaleReportsPath = QStringLiteral("/v1/store/sale-reports");
}  // namespace

SaleReportScreen::SaleReportScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SaleReportScreen"));
  m_frame = addReportFrame(this, {.title = QStringLiteral("تقرير المبيعات"),
                                  .path = kSaleReportsPath,
                                  .searchHint = QStringLiteral("بحث عن فاتورة / زبون / فرع"),
                                  .empty = QStringLiteral("لا توجد مبيعات"),
                                  .success = kit::Success::StatusTrue,
                                  .follows = [](const kit::Decision& d) { return d.in(collections::posSales()); }});

  m_total = new KpiTotal(QStringLiteral("attach_money"), QStringLiteral("إجمالي المبيعات"), Palette::success);
  // Hidden until a successful answer brings a total, so no empty card shows before that.
  m_total->hide();
  m_frame->addTotals(m_total);

  setInvoiceRows(m_frame, 3, &SaleReportScreen::rowView,
                 printOrOpen(
                     this, [this](qint64 id) { _printInvoice(id); },
                     [this](qint64 id) {
                       if (Navigator* nav = Navigator::of(this)) nav->pushPage(new PosDetailsScreen(id));
                     }));

  connect(m_frame, &ReportFrame::loadEnded, this, [this](const Json& answer, bool success) {
    if (!success) return;  // refused or failed: the total stays as it was
    // Replaced on every success, so an answer without the key clears an earlier total and hides
    // the card.
    m_totalSale = optionalTotal(answer, "total_sale");
    m_total->setVisible(m_totalSale.has_value());
    if (m_totalSale) m_total->setValue(*m_totalSale + QStringLiteral(" د.ع"));
  });
  // Comes last, so the loadEnded handler is connected before the first answer can arrive.
  _loadData();
}

InvoiceRowView SaleReportScreen::rowView(const Json& row) {
  InvoiceRowView v;
  v.invoiceNumber = shown(row, "invoiceNumber", QStringLiteral("-"));
  v.metas = {{QStringLiteral("person"), QStringLiteral("الزبون"), shown(row, "party_name", QStringLiteral("-"))},
             {QStringLiteral("phone"), QStringLiteral("الهاتف"), shown(row, "party_phone", QStringLiteral("-"))},
             {QStringLiteral("event"), QStringLiteral("التاريخ"), shown(row, "date", QStringLiteral("-"))}};
  // A missing amount reads as 0, while the missing texts above read as a dash.
  v.chips = {{QStringLiteral("الإجمالي"), shown(row, "totalAmount", QStringLiteral("0")), Palette::success},
             {QStringLiteral("المدفوع"), shown(row, "paidAmount", QStringLiteral("0")), Palette::information},
             {QStringLiteral("الباقي"), shown(row, "dueAmount", QStringLiteral("0")), Palette::danger}};
  return v;
}

void SaleReportScreen::_loadData() { m_frame->loadData(); }
void SaleReportScreen::_filter() { m_frame->filter(); }

QCoro::Task<> SaleReportScreen::_printInvoice(qint64 id) {
  // The kit's task is handed on as it is, with no co_await here. Id 42 gives the path
  // /v1/store/sale-reports/42/print.
  return logPrintPage(kSaleReportsPath + QStringLiteral("/%1/print").arg(id), lcSaleReport());
}
