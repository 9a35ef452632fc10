/*
 * Shows purchase invoices as painted rows inside the shared report frame, registered under two
 * screen names. The constructor builds the frame, installs the row view and the tap handler, then
 * starts the first load. After that the frame handles the filters and reloading, while this class
 * only turns a JSON row into a view and a tap into either a print request or a pushed details
 * page.
 */
#include "features/reports/purchase_report_screen.h"

#include "core/collections.h"
#include "ui/kit/write_road.h"
#include "core/api_client.h"
#include "features/purchasing/pos_purchase_details_screen.h"
#include "features/reports/report_frame.h"
#include "features/reports/report_rows.h"
#include "features/shell/shell_registry.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

// The threshold is info, so the debug line logPrintPage writes stays silent unless logging rules
// enable it.
Q_LOGGING_CATEGORY(lcPurchaseReport, "kestrova.reports.purchase", QtInfoMsg)

KESTROVA_REGISTER_SCREEN("purchase_report", [] { return new PurchaseReportScreen; });
KESTROVA_REGISTER_SCREEN("purchase_report2", [] { return new PurchaseReportScreen; });

using namespace reports;

namespace {
const QString kPurchaseReportsPath = QStringLiteral("/v1/store/purchase-reports");
}  // namespace

PurchaseReportScreen::PurchaseReportScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PurchaseReportScreen"));
  m_frame = addReportFrame(this, {.title = QStringLiteral("تقرير المشتريات"),
                                  .path = kPurchaseReportsPath,
                                  .searchHint = QStringLiteral("بحث عن فاتورة / مورد"),
                                  .empty = QStringLiteral("لا توجد مشتريات"),
                                  .success = kit::Success::StatusTrue,
                                  .follows = [](const kit::Decision& d) { return d.in(collections::posPurchases()); }});

  // The 2 must equal the number of metas rowView fills. The row height is computed from it, so a
  // third line would push the amount tiles 24 px past the space reserved for them.
  setInvoiceRows(m_frame, 2, &PurchaseReportScreen::rowView,
                 printOrOpen(
                     this, [this](qint64 id) { _printInvoice(id); },
                     [this](qint64 id) {
                       if (Navigator* nav = Navigator::of(this)) nav->pushPage(new PosPurchaseDetailsScreen(id));
                     }));
  loadData();
}

InvoiceRowView PurchaseReportScreen::rowView(const Json& row) {
  InvoiceRowView v;
  v.invoiceNumber = shown(row, "invoiceNumber", QStringLiteral("-"));
  v.metas = {{QStringLiteral("store"), QStringLiteral("المورد"), shown(row, "party_name", QStringLiteral("-"))},
             {QStringLiteral("event"), QStringLiteral("التاريخ"), shown(row, "date", QStringLiteral("-"))}};
  v.chips = {{QStringLiteral("المبلغ"), shown(row, "totalAmount", QStringLiteral("0")), Palette::success},
             {QStringLiteral("المدفوع"), shown(row, "paidAmount", QStringLiteral("0")), Palette::information},
             {QStringLiteral("الباقي"), shown(row, "dueAmount", QStringLiteral("0")), Palette::danger}};
  return v;
}

void PurchaseReportScreen::loadData() { m_frame->loadData(); }
void PurchaseReportScreen::filter() { m_frame->filter(); }

QCoro::Task<> PurchaseReportScreen::_printInvoice(qint64 id) {
  // For id 7 the path is /v1/store/purchase-reports/7/print.
  return logPrintPage(kPurchaseReportsPath + QStringLiteral("/%1/print").arg(id), lcPurchaseReport());
}
