/*
 * Draws the shell's navigation and turns clicks into calls on StoreShellERP. The sidebar's
 * constructor builds the whole widget tree once, for the fixed or the drawer form, and sync() then
 * pulls names, selection and open sections from the shell, so it has to run after construction and
 * after each change of that state. The tiles hold only what they paint. Actions that leave the
 * sidebar go through act(), which closes the drawer first. Positions are worked out left to right
 * and mirrored at the end, so one set of numbers serves both directions.
 */
#include "features/shell/shell_sidebar.h"

#include "ui/bidi_text.h"
#include "ui/icons.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/shell_widgets.h"
#include "features/shell/store_shell_erp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Mirrors a left-to-right rectangle when the widget runs right to left: in a 304 px wide tile, an
// icon at x 16 and 20 wide lands at 304 - 16 - 20 = 268.
QRect visual(const QWidget* w, const QRect& logical) { return QStyle::visualRect(w->layoutDirection(), w->rect(), logical); }

void drawMark(QPainter& p, const QWidget* w, bool selected) {
  if (!selected) return;
  // A 4 by 26 bar at the leading edge, centred in height: y is 9 in a 44 px tile.
  const QRect r = visual(w, QRect(0, (w->height() - 26) / 2, 4, 26));
  p.setPen(Qt::NoPen);
  p.setBrush(SidebarColors::mark);
  p.drawRoundedRect(r, 2, 2);
}

QWidget* separator() { return dividerLine(SidebarColors::separator); }

// A widget instead of layout spacing, because sync() has to show and hide some of the gaps.
QWidget* gap(int h) {
  auto* g = new QWidget;
  g->setFixedHeight(h);
  return g;
}

}  // namespace

// ---- tiles ----

SideTile::SideTile(Kind kind, const QString& title, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_icon(icon) {
  // The text is kept in the base class, but paintEvent draws it; the tooltip of the collapsed form
  // reads it too.
  setText(title);
  setCursor(Qt::PointingHandCursor);
  // Makes Qt repaint on enter and leave, which the underMouse() test in paintEvent relies on.
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(kind == Kind::SectionHeader ? 46 : 44);
}

void SideTile::setSelected(bool s) {
  // sync() calls the setters on every pass, so an unchanged value must not cost a repaint.
  if (s != m_selected) {
    m_selected = s;
    update();
  }
}

void SideTile::setCollapsed(bool c) {
  if (c != m_collapsed) {
    m_collapsed = c;
    // Collapsed, the tile paints its icon only, so the title moves to the tooltip.
    setToolTip(c ? text() : QString());
    update();
  }
}

void SideTile::setSectionOpen(bool open) {
  if (open != m_open) {
    m_open = open;
    update();
  }
}

QSize SideTile::sizeHint() const { return QSize(86, m_kind == Kind::SectionHeader ? 46 : 44); }

// Paints from the back forwards: hover tint, selection bar, icon, then arrow and text. The
// collapsed form returns after a centred icon, which needs no mirroring.
void SideTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (underMouse()) p.fillRect(rect(), QColor(255, 255, 255, 10));
  drawMark(p, this, m_selected);

  QColor color = m_selected ? SidebarColors::highlight : SidebarColors::muted;
  // Danger comes last, so the sign-out tile keeps its colour in any state.
  if (m_kind == Kind::Danger) color = SidebarColors::danger;
  const int iconSize = 20;
  if (m_collapsed) {
    p.drawPixmap(QRect((width() - iconSize) / 2, (height() - iconSize) / 2, iconSize, iconSize),
                 appIconPixmap(m_icon, iconSize, color));
    return;
  }
  p.drawPixmap(visual(this, QRect(16, (height() - iconSize) / 2, iconSize, iconSize)),
               appIconPixmap(m_icon, iconSize, color));
  int textEnd = width() - 12;
  if (m_kind == Kind::SectionHeader) {
    const int arrow = 18;
    p.drawPixmap(visual(this, QRect(width() - 14 - arrow, (height() - arrow) / 2, arrow, arrow)),
                 appIconPixmap(m_open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), arrow,
                               SidebarColors::muted));
    // Ends the text 8 px before the arrow. In a 304 px header that is 304 - 14 - 18 - 8 = 264,
    // which leaves 216 px after the text start at 48; a plain tile has 244.
    textEnd = width() - 14 - arrow - 8;
  }
  p.setPen(color);
  p.setFont(TextStyle::font(13.2, m_kind == Kind::SectionHeader ? 900 : 800));
  // 48 is the 16 px margin, the 20 px icon and a 12 px gap. qMax keeps the width from going
  // negative in a very narrow tile.
  const QRect textRect = visual(this, QRect(48, 0, qMax(0, textEnd - 48), height()));
  drawBidiText(&p, textRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

SideSubTile::SideSubTile(const ShellItem& item, QWidget* parent)
    : QAbstractButton(parent), m_key(item.key), m_icon(item.icon) {
  setText(item.title);
  setObjectName(QStringLiteral("entry_") + item.key);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(48);
}

void SideSubTile::setSelected(bool s) {
  if (s != m_selected) {
    m_selected = s;
    update();
  }
}

QSize SideSubTile::sizeHint() const { return QSize(200, 48); }

void SideSubTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half pixels put the 1 px border on pixel centres, so it stays sharp under antialiasing. Of
  // the 48 px height the box takes 39, which leaves the space between neighbouring entries.
  const QRectF box = QRectF(rect()).adjusted(14.5, 4.5, -14.5, -4.5);
  QColor fill = m_selected ? SidebarColors::mark : SidebarColors::subTile;
  QColor border = m_selected ? SidebarColors::mark : SidebarColors::separator;
  // Selected, fill and border share the mark colour and differ by opacity only. The hover tint is
  // for unselected entries.
  if (m_selected) {
    fill.setAlphaF(0.15);
    border.setAlphaF(0.35);
  } else if (underMouse()) {
    fill = fill.lighter(115);
  }
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(box, 12, 12);

  const QColor color = m_selected ? SidebarColors::highlight : SidebarColors::muted;
  // The margin outside the box plus the padding inside it, used at both ends.
  const int inner = 14 + 10;
  const int icon = 18;
  p.drawPixmap(visual(this, QRect(inner, (height() - icon) / 2, icon, icon)), appIconPixmap(m_icon, icon, color));
  const int arrow = 16;
  // The pixmap itself is not mirrored, only its place, so the arrow that points to the trailing
  // side is picked by name.
  const QString arrowName =
      layoutDirection() == Qt::RightToLeft ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right");
  p.drawPixmap(visual(this, QRect(width() - inner - arrow, (height() - arrow) / 2, arrow, arrow)),
               appIconPixmap(arrowName, arrow, color));
  p.setPen(color);
  p.setFont(TextStyle::font(12.8, 800));
  const int textStart = inner + icon + 10;
  // With a width of 304 the text starts at 24 + 18 + 10 = 52 and gets 304 - 24 - 16 - 8 - 52 = 204
  // px; longer titles are elided.
  const QRect textRect = visual(this, QRect(textStart, 0, qMax(0, width() - inner - arrow - 8 - textStart), height()));
  drawBidiText(&p, textRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

// ---- sidebar ----

ShellSidebar::ShellSidebar(StoreShellERP* shell, Form form, QWidget* parent)
    : QFrame(parent), m_shell(shell), m_form(form) {
  // Set before the style sheet, whose selector is built from this name. The two forms have
  // different names, so they can be told apart.
  setObjectName(form == Form::Drawer ? QStringLiteral("shellDrawerSidebar") : QStringLiteral("shellSidebar"));
  setAutoFillBackground(true);
  setStyleSheet(QStringLiteral("#%1{background:%2;border:none;}")
                    .arg(objectName(), Palette::css(SidebarColors::background)));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  // Header: avatar, name and role, and the collapse button; the collapsed form keeps the
  // avatar with the expand button below it (86 px is too narrow for both side by side).
  col->addWidget(gap(10));
  auto* header = new QWidget;
  auto* headerCol = new QVBoxLayout(header);
  headerCol->setContentsMargins(12, 0, 12, 0);
  headerCol->setSpacing(6);
  auto* headerRow = new QHBoxLayout;
  headerRow->setSpacing(10);
  m_avatar = new ShellAvatar;
  headerRow->addWidget(m_avatar, 0, Qt::AlignVCenter);
  m_fullHeader = new QWidget;
  auto* full = new QHBoxLayout(m_fullHeader);
  full->setContentsMargins(0, 0, 0, 0);
  full->setSpacing(4);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  m_name = plainLabel();
  m_name->setObjectName(QStringLiteral("sidebarUserName"));
  m_name->setFont(TextStyle::font(14.5, 900));
  m_name->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(SidebarColors::highlight)));
  m_role = plainLabel();
  m_role->setObjectName(QStringLiteral("sidebarUserRole"));
  m_role->setFont(TextStyle::font(11.5, 700));
  m_role->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(SidebarColors::muted)));
  // Ignored width: a long name or role cannot push the sidebar wider or squeeze out the collapse
  // button.
  for (QLabel* l : {m_name, m_role}) l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  names->addWidget(m_name);
  names->addWidget(m_role);
  full->addLayout(names, 1);
  auto* shrink = makeIconButton(QStringLiteral("chevron_left"), QStringLiteral("تصغير"), SidebarColors::muted);
  connect(shrink, &QToolButton::clicked, this, [this] { act([s = m_shell] { s->setSidebarCollapsed(true); }); });
  full->addWidget(shrink);
  headerRow->addWidget(m_fullHeader, 1);
  headerCol->addLayout(headerRow);
  m_expand = makeIconButton(QStringLiteral("chevron_right"), QStringLiteral("تكبير"), SidebarColors::muted);
  // No act() here: sync() shows this button in the collapsed form only, which the drawer never
  // takes.
  connect(m_expand, &QToolButton::clicked, this, [this] { m_shell->setSidebarCollapsed(false); });
  headerCol->addWidget(m_expand, 0, Qt::AlignHCenter);
  col->addWidget(header);
  col->addWidget(gap(10));
  col->addWidget(separator());

  // The scrolling list.
  m_scroll = new QScrollArea;
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setStyleSheet(
      QStringLiteral("QScrollArea{background:transparent;border:none;}"
                     "QScrollBar:vertical{background:transparent;width:6px;margin:0;}"
                     "QScrollBar::handle:vertical{background:%1;border-radius:3px;min-height:30px;}"
                     "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
                     "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}")
          .arg(Palette::css(SidebarColors::separator)));
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("sidebarList"));
  list->setStyleSheet(QStringLiteral("#sidebarList{background:%1;}").arg(Palette::css(SidebarColors::background)));
  auto* lc = new QVBoxLayout(list);
  lc->setContentsMargins(0, 10, 0, 10);
  lc->setSpacing(0);

  // Each group has a title and an 8 px gap, of which sync() shows one: the title in the full form,
  // the gap in the collapsed one. The 6 px after them always stay.
  auto groupTitle = [&](const QString& text) {
    auto* title = new QLabel(text);
    title->setFont(TextStyle::font(11.5, 900));
    title->setStyleSheet(QStringLiteral("color:%1;padding:0 16px;").arg(Palette::css(SidebarColors::muted)));
    lc->addWidget(title);
    m_groupTitles.append(title);
    auto* g = gap(8);
    lc->addWidget(g);
    m_groupGaps.append(g);
    lc->addWidget(gap(6));
  };

  groupTitle(QStringLiteral("التبويبات"));
  for (const ShellItem& item : shell->primaryItems()) {
    auto* tile = new SideTile(SideTile::Kind::Tile, item.title, item.icon);
    tile->setObjectName(QStringLiteral("tab_") + item.key);
    const int index = item.tabIndex.value_or(0);
    connect(tile, &QAbstractButton::clicked, this, [this, index] { act([s = m_shell, index] { s->selectPrimary(index); }); });
    lc->addWidget(tile);
    // sync() compares the position in this list with the shell's tab index, so the tiles must be
    // appended in tab order.
    m_primaryTiles.append(tile);
  }
  lc->addWidget(gap(12));
  lc->addWidget(separator());
  lc->addWidget(gap(12));

  groupTitle(QStringLiteral("الإدارة"));
  for (const ShellSection& section : shell->sections()) {
    SectionWidgets sw;
    sw.key = section.key;
    sw.header = new SideTile(SideTile::Kind::SectionHeader, section.title, section.icon);
    sw.header->setObjectName(QStringLiteral("section_") + section.key);
    // The handler outlives this loop, so it captures copies of the key and the entries, not the
    // section.
    const QString key = section.key;
    // Section headers open or close their section and never close the drawer. In the collapsed
    // form, where no section opens, the header lists the section's entries beside it instead.
    const QList<ShellItem> entries = section.items;
    SideTile* header = sw.header;
    connect(sw.header, &QAbstractButton::clicked, this, [this, key, entries, header] {
      if (!collapsedForm()) {
        m_shell->toggleSection(key);
        return;
      }
      // popup() returns at once, so the menu has to delete itself when it closes. Each action
      // carries its own copy of the item.
      auto* menu = new QMenu(this);
      menu->setObjectName(QStringLiteral("sectionMenu"));
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->setLayoutDirection(Qt::RightToLeft);
      for (const ShellItem& item : entries) {
        QAction* a = menu->addAction(appIcon(item.icon, Palette::text), item.title);
        a->setObjectName(QStringLiteral("menu_") + item.key);
        connect(a, &QAction::triggered, this, [this, item] { act([s = m_shell, item] { s->openSecondary(item, s->windowWidth()); }); });
      }
      // Beside the narrow sidebar, towards the content.
      menu->popup(header->mapToGlobal(QStyle::visualRect(layoutDirection(), header->rect(), QRect(header->width(), 0, 1, 1)).topLeft()));
    });
    lc->addWidget(sw.header);
    // All entries of a section share one body, so sync() opens or closes the section by showing a
    // single widget.
    sw.body = new QWidget;
    auto* bc = new QVBoxLayout(sw.body);
    bc->setContentsMargins(0, 0, 0, 0);
    bc->setSpacing(0);
    for (const ShellItem& item : section.items) {
      auto* sub = new SideSubTile(item);
      connect(sub, &QAbstractButton::clicked, this, [this, item] {
        act([s = m_shell, item] { s->openSecondary(item, s->windowWidth()); });
      });
      bc->addWidget(sub);
      sw.tiles.append(sub);
    }
    lc->addWidget(sw.body);
    lc->addWidget(gap(6));
    m_sectionWidgets.append(sw);
  }
  lc->addWidget(gap(12));
  lc->addWidget(separator());
  lc->addWidget(gap(12));

  groupTitle(QStringLiteral("الحساب"));
  // Opens a dialog instead of a page, so sync() never marks it selected.
  m_branchTile = new SideTile(SideTile::Kind::Tile, QStringLiteral("تبديل الفرع"), QStringLiteral("hub"));
  m_branchTile->setObjectName(QStringLiteral("branchTile"));
  connect(m_branchTile, &QAbstractButton::clicked, this,
          [this] { act([s = m_shell] { s->openSwitchBranchDialog(); }); });
  lc->addWidget(m_branchTile);
  const ShellItem profile = shell->editProfileItem();
  m_profileTile = new SideTile(SideTile::Kind::Tile, profile.title, profile.icon);
  m_profileTile->setObjectName(QStringLiteral("entry_") + profile.key);
  connect(m_profileTile, &QAbstractButton::clicked, this, [this, profile] {
    act([s = m_shell, profile] { s->openSecondary(profile, s->windowWidth()); });
  });
  lc->addWidget(m_profileTile);
  // Takes up the spare height, so a short list stays at the top.
  lc->addStretch(1);
  m_scroll->setWidget(list);
  col->addWidget(m_scroll, 1);

  col->addWidget(separator());
  // Added outside the scroll area, so signing out stays in view however long the list gets.
  m_logoutTile = new SideTile(SideTile::Kind::Danger, QStringLiteral("تسجيل الخروج"), QStringLiteral("logout"));
  m_logoutTile->setObjectName(QStringLiteral("logoutTile"));
  connect(m_logoutTile, &QAbstractButton::clicked, this, [this] { act([s = m_shell] { s->confirmLogout(); }); });
  col->addWidget(m_logoutTile);
  col->addWidget(gap(8));
}

// The narrow form needs all three: the fixed sidebar, the desktop layout and the user's choice to
// collapse. In another layout the choice has no effect here, but the shell still holds it.
bool ShellSidebar::collapsedForm() const {
  return m_form == Form::Fixed && m_shell->layoutKind() == StoreShellERP::LayoutKind::Desktop &&
         m_shell->sidebarCollapsed();
}

// The drawer lies over the shell, so it closes before the action opens something beneath it.
// Toggling a section skips this and leaves the drawer open.
void ShellSidebar::act(const std::function<void()>& action) {
  if (m_form == Form::Drawer) m_shell->closeDrawer();
  action();
}

// Copies the shell's state into the widgets and changes nothing in the shell, so it can be
// repeated at will.
void ShellSidebar::sync() {
  const bool collapsed = collapsedForm();
  const ShellItem* open = m_shell->openItem();
  const QString openKey = open ? open->key : QString();

  m_avatar->setUser(m_shell->avatarUrl(), m_shell->userInitial());
  m_name->setText(m_shell->userNameText());
  m_role->setText(m_shell->userRoleText());
  m_fullHeader->setVisible(!collapsed);
  m_expand->setVisible(collapsed);

  for (QLabel* t : m_groupTitles) t->setVisible(!collapsed);
  for (QWidget* g : m_groupGaps) g->setVisible(collapsed);
  for (int i = 0; i < m_primaryTiles.size(); ++i) {
    m_primaryTiles[i]->setCollapsed(collapsed);
    // A tab is marked only while no secondary screen is open; an open one moves the mark to its
    // own entry.
    m_primaryTiles[i]->setSelected(!open && m_shell->tabIndex() == i);
  }
  for (SectionWidgets& sw : m_sectionWidgets) {
    // The header is marked when one of its entries is open, so the user's place still shows while
    // the section is closed or the sidebar collapsed.
    bool holdsOpen = false;
    for (SideSubTile* t : sw.tiles) {
      const bool sel = !openKey.isEmpty() && t->key() == openKey;
      t->setSelected(sel);
      holdsOpen = holdsOpen || sel;
    }
    const bool isOpen = m_shell->isSectionOpen(sw.key);
    sw.header->setCollapsed(collapsed);
    sw.header->setSelected(holdsOpen);
    // Collapsing hides the bodies without touching the shell's record of open sections, so
    // expanding brings them back as they were.
    sw.header->setSectionOpen(isOpen && !collapsed);
    sw.body->setVisible(isOpen && !collapsed);
  }
  m_branchTile->setCollapsed(collapsed);
  m_profileTile->setCollapsed(collapsed);
  // With nothing open openKey is empty and cannot equal the profile entry's key.
  m_profileTile->setSelected(openKey == m_shell->editProfileItem().key);
  m_logoutTile->setCollapsed(collapsed);
}

// ---- drawer ----

ShellDrawer::ShellDrawer(StoreShellERP* shell) : QWidget(shell) {
  setObjectName(QStringLiteral("shellDrawer"));
  m_sidebar = new ShellSidebar(shell, ShellSidebar::Form::Drawer, this);
  // Hidden explicitly, otherwise the drawer would appear together with its parent.
  hide();
}

// Covers the whole parent and puts the sidebar at the leading edge, the right one in a
// right-to-left layout. The sidebar is at most 304 px wide and leaves at least 56 px free to press
// on: a parent of 400 gives 304, one of 320 gives 264, and one under 56 gives 0.
void ShellDrawer::place() {
  if (!parentWidget()) return;
  setGeometry(parentWidget()->rect());
  const int w = qMax(0, qMin(304, width() - 56));
  m_sidebar->setGeometry(QStyle::visualRect(layoutDirection(), rect(), QRect(0, 0, w, height())));
}

void ShellDrawer::open() {
  // The parent may have changed size while the drawer was hidden, so the geometry is taken anew
  // before it shows. raise() then puts it above its siblings.
  place();
  show();
  raise();
}

void ShellDrawer::close() { hide(); }

void ShellDrawer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Dims the shell with black at 138 of 255, about 54 %; the sidebar is a child and paints over
  // it.
  p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void ShellDrawer::mousePressEvent(QMouseEvent* e) {
  // Presses on blank parts of the sidebar are passed up to here as well, so only those outside its
  // rectangle may close the drawer.
  if (!m_sidebar->geometry().contains(e->position().toPoint())) close();
}

void ShellDrawer::resizeEvent(QResizeEvent*) {
  // The same width rule as in place(); change both together, or the sidebar would jump when the
  // drawer is resized.
  const int w = qMax(0, qMin(304, width() - 56));
  m_sidebar->setGeometry(QStyle::visualRect(layoutDirection(), rect(), QRect(0, 0, w, height())));
}
