/*
 * Paints a check box as a sliding switch with an optional label, and offers a row that sets a
 * title and subtitle before one. trackRect() and labelRect() serve both painting and hit testing,
 * so what is drawn is also what reacts. The row keeps no state of its own: it reads and sets the
 * switch and passes its signal on.
 */
#include "ui/toggle_switch.h"

#include "ui/bidi_text.h"
#include "ui/painted_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

ToggleSwitch::ToggleSwitch(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setCursor(Qt::PointingHandCursor);
}

namespace {
constexpr int kTrackWidth = 42;
constexpr int kTrackHeight = 24;
constexpr int kTrackInset = 2;
constexpr int kLabelGap = 10;
}  // namespace

QSize ToggleSwitch::sizeHint() const {
  // Two spare pixels keep the last letter from being cut. A text 60 wide adds 10 + 60 + 2 = 72,
  // for a total width of 4 + 42 + 72 = 118.
  const int label = text().isEmpty() ? 0 : kLabelGap + fontMetrics().horizontalAdvance(text()) + 2;
  return {2 * kTrackInset + kTrackWidth + label, std::max(28, fontMetrics().height() + 6)};
}

// Laid out as if left to right, then mirrored once for the widget's direction.
QRect ToggleSwitch::trackRect() const {
  const QRect r(kTrackInset, (height() - kTrackHeight) / 2, kTrackWidth, kTrackHeight);
  // In a widget 200 wide the track starts at x = 2, or mirrored at 200 - 2 - 42 = 156.
  return QStyle::visualRect(layoutDirection(), rect(), r);
}

QRect ToggleSwitch::labelRect() const {
  if (text().isEmpty()) return {};
  const int x = kTrackInset + kTrackWidth + kLabelGap;
  // A narrow widget shortens the label; with no room left the width becomes 0, and an empty
  // rectangle contains no point.
  const int w = std::min(fontMetrics().horizontalAdvance(text()) + 2, width() - x);
  return QStyle::visualRect(layoutDirection(), rect(), QRect(x, 0, std::max(0, w), height()));
}

bool ToggleSwitch::hitButton(const QPoint& pos) const {
  return trackRect().adjusted(-kTrackInset, -2, kTrackInset, 2).contains(pos) || labelRect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF track(trackRect());
  const bool on = isChecked();
  QColor trackColor = on ? Palette::primary : QColor(0xD1, 0xD5, 0xDB);
  if (!isEnabled()) trackColor.setAlphaF(0.45f);
  // The ring shows only while the window is being driven by keyboard, as with the other controls.
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    p.setPen(QPen(Palette::information, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), 14, 14);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(trackColor);
  p.drawRoundedRect(track, 12, 12);
  painted::control(&p, track, QStringLiteral("track"));
  // The knob sits at the "on" end: the left in right-to-left layouts.
  const bool knobAtRight = rtl ? !on : on;
  // The knob is 18 wide, so starting 21 before the right end leaves the same 3 pixels as at the
  // left.
  const QRectF knob(knobAtRight ? track.right() - 21 : track.left() + 3, track.top() + 3, 18, 18);
  p.setBrush(Qt::white);
  p.drawEllipse(knob);
  if (!text().isEmpty()) {
    p.setPen(isEnabled() ? Palette::text : Palette::muted);
    // Against the track: its near side, worked out once.
    const int side = rtl ? Qt::AlignRight : Qt::AlignLeft;
    drawBidiText(&p, labelRect(), side | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine, text());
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
    // A long explanation takes lines on a narrow form instead of holding the form wider.
    s->setWordWrap(true);
    texts->addWidget(s);
  }
  row->addLayout(texts, 1);
  m_switch = new ToggleSwitch;
  m_switch->setObjectName(QStringLiteral("activeSwitch"));
  m_switch->setAccessibleName(title);
  row->addWidget(m_switch);
  // A change made through setOn() is reported as well; setting the state it already has emits
  // nothing.
  connect(m_switch, &ToggleSwitch::toggled, this, &SwitchRow::toggled);
}

bool SwitchRow::isOn() const { return m_switch->isChecked(); }
void SwitchRow::setOn(bool on) { m_switch->setChecked(on); }
