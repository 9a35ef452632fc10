#pragma once
// Tiles of one fixed shape laid out in columns by the width the grid itself gets; its height
// follows from the width, so it sits in a scrolling column without scrolling by itself.

#include <QList>
#include <QWidget>
#include <functional>

class TileGrid final : public QWidget {
 public:
  // columns: the column count for a width; aspect: tile width ÷ height for a column count.
  TileGrid(std::function<int(int width)> columns, std::function<double(int columns)> aspect, int spacing,
           QWidget* parent = nullptr);

  void addTile(QWidget* tile);
  void setSpacing(int spacing);
  int columns() const { return m_columns(width()); }
  int spacing() const { return m_spacing; }
  const QList<QWidget*>& tiles() const { return m_tiles; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {100, 0}; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  int tileWidth(int w) const;
  int tileHeight(int w) const;
  std::function<int(int)> m_columns;
  std::function<double(int)> m_aspect;
  int m_spacing;
  QList<QWidget*> m_tiles;
};
