/*
 * Implements the shell's frame around a screen: a host that swaps screens with a cross-fade, an
 * avatar, a busy layer, a chat button with a badge, and the top, app and bottom bars. Control runs
 * one way through the bars: a click calls StoreShellERP directly, and the bar's look changes only
 * when its sync() reads the shell back. The bar constructors leave titles and selection unset, so
 * sync() has to run once before first use and again after a change in the shell's state.
 */
#include "features/shell/shell_widgets.h"

#include "ui/bidi_text.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/store_shell_erp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QGraphicsOpacityEffect>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString colorCss(const QColor& c) { return Palette::css(c); }
}  // namespace

// ---- content host ----

ShellContentHost::ShellContentHost(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("shellContent"));
}

// Puts the screen made by build in place of the current one. When key is already showing, build is
// not called and not stored either, so a new builder under the same key has no effect.
void ShellContentHost::show(const QString& key, const std::function<QWidget*()>& build, bool fade) {
  if (key == m_key && m_screen) return;
  m_key = key;
  m_build = build;

  QPixmap previous;
  // The picture has to be taken before the old screen is hidden below. With no visible screen or
  // no area to grab, previous stays null and the switch happens without a fade.
  if (fade && m_screen && m_screen->isVisible() && width() > 0 && height() > 0) previous = m_screen->grab();
  if (m_screen) {
    m_screen->hide();
    // Deferred deletion lets code still running inside the old screen, such as the click handler
    // that asked for the switch, finish first.
    m_screen->deleteLater();
  }
  // A switch during a running fade drops the earlier picture, so two of them do not pile up over
  // the new screen.
  if (m_fadeOut) m_fadeOut->deleteLater();

  QWidget* screen = build ? build() : nullptr;
  // A missing builder or a null result gives a blank widget, so the code below and later resizes
  // have a real screen to work on.
  if (!screen) screen = new QWidget;
  m_screen = screen;
  // setParent() leaves a widget hidden, hence the explicit show() after the geometry is set.
  screen->setParent(this);
  screen->setGeometry(rect());
  screen->show();

  if (!previous.isNull()) {
    // Cross-fade: the old screen's picture fades out above the new one.
    auto* ghost = new QLabel(this);
    // The picture lies over the new screen for 180 ms; mouse events pass through it, so the new
    // screen can be used at once.
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost->setPixmap(previous);
    ghost->setGeometry(rect());
    auto* effect = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(effect);
    ghost->show();
    ghost->raise();
    m_fadeOut = ghost;
    // Effect and animation both belong to the ghost, so deleting the ghost, at the end of the fade
    // or early in show(), takes them along.
    auto* anim = new QPropertyAnimation(effect, "opacity", ghost);
    anim->setDuration(180);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    connect(anim, &QPropertyAnimation::finished, ghost, &QObject::deleteLater);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  }
}

void ShellContentHost::reload() {
  if (!m_screen) return;
  // Copies are needed because show() takes references and writes m_key and m_build itself.
  // Clearing m_key then makes a non-empty key differ from it, which gets past the early return in
  // show().
  const QString key = m_key;
  const std::function<QWidget*()> build = m_build;
  m_key.clear();
  show(key, build, true);
}

// The host has no layout, so the screen and a fading picture are fitted to it by hand here.
void ShellContentHost::resizeEvent(QResizeEvent*) {
  if (m_screen) m_screen->setGeometry(rect());
  if (m_fadeOut) m_fadeOut->setGeometry(rect());
}

// Returns a widget without a parent, which suits a builder passed to ShellContentHost::show(): the
// host becomes its parent. The equal stretches above and below centre the content.
QWidget* makeTabPlaceholder(const QString& title, const QString& icon) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("tabPlaceholder"));
  auto* col = new QVBoxLayout(w);
  col->addStretch(1);
  auto* pic = new QLabel;
  pic->setPixmap(appIconPixmap(icon, 48, Palette::tint(Palette::muted, 0.6)));
  pic->setAlignment(Qt::AlignCenter);
  col->addWidget(pic);
  auto* label = new QLabel(title);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(TextStyle::font(16, 800));
  label->setStyleSheet(QStringLiteral("color:%1;").arg(colorCss(Palette::muted)));
  col->addWidget(label);
  col->addStretch(1);
  return w;
}

// ---- avatar ----

ShellAvatar::ShellAvatar(QWidget* parent) : QWidget(parent) {
  // 46 is the 42 wide picture plus 2 on each side for the ring drawn in paintEvent().
  setFixedSize(46, 46);
  m_image = new NetworkImage(this);
  m_image->setGeometry(2, 2, 42, 42);
  m_image->setCircle(true);
  m_image->setScaledContents(false);
  // Draws the question-mark fallback, so there is something to show until a real user is set.
  setUser(QString(), QStringLiteral("؟"));
}

// Initial and address are compared separately, so repeated calls with the same user neither redraw
// the fallback nor set the address again.
void ShellAvatar::setUser(const QString& url, const QString& initial) {
  if (initial != m_initial) {
    m_initial = initial;
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it holds
    // 84 by 84 pixels, while the drawing below still uses 42 by 42.
    QPixmap fallback(QSize(42, 42) * devicePixelRatioF());
    fallback.setDevicePixelRatio(devicePixelRatioF());
    fallback.fill(Qt::transparent);
    QPainter p(&fallback);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // This fill and the text colour below equal SidebarColors::subTile and
    // SidebarColors::highlight; change them together to keep the avatar matched to the sidebar.
    p.setBrush(QColor(0x25, 0x30, 0x40));
    p.drawEllipse(QRectF(0, 0, 42, 42));
    p.setPen(QColor(0xF2, 0xF5, 0xF8));
    p.setFont(TextStyle::font(18, 900));
    drawBidiText(&p, QRectF(0, 0, 42, 42), Qt::AlignCenter, initial);
    // Painting must end before the pixmap is handed over, since the painter would otherwise stay
    // active on it until the end of the block.
    p.end();
    m_image->setFallback(fallback);
  }
  if (url != m_url) {
    m_url = url;
    m_image->setUrl(url);
  }
}

void ShellAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 255, 255, 64), 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(1, 1, 44, 44));
}

// ---- busy overlay ----

ShellBusyOverlay::ShellBusyOverlay(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("shellBusy"));
  // Mouse events a widget does not handle normally go on to its parent; this stops them at the
  // overlay.
  setAttribute(Qt::WA_NoMousePropagation);
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->addStretch(1);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("shellBusyCard"));
  card->setStyleSheet(QStringLiteral("#shellBusyCard{background:white;border:1px solid %1;border-radius:14px;}")
                          .arg(Palette::css(Palette::border)));
  auto* inner = new QVBoxLayout(card);
  inner->setContentsMargins(28, 20, 28, 20);
  inner->setSpacing(12);
  inner->addWidget(new Spinner(card), 0, Qt::AlignHCenter);
  auto* line = plainLabel(text);
  line->setObjectName(QStringLiteral("shellBusyText"));
  line->setFont(TextStyle::font(14, 800));
  line->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(Palette::text)));
  inner->addWidget(line, 0, Qt::AlignHCenter);
  column->addWidget(card, 0, Qt::AlignHCenter);
  column->addStretch(1);
  setGeometry(parent->rect());
  parent->installEventFilter(this);
  // Lifts the overlay above the siblings that exist now. Taking the focus afterwards moves typing
  // away from the field that had it.
  raise();
  show();
  setFocus();
}

void ShellBusyOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // An alpha of 170 out of 255 is about two thirds white, so the content below stays faintly
  // visible.
  p.fillRect(rect(), QColor(255, 255, 255, 170));
}

bool ShellBusyOverlay::eventFilter(QObject* watched, QEvent* e) {
  // The overlay is not in a layout of the parent, so it follows the parent's size through this
  // filter. Returning false lets the parent handle its own resize as usual.
  if (watched == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return false;
}

// ---- chat button ----

QToolButton* makeIconButton(const QString& icon, const QString& tooltip, const QColor& color) {
  auto* b = new QToolButton;
  b->setIcon(appIcon(icon, color));
  b->setIconSize(QSize(22, 22));
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setAutoRaise(true);
  b->setFixedSize(40, 40);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

ShellChatButton::ShellChatButton(QWidget* parent) : QWidget(parent) {
  setFixedSize(48, 48);
  m_button = makeIconButton(QStringLiteral("chat"), QStringLiteral("المحادثات"), Palette::text);
  m_button->setParent(this);
  // Replaces the 40 by 40 size from makeIconButton(), so the button fills the whole widget.
  m_button->setFixedSize(48, 48);
  m_button->move(0, 0);
  connect(m_button, &QToolButton::clicked, this, &ShellChatButton::clicked);
  m_badge = new QLabel(this);
  m_badge->setObjectName(QStringLiteral("chatBadge"));
  // The badge overlaps the button; without this, a click on the number would not reach the button.
  m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_badge->setAlignment(Qt::AlignCenter);
  m_badge->setFont(TextStyle::font(10.5, 900));
  m_badge->setStyleSheet(QStringLiteral("QLabel{background:#DC2626;color:white;border:2px solid white;"
                                        "border-radius:10px;padding:0px 5px;}"));
  m_badge->hide();
}

QString ShellChatButton::badgeText(int count) {
  // 99 is shown as "99", 100 and above as "99+", which bounds the badge's width for large counts.
  return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

// Visibility and count are independent: visible with a count of 0 shows "0". The text is set
// before placing, because the badge's width depends on it.
void ShellChatButton::setBadge(bool visible, int count) {
  m_badge->setText(badgeText(count));
  m_badge->setVisible(visible);
  placeBadge();
}

void ShellChatButton::placeBadge() {
  m_badge->adjustSize();
  // At least as wide as it is high, so one digit gives a circle with the radius of 10 and longer
  // text a pill. A badge 20 wide lands at x = 48 - 6 - 20 = 22, one 30 wide at x = 12.
  const QSize s(qMax(20, m_badge->sizeHint().width()), 20);
  m_badge->resize(s);
  // Pinned 6 from the top and the right edge, overlapping the icon's corner.
  m_badge->move(qMax(0, width() - 6 - s.width()), 6);
  m_badge->raise();
}

void ShellChatButton::resizeEvent(QResizeEvent*) { placeBadge(); }

// ---- top bar ----

ShellTopBar::ShellTopBar(StoreShellERP* shell) : m_shell(shell) {
  setObjectName(QStringLiteral("shellTopBar"));
  setStyleSheet(QStringLiteral("#shellTopBar{background:white;border:1px solid %1;border-radius:14px;}")
                    .arg(colorCss(Palette::border)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(0);

  m_back = makeIconButton(QStringLiteral("arrow_forward"), QStringLiteral("رجوع"), Palette::text);
  // The shell is the context object of these connections, so they end with it and the captured
  // pointer is not used afterwards.
  connect(m_back, &QToolButton::clicked, shell, [shell] { shell->backToTabs(); });
  row->addWidget(m_back);
  // The gap is a widget, not layout spacing, so that sync() can hide it together with the back
  // button.
  m_backGap = new QWidget;
  m_backGap->setFixedWidth(6);
  row->addWidget(m_backGap);

  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(10);
  m_title = plainLabel();
  m_title->setObjectName(QStringLiteral("shellTitle"));
  m_title->setFont(TextStyle::font(15.5, 900));
  m_title->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;").arg(colorCss(Palette::text)));
  first->addWidget(m_title);
  m_chip = plainLabel();
  m_chip->setObjectName(QStringLiteral("branchChip"));
  m_chip->setFont(TextStyle::font(12.2, 900));
  m_chip->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border:1px solid %3;border-radius:11px;"
                                       "padding:3px 10px;}")
                            .arg(colorCss(Palette::primary), colorCss(Palette::tint(Palette::primary, 0.10)),
                                 colorCss(Palette::tint(Palette::primary, 0.18))));
  first->addWidget(m_chip);
  first->addStretch(1);
  col->addLayout(first);
  m_breadcrumb = plainLabel();
  m_breadcrumb->setFont(TextStyle::font(12.2, 700));
  m_breadcrumb->setStyleSheet(
      QStringLiteral("color:%1;background:transparent;border:none;").arg(colorCss(Palette::muted)));
  col->addWidget(m_breadcrumb);
  row->addLayout(col, 1);

  row->addSpacing(10);
  m_chat = new ShellChatButton;
  connect(m_chat, &ShellChatButton::clicked, shell, [shell] { shell->openChat(); });
  row->addWidget(m_chat);
  row->addSpacing(4);
  auto* branch = makeIconButton(QStringLiteral("hub"), QStringLiteral("تبديل الفرع"), Palette::text);
  connect(branch, &QToolButton::clicked, shell, [shell] { shell->openSwitchBranchDialog(); });
  row->addWidget(branch);
  row->addSpacing(4);
  auto* collapse = makeIconButton(QStringLiteral("menu_open"), QStringLiteral("تصغير/تكبير القائمة"), Palette::text);
  connect(collapse, &QToolButton::clicked, shell,
          [shell] { shell->setSidebarCollapsed(!shell->sidebarCollapsed()); });
  row->addWidget(collapse);
  row->addSpacing(4);
  auto* logout = makeIconButton(QStringLiteral("logout"), QStringLiteral("تسجيل الخروج"), Palette::danger);
  connect(logout, &QToolButton::clicked, shell, [shell] { shell->confirmLogout(); });
  row->addWidget(logout);
}

// Copies the shell's present state into the bar. The back button and its gap appear only while an
// item is open, so the title moves to the edge on a plain tab.
void ShellTopBar::sync() {
  const bool entryOpen = m_shell->openItem() != nullptr;
  m_back->setVisible(entryOpen);
  m_backGap->setVisible(entryOpen);
  const QString title = m_shell->pageTitle();
  m_title->setText(title);
  // A switch whose answer never came: the chip says the branch may change once it arrives.
  const bool unsure = m_shell->branchSwitchUnknown();
  m_chip->setText(QStringLiteral("الفرع: ") + m_shell->branchLabel() + (unsure ? QStringLiteral(" · التبديل غير مؤكد") : QString()));
  m_chip->setToolTip(unsure ? kit::unknown::changeNote() : QString());
  m_chip->setProperty("unsure", unsure);
  // The colours depend on the state, so the style is set again on each sync: primary with a light
  // tint normally, a stronger warning tint with ordinary text colour while the switch is
  // unconfirmed. Border and padding match the constructor's style, so the chip keeps its shape.
  m_chip->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border:1px solid %3;border-radius:11px;"
                                       "padding:3px 10px;}")
                            .arg(colorCss(unsure ? Palette::text : Palette::primary),
                                 colorCss(Palette::tint(unsure ? Palette::warning : Palette::primary, unsure ? 0.18 : 0.10)),
                                 colorCss(Palette::tint(unsure ? Palette::warning : Palette::primary, unsure ? 0.6 : 0.18))));
  m_breadcrumb->setText(QStringLiteral("لوحة التحكم / ") + title);
  m_chat->setBadge(m_shell->hasUnread(), m_shell->unreadBadge());
}

// ---- mobile app bar ----

ShellAppBar::ShellAppBar(StoreShellERP* shell) : m_shell(shell) {
  setObjectName(QStringLiteral("shellAppBar"));
  setStyleSheet(QStringLiteral("#shellAppBar{background:white;border:none;border-bottom:1px solid %1;}")
                    .arg(colorCss(Palette::border)));
  setFixedHeight(56);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(4);
  auto* menu = makeIconButton(QStringLiteral("menu"), QStringLiteral("القائمة"), Palette::text);
  menu->setObjectName(QStringLiteral("appBarMenu"));
  connect(menu, &QToolButton::clicked, shell, [shell] { shell->openDrawer(); });
  row->addWidget(menu);
  m_title = plainLabel();
  m_title->setObjectName(QStringLiteral("appBarTitle"));
  m_title->setFont(TextStyle::font(16, 800));
  m_title->setStyleSheet(QStringLiteral("color:%1;").arg(colorCss(Palette::text)));
  row->addWidget(m_title, 1);
  m_chat = new ShellChatButton;
  connect(m_chat, &ShellChatButton::clicked, shell, [shell] { shell->openChat(); });
  row->addWidget(m_chat);
  auto* branch = makeIconButton(QStringLiteral("hub"), QStringLiteral("تبديل الفرع"), Palette::text);
  connect(branch, &QToolButton::clicked, shell, [shell] { shell->openSwitchBranchDialog(); });
  row->addWidget(branch);
}

void ShellAppBar::sync() {
  m_title->setText(m_shell->pageTitle());
  m_chat->setBadge(m_shell->hasUnread(), m_shell->unreadBadge());
}

// ---- bottom bar ----

BottomNavEntry::BottomNavEntry(const QString& icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
  // Kept as the button's own text, although paintEvent() draws it by hand, so Qt's accessibility
  // can still read a label.
  setText(label);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BottomNavEntry::setSelected(bool s) {
  // Skips the repaint when nothing changes, as sync() calls this for each entry every time.
  if (s == m_selected) return;
  m_selected = s;
  update();
}

// Only the height is binding under the size policy; the width is a starting value that the row
// stretches.
QSize BottomNavEntry::sizeHint() const { return QSize(56, 54); }

void BottomNavEntry::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor c = m_selected ? Palette::primary : Palette::muted;
  const QPixmap icon = appIconPixmap(m_icon, 22, c);
  // At a width of 100 the icon starts at x = 39 and covers y 6 to 28. The label begins at 30 and
  // may use 96 across; longer text is cut with an ellipsis.
  p.drawPixmap(QRect((width() - 22) / 2, 6, 22, 22), icon);
  p.setPen(c);
  p.setFont(TextStyle::font(11, 900));
  const QRect textRect(2, 30, width() - 4, height() - 32);
  drawBidiText(&p, textRect, Qt::AlignHCenter | Qt::AlignTop,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

ShellBottomNav::ShellBottomNav(StoreShellERP* shell) : m_shell(shell) {
  setObjectName(QStringLiteral("shellBottomNav"));
  setStyleSheet(QStringLiteral("#shellBottomNav{background:white;border:1px solid %1;border-radius:14px;}")
                    .arg(colorCss(Palette::border)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(0);
  // The order matters: the position of the first five is the tab index given to selectPrimary()
  // and compared in sync(). Moving an entry needs the same change in the shell's tab order.
  const struct {
    const char* icon;
    const char* label;
  } entries[] = {{"dashboard", "الرئيسية"}, {"inventory_2", "المنتجات"}, {"point_of_sale", "المبيعات"},
                 {"add_shopping_cart", "طلب"},  {"payments", "قسط"},         {"menu", "القائمة"}};
  for (int i = 0; i < 6; ++i) {
    auto* e = new BottomNavEntry(QString::fromUtf8(entries[i].icon), QString::fromUtf8(entries[i].label));
    e->setObjectName(QStringLiteral("bottomNav%1").arg(i));
    // Entries 0 to 4 select a tab; the last one, 5, opens the drawer. The index is captured by
    // value, since i is gone by the time of a click.
    if (i < 5)
      connect(e, &QAbstractButton::clicked, shell, [shell, i] { shell->selectPrimary(i); });
    else
      connect(e, &QAbstractButton::clicked, shell, [shell] { shell->openDrawer(); });
    row->addWidget(e, 1);
    m_entries.append(e);
  }
}

void ShellBottomNav::sync() {
  for (int i = 0; i < m_entries.size(); ++i)
    m_entries[i]->setSelected(i < 5 && !m_shell->openItem() && m_shell->tabIndex() == i);
}
