#pragma once
// The dashboard's own painted pieces: panels, tiles, chips, skeletons, the failure panel, the
// banner carousel and its page dots.

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "ui/elided_label.h"
#include "ui/flow_layout.h"

#include <QCoro/QCoroTask>

class QVariantAnimation;
class QTimer;
class QPushButton;
class QScrollArea;

namespace dashboard {

// A bundled icon name, or the fallback when that glyph is not bundled.
QString iconName(const char* preferred, const char* fallback);

// White panel with a 1 px border and radius 14.
QFrame* surfaceCard(QWidget* parent = nullptr);
void makeSurface(QFrame* frame);
// Title text taking the width and a small primary bar at the end side.
QWidget* sectionTitle(const QString& text);

// Moved to ui: kept visible under their old names for the screens that still use them.
using ::ElidedLabel;
using ::PillFrame;
using ::styleLabel;

// A grey placeholder box; it does not shimmer.
QWidget* skeletonBox(int height, QWidget* parent = nullptr);

// Icon, title, line and the retry button "إعادة المحاولة".
class ErrorState final : public QWidget {
  Q_OBJECT
 public:
  ErrorState(const QString& title, const QString& line, QWidget* parent = nullptr);
  QPushButton* retryButton() const { return m_retry; }
 Q_SIGNALS:
  void retry();

 private:
  QPushButton* m_retry;
};

// A panel with a section title and a list that is loading, failed, empty or filled. With a
// height limit the rows scroll inside it; without one it grows to hold them.
class ListCard final : public QFrame {
  Q_OBJECT
 public:
  ListCard(const QString& title, const QString& emptyText, QWidget* parent = nullptr);
  void showLoading();
  void showFailed();
  // Takes the rows (already cut to the shown count); none shows the empty text.
  void showRows(const QList<QWidget*>& rows);
  void setHeightLimit(int limit);  // 0: none
  int heightLimit() const { return m_limit; }
  int rowCount() const { return m_rowCount; }
  enum class Mode { Loading, Failed, Empty, Rows };
  Mode mode() const { return m_mode; }
 Q_SIGNALS:
  void retry();

 private:
  void setMode(Mode mode);
  void fitRows();
  Mode m_mode = Mode::Loading;
  int m_limit = 0;
  int m_rowCount = 0;
  QWidget* m_skeleton;
  ErrorState* m_error;
  QLabel* m_empty;
  QScrollArea* m_scroll;
  QWidget* m_rows = nullptr;
};

// One key figure. Painted as a whole so the entrance can scale it from its centre.
class KpiTile final : public QWidget {
  Q_OBJECT
 public:
  KpiTile(const QString& title, const QString& icon, const QColor& color, int index,
          QWidget* parent = nullptr);
  void setValue(const QString& value);
  QString value() const { return m_value; }
  QString title() const { return m_title; }
  // Entrance progress of the whole dashboard, 0..1; this tile's own share starts later.
  void setProgress(double progress);
  double scale() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_title;
  QString m_value;
  QString m_icon;
  QColor m_color;
  int m_index;
  double m_progress = 0;
};

// The row of page dots under the carousel; the current dot widens over 220 ms.
class PageDots final : public QWidget {
  Q_OBJECT
 public:
  explicit PageDots(QWidget* parent = nullptr);
  void setCount(int count);
  void setCurrent(int index);
  int current() const { return m_current; }
  int count() const { return m_count; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int m_count = 0;
  int m_current = 0;
  int m_previous = 0;
  double m_t = 1;
  QVariantAnimation* m_anim;
};

// Banners one at a time, cropped to cover, wrapping around; advances every 4 s with an 800 ms
// slide and follows swipes in both directions.
class BannerCarousel final : public QWidget {
  Q_OBJECT
 public:
  explicit BannerCarousel(QWidget* parent = nullptr);
  ~BannerCarousel() override;
  void setUrls(const QStringList& urls);
  QStringList urls() const { return m_urls; }
  int current() const;
  // Slides to the next banner as the timer or a swipe would.
  void next();
  // Whether banner i has loaded / failed (tests and the gallery).
  bool isLoaded(int i) const;
  bool isFailed(int i) const;
  static constexpr int kAdvanceMs = 4000;
  static constexpr int kSlideMs = 800;

 Q_SIGNALS:
  void pageChanged(int index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  enum class Load { Loading, Loaded, Failed };
  QCoro::Task<> fetch(int i, QString url, int generation);
  void slideTo(double target);
  void settle();
  void paintPage(QPainter& p, int index, const QRectF& rect);
  int wrap(int i) const;
  double direction() const;

  QStringList m_urls;
  QList<QImage> m_images;
  QList<Load> m_states;
  int m_generation = 0;
  double m_position = 0;   // fractional page position while sliding or dragging
  int m_reported = 0;
  QVariantAnimation* m_slide;
  QTimer* m_timer;
  bool m_dragging = false;
  double m_dragStartX = 0;
  double m_dragStartPos = 0;
};

}  // namespace dashboard
