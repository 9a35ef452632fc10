#include "features/chat/chat_widgets.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/chat/chat_rules.h"
#include "features/dashboard/dashboard_widgets.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

ChatAvatar::ChatAvatar(int radius, const QString& url, QWidget* parent) : QWidget(parent), m_radius(radius) {
  setFixedSize(radius * 2, radius * 2);
  if (!url.trimmed().isEmpty()) {
    m_image = new NetworkImage(this);
    m_image->setCircle(true);
    m_image->setGeometry(rect());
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
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
  QWidget::mouseReleaseEvent(e);
}

ChatBubble::ChatBubble(const Json& message, bool own, QWidget* parent)
    : QFrame(parent), m_own(own), m_body(json::text(json::at(message, "body"))), m_time(chat::messageTime(message)) {
  setObjectName(QStringLiteral("chatBubble"));
  setStyleSheet(QStringLiteral("QFrame#chatBubble { background: %1; border: 1px solid %2; border-radius: 14px; }")
                    .arg(Palette::css(own ? Palette::tint(Palette::primary, 0.12) : Palette::surface),
                         Palette::css(Palette::border)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);
  // Own bubbles align to the end of the reading direction, the customer's to its start.
  const Qt::Alignment align = (own ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter;
  auto* body = plainLabel(m_body);
  body->setObjectName(QStringLiteral("chatBubbleBody"));
  body->setWordWrap(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  dashboard::styleLabel(body, TextStyle::font(14, 700), Palette::text);
  body->setAlignment(align);
  column->addWidget(body);
  m_bodyLabel = body;
  auto* time = plainLabel(m_time);
  time->setObjectName(QStringLiteral("chatBubbleTime"));
  dashboard::styleLabel(time, TextStyle::font(11, 500), Palette::muted);
  time->setAlignment(align);
  time->setVisible(!m_time.isEmpty());
  column->addWidget(time);
}

void ChatBubble::setCap(int cap) {
  setMaximumWidth(cap);
  const QFontMetrics fm(m_bodyLabel->font());
  int natural = 0;
  for (const QString& line : m_body.split(u'\n')) natural = std::max(natural, fm.horizontalAdvance(line));
  natural = std::max(natural, fm.horizontalAdvance(m_time));
  m_bodyLabel->setFixedWidth(std::max(1, std::min(natural + 4, cap - 26)));
}
