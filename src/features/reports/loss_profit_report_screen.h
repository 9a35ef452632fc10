#pragma once
// The loss and profit report: sale invoices with the result the server computed for each, and
// the period's total profit and total loss; a row opens the sale's details.

#include "core/json.h"

#include <QWidget>

namespace reports {
class ReportFrame;
class KpiCard;
struct InvoiceRowView;
}

class LossProfitReportScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit LossProfitReportScreen(QWidget* parent = nullptr);

  reports::ReportFrame* frame() const { return m_frame; }
  reports::KpiCard* profitCard() const { return m_profit; }
  reports::KpiCard* lossCard() const { return m_loss; }
  static reports::InvoiceRowView rowView(const Json& row);

  void loadData();
  void filter();

 private:
  reports::ReportFrame* m_frame;
  reports::KpiCard* m_profit;
  reports::KpiCard* m_loss;
};
