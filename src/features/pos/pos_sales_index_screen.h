#pragma once
// The saved counter sales, page by page, with search, payment and day filters; a tap opens the
// sale's details.

#include "core/api_client.h"
#include "core/json.h"
#include "ui/kit/paged_rows.h"
#include "ui/kit/paged_state.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <functional>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTimer;
class AppBar;

// One row per loaded sale plus, while a further page loads, a spinner row at the end.
class PosSalesModel final : public PagedRowsModel {
  Q_OBJECT
 public:
  enum Role {
    RowJsonRole = Qt::UserRole + 1,
    InvoiceRole,   // "فاتورة: " + number
    TotalRole,     // total + " د.ع"
    CustomerRole,
    DateRole,
    PaymentRole,
    OwingRole,     // bool
    StatusRole,    // "مدفوع" or "باقي: " + due
    SpinnerRole,   // bool: the loading-more row
    EndRole,       // bool: the row after the sales (spinner or retry)
  };
  using PagedRowsModel::PagedRowsModel;
  QVariant data(const QModelIndex& index, int role) const override;

  int saleCount() const { return recordCount(); }
  const Json& rows() const { return records(); }
};

class PosSaleCardDelegate final : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class PosSalesIndexScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PosSalesIndexScreen(QWidget* parent = nullptr);
  ~PosSalesIndexScreen() override;

  QCoro::Task<> _loadSales(bool refresh = false);
  // A sale whose answer never came, decided by a read not of this screen: the first page is read
  // again and what it shows goes in place (new sales on top), the user's place in the list kept.
  QCoro::Task<> readFirstPageAgain();
  void _onScroll();
  // A day for the filter sheet's draft while the sheet is open; else applied and loaded at once.
  QCoro::Task<> _pickDate(bool from);
  QCoro::Task<> _openFilterSheet();

  // State, for the tests.
  bool loading() const { return m_state.loading; }
  bool loadingMore() const { return m_state.loadingMore; }
  bool hasMore() const { return m_state.hasMore; }
  int page() const { return m_state.page; }
  int lastPage() const { return m_lastPage; }
  const std::optional<QString>& message() const { return m_state.message; }
  const QString& searchText() const { return m_search; }
  const std::optional<QString>& paymentFilter() const { return m_payment; }
  // Applies a payment filter and loads the rows it names.
  void setPaymentFilter(const std::optional<QString>& p);
  const std::optional<QDate>& dateFrom() const { return m_from; }
  const std::optional<QDate>& dateTo() const { return m_to; }
  // What the filters of the rows shown are (a sheet's choices count once it closes).
  QString filtersSummary() const;
  PosSalesModel* model() const { return m_model; }
  QListView* list() const { return m_list; }
  QLineEdit* searchBox() const { return m_searchBox; }

 private:
  void redraw();
  void openRow(const QModelIndex& index);
  QWidget* _headerBar();
  QWidget* _searchBar();
  QWidget* _activeFiltersPill();
  QWidget* _errorState();
  QWidget* _dateBox(bool from, QWidget* sheetContent);
  QCoro::Task<> pickFromSheet(bool from, QPointer<QWidget> content, std::function<void()> refreshText);

  // The filters a load sends; the sheet edits a draft of them.
  struct Filters {
    std::optional<QString> payment;
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool operator==(const Filters&) const = default;
  };
  Filters filters() const { return {m_payment, m_from, m_to}; }
  // The query of `page` under the search and filters of the rows shown.
  QueryItems salesQuery(int page) const;
  void applyFilters(const Filters& f);

  pagedrows::LoadState m_state;
  int m_lastPage = 1;
  QString m_search;
  std::optional<QString> m_payment;
  std::optional<QDate> m_from;
  std::optional<QDate> m_to;
  std::optional<Filters> m_draft;  // while the filter sheet is open
  bool m_redrawing = false;

  AppBar* m_bar;
  QLineEdit* m_searchBox;
  QTimer* m_searchPause;
  QLabel* m_summary;
  QPushButton* m_clearLink;
  QStackedWidget* m_body;
  QListView* m_list;
  PosSalesModel* m_model;
  QLabel* m_errorText;
};
