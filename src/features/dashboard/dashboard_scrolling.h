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

// A sideways strip of tiles: dragged with a bounce, turned by the mouse wheel (handing the wheel
// back to the page at either end), and showing its scroll bar whenever tiles lie past an edge.
class KpiStrip final : public QScrollArea {
  Q_OBJECT
 public:
  explicit KpiStrip(int tileHeight, QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* e) override;

 private:
  void fitHeight();
  int m_tileHeight;
};

}  // namespace dashboard
