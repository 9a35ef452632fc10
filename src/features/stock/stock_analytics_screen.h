#pragma once
// Three read-only views of the stock the server computes: the products of highest value (bars),
// of lowest quantity (a line) and the quantity per warehouse (a ring), each with its legend.

#include "core/json.h"
#include "ui/charts/chart_painter.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QScrollArea;
class LoadStack;

class StockAnalyticsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit StockAnalyticsScreen(QWidget* parent = nullptr);

  QCoro::Task<> loadAnalytics();
  bool loading() const { return m_loading; }
  // Shows the three lists of an analytics `data` object (each missing list counts as empty).
  void showAnalytics(const Json& data);

  const Json& topValue() const { return m_topValue; }

  // What each chart plots and what its legend lists, from the lists held.
  charts::BarChart valueChart() const;
  charts::LineChart quantityChart() const;
  charts::RingChart warehouseChart() const;
  QList<charts::LegendEntry> valueLegend() const;
  QList<charts::LegendEntry> quantityLegend() const;
  QList<charts::LegendEntry> warehouseLegend() const;

  static constexpr int kMaxBars = 10;
  static constexpr int kMaxPoints = 12;
  static constexpr int kMaxLegend = 6;
  static const QList<QColor>& warehouseColors();

 private:
  void redraw();
  QWidget* section(const QString& title, const QString& icon, const QString& name, bool empty, charts::Chart chart,
                   const QList<charts::LegendEntry>& legend);

  bool m_loading = true;
  QString m_failure;  // the latest load failed: what the failure panel says
  Json m_topValue = Json::array();
  Json m_lowQty = Json::array();
  Json m_byWarehouse = Json::array();
  LoadStack* m_body = nullptr;
  QScrollArea* m_scroll = nullptr;
};
