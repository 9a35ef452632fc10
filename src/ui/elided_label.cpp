#include "ui/elided_label.h"

#include "ui/bidi_text.h"
#include "ui/theme.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : ElidedLabel(text, TextStyle::bodyMedium(), Palette::muted, parent) {}

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QLabel(parent), m_font(font), m_color(color) {
  setTextFormat(Qt::PlainText);
  setText(text);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(m_font).height() + 2}; }

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics fm(m_font);
  return {fm.horizontalAdvance(text()) + 4, fm.height() + 2};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(m_font);
  p.setPen(m_color);
  const QRect r = contentsRect();
  // Elided until the line fits as drawn: the direction marks of the drawn line and right-to-left
  // shaping may make it a few pixels wider than the plain text that was measured.
  const QFontMetricsF fm(m_font);
  const int lineFlags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextForceRightToLeft;
  qreal room = r.width();
  QString shown = fm.elidedText(text(), Qt::ElideRight, room);
  while (room > 0 && fm.boundingRect(QRectF(r), lineFlags, bidiLine(shown)).width() > r.width()) {
    room -= 2;
    shown = fm.elidedText(text(), Qt::ElideRight, room);
  }
  // Leading / trailing as QLabel reads them (AlignLeft is the start of the reading direction),
  // turned into a side once, so the painter does not mirror it a second time.
  Qt::Alignment align = alignment() & Qt::AlignHorizontal_Mask;
  if (!align) align = Qt::AlignLeft;
  align = QStyle::visualAlignment(layoutDirection(), align) | Qt::AlignAbsolute;
  drawBidiText(&p, r, int(align) | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void styleLabel(QLabel* label, const QFont& font, const QColor& color) {
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-family: '%2'; font-size: %3pt; font-weight: %4; "
                                      "background: transparent; border: none; }")
                           .arg(Palette::css(color), font.family())
                           .arg(font.pointSizeF() > 0 ? font.pointSizeF() : 10.0)
                           .arg(int(font.weight())));
}

PillFrame::PillFrame(const QColor& fill, const QColor& border, QWidget* parent)
    : QFrame(parent), m_fill(fill), m_border(border) {}

void PillFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = r.height() / 2;
  p.setPen(m_border.alpha() == 0 ? QPen(Qt::NoPen) : QPen(m_border, 1));
  p.setBrush(m_fill);
  p.drawRoundedRect(r, radius, radius);
}
