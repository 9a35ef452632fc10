#pragma once
// The incomes report: the period's income records and their total. The opening load and the
// refresh action send no query; a refused or failed load keeps what is shown.

#include "core/json.h"

#include <QWidget>

namespace reports {
class ReportFrame;
class KpiTotal;
struct MoneyRowView;
}

class IncomeReportScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit IncomeReportScreen(QWidget* parent = nullptr);

  reports::ReportFrame* frame() const { return m_frame; }
  reports::KpiTotal* totalCard() const { return m_totalCard; }
  double total() const { return m_total; }
  static reports::MoneyRowView rowView(const Json& row);

  void _loadData();
  void _filter();

 private:
  void setTotal(double total);

  reports::ReportFrame* m_frame;
  reports::KpiTotal* m_totalCard;
  double m_total = 0;
};
