/*
 * Loads one analytics answer from the server, keeps its three lists as JSON and turns them into
 * charts with legends. loadAnalytics and showAnalytics fill the lists and set the loading and
 * failure state, then call redraw, which builds the cards from that state. The chart and legend
 * methods read the held lists and change nothing, so before a first load they give empty results.
 * A chart and its legend read the same list with the same colour rule, so a change to one needs
 * the same change in the other.
 */
#include "features/stock/stock_analytics_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "features/shell/shell_registry.h"
#include "features/stock/stock_records.h"
#include "features/stock/stock_widgets.h"
#include "ui/load_stack.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
KESTROVA_REGISTER_SCREEN("stock_analytics", [] { return new StockAnalyticsScreen; });

// Returns a copy, and an empty array for a value that is missing, null or of another type, so the
// loops and empty() checks below can rely on an array.
Json listIn(const Json& data, const char* key) {
  const Json& v = json::at(data, key);
  return v.is_array() ? v : Json::array();
}

int stockAnalyticsShown(const Json& list, int most) { return std::min<int>(int(list.size()), most); }
}  // namespace

const QList<QColor>& StockAnalyticsScreen::warehouseColors() {
  static const QList<QColor> colors = {QColor(0x4A, 0xD0, 0xFF), QColor(0x6C, 0x63, 0xFF), QColor(0xE9, 0x1E, 0x63),
                                       QColor(0xFF, 0xC1, 0x07), QColor(0x00, 0xE5, 0xFF), QColor(0x8B, 0xC3, 0x4A)};
  return colors;
}

// detailsPage must run first: it returns m_body and fills m_scroll, and redraw passes both on.
// m_loading starts as true, so the first redraw already stands for a load in progress.
StockAnalyticsScreen::StockAnalyticsScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StockAnalyticsScreen"));
  m_body = stockui::detailsPage(this, QStringLiteral("تحليلات المخزون"), &m_scroll, [this] { loadAnalytics(); });
  redraw();
  loadAnalytics();
}

QCoro::Task<> StockAnalyticsScreen::loadAnalytics() {
  // The screen can be destroyed while the request is awaited. The guarded pointer is null then,
  // and the coroutine ends before it touches a member.
  QPointer<StockAnalyticsScreen> self(this);
  m_loading = true;
  redraw();
  const QString path = collections::stocks() + QStringLiteral("/analytics");
  auto request = ApiClient::getClient()->get(path);
  const ApiResult r = co_await request;
  if (!self) co_return;
  const Json& data = json::at(r.body(), "data");
  // The lists are replaced when all three checks pass. In the other branch they keep what they
  // held, and m_failure tells redraw about the failed load.
  if (r.ok() && envelope::statusTrue(r.body()) && data.is_object()) {
    m_failure.clear();
    m_topValue = listIn(data, "top_value");
    m_lowQty = listIn(data, "low_qty");
    m_byWarehouse = listIn(data, "by_warehouse");
  } else {
    // Refused, failed or without figures: the failure panel, never three "no data" cards.
    const QString failed = QStringLiteral("فشل تحميل الإحصائيات");
    // A refusal is an answer that arrived with a status that is not true; it shows the server's
    // own message when there is one. An answer with a true status but no `data` object gets the
    // general text. The toast is kept for requests that failed.
    const bool refused = r.ok() && !envelope::statusTrue(r.body());
    m_failure = refused ? envelope::messageOr(r.body(), failed) : failed;
    if (!r.ok()) showToast(this, failed, false);
  }
  m_loading = false;
  redraw();
}

// Takes the `data` object itself, without the envelope around it, and leaves the same state as a
// good load.
void StockAnalyticsScreen::showAnalytics(const Json& data) {
  m_failure.clear();
  m_topValue = listIn(data, "top_value");
  m_lowQty = listIn(data, "low_qty");
  m_byWarehouse = listIn(data, "by_warehouse");
  m_loading = false;
  redraw();
}

charts::BarChart StockAnalyticsScreen::valueChart() const {
  charts::BarChart c;
  c.color = Palette::primary;
  c.grid.color = Palette::border;
  c.labelColor = Palette::muted;
  // Value and label are appended in the same pass, so bar i and label i belong to one product.
  // With 14 products held, the first 10 are drawn, in the order received.
  for (int i = 0; i < stockAnalyticsShown(m_topValue, kMaxBars); ++i) {
    const Json& e = m_topValue[std::size_t(i)];
    c.values.append(stock::chartValue(json::at(e, "total_value")));
    c.labels.append(stock::barLabel(json::at(e, "productName")));
  }
  return c;
}

charts::LineChart StockAnalyticsScreen::quantityChart() const {
  charts::LineChart c;
  c.color = Palette::danger;
  c.grid.color = Palette::border;
  for (int i = 0; i < stockAnalyticsShown(m_lowQty, kMaxPoints); ++i)
    c.values.append(stock::chartValue(json::at(m_lowQty[std::size_t(i)], "total_stock")));
  return c;
}

charts::RingChart StockAnalyticsScreen::warehouseChart() const {
  charts::RingChart c;
  const QList<QColor>& colors = warehouseColors();
  // Colours repeat when there are more warehouses than colours: with six colours, the seventh
  // warehouse (i = 6) takes 6 % 6 = 0, the first one again. warehouseLegend uses the same rule,
  // which ties each entry to its slice.
  for (std::size_t i = 0; i < m_byWarehouse.size(); ++i)
    c.slices.append({stock::chartValue(json::at(m_byWarehouse[i], "total_qty")), colors[int(i % colors.size())]});
  return c;
}

QList<charts::LegendEntry> StockAnalyticsScreen::valueLegend() const {
  QList<charts::LegendEntry> entries;
  // The legend stops earlier than the chart: 8 products give 8 bars but 6 legend entries.
  for (int i = 0; i < stockAnalyticsShown(m_topValue, kMaxLegend); ++i) {
    const Json& e = m_topValue[std::size_t(i)];
    entries.append({Palette::primary, stock::textOr(e, "productName"),
                    stock::legendFigure(json::at(e, "total_value")) + QStringLiteral(" د.ع")});
  }
  return entries;
}

QList<charts::LegendEntry> StockAnalyticsScreen::quantityLegend() const {
  QList<charts::LegendEntry> entries;
  for (int i = 0; i < stockAnalyticsShown(m_lowQty, kMaxLegend); ++i) {
    const Json& e = m_lowQty[std::size_t(i)];
    entries.append({Palette::danger, stock::textOr(e, "productName"),
                    stock::legendFigure(json::at(e, "total_stock")) + QStringLiteral(" قطعة")});
  }
  return entries;
}

QList<charts::LegendEntry> StockAnalyticsScreen::warehouseLegend() const {
  QList<charts::LegendEntry> entries;
  const QList<QColor>& colors = warehouseColors();
  for (std::size_t i = 0; i < m_byWarehouse.size(); ++i) {
    const Json& e = m_byWarehouse[i];
    entries.append({colors[int(i % colors.size())], stock::textOr(e, "warehouse"),
                    stock::legendFigure(json::at(e, "total_qty")) + QStringLiteral(" قطعة")});
  }
  return entries;
}

// `name` is the root of the object names: "valueChart" also gives "valueChartLegend" and
// "valueChartSection". When `empty` is set, the chart and legend passed in are not used and the
// hint takes their place.
QWidget* StockAnalyticsScreen::section(const QString& title, const QString& icon, const QString& name, bool empty,
                                       charts::Chart chart, const QList<charts::LegendEntry>& legend) {
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  if (empty) {
    col->addWidget(stockui::emptyHint(QStringLiteral("لا يوجد بيانات")));
  } else {
    auto* view = new charts::ChartView(std::move(chart));
    view->setObjectName(name);
    col->addWidget(view);
    QWidget* chips = charts::legend(legend);
    chips->setObjectName(name + QStringLiteral("Legend"));
    col->addWidget(chips);
  }
  QWidget* card = stockui::sectionCard(title, icon, content);
  card->setObjectName(name + QStringLiteral("Section"));
  return card;
}

// The builder lambda reads the lists at the moment it runs, so callers must set the lists,
// m_loading and m_failure before they call redraw.
void StockAnalyticsScreen::redraw() {
  stockui::redrawDetails(m_body, m_scroll, m_loading, m_failure, QStringLiteral("analyticsContent"), [this] {
    return QList<QWidget*>{
        section(QStringLiteral("أعلى المنتجات قيمة"), QStringLiteral("trending_up"), QStringLiteral("valueChart"),
                m_topValue.empty(), valueChart(), valueLegend()),
        section(QStringLiteral("أقل المنتجات كمية"), QStringLiteral("warning"), QStringLiteral("quantityChart"),
                m_lowQty.empty(), quantityChart(), quantityLegend()),
        section(QStringLiteral("توزيع المخزون حسب المستودعات"), QStringLiteral("warehouse"),
                QStringLiteral("warehouseChart"), m_byWarehouse.empty(), warehouseChart(), warehouseLegend())};
  });
}
