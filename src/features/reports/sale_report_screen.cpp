#include "features/reports/sale_report_screen.h"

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
KESTROVA_REGISTER_SCREEN("sale_report2", [] { return new SaleReportScreen; });

using namespace reports;

SaleReportScreen::SaleReportScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SaleReportScreen"));
  setLayoutDirection(Qt::RightToLeft);
  ReportSetup setup;
  setup.title = QStringLiteral("تقرير المبيعات");
  setup.path = QStringLiteral("/v1/store/sale-reports");
  setup.searchHint = QStringLiteral("بحث عن فاتورة / زبون / فرع");
  setup.empty = QStringLiteral("لا توجد مبيعات");
  setup.success = kit::Success::StatusTrue;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  m_frame = new ReportFrame(std::move(setup), this);
  root->addWidget(m_frame);

  m_total = new KpiTotal(QStringLiteral("attach_money"), QStringLiteral("إجمالي المبيعات"), Palette::success);
  m_total->hide();
  m_frame->addTotals(m_total);

  auto* delegate = new kit::RowDelegate(
      invoiceRowHeight(3),
      [this](QPainter* p, const QRect& rect, const Json& row, bool hovered) {
        paintInvoiceRow(p, rect, isRightToLeft(), rowView(row), hovered);
      },
      [this](const Json& row, int, const QPoint& inRow, const QRect& rect) {
        const qint64 id = lenientId(json::at(row, "id"));
        if (invoicePrintRect(rect.size(), isRightToLeft()).contains(inRow)) {
          _printInvoice(id);
          return;
        }
        if (Navigator* nav = Navigator::of(this)) nav->pushPage(new PosDetailsScreen(id));
      });
  m_frame->setRows(delegate, true);

  connect(m_frame, &ReportFrame::loadEnded, this, [this](const Json& answer, bool success) {
    if (!success) return;  // refused or failed: the total stays as it was
    m_totalSale = optionalTotal(answer, "total_sale");
    m_total->setVisible(m_totalSale.has_value());
    if (m_totalSale) m_total->setValue(*m_totalSale + QStringLiteral(" د.ع"));
  });
  _loadData();
}

InvoiceRowView SaleReportScreen::rowView(const Json& row) {
  InvoiceRowView v;
  v.invoiceNumber = shown(row, "invoiceNumber", QStringLiteral("-"));
  v.metas = {{QStringLiteral("person"), QStringLiteral("الزبون"), shown(row, "party_name", QStringLiteral("-"))},
             {QStringLiteral("phone"), QStringLiteral("الهاتف"), shown(row, "party_phone", QStringLiteral("-"))},
             {QStringLiteral("event"), QStringLiteral("التاريخ"), shown(row, "date", QStringLiteral("-"))}};
  v.chips = {{QStringLiteral("الإجمالي"), shown(row, "totalAmount", QStringLiteral("0")), Palette::success},
             {QStringLiteral("المدفوع"), shown(row, "paidAmount", QStringLiteral("0")), Palette::information},
             {QStringLiteral("الباقي"), shown(row, "dueAmount", QStringLiteral("0")), Palette::danger}};
  return v;
}

void SaleReportScreen::_loadData() { m_frame->loadData(); }
void SaleReportScreen::_filter() { m_frame->filter(); }

QCoro::Task<> SaleReportScreen::_printInvoice(qint64 id) {
  // The address of the print page is only logged: this report presents nothing of it.
  const QString path = QStringLiteral("/v1/store/sale-reports/%1/print").arg(id);
  auto request = ApiClient::get(path);
  const ApiResult r = co_await request;
  if (!r.ok() || !envelope::statusS1(r.body())) co_return;
  qCDebug(lcSaleReport) << "print page" << json::text(json::at(r.body(), "url"));
}
