#pragma once
// One product's stock, read only: its header figures and every batch with its warehouse,
// quantity, four prices and two dates. Quantities at or below the alert quantity show in red.
// A refresh that fails keeps what the last good load showed, under a note that it is not updated;
// only a first load that fails shows the failure panel.

#include "core/json.h"
#include "features/stock/stock_records.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QScrollArea;
class LoadStack;

class StockDetailsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit StockDetailsScreen(qint64 productId, QWidget* parent = nullptr);

  QCoro::Task<> loadDetails();
  qint64 productId() const { return m_productId; }
  bool loading() const { return m_loading; }
  const stock::StockDetailRecord& product() const { return m_product; }

 private:
  void redraw();
  QWidget* _headerCard();
  QWidget* _figures();
  QWidget* _infoCard();
  QWidget* _batchesCard();
  QWidget* _stockRow(const Json& batch);

  qint64 m_productId;
  bool m_loading = true;
  QString m_failure;  // the first load failed: what the failure panel says
  QString m_stale;    // a later load failed: what the note over the kept values says
  bool m_loaded = false;
  stock::StockDetailRecord m_product;
  LoadStack* m_body = nullptr;
  QScrollArea* m_scroll = nullptr;
};
