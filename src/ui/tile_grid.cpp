/*
 * Lays equal tiles out in rows, with column count and tile shape supplied by two caller functions.
 * heightForWidth() and resizeEvent() share the same sizing helpers, so the height asked of the
 * parent layout fits the tiles as placed.
 */
#include "ui/tile_grid.h"

#include <QResizeEvent>

TileGrid::TileGrid(std::function<int(int)> columns, std::function<double(int)> aspect, int spacing, QWidget* parent)
    : QWidget(parent), m_columns(std::move(columns)), m_aspect(std::move(aspect)), m_spacing(spacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void TileGrid::addTile(QWidget* tile) {
  tile->setParent(this);
  tile->show();
  m_tiles.append(tile);
  updateGeometry();
}

void TileGrid::setSpacing(int spacing) {
  if (spacing == m_spacing) return;
  m_spacing = spacing;
  updateGeometry();
}

int TileGrid::tileWidth(int w) const {
  const int cols = std::max(1, m_columns(w));
  // Whole pixels: width 400 with 3 columns and spacing 10 gives (400 - 20) / 3 = 126, and 2 pixels
  // stay unused.
  return std::max(1, (w - (cols - 1) * m_spacing) / cols);
}

int TileGrid::tileHeight(int w) const {
  const double aspect = m_aspect(std::max(1, m_columns(w)));
  return std::max(1, int(tileWidth(w) / aspect));
}

int TileGrid::heightForWidth(int w) const {
  if (m_tiles.isEmpty()) return 0;
  const int cols = std::max(1, m_columns(w));
  // Rounds up: 7 tiles in 3 columns need (7 + 2) / 3 = 3 rows.
  const int rows = (int(m_tiles.size()) + cols - 1) / cols;
  return rows * tileHeight(w) + (rows - 1) * m_spacing;
}

QSize TileGrid::sizeHint() const {
  const int w = width() > 0 ? width() : 400;
  return {w, heightForWidth(w)};
}

void TileGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int w = width();
  const int cols = std::max(1, m_columns(w));
  const int tw = tileWidth(w);
  const int th = tileHeight(w);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (int i = 0; i < m_tiles.size(); ++i) {
    const int r = i / cols, c = i % cols;
    // Right to left: the first tile of a row sits at the right edge.
    const int x = rtl ? w - (c + 1) * tw - c * m_spacing : c * (tw + m_spacing);
    m_tiles[i]->setGeometry(x, r * (th + m_spacing), tw, th);
  }
  // Only a new width changes the wanted height; asking again after a mere height change could keep
  // the layout busy.
  if (e->oldSize().width() != w) updateGeometry();
}
