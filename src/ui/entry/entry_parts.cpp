/*
 * Supplies layout pieces for the entries' pages. The two row widgets keep the same parts
 * throughout and only rearrange them as the width changes. rowBox() and scrollColumn() hand back
 * widgets without a parent, so the caller must place or delete them. discardLayout() works the
 * other way: it empties a layout, nested ones included, so that it can be filled again.
 */
#include "ui/entry/entry_parts.h"
#include "ui/page_parts.h"

#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace entryui {

WrapRow::WrapRow(const QList<QWidget*>& parts, int cell, int maxWidth, int spacing)
    : m_parts(parts), m_grid(new QGridLayout(this)), m_cell(cell) {
  m_grid->setContentsMargins(0, 0, 0, 0);
  m_grid->setSpacing(spacing);
  for (QWidget* p : m_parts)
    if (maxWidth > 0) p->setMaximumWidth(maxWidth);
  place(int(m_parts.size()));
}

void WrapRow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int spacing = m_grid->horizontalSpacing();
  // The last cell in a row has no gap after it, so one spacing is added to the width before
  // dividing: with 200 px cells and a 10 px gap, 620 px gives 630 / 210 = 3 cells, 619 px only 2.
  place(std::clamp((width() + spacing) / (m_cell + spacing), 1, int(m_parts.size())));
}

void WrapRow::place(int perRow) {
  if (perRow == m_perRow) return;
  m_perRow = perRow;
  for (QWidget* p : m_parts) m_grid->removeWidget(p);
  for (int i = 0; i < m_parts.size(); ++i) m_grid->addWidget(m_parts[i], i / perRow, i % perRow);
  // Goes over the columns past `perRow` too: one left from a wider arrangement would keep its
  // stretch and take a share of the width while empty.
  for (int c = 0; c < m_parts.size(); ++c) m_grid->setColumnStretch(c, c < perRow ? 1 : 0);
}

BreakingRow::BreakingRow(const QList<QWidget*>& parts, int breakAt, bool share, int spacing)
    : m_row(new QBoxLayout(QBoxLayout::LeftToRight, this)), m_breakAt(breakAt) {
  m_row->setContentsMargins(0, 0, 0, 0);
  m_row->setSpacing(spacing);
  for (QWidget* w : parts)
    if (w)
      m_row->addWidget(w, share ? 1 : 0);
    else
      m_row->addStretch();
}

void BreakingRow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  m_row->setDirection(width() < m_breakAt ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void BreakingRow::setBreakAt(int breakAt) {
  m_breakAt = breakAt;
  // Applied at once, since a new limit brings no resize event with it.
  m_row->setDirection(width() < m_breakAt ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

QLabel* line(const QString& text, const QColor& color, int px, int weight, bool wrap) {
  return styledLabel(text, color, px, weight, wrap);
}

QLabel* noProductsLabel(int px, int weight, int height) {
  QLabel* l = line(QStringLiteral("لا توجد منتجات مطابقة"), Palette::muted, px, weight, false);
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumHeight(height);
  return l;
}

QFrame* divider() { return dividerLine(); }

QFrame* rowBox(const QString& objectName) {
  auto* f = new QFrame;
  f->setObjectName(objectName);
  // The object name in the selector keeps the border off frames inside the box; a QLabel is a
  // QFrame too and would get one.
  f->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 12px; }")
                       .arg(objectName, Palette::css(Palette::border)));
  return f;
}

QScrollArea* scrollColumn(QVBoxLayout** column, const QMargins& margins, bool finger) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  *column = new QVBoxLayout(inner);
  (*column)->setContentsMargins(margins);
  (*column)->setSpacing(10);
  // The layout has to be on `inner` before this call, or Qt does not show the content.
  scroll->setWidget(inner);
  if (finger) QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
  return scroll;
}

void discardLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    } else if (QLayout* l = item->layout()) {
      discardLayout(l);
    }
    // For a nested layout the item is the layout itself, emptied just above; a widget's item does
    // not own its widget.
    delete item;
  }
}

}  // namespace entryui
