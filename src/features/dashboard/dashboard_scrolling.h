#pragma once
// How the dashboard scrolls: the page's pull-to-refresh and the sideways figure strips.

#include <QObject>
#include <QScrollArea>

class QAbstractScrollArea;

namespace dashboard {

// Finger scrolling with a bounce at both ends for a page; a pull past the top of at least
// kThreshold pixels, let go, asks for a refresh. Attach once per page.
class PullToRefresh final : public QObject {
  Q_OBJECT
 public:
  explicit PullToRefresh(QAbstractScrollArea* area);
  static constexpr double kThreshold = 48;

 Q_SIGNALS:
  void refreshRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  double m_pull = 0;
  bool m_armed = false;
};

class KpiRow;

// A strip of tiles of one width, `spacing` apart. In one row it scrolls sideways: dragged with a
// bounce, turned by the mouse wheel (handing the wheel back to the page at either end), and
// showing its scroll bar whenever tiles lie past an edge. Wrapping, it lays the tiles out in as
// few rows of equal length as fit its width (narrowing them down to `narrowest` to fit one more
// in a row), and never scrolls.
class KpiStrip final : public QScrollArea {
  Q_OBJECT
 public:
  KpiStrip(int tileHeight, int spacing, QWidget* parent = nullptr);

  void addTile(QWidget* tile);
  void setTileWidth(int width, int narrowest);
  void setWraps(bool wraps);
  bool wraps() const;
  // Tiles per row at the strip's width.
  int columns() const;

 protected:
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fitHeight();
  KpiRow* m_row;
  int m_tileHeight;
};

}  // namespace dashboard
