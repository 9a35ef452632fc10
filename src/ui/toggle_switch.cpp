#include "ui/toggle_switch.h"

#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

ToggleSwitch::ToggleSwitch(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const {
  const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + 12;
  return {46 + textWidth, std::max(28, fontMetrics().height() + 6)};
}

bool ToggleSwitch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF track(rtl ? width() - 44 : 2, (height() - 24) / 2.0, 42, 24);
  const bool on = isChecked();
  QColor trackColor = on ? Palette::primary : QColor(0xD1, 0xD5, 0xDB);
  if (!isEnabled()) trackColor.setAlphaF(0.45f);
  p.setPen(Qt::NoPen);
  p.setBrush(trackColor);
  p.drawRoundedRect(track, 12, 12);
  // The knob sits at the "on" end: the left in right-to-left layouts.
  const bool knobAtRight = rtl ? !on : on;
  const QRectF knob(knobAtRight ? track.right() - 21 : track.left() + 3, track.top() + 3, 18, 18);
  p.setBrush(Qt::white);
  p.drawEllipse(knob);
  if (!text().isEmpty()) {
    p.setPen(isEnabled() ? Palette::text : Palette::muted);
    const QRect textRect = rtl ? QRect(0, 0, width() - 56, height()) : QRect(56, 0, width() - 56, height());
    p.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
  }
}

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* t = plainLabel(title);
  t->setStyleSheet(QStringLiteral("font-weight: 800; color: %1;").arg(Palette::css(Palette::text)));
  texts->addWidget(t);
  if (!subtitle.isEmpty()) {
    auto* s = plainLabel(subtitle);
    s->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
    texts->addWidget(s);
  }
  row->addLayout(texts, 1);
  m_switch = new ToggleSwitch;
  m_switch->setObjectName(QStringLiteral("activeSwitch"));
  m_switch->setAccessibleName(title);
  row->addWidget(m_switch);
  connect(m_switch, &ToggleSwitch::toggled, this, &SwitchRow::toggled);
}

bool SwitchRow::isOn() const { return m_switch->isChecked(); }
void SwitchRow::setOn(bool on) { m_switch->setChecked(on); }
