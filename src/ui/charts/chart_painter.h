#pragma once
// A small chart painter of our own: bar, line and ring charts drawn with QPainter into any
// rectangle, widgets that show them, and a legend of chips. Right to left by default: the first
// bar or point stands at the start side (the right), the first legend chip at the start.
//
//   charts::BarChart bars;
//   bars.values = {1200, 800, 450};
//   bars.labels = {"قهو", "شاي", "سكر"};
//   auto* view = new charts::ChartView(bars);
//   auto* legend = charts::legend({{Palette::primary, "قهوة", "1200 د.ع"}, ...});

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <variant>

class QPainter;

namespace charts {

// Horizontal grid lines of the value axis (no frame, no value labels).
struct Grid {
  bool show = true;
  QColor color{0xE6, 0xE8, 0xEC};
  double width = 1;
};

struct BarChart {
  QList<double> values;
  QStringList labels;  // under each bar; empty: no bottom axis
  QColor color{0x71, 0x4B, 0x67};
  double radius = 8;   // top corners
  Grid grid;
  QColor labelColor{0x6B, 0x72, 0x80};
  double labelPointSize = 11;
  bool rightToLeft = true;
};

struct LineChart {
  QList<double> values;
  QColor color{0xDC, 0x26, 0x26};
  double fillOpacity = 0.10;  // the area under the line
  double lineWidth = 2.5;
  Grid grid;
  bool rightToLeft = true;
};

struct RingSlice {
  double value = 0;
  QColor color;
};
struct RingChart {
  QList<RingSlice> slices;
  double thickness = 56;
  double holeRadius = 46;
  double gap = 2;  // between slices, in pixels along the ring's middle
  QColor emptyColor{0xE6, 0xE8, 0xEC};  // the ring when every slice is 0
  bool rightToLeft = true;  // slices run counter-clockwise from the top when right to left
};

// The top of the value axis: the largest value rounded up to 1, 2, 2.5 or 5 times a power of ten.
double niceMaximum(double largest);

// Geometry, shared by the painters and the tests.
QRectF plotArea(const QRectF& area, bool bottomLabels, double labelHeight);
QList<QRectF> barRects(const QRectF& plot, const BarChart& chart);
QList<QPointF> linePoints(const QRectF& plot, const LineChart& chart);
// Start and span of each slice in degrees (Qt's convention: 0 at three o'clock, positive
// counter-clockwise); a slice of 0 has a span of 0.
QList<QPair<double, double>> ringAngles(const RingChart& chart);
double ringOuterRadius(const RingChart& chart);

void paint(QPainter& p, const QRectF& area, const BarChart& chart);
void paint(QPainter& p, const QRectF& area, const LineChart& chart);
void paint(QPainter& p, const QRectF& area, const RingChart& chart);

using Chart = std::variant<BarChart, LineChart, RingChart>;

// A widget that paints one chart over its whole area.
class ChartView final : public QWidget {
  Q_OBJECT
 public:
  explicit ChartView(Chart chart, QWidget* parent = nullptr);
  const Chart& chart() const { return m_chart; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Chart m_chart;
};

struct LegendEntry {
  QColor color;
  QString name;
  QString figure;  // shown after the name, e.g. "1200 د.ع"
};
// One chip: a 10 px dot, the name (cut with an ellipsis beyond `nameWidth`), then the figure.
QWidget* legendChip(const LegendEntry& entry, int nameWidth = 160);
// Chips that wrap in the reading direction, the first at the start.
QWidget* legend(const QList<LegendEntry>& entries, int nameWidth = 160);

}  // namespace charts
