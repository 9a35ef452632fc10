/*
 * Builds a 56-pixel bar as one row: back arrow, stretching title, then action buttons in the order
 * they are added. The screen passed in is what the arrow closes. Whether the arrow shows is asked
 * of the Navigator at each show event, because during construction the screen is not yet a page of
 * the stack.
 */
#include "ui/page_app_bar.h"

#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

PageAppBar::PageAppBar(QWidget* screen, const QString& title, const QColor& background,
                       const QColor& foreground)
    : QWidget(screen), m_screen(screen), m_background(background), m_foreground(foreground) {
  setFixedHeight(56);
  m_row = new QHBoxLayout(this);
  m_row->setContentsMargins(8, 0, 8, 0);
  m_row->setSpacing(4);
  m_back = new QToolButton(this);
  // Right to left: the arrow that points back is the one pointing right.
  m_back->setIcon(appIcon(QStringLiteral("arrow_forward"), foreground));
  m_back->setIconSize(QSize(24, 24));
  m_back->setAutoRaise(true);
  m_back->setToolTip(QStringLiteral("رجوع"));
  m_back->setCursor(Qt::PointingHandCursor);
  m_back->setVisible(false);
  connect(m_back, &QToolButton::clicked, this, [this] { Navigator::closeScreen(m_screen); });
  m_row->addWidget(m_back);
  m_title = new QLabel(title, this);
  m_title->setTextFormat(Qt::PlainText);
  m_title->setFont(TextStyle::font(17, 800));
  m_title->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(foreground)));
  m_row->addWidget(m_title, 1);
}

// The button shows only an icon, so the tooltip doubles as its accessible name. The caller
// connects the returned button.
QToolButton* PageAppBar::addAction(const QString& icon, const QString& tooltip) {
  auto* b = new QToolButton(this);
  b->setIcon(appIcon(icon, m_foreground));
  b->setIconSize(QSize(24, 24));
  b->setAutoRaise(true);
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setCursor(Qt::PointingHandCursor);
  m_row->addWidget(b);
  return b;
}

void PageAppBar::setTitle(const QString& title) { m_title->setText(title); }

void PageAppBar::showEvent(QShowEvent* e) {
  // A screen embedded in the shell panel has nothing to go back to, so its arrow stays hidden.
  m_back->setVisible(Navigator::isPushed(m_screen));
  QWidget::showEvent(e);
}

void PageAppBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), m_background);
  p.setPen(Palette::border);
  // Only a white bar gets the bottom line, on its last pixel row; a coloured one stands out by its
  // fill.
  if (m_background == Qt::white) p.drawLine(0, height() - 1, width(), height() - 1);
}
