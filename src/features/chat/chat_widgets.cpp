/*
 * Draws a round avatar, turns a mouse release into a click, and lays out a message bubble that
 * wraps its text to a width cap. The bubble's size and look follow its delivery state, time, cap
 * and reading direction. The setters for state and time measure the width again once a cap is set,
 * since a longer status or time can widen the bubble; a change of direction sets the sides again.
 */
#include "features/chat/chat_widgets.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/chat/chat_rules.h"
#include "ui/elided_label.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

ChatAvatar::ChatAvatar(int radius, const QString& url, QWidget* parent) : QWidget(parent), m_radius(radius) {
  setFixedSize(radius * 2, radius * 2);
  if (!url.trimmed().isEmpty()) {
    m_image = new NetworkImage(this);
    m_image->setCircle(true);
    m_image->setGeometry(rect());
    // Clear, so that the circle and icon painted beneath show through when there is no picture.
    QPixmap fallback(size());
    fallback.fill(Qt::transparent);
    m_image->setFallback(fallback);
    m_image->setUrl(url);
  }
}

void ChatAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::page);
  p.drawEllipse(rect());
  // Under the picture too: it shows while the picture loads and when it fails.
  const int icon = m_radius;
  p.drawPixmap((width() - icon) / 2, (height() - icon) / 2, appIconPixmap(QStringLiteral("person"), icon, Palette::muted));
}

ClickableTile::ClickableTile(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void ClickableTile::mouseReleaseEvent(QMouseEvent* e) {
  // Qt sends the release to the widget that was pressed even when the pointer has left it, so the
  // position check drops a press dragged off the tile.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
  QWidget::mouseReleaseEvent(e);
}

ChatBubble::ChatBubble(const Json& message, bool own, QWidget* parent)
    : QFrame(parent), m_own(own), m_body(json::text(json::at(message, "body"))), m_time(chat::messageTime(message)) {
  setObjectName(QStringLiteral("chatBubble"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);
  auto* body = plainLabel(m_body);
  body->setObjectName(QStringLiteral("chatBubbleBody"));
  body->setWordWrap(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  styleLabel(body, TextStyle::font(14, 700), Palette::text);
  column->addWidget(body);
  m_bodyLabel = body;
  m_timeLabel = plainLabel(m_time);
  m_timeLabel->setObjectName(QStringLiteral("chatBubbleTime"));
  styleLabel(m_timeLabel, TextStyle::font(11, 500), Palette::muted);
  m_timeLabel->setVisible(!m_time.isEmpty());
  column->addWidget(m_timeLabel);
  m_statusLabel = plainLabel();
  m_statusLabel->setObjectName(QStringLiteral("chatBubbleStatus"));
  m_statusLabel->hide();
  column->addWidget(m_statusLabel);
  applyLook();
  applyAlignment();
}

void ChatBubble::setDelivery(Delivery delivery) {
  m_delivery = delivery;
  applyLook();
  // Comes after applyLook(), because the width depends on the status text, font and visibility set
  // there. A cap of 0 means setCap() has not run yet.
  if (m_cap > 0) setCap(m_cap);
}

void ChatBubble::setTime(const Json& message) {
  m_time = chat::messageTime(message);
  m_timeLabel->setText(m_time);
  m_timeLabel->setVisible(!m_time.isEmpty());
  if (m_cap > 0) setCap(m_cap);
}

void ChatBubble::applyLook() {
  const bool failed = m_delivery == Delivery::Failed;
  setStyleSheet(QStringLiteral("QFrame#chatBubble { background: %1; border: 1px solid %2; border-radius: 14px; }")
                    .arg(Palette::css(m_own ? Palette::tint(Palette::primary, 0.12) : Palette::surface),
                         Palette::css(failed ? Palette::danger : Palette::border)));
  switch (m_delivery) {
    case Delivery::Sent:
      // The old text stays in the hidden label; setCap() leaves a hidden status out of its
      // measure.
      m_statusLabel->hide();
      break;
    case Delivery::Sending:
      m_statusLabel->setText(QStringLiteral("جارٍ الإرسال…"));
      styleLabel(m_statusLabel, TextStyle::font(11, 600), Palette::muted);
      m_statusLabel->show();
      break;
    case Delivery::Failed:
      m_statusLabel->setText(QStringLiteral("⚠️ لم تُرسل"));
      styleLabel(m_statusLabel, TextStyle::font(11, 800), Palette::danger);
      m_statusLabel->show();
      break;
    case Delivery::Unknown:
      m_statusLabel->setText(QStringLiteral("لم يصل رد الخادم؛ ربما أُرسلت"));
      styleLabel(m_statusLabel, TextStyle::font(11, 700), Palette::warning);
      m_statusLabel->show();
      break;
  }
}

// Leading and trailing would follow each label's own text (a time or a Latin line reads left to
// right), so the sides are fixed from the page's direction instead.
void ChatBubble::applyAlignment() {
  // On a right-to-left page the trailing side is the left, so own messages align left and the
  // customer's right.
  const Qt::Alignment side = QStyle::visualAlignment(layoutDirection(), m_own ? Qt::AlignTrailing : Qt::AlignLeading);
  for (QLabel* label : {m_bodyLabel, m_timeLabel, m_statusLabel}) {
    label->setAlignment(side | Qt::AlignVCenter);
    layout()->setAlignment(label, side);
  }
}

void ChatBubble::changeEvent(QEvent* e) {
  QFrame::changeEvent(e);
  // A bubble made without a parent can get the page's direction after its constructor ran, which
  // leaves the first alignment out of date.
  if (e->type() == QEvent::LayoutDirectionChange) applyAlignment();
}

void ChatBubble::setCap(int cap) {
  m_cap = cap;
  setMaximumWidth(cap);
  const QFontMetrics fm(m_bodyLabel->font());
  int natural = 0;
  for (const QString& line : m_body.split(u'\n')) natural = std::max(natural, fm.horizontalAdvance(line));
  natural = std::max(natural, QFontMetrics(m_timeLabel->font()).horizontalAdvance(m_time));
  // isVisibleTo() also holds before the page itself is on screen, when isVisible() would be false.
  if (m_statusLabel->isVisibleTo(this))
    natural = std::max(natural, QFontMetrics(m_statusLabel->font()).horizontalAdvance(m_statusLabel->text()));
  // The 26 covers the two 12 px side margins and the 1 px borders. With a cap of 300, a longest
  // line of 120 gives 124, and one of 900 gives 274 and wraps. Caps below 27 still give 1.
  m_bodyLabel->setFixedWidth(std::max(1, std::min(natural + 4, cap - 26)));
}
