#pragma once
// One driver as the list had it (read again once a write to the driver whose answer never came is
// settled), the store orders assigned to that driver, and three ways to reach the driver by phone.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <QWidget>
#include <optional>

class QStackedWidget;
class QVBoxLayout;
class AppBar;

class DriverDetailsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit DriverDetailsScreen(Json driver, QWidget* parent = nullptr);

  // `quiet`: the orders shown stay in place (no spinner) until the answer replaces them.
  QCoro::Task<> _fetchDriverOrders(bool quiet = false);
  static QString _statusLabel(const QString& status);
  static QColor _statusColor(const QString& status);

  void callPhone(const QString& phone);
  void callWhatsApp(const QString& phone);
  void chatWhatsApp(const QString& phone);

  bool loading() const { return m_loading; }
  const Json& orders() const { return m_orders; }
  const Json& driver() const { return m_driver; }
  // The contact bar, or nullptr while the driver has no phone.
  QWidget* contactBar() const;

 private:
  void renderOrders();
  // Builds the header and information cards from the driver as last read.
  void showDriver();
  // Reads the driver from the server and shows it.
  QCoro::Task<> _readDriver();
  QString phone() const;
  // Tells the memory of writes what the orders read shows.
  void tellOrders();
  // Opens the link when the launcher can; says so when the phone holds no number to dial.
  void launch(const std::optional<QUrl>& url);
  QWidget* orderCard(const Json& row);
  QWidget* _infoRow(const QString& icon, const QString& label, const QString& value);
  QWidget* _actionBtn(const QColor& colour, const QString& icon, const QString& label, std::function<void()> onTap);

  Json m_driver;
  Json m_orders = Json::array();
  bool m_loading = true;
  int m_ordersGeneration = 0;  // a later load of the orders owns them: an earlier answer is dropped
  bool m_ordersFailed = false;
  bool m_driverMarked = false;   // a write to the driver had an unknown outcome at the last look
  bool m_readingDriver = false;
  AppBar* m_bar;
  QWidget* m_driverCards = nullptr;
  QStackedWidget* m_ordersState;
  QVBoxLayout* m_orderList;
  QWidget* m_contactBar = nullptr;
};
