#pragma once
// One saved counter sale: header, buyer, delivery, item lines and totals, with a print action.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QScrollArea;
class LoadStack;
class QVBoxLayout;
class AppBar;

class PosDetailsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PosDetailsScreen(qint64 saleId, QWidget* parent = nullptr);

  QCoro::Task<> loadDetails();
  qint64 saleId() const { return m_saleId; }
  bool loading() const { return m_loading; }
  const std::optional<Json>& data() const { return m_data; }

 private:
  void redraw();
  // Whether a counter sale whose answer never came holds the number of the sale shown.
  bool saleHeld() const;
  QWidget* _buildContent();
  QWidget* _headerCard();
  QWidget* _customerCard();
  QWidget* _shippingCard();
  QWidget* _itemsCard();
  QWidget* _itemRow(const Json& item);
  QWidget* _totalsCard();

  qint64 m_saleId;
  bool m_loading = true;
  std::optional<Json> m_data;
  QString m_failure;  // the latest load failed: the failure panel shows instead of the sale
  Json m_items = Json::array();

  AppBar* m_bar;
  LoadStack* m_body;
  QScrollArea* m_scroll;
  QWidget* m_heldNote = nullptr;
};
