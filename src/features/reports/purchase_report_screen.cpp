#include "features/reports/purchase_report_screen.h"

#include "core/api_client.h"
#include "features/purchasing/pos_purchase_details_screen.h"
#include "features/reports/report_frame.h"
#include "features/reports/report_rows.h"
#include "features/shell/shell_registry.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcPurchaseReport, "kestrova.reports.purchase", QtInfoMsg)

KESTROVA_REGISTER_SCREEN("purchase_report", [] { return new PurchaseReportScreen; });
KESTROVA_REGISTER_SCREEN("purchase_report2", [] { return new PurchaseReportScreen; });

using namespace reports;

PurchaseReportScreen::PurchaseReportScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PurchaseReportScreen"));
  setLayoutDirection(Qt::RightToLeft);
  ReportSetup setup;
  setup.title = QStringLiteral("تقرير المشتريات");
  setup.path = QStringLiteral("/v1/store/purchase-reports");
  setup.searchHint = QStringLiteral("بحث عن فاتورة / مورد");
  setup.empty = QStringLiteral("لا توجد مشتريات");
  setup.success = kit::Success::StatusTrue;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  m_frame = new ReportFrame(std::move(setup), this);
  root->addWidget(m_frame);

  auto* delegate = new kit::RowDelegate(
      invoiceRowHeight(2),
      [this](QPainter* p, const QRect& rect, const Json& row, bool hovered) {
        paintInvoiceRow(p, rect, isRightToLeft(), rowView(row), hovered);
      },
      [this](const Json& row, int, const QPoint& inRow, const QRect& rect) {
        const qint64 id = lenientId(json::at(row, "id"));
        if (invoicePrintRect(rect.size(), isRightToLeft()).contains(inRow)) {
          _printInvoice(id);
          return;
        }
        if (Navigator* nav = Navigator::of(this)) nav->pushPage(new PosPurchaseDetailsScreen(id));
      });
  m_frame->setRows(delegate, true);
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
  // The address of the print page is only logged: this report presents nothing of it.
  const QString path = QStringLiteral("/v1/store/purchase-reports/%1/print").arg(id);
  auto request = ApiClient::get(path);
  const ApiResult r = co_await request;
  if (!r.ok() || !envelope::statusS1(r.body())) co_return;
  qCDebug(lcPurchaseReport) << "print page" << json::text(json::at(r.body(), "url"));
}
