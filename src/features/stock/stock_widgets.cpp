/*
 * Builds the widgets that the stock screens compose their pages and cards from, all styled through
 * Palette, TextStyle and the shared card helpers. The small builders return new widgets that the
 * caller must place in a layout, which then gives them a parent. Most texts pass through
 * textLabel, so alignment and eliding are settled there. detailsPage and redrawDetails form a
 * pair: the first builds the frame of a page once, the second is called with the same LoadStack
 * and scroll area whenever the page's state changes. Nothing is remembered here between calls.
 */
#include "features/stock/stock_widgets.h"

#include "ui/elided_label.h"
#include "ui/icon_text_row.h"
#include "ui/icons.h"
#include "ui/load_stack.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace stockui {

// The style sheet selector is built from the object name at once, so `screen` must have its final
// name and no layout before the call. Nothing is loaded here: `load` is only connected, and the
// caller starts the first read. Both connections use `screen` as context and end with it, so
// `load` may capture the screen.
LoadStack* detailsPage(QWidget* screen, const QString& title, QScrollArea** scroll, const std::function<void()>& load) {
  screen->setLayoutDirection(Qt::RightToLeft);
  // A QWidget subclass does not paint a style sheet background by itself; without this attribute
  // the page colour would not show.
  screen->setAttribute(Qt::WA_StyledBackground, true);
  screen->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(screen->objectName(), Palette::css(Palette::page)));
  auto* root = new QVBoxLayout(screen);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new AppBar(screen, title);
  bar->addRefreshAction();
  QObject::connect(bar, &AppBar::refreshRequested, screen, load);
  root->addWidget(bar);
  *scroll = pageScroll();
  auto* body = new LoadStack(*scroll);
  QObject::connect(body, &LoadStack::retry, screen, load);
  root->addWidget(body, 1);
  return body;
}

// Loading wins over a failure text, and a failure wins over content. In the first two cases
// `cards` is not called and the scroll area keeps its former widget, so the builder may rely on
// loaded data being there.
void redrawDetails(LoadStack* body, QScrollArea* scroll, bool loading, const QString& failure, const QString& contentName,
                   const std::function<QList<QWidget*>()>& cards) {
  if (loading) {
    body->showLoading();
    return;
  }
  if (!failure.isEmpty()) {
    body->showFailed(failure);
    return;
  }
  auto* content = new QWidget;
  content->setObjectName(contentName);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(14, 12, 14, 24);
  col->setSpacing(12);
  // The list order is the order from top to bottom, and the layout takes over each card, so
  // `cards` must return new widgets on every call.
  for (QWidget* card : cards()) col->addWidget(card);
  // Takes the spare height, so that a few cards stay at the top instead of being spread over the
  // viewport.
  col->addStretch(1);
  // setWidget would delete the previous content on the spot. Taking it out first and deleting it
  // later lets a redraw be started by a signal from a button inside that same content.
  if (QWidget* old = scroll->takeWidget()) old->deleteLater();
  scroll->setWidget(content);
  body->showContent();
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, const QString& objectName) {
  auto* label = new ElidedLabel(text, font, color);
  label->setFont(font);
  // The side comes from the application's direction, not from the label or its screen, and is
  // fixed when the label is made. In a right-to-left application the flags are absolute, right and
  // vertically centred.
  const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
  label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  if (!objectName.isEmpty()) label->setObjectName(objectName);
  return label;
}

TapArea::TapArea(QWidget* parent) : QFrame(parent) { setCursor(Qt::PointingHandCursor); }

// A press that is dragged off the card and released outside its rectangle does not count as a tap.
// The base handler still runs after the signal, so a slot that closes the card must use
// deleteLater, not delete.
void TapArea::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
  QFrame::mouseReleaseEvent(e);
}

QWidget* pill(const QString& text, const QString& icon, const QColor& color, const QString& objectName) {
  auto* frame = new PillFrame(Palette::tint(color, 0.10), Palette::tint(color, 0.25));
  if (!objectName.isEmpty()) frame->setObjectName(objectName);
  // The frame is given only the two tints; the property keeps the full colour readable from
  // outside.
  frame->setProperty("pillColor", color);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(10, 4, 10, 4);
  row->setSpacing(5);
  if (!icon.isEmpty()) {
    auto* glyph = new QLabel;
    glyph->setObjectName(QStringLiteral("pillIcon"));
    glyph->setProperty("iconName", icon);
    glyph->setPixmap(appIconPixmap(icon, 15, color));
    glyph->setFixedSize(15, 15);
    row->addWidget(glyph);
  }
  auto* label = textLabel(text, TextStyle::font(12, 800), color);
  label->setObjectName(QStringLiteral("pillText"));
  row->addWidget(label, 1);
  // Maximum lets the pill shrink below its natural width, where the text is elided, but not grow
  // beyond it in a wide row.
  frame->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return frame;
}

QWidget* figureCard(const QString& caption, const QString& value, const QString& icon, const QColor& color,
                    const QString& objectName) {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  auto* tile = new QLabel;
  tile->setFixedSize(40, 40);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(appIconPixmap(icon, 22, color));
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(Palette::css(Palette::tint(color, 0.12))));
  row->addWidget(tile, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(textLabel(caption, TextStyle::font(12.5, 600), Palette::muted));
  auto* figure = textLabel(value, TextStyle::font(16, 900), color);
  // An empty name falls back to a common one, so the value label can be found in either case and
  // its text replaced without rebuilding the card.
  figure->setObjectName(objectName.isEmpty() ? QStringLiteral("figureValue") : objectName);
  texts->addWidget(figure);
  row->addLayout(texts, 1);
  auto* card = glassCard(row, std::nullopt, QMargins(12, 12, 12, 12));
  card->setMinimumWidth(0);
  return card;
}

QWidget* sectionCard(const QString& title, const QString& icon, QWidget* content) {
  auto* column = new QVBoxLayout;
  column->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* tile = new QLabel;
  tile->setFixedSize(34, 34);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(appIconPixmap(icon, 20, Palette::primary));
  tile->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 9px;").arg(Palette::css(Palette::tint(Palette::primary, 0.10))));
  head->addWidget(tile);
  head->addWidget(titleLabel(title, 15.5, QStringLiteral("sectionTitle")), 1);
  column->addLayout(head);
  column->addWidget(content);
  return glassCard(column);
}

QWidget* statusChip(bool active) {
  const QColor color = active ? Palette::success : Palette::danger;
  auto* frame = new PillFrame(Palette::tint(color, active ? 0.12 : 0.10), Palette::tint(color, 0.25));
  frame->setObjectName(QStringLiteral("statusChip"));
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(10, 3, 10, 3);
  auto* label = textLabel(active ? QStringLiteral("مفعل") : QStringLiteral("غير مفعل"), TextStyle::font(11.5, 900),
                                color);
  label->setObjectName(QStringLiteral("statusText"));
  row->addWidget(label);
  frame->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return frame;
}

QWidget* infoRow(const QString& label, const QString& value) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 8, 0, 8);
  row->setSpacing(12);
  auto* caption = textLabel(label, TextStyle::font(13.5, 600), Palette::muted);
  row->addWidget(caption, 1);
  auto* shown = textLabel(value, TextStyle::font(14, 800), Palette::text);
  shown->setObjectName(QStringLiteral("infoValue"));
  row->addWidget(shown);  // at the end: the caption takes the room left
  return holder;
}

QWidget* divider() {
  QFrame* line = dividerLine();
  line->setObjectName(QStringLiteral("divider"));
  return line;
}

QWidget* pictureTile(const QString& url, int size) {
  auto* image = new NetworkImage;
  image->setObjectName(QStringLiteral("productPicture"));
  image->setFixedSize(size, size);
  image->setRounded(10);
  QPixmap fallback(size, size);
  fallback.fill(Qt::transparent);
  {
    QPainter p(&fallback);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::page);
    p.drawRoundedRect(QRectF(0, 0, size, size), 10, 10);
    // The icon takes half the tile and is centred: size 48 gives a glyph of 24 at offset 12. With
    // an odd size of 45 it is 22 at offset 11, leaving the extra pixel at the right and bottom.
    const int glyph = size / 2;
    p.drawPixmap((size - glyph) / 2, (size - glyph) / 2, appIconPixmap(QStringLiteral("inventory_2"), glyph, Palette::muted));
  }
  image->setFallback(fallback);
  if (!url.isEmpty()) image->setUrl(url);
  return image;
}

// `color` applies to the text only; the icon is muted whatever is passed.
QWidget* iconLine(const QString& icon, const QString& text, const QColor& color, const QString& objectName) {
  auto* label = textLabel(text, TextStyle::font(12.5, 600), color);
  if (!objectName.isEmpty()) label->setObjectName(objectName);
  return iconTextRow(icon, 15, Palette::muted, 6, label);
}

QLabel* titleLabel(const QString& text, double size, const QString& objectName) {
  auto* label = textLabel(text, TextStyle::font(size, 800), Palette::text);
  if (!objectName.isEmpty()) label->setObjectName(objectName);
  return label;
}

QWidget* emptyHint(const QString& text) {
  auto* label = plainLabel(text);
  label->setObjectName(QStringLiteral("emptyHint"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("QLabel#emptyHint { background: %1; border: 1px solid %2; border-radius: 12px;"
                                      " color: %3; padding: 22px 12px; }")
                           .arg(Palette::css(Palette::page), Palette::css(Palette::border), Palette::css(Palette::muted)));
  return label;
}

}  // namespace stockui
