#pragma once
// The customers' dues report: one list with the search card, the grand total, the customers
// page by page ("تحميل المزيد"), pull-to-refresh, and each customer's printable receipt.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
namespace kit {
class ListPage;
}
namespace reports {
class KpiTotal;
}

class DueReportScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit DueReportScreen(QWidget* parent = nullptr);

  kit::ListPage* page() const { return m_page; }
  QLineEdit* searchField() const { return m_search; }
  reports::KpiTotal* totalCard() const { return m_total; }
  QPushButton* moreButton() const { return m_more; }
  QLabel* doneLabel() const { return m_done; }
  double totalDue() const { return m_totalDue; }

  void _loadReport(bool reset = false);
  void _applySearch(const QString& text);
  void _clearSearch();
  void _refresh();
  QCoro::Task<> _printReceipt(qint64 id);

 private:
  QWidget* _filtersCard();
  QWidget* _customerRow(const Json& row);
  void _updatePager();
  void setTotal(double total);

  kit::ListPage* m_page;
  QLineEdit* m_search;
  reports::KpiTotal* m_total;
  QPushButton* m_more;
  QLabel* m_done;
  QString m_applied;
  double m_totalDue = 0;
};
