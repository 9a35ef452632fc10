#pragma once
// One-line labels and pills shared by the lists: an eliding label, a fully rounded frame, and a
// label style that wins over the application style sheet.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>

// One-line plain text cut with an ellipsis when it does not fit. text() keeps the whole text.
// Font and colour are its own, so the application style sheet cannot override them.
class ElidedLabel final : public QLabel {
  Q_OBJECT
 public:
  explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
  ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont m_font;
  QColor m_color;
};

// Gives a plain label its font and colour through its own style sheet, which wins over the
// application's.
void styleLabel(QLabel* label, const QFont& font, const QColor& color);

// A fully rounded box (radius half its height) with a soft fill and border.
class PillFrame final : public QFrame {
  Q_OBJECT
 public:
  PillFrame(const QColor& fill, const QColor& border, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor m_fill;
  QColor m_border;
};
