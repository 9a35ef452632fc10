#include "features/dashboard/dashboard_scrolling.h"

#include <QScrollBar>
#include <QScrollEvent>
#include <QScroller>
#include <QScrollerProperties>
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

KpiStrip::KpiStrip(int tileHeight, QWidget* parent) : QScrollArea(parent), m_tileHeight(tileHeight) {
  setObjectName(QStringLiteral("kpiStrip"));
  setProperty("scrollsSideways", true);  // a strip of tiles, dragged sideways by design
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  setStyleSheet(QStringLiteral("QScrollArea#kpiStrip { background: transparent; }"));
  viewport()->setAutoFillBackground(false);
  // Dragged sideways with a bounce at the ends, no glow.
  QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
  QScrollerProperties props = QScroller::scroller(viewport())->scrollerProperties();
  props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
  QScroller::scroller(viewport())->setScrollerProperties(props);
  // The bar is the sign that more tiles lie past the edge; the strip grows to keep the tiles whole.
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitHeight(); });
  fitHeight();
}

void KpiStrip::fitHeight() {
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
