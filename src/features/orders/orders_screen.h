#pragma once
// The online store's orders, page by page in the server's order, with a text search, a status
// filter and a card per order; a card opens the order's details.

#include "core/json.h"
#include "ui/kit/paged_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AppBar;
class ErrorPanel;
class OrdersListModel;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;
namespace kit { struct Decision; }

class OrdersScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit OrdersScreen(QWidget* parent = nullptr);
  ~OrdersScreen() override;

  QCoro::Task<> _loadOrders(bool refresh = false);
  // Orders whose status or creation had no answer, decided by a read not of this screen: each
  // listed one is read alone and put in place (taken out when it is gone, or left the status
  // filter), and a decided create reads the first page again, new orders on top; the user's place
  // in the list is kept.
  QCoro::Task<> followDecided(QList<kit::Decision> decided);
  void _onScrollLoadMore();
  QCoro::Task<> _openFilterSheet();
  static QString _statusLabel(const QString& key);
  static QColor _statusColor(const QString& key);

  // State, for tests and the gallery.
  bool loading() const { return m_state.loading; }
  bool loadingMore() const { return m_state.loadingMore; }
  bool hasMore() const { return m_state.hasMore; }
  int page() const { return m_state.page; }
  const std::optional<QString>& message() const { return m_state.message; }
  const std::optional<QString>& statusFilter() const { return m_statusFilter; }
  OrdersListModel* model() const { return m_model; }
  QListView* listView() const { return m_list; }
  QLineEdit* searchField() const { return m_search; }

 private:
  void redraw();
  void openOrder(int row);
  QCoro::Task<> showOrder(qint64 id);
  void clearFilter();
  void checkListEnd();

  pagedrows::LoadState m_state;
  QString m_searchText;
  std::optional<QString> m_statusFilter;

  AppBar* m_bar = nullptr;
  QLineEdit* m_search = nullptr;
  QToolButton* m_clearSearch = nullptr;
  QWidget* m_filterBar = nullptr;
  QWidget* m_filterSpacer = nullptr;
  QLabel* m_filterPillText = nullptr;
  QStackedWidget* m_body = nullptr;
  QListView* m_list = nullptr;
  OrdersListModel* m_model = nullptr;
  ErrorPanel* m_error = nullptr;
};
