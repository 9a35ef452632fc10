#pragma once
// The store's purchase invoices, page by page: search, a filter sheet (supplier, payment type,
// date range), pull-to-refresh; opens an invoice's details and a new entry.

#include "core/json.h"
#include "features/purchasing/purchase_filters.h"
#include "ui/ui_components.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;
class QLineEdit;
namespace kit {
class ListPage;
}

class PosPurchasesListScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PosPurchasesListScreen(QWidget* parent = nullptr);

  QCoro::Task<> _init();
  QCoro::Task<> _loadFilters();
  void _loadPurchases(bool refresh = false);
  QCoro::Task<> _openFilters();

  // State, for the tests.
  const Json& rows() const;
  bool loading() const;
  bool loadingMore() const;
  bool hasMore() const;
  int nextPage() const;
  const PurchaseListFilters& filters() const { return m_filters; }
  BottomSheet* filterSheet() const { return m_filterSheet; }
  QAbstractScrollArea* scrollArea() const;
  QLineEdit* searchField() const { return m_search; }

 private:
  QWidget* _card(const Json& row);

  PurchaseListFilters m_filters;
  QList<LookupItem> m_suppliers;
  QList<LookupItem> m_paymentTypes;
  bool m_initialised = false;

  kit::ListPage* m_page;
  QLineEdit* m_search;
  QPointer<BottomSheet> m_filterSheet;
};
