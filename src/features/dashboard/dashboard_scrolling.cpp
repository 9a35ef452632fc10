#include "features/dashboard/dashboard_scrolling.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScroller>
#include <QScrollerProperties>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace dashboard {

PullToRefresh::PullToRefresh(QAbstractScrollArea* area) : QObject(area) {
  QWidget* viewport = area->viewport();
  QScroller::grabGesture(viewport, QScroller::TouchGesture);
  QScroller* scroller = QScroller::scroller(viewport);
  QScrollerProperties props = scroller->scrollerProperties();
  props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOn);
  props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
  scroller->setScrollerProperties(props);
  viewport->installEventFilter(this);
  // The pull counts once the finger lets go, not while it is still deciding.
  connect(scroller, &QScroller::stateChanged, this, [this](QScroller::State state) {
    if (state == QScroller::Dragging) return;
    const bool fire = m_armed;
    m_armed = false;
    m_pull = 0;
    if (fire) Q_EMIT refreshRequested();
  });
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Scroll) {
    auto* scroll = static_cast<QScrollEvent*>(e);
    // Past the top the content sits below its start: a negative overshoot.
    m_pull = std::max(0.0, -scroll->overshootDistance().y());
    auto* viewport = static_cast<QWidget*>(watched);
    if (QScroller::scroller(viewport)->state() == QScroller::Dragging && m_pull >= kThreshold) m_armed = true;
  }
  return false;
}

// The tiles of a strip, placed by hand: one row, or balanced rows that fit the width.
class KpiRow final : public QWidget {
 public:
  KpiRow(int tileHeight, int spacing) : m_tileHeight(tileHeight), m_spacing(spacing) {
    setAttribute(Qt::WA_TranslucentBackground);
  }

  void addTile(QWidget* tile) {
    tile->setParent(this);
    m_tiles.append(tile);
    changed();
  }
  void setTileWidth(int width, int narrowest) {
    m_tileWidth = width;
    m_narrowest = std::min(width, narrowest);
    changed();
  }
  void setWraps(bool wraps) {
    m_wraps = wraps;
    changed();
  }
  bool wraps() const { return m_wraps; }

  int columnsFor(int width) const {
    const int n = int(m_tiles.size());
    if (n == 0) return 1;
    if (!m_wraps) return n;
    const int fit = std::clamp((width + m_spacing) / (m_narrowest + m_spacing), 1, n);
    // As few rows as fit, then as few columns as fill them: six tiles where four fit go 3 + 3.
    const int rows = (n + fit - 1) / fit;
    return (n + rows - 1) / rows;
  }
  int tileWidthFor(int width) const {
    if (!m_wraps) return m_tileWidth;
    const int columns = columnsFor(width);
    return std::clamp((width - (columns - 1) * m_spacing) / columns, 1, m_tileWidth);
  }
  int heightFor(int width) const {
    const int n = std::max(1, int(m_tiles.size()));
    const int columns = columnsFor(width);
    const int rows = (n + columns - 1) / columns;
    return rows * m_tileHeight + (rows - 1) * m_spacing;
  }
  QSize sizeHint() const override {
    const int n = std::max(1, int(m_tiles.size()));
    return {n * m_tileWidth + (n - 1) * m_spacing, m_tileHeight};
  }
  // One row is as wide as all its tiles, so the strip scrolls; wrapping rows need one tile.
  QSize minimumSizeHint() const override { return m_wraps ? QSize(m_narrowest, m_tileHeight) : sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    place();
  }

 private:
  void changed() {
    updateGeometry();
    place();
  }
  void place() {
    const int columns = columnsFor(width());
    const int tileWidth = tileWidthFor(width());
    for (int i = 0; i < m_tiles.size(); ++i) {
      QWidget* tile = m_tiles[i];
      if (tile->minimumWidth() != tileWidth || tile->maximumWidth() != tileWidth) tile->setFixedWidth(tileWidth);
      const QRect at((i % columns) * (tileWidth + m_spacing), (i / columns) * (m_tileHeight + m_spacing), tileWidth,
                     m_tileHeight);
      tile->setGeometry(QStyle::visualRect(layoutDirection(), rect(), at));
    }
  }

  QList<QWidget*> m_tiles;
  int m_tileHeight;
  int m_spacing;
  int m_tileWidth = 200;
  int m_narrowest = 200;
  bool m_wraps = false;
};

KpiStrip::KpiStrip(int tileHeight, int spacing, QWidget* parent)
    : QScrollArea(parent), m_row(new KpiRow(tileHeight, spacing)), m_tileHeight(tileHeight) {
  setObjectName(QStringLiteral("kpiStrip"));
  setProperty("scrollsSideways", true);  // a strip of tiles, dragged sideways by design
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  setStyleSheet(QStringLiteral("QScrollArea#kpiStrip { background: transparent; }"));
  viewport()->setAutoFillBackground(false);
  setWidget(m_row);
  // Dragged sideways with a bounce at the ends, no glow.
  QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
  QScrollerProperties props = QScroller::scroller(viewport())->scrollerProperties();
  props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
  QScroller::scroller(viewport())->setScrollerProperties(props);
  // The bar is the sign that more tiles lie past the edge; the strip grows to keep the tiles whole.
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitHeight(); });
  fitHeight();
}

void KpiStrip::addTile(QWidget* tile) {
  m_row->addTile(tile);
  fitHeight();
}

void KpiStrip::setTileWidth(int width, int narrowest) {
  m_row->setTileWidth(width, narrowest);
  fitHeight();
}

void KpiStrip::setWraps(bool wraps) {
  if (wraps == m_row->wraps()) return;
  m_row->setWraps(wraps);
  // Wrapped, a sideways bar would be a fault, not a strip to drag.
  setProperty("scrollsSideways", !wraps);
  setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  if (wraps) horizontalScrollBar()->setValue(0);
  fitHeight();
}

bool KpiStrip::wraps() const { return m_row->wraps(); }

int KpiStrip::columns() const { return m_row->columnsFor(viewport()->width()); }

void KpiStrip::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  if (m_row->wraps()) fitHeight();
}

void KpiStrip::fitHeight() {
  if (m_row->wraps()) {
    setFixedHeight(m_row->heightFor(width()));
    return;
  }
  const bool overflow = horizontalScrollBar()->maximum() > 0;
  setFixedHeight(m_tileHeight + (overflow ? horizontalScrollBar()->sizeHint().height() + 4 : 0));
}

void KpiStrip::wheelEvent(QWheelEvent* e) {
  const QPoint angle = e->angleDelta();
  if (std::abs(angle.x()) > std::abs(angle.y())) {
    QScrollArea::wheelEvent(e);  // a sideways wheel or swipe already means this strip
    return;
  }
  QScrollBar* bar = horizontalScrollBar();
  // Down moves on towards the end side; a notch moves about half a tile.
  const int step = e->pixelDelta().isNull() ? angle.y() : e->pixelDelta().y();
  const int target = std::clamp(bar->value() - step, bar->minimum(), bar->maximum());
  if (target == bar->value()) {
    e->ignore();  // at its end, or nothing to scroll: the page takes the wheel
    return;
  }
  bar->setValue(target);
  e->accept();
}

}  // namespace dashboard
