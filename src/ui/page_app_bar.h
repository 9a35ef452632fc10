#pragma once
// The bar at the top of the counter-sale pages: a back arrow while the page is pushed, the
// title, and icon actions at the far end.

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

class PageAppBar final : public QWidget {
  Q_OBJECT
 public:
  // `screen` is the page the bar belongs to; back closes it with no result.
  PageAppBar(QWidget* screen, const QString& title, const QColor& background = Qt::white,
             const QColor& foreground = QColor(0x1F, 0x29, 0x37));
  QToolButton* addAction(const QString& icon, const QString& tooltip);
  QToolButton* backButton() const { return m_back; }
  void setTitle(const QString& title);

 protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QWidget* m_screen;
  QColor m_background;
  QColor m_foreground;
  QHBoxLayout* m_row;
  QToolButton* m_back;
  QLabel* m_title;
};
