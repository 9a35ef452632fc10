#pragma once
// One store order: number, total and status, customer, shipping and payment, the items as a
// grid of tiles, and the totals. From here the user changes the status, assigns a driver and
// opens the order's print screen.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>
#include <optional>

class AppBar;
class QAbstractButton;
namespace kit {
class UnknownNote;
enum class Seen;
}
class QScrollArea;
class LoadStack;

class OrderDetailsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit OrderDetailsScreen(qint64 orderId, QWidget* parent = nullptr);

  QCoro::Task<> _loadOrder();
  QCoro::Task<> _changeStatus();
  QCoro::Task<> _saveStatus(QString status);
  QCoro::Task<> _assignDriver();
  QCoro::Task<> _openPrint();

  // The status dialog: the chosen key, or nullopt when cancelled or dismissed.
  static QCoro::Task<std::optional<QString>> askStatus(QWidget* context, std::optional<QString> current);
  // Columns of the items grid for the width available to it.
  static int gridColumns(int width);

  // State, for tests and the gallery.
  qint64 orderId() const { return m_orderId; }
  bool loading() const { return m_loading; }
  const std::optional<Json>& order() const { return m_order; }
  const Json& items() const { return m_items; }
  QAbstractButton* printAction() const { return m_printAction; }
  // Shown while a status change or a driver assignment has an unknown outcome.
  kit::UnknownNote* statusNote() const { return m_statusNote; }
  kit::UnknownNote* driverNote() const { return m_driverNote; }

  // Whether an order as read holds the status `key`.
  static bool holdsStatus(const Json& order, const QString& key);

 private:
  void redraw();
  QWidget* _buildContent();
  QWidget* _headerCard();
  QWidget* _customerCard();
  QWidget* _shippingCard();
  QWidget* _itemsCard();
  QWidget* _totalsCard();
  QWidget* _actions();

  const qint64 m_orderId;
  bool m_loading = true;
  std::optional<Json> m_order;
  // The statuses this page sent and was answered as done.
  QStringList m_toldDone;
  QString m_failure;
  Json m_items = Json::array();
  // Whether the page is scrolled to its end; kept while the content is rebuilt.
  bool m_atEnd = false;
  bool m_rebuilding = false;

  AppBar* m_bar = nullptr;
  QAbstractButton* m_printAction = nullptr;
  LoadStack* m_body = nullptr;
  QScrollArea* m_scroll = nullptr;
  kit::UnknownNote* m_statusNote = nullptr;
  kit::UnknownNote* m_driverNote = nullptr;
};
