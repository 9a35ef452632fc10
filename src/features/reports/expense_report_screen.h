#pragma once
// The expenses report: the period's expense records and their total. Every load sends the
// filters; a refused or failed load empties the report.

#include "core/json.h"

#include <QWidget>

namespace reports {
class ReportFrame;
class KpiTotal;
struct MoneyRowView;
}

class ExpenseReportScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit ExpenseReportScreen(QWidget* parent = nullptr);

  reports::ReportFrame* frame() const { return m_frame; }
  reports::KpiTotal* totalCard() const { return m_totalCard; }
  double total() const { return m_total; }
  static reports::MoneyRowView rowView(const Json& row);

  void _loadData();

 private:
  void setTotal(double total);

  reports::ReportFrame* m_frame;
  reports::KpiTotal* m_totalCard;
  double m_total = 0;
};
