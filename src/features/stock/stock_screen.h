#pragma once
// The store's stock: every product with its quantity and value, the two store-wide figures,
// a search, the low-stock filter, and per product its batch details and the add-batch form.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
namespace kit { class ListPage; }

class StockScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit StockScreen(QWidget* parent = nullptr);

  void _loadStock();
  bool loading() const;
  const Json& rows() const;
  double totalValue() const { return m_totalValue; }
  const QString& totalQuantity() const { return m_totalQty; }
  kit::ListPage* page() const { return m_page; }

  void openDetails(const Json& row);
  void openAddBatch(const Json& row);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* _figuresBar();
  QWidget* _toolbar();
  QWidget* _stockItem(const Json& row);
  void applyAnswer(const Json& answer);
  void showFigures();
  // Reads the batches of each listed product whose batch add went unanswered, so that the memory
  // judges it (the rows here show totals, not batches).
  void readMarkedBatches();

  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
  QPushButton* m_lowChip = nullptr;
  QLabel* m_count = nullptr;
  QBoxLayout* m_figures = nullptr;
  QLabel* m_qtyFigure = nullptr;
  QLabel* m_valueFigure = nullptr;
  bool m_lowOnly = false;
  double m_totalValue = 0;
  QString m_totalQty = QStringLiteral("0");
};
