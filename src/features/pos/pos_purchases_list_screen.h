#pragma once
// The store's purchase invoices, page by page: search, a filter sheet (supplier, payment type,
// date range), pull-to-refresh; opens an invoice's details and a new entry.

#include "core/json.h"
#include "features/pos/purchase_filters.h"
#include "ui/ui_components.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class PageAppBar;

class PosPurchasesListScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PosPurchasesListScreen(QWidget* parent = nullptr);

  QCoro::Task<> _init();
  QCoro::Task<> _loadFilters();
  QCoro::Task<> _loadPurchases(bool refresh = false);
  void _scrollPagination();
  QCoro::Task<> _openFilters();

  // State, for the tests.
  const Json& rows() const { return m_rows; }
  bool loading() const { return m_loading; }
  bool loadingMore() const { return m_loadingMore; }
  bool hasMore() const { return m_hasMore; }
  int nextPage() const { return m_nextPage; }
  const PurchaseListFilters& filters() const { return m_filters; }
  BottomSheet* filterSheet() const { return m_filterSheet; }
  QScrollArea* scrollArea() const { return m_scroll; }
  QLineEdit* searchField() const { return m_search; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void redraw();
  void appendCards(int first);
  QWidget* _card(const Json& row);

  Json m_rows = Json::array();
  bool m_loading = true;
  bool m_loadingMore = false;
  bool m_scrollGuard = false;
  bool m_hasMore = true;
  int m_nextPage = 1;
  int m_lastPage = 1;
  quint64 m_generation = 0;  // an answer to an overtaken refresh is dropped
  QString m_searchText;
  PurchaseListFilters m_filters;
  QList<LookupItem> m_suppliers;
  QList<LookupItem> m_paymentTypes;
  int m_pullStart = -1;

  PageAppBar* m_bar;
  QLineEdit* m_search;
  QStackedWidget* m_body;
  QScrollArea* m_scroll;
  QVBoxLayout* m_cards;
  QWidget* m_footer;
  QPushButton* m_add;
  QPointer<BottomSheet> m_filterSheet;
};
