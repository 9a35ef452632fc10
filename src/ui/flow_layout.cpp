/*
 * Fills rows from the reading edge and wraps when the next item would not fit. Measuring and
 * placing share one walk, so the reported height matches the rows laid out.
 */
#include "ui/flow_layout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_gap(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* FlowLayout::takeAt(int i) { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }

int FlowLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  place(rect, true);
}

int FlowLayout::place(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
  int x = 0, y = area.y(), lineHeight = 0;
  for (QLayoutItem* item : m_items) {
    // An item wider than the area is cut to it and gets a row alone.
    const QSize hint = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
    // Area 300, gap 10, items 140 wide: the third would start at 300, so it wraps.
    if (x > 0 && x + hint.width() > area.width()) {
      x = 0;
      y += lineHeight + m_gap;
      lineHeight = 0;
    }
    if (apply) {
      // right() is the last pixel inside, hence + 1: an area from 0 to 299, x 0 and width 140 give
      // 160.
      const int left = rtl ? area.right() + 1 - x - hint.width() : area.x() + x;
      item->setGeometry(QRect(QPoint(left, y), hint));
    }
    x += hint.width() + m_gap;
    lineHeight = std::max(lineHeight, hint.height());
  }
  // area.y() already includes the top margin; only the bottom one is added.
  return y + lineHeight - rect.y() + contentsMargins().bottom();
}
