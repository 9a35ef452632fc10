/*
 * Draws bar, line and ring charts in two steps: geometry functions turn values into rectangles,
 * points or angles, and the paint() overloads fill them with QPainter. Bar and line charts share
 * one path: plotArea() trims the area, niceMaximum() sets the top of the scale and heightFor()
 * maps a value onto it. The geometry keeps one entry per value, so labels and slice colours are
 * matched by index. ChartView picks the overload by the chart type it holds, while legend() builds
 * separate widgets from entries of its own.
 */
#include "ui/charts/chart_painter.h"

#include "ui/bidi_text.h"
#include "ui/elided_label.h"
#include "ui/flow_layout.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace charts {

namespace {
constexpr double kSidePad = 4;
constexpr double kTopPad = 8;
constexpr int kDivisions = 4;

// NaN and infinite values are passed over, so one of them cannot spoil the scale; an empty or
// all-negative list gives 0, which niceMaximum() turns into 1.
double largestOf(const QList<double>& values) {
  double m = 0;
  for (double v : values)
    if (std::isfinite(v)) m = std::max(m, v);
  return m;
}

// Zero, negative and non-finite values get no height, and a value above `top` stops at the plot's
// upper edge.
double heightFor(double value, double top, double plotHeight) {
  if (!std::isfinite(value) || value <= 0 || top <= 0) return 0;
  return std::min(value / top, 1.0) * plotHeight;
}

void paintGrid(QPainter& p, const QRectF& plot, const Grid& grid) {
  if (!grid.show) return;
  QPen pen(grid.color, grid.width);
  // A cosmetic pen keeps its width in device pixels even when the painter is scaled.
  pen.setCosmetic(true);
  p.setPen(pen);
  for (int k = 0; k <= kDivisions; ++k) {
    // Half-pixel positions let a 1 px line fill one pixel row instead of being smeared over two by
    // antialiasing.
    const double y = std::round(plot.top() + plot.height() * k / kDivisions) + 0.5;
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  }
}

// A bar with rounded top corners and a flat foot.
QPainterPath barPath(const QRectF& r, double radius) {
  QPainterPath path;
  // The radius shrinks with the bar, so the corners neither cross in the middle nor reach below
  // the foot: a bar 3 px high with radius 8 is rounded by 3.
  const double rad = std::min({radius, r.width() / 2, r.height()});
  path.moveTo(r.left(), r.bottom());
  path.lineTo(r.left(), r.top() + rad);
  path.quadTo(r.left(), r.top(), r.left() + rad, r.top());
  path.lineTo(r.right() - rad, r.top());
  path.quadTo(r.right(), r.top(), r.right(), r.top() + rad);
  path.lineTo(r.right(), r.bottom());
  path.closeSubpath();
  return path;
}

QRectF ringSquare(const QRectF& area, double radius) {
  const QPointF c = area.center();
  return QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
}
}  // namespace

// Takes the power of ten at or below the value and tries growing steps of it: 1200 has the power
// 1000, 1 is too small, so the top is 2000. The tiny tolerance keeps a value that is already a
// round step from jumping to the next one through floating-point error.
double niceMaximum(double largest) {
  if (!std::isfinite(largest) || largest <= 0) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(largest)));
  for (double step : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (largest <= step * power * (1 + 1e-12)) return step * power;
  }
  return 10 * power;
}

QRectF plotArea(const QRectF& area, bool bottomLabels, double labelHeight) {
  QRectF plot = area.adjusted(kSidePad, kTopPad, -kSidePad, -2);
  // The 6 px gap must match the offset at which the bar painter places its labels below the plot.
  if (bottomLabels) plot.setBottom(plot.bottom() - labelHeight - 6);
  if (plot.height() < 1) plot.setHeight(1);
  if (plot.width() < 1) plot.setWidth(1);
  return plot;
}

// The plot is cut into equal slots with a bar centred in each: 3 values over 300 px give slots of
// 100, and the bar width of 55 is limited to 28. Values without height still get a rectangle,
// which keeps the indices in step with the labels.
QList<QRectF> barRects(const QRectF& plot, const BarChart& chart) {
  QList<QRectF> rects;
  const int n = int(chart.values.size());
  if (n == 0) return rects;
  const double top = niceMaximum(largestOf(chart.values));
  const double slot = plot.width() / n;
  const double width = std::clamp(slot * 0.55, 4.0, 28.0);
  for (int i = 0; i < n; ++i) {
    const double centre = chart.rightToLeft ? plot.right() - slot * (i + 0.5) : plot.left() + slot * (i + 0.5);
    const double h = heightFor(chart.values[i], top, plot.height());
    rects.append(QRectF(centre - width / 2, plot.bottom() - h, width, h));
  }
  return rects;
}

QList<QPointF> linePoints(const QRectF& plot, const LineChart& chart) {
  QList<QPointF> points;
  const int n = int(chart.values.size());
  if (n == 0) return points;
  const double top = niceMaximum(largestOf(chart.values));
  for (int i = 0; i < n; ++i) {
    // The first and last points lie on the plot's edges; a single value goes to the middle, which
    // also avoids dividing by zero.
    const double share = n == 1 ? 0.5 : double(i) / (n - 1);
    const double x = chart.rightToLeft ? plot.right() - plot.width() * share : plot.left() + plot.width() * share;
    points.append(QPointF(x, plot.bottom() - heightFor(chart.values[i], top, plot.height())));
  }
  return points;
}

double ringOuterRadius(const RingChart& chart) { return chart.holeRadius + chart.thickness; }

// Shares are taken from the finite positive values, and the gap is converted to degrees at the
// middle of the band. With the default radii that is 2 / 74 radians, about 1.55 degrees, so slices
// of 300 and 100 have shares of 270 and 90 but spans of about 268.45 and 88.45. A lone slice has
// no gap and closes the ring.
QList<QPair<double, double>> ringAngles(const RingChart& chart) {
  QList<QPair<double, double>> angles;
  double total = 0;
  int shown = 0;
  for (const RingSlice& s : chart.slices) {
    if (std::isfinite(s.value) && s.value > 0) {
      total += s.value;
      ++shown;
    }
  }
  const double middle = chart.holeRadius + chart.thickness / 2;
  const double gapDegrees = shown > 1 && middle > 0 ? chart.gap / middle * 180.0 / std::numbers::pi : 0;
  const double direction = chart.rightToLeft ? 1.0 : -1.0;  // Qt angles grow counter-clockwise
  double start = 90;  // twelve o'clock
  for (const RingSlice& s : chart.slices) {
    const double share = total > 0 && std::isfinite(s.value) && s.value > 0 ? s.value / total * 360.0 : 0;
    const double span = share > 0 ? std::max(share - gapDegrees, 0.0) : 0;
    // Half the gap is left at each end of a slice. `start` then advances by the whole share, so
    // the gaps do not add up; a share narrower than the gap gets a span of 0 but still takes its
    // room.
    angles.append({start + direction * gapDegrees / 2 * (share > 0), direction * span});
    start += direction * share;
  }
  return angles;
}

void paint(QPainter& p, const QRectF& area, const BarChart& chart) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = TextStyle::font(chart.labelPointSize, 600);
  // Replaces the point size set before, so labelPointSize counts as pixels here. The metrics must
  // be made after this, since plotArea() reserves the label strip from their height.
  font.setPixelSize(int(std::round(chart.labelPointSize)));
  const QFontMetricsF fm(font);
  const bool labels = !chart.labels.isEmpty();
  const QRectF plot = plotArea(area, labels, fm.height());
  paintGrid(p, plot, chart.grid);
  const QList<QRectF> rects = barRects(plot, chart);
  p.setPen(Qt::NoPen);
  p.setBrush(chart.color);
  for (const QRectF& r : rects)
    if (r.height() > 0) p.drawPath(barPath(r, chart.radius));
  if (labels && !rects.isEmpty()) {
    p.setFont(font);
    p.setPen(chart.labelColor);
    const double slot = plot.width() / rects.size();
    for (int i = 0; i < rects.size() && i < chart.labels.size(); ++i) {
      // Each label is centred under its bar and cut to the slot's width, so neighbours do not run
      // into each other.
      const QRectF box(rects[i].center().x() - slot / 2, plot.bottom() + 6, slot, fm.height());
      drawBidiText(&p, box, Qt::AlignHCenter | Qt::AlignTop, fm.elidedText(chart.labels[i], Qt::ElideRight, slot));
    }
  }
  p.restore();
}

void paint(QPainter& p, const QRectF& area, const LineChart& chart) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF plot = plotArea(area, false, 0);
  paintGrid(p, plot, chart.grid);
  const QList<QPointF> points = linePoints(plot, chart);
  if (!points.isEmpty()) {
    QPainterPath line(points.first());
    for (int i = 1; i < points.size(); ++i) line.lineTo(points[i]);
    QPainterPath fill = line;
    fill.lineTo(points.last().x(), plot.bottom());
    fill.lineTo(points.first().x(), plot.bottom());
    fill.closeSubpath();
    QColor under = chart.color;
    under.setAlphaF(chart.fillOpacity);
    p.setPen(Qt::NoPen);
    p.setBrush(under);
    p.drawPath(fill);
    QPen pen(chart.color, chart.lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A path with one point has no segment to stroke, so the point is drawn by itself; the round
    // cap makes it a dot as wide as the line.
    if (points.size() == 1) p.drawPoint(points.first());
    else p.drawPath(line);
  }
  p.restore();
}

void paint(QPainter& p, const QRectF& area, const RingChart& chart) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // A ring larger than the area shrinks, keeping the hole's share.
  const double wanted = ringOuterRadius(chart);
  // Half the shorter side less a 2 px margin, but at least 4. In a 150 px square the default outer
  // radius of 102 shrinks to 73 and the hole from 46 to about 33.
  const double room = std::max(4.0, std::min(area.width(), area.height()) / 2 - 2);
  const double scale = wanted > room && wanted > 0 ? room / wanted : 1.0;
  const double outer = wanted * scale;
  const double inner = chart.holeRadius * scale;
  const QRectF outerRect = ringSquare(area, outer);
  const QRectF innerRect = ringSquare(area, inner);
  // Angles come from the unscaled radii, so on a shrunken ring the gaps narrow in the same
  // proportion.
  const auto angles = ringAngles(chart);
  bool any = false;
  p.setPen(Qt::NoPen);
  for (int i = 0; i < angles.size(); ++i) {
    const auto [start, span] = angles[i];
    if (span == 0) continue;
    any = true;
    QPainterPath path;
    path.arcMoveTo(outerRect, start);
    path.arcTo(outerRect, start, span);
    // Runs back along the inner circle in the opposite sense, so the closed path encloses only the
    // band between both arcs.
    path.arcTo(innerRect, start + span, -span);
    path.closeSubpath();
    p.setBrush(chart.slices[i].color);
    p.drawPath(path);
  }
  if (!any) {
    // Two nested ellipses in one path leave the hole open under the default odd-even fill.
    QPainterPath ring;
    ring.addEllipse(outerRect);
    ring.addEllipse(innerRect);
    p.setBrush(chart.emptyColor);
    p.drawPath(ring);
  }
  p.restore();
}

// ----- widgets -----------------------------------------------------------------------------------

ChartView::ChartView(Chart chart, QWidget* parent) : QWidget(parent), m_chart(std::move(chart)) {
  setObjectName(QStringLiteral("chartView"));
  // Only the width stretches; the height stays at the one sizeHint() gives.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ChartView::sizeHint() const {
  if (const auto* ring = std::get_if<RingChart>(&m_chart)) {
    // The outer diameter plus 4 px on each side: 212 for the default ring.
    const int d = int(std::ceil(2 * ringOuterRadius(*ring))) + 8;
    return {d, d};
  }
  return {320, 220};
}

QSize ChartView::minimumSizeHint() const {
  // The width may shrink to 120, but the height stays whole; a ring is then scaled down by its
  // painter.
  const QSize hint = sizeHint();
  return {std::min(hint.width(), 120), hint.height()};
}

void ChartView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF area = rect();
  std::visit([&](const auto& c) { charts::paint(p, area, c); }, m_chart);
}

QWidget* legendChip(const LegendEntry& entry, int nameWidth) {
  auto* chip = new QFrame;
  chip->setObjectName(QStringLiteral("legendChip"));
  // The selector names the chip, so its border and background do not spread to the labels inside,
  // which are QFrames too.
  chip->setStyleSheet(QStringLiteral("QFrame#legendChip { background: %1; border: 1px solid %2; border-radius: 14px; }")
                          .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(10, 5, 10, 5);
  row->setSpacing(6);
  auto* dot = new QFrame;
  dot->setObjectName(QStringLiteral("legendDot"));
  dot->setFixedSize(10, 10);
  dot->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 5px;").arg(entry.color.name()));
  row->addWidget(dot, 0, Qt::AlignVCenter);
  // The widget font follows the painted one, so size checks measure what is drawn.
  auto* name = new ElidedLabel(entry.name, TextStyle::font(12.5, 700), Palette::text);
  name->setFont(TextStyle::font(12.5, 700));
  name->setObjectName(QStringLiteral("legendName"));
  name->setMaximumWidth(nameWidth);
  row->addWidget(name, 0, Qt::AlignVCenter);
  auto* figure = new ElidedLabel(entry.figure, TextStyle::font(12.5, 600), Palette::muted);
  figure->setFont(TextStyle::font(12.5, 600));
  figure->setObjectName(QStringLiteral("legendFigure"));
  row->addWidget(figure, 0, Qt::AlignVCenter);
  // Holds the whole name, which the label may have cut at `nameWidth`.
  chip->setToolTip(entry.name + QStringLiteral(" ") + entry.figure);
  return chip;
}

// The box is returned without a parent, so the caller has to place it in a layout or delete it.
QWidget* legend(const QList<LegendEntry>& entries, int nameWidth) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("chartLegend"));
  auto* flow = new FlowLayout(box, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const LegendEntry& e : entries) flow->addWidget(legendChip(e, nameWidth));
  return box;
}

}  // namespace charts
