#pragma once
// The sales report: the server's sale invoices with the period's total; a row opens the sale's
// details, its print icon asks for the invoice's print page.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

namespace reports {
class ReportFrame;
class KpiTotal;
struct InvoiceRowView;
}

class SaleReportScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit SaleReportScreen(QWidget* parent = nullptr);

  reports::ReportFrame* frame() const { return m_frame; }
  reports::KpiTotal* totalCard() const { return m_total; }
  const std::optional<QString>& totalSale() const { return m_totalSale; }
  static reports::InvoiceRowView rowView(const Json& row);

  void _loadData();
  void _filter();
  QCoro::Task<> _printInvoice(qint64 id);

 private:
  reports::ReportFrame* m_frame;
  reports::KpiTotal* m_total;
  std::optional<QString> m_totalSale;
};
