/*
 * Declares the parts of a dark navigation panel: two kinds of hand-painted buttons, the frame that
 * holds them, and a layer that carries the same frame as a drawer. The buttons keep their own look
 * state (selected, collapsed, open), which is changed through setters, while the frame keeps
 * pointers to the shell and to the widgets it arranges. The drawer hands out its inner frame
 * through sidebar(), so a caller can reach either form through the same type.
 */
#pragma once
// The dark sidebar in its three forms (desktop, tablet, drawer) and the drawer overlay.

#include "features/shell/shell_items.h"

#include <QAbstractButton>
#include <QFrame>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ShellAvatar;
class StoreShellERP;

namespace SidebarColors {
inline const QColor background{0x2B, 0x36, 0x45};
inline const QColor separator{0x3A, 0x47, 0x58};
inline const QColor muted{0xB9, 0xC4, 0xCF};
inline const QColor highlight{0xF2, 0xF5, 0xF8};
inline const QColor mark{0xE5, 0x39, 0x35};
inline const QColor danger{0xFF, 0x8A, 0x80};
inline const QColor subTile{0x25, 0x30, 0x40};
}  // namespace SidebarColors

// A tile of the sidebar: primary tabs, the account tiles, sign-out and section headers.
class SideTile final : public QAbstractButton {
  Q_OBJECT
 public:
  // Given at construction with no setter, so a tile keeps one kind for its whole life.
  enum class Kind { Tile, Danger, SectionHeader };
  SideTile(Kind kind, const QString& title, const QString& icon, QWidget* parent = nullptr);
  void setSelected(bool s);
  void setCollapsed(bool c);
  void setSectionOpen(bool open);
  bool selected() const { return m_selected; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Kind m_kind;
  QString m_icon;
  bool m_selected = false;
  bool m_collapsed = false;
  bool m_open = false;
};

// An entry of an open section.
class SideSubTile final : public QAbstractButton {
  Q_OBJECT
 public:
  SideSubTile(const ShellItem& item, QWidget* parent = nullptr);
  // Returns a reference into the tile; copy it if it must outlive the tile.
  const QString& key() const { return m_key; }
  void setSelected(bool s);
  bool selected() const { return m_selected; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_key;
  QString m_icon;
  bool m_selected = false;
};

class ShellSidebar final : public QFrame {
  Q_OBJECT
 public:
  enum class Form { Fixed, Drawer };
  ShellSidebar(StoreShellERP* shell, Form form, QWidget* parent = nullptr);
  void sync();
  bool collapsedForm() const;

 private:
  void act(const std::function<void()>& action);
  StoreShellERP* m_shell;
  Form m_form;
  ShellAvatar* m_avatar;
  QWidget* m_fullHeader;
  QLabel* m_name;
  QLabel* m_role;
  QToolButton* m_expand;
  QList<QLabel*> m_groupTitles;
  QList<QWidget*> m_groupGaps;
  QList<SideTile*> m_primaryTiles;
  // Ties one section's key to its header, its body and the entries inside, so a lookup by key
  // reaches all of them together.
  struct SectionWidgets {
    QString key;
    SideTile* header;
    QWidget* body;
    QList<SideSubTile*> tiles;
  };
  QList<SectionWidgets> m_sectionWidgets;
  SideTile* m_branchTile;
  SideTile* m_profileTile;
  SideTile* m_logoutTile;
  QScrollArea* m_scroll;
};

// The mobile drawer: a dimmed backdrop and the sidebar at the start edge.
class ShellDrawer final : public QWidget {
  Q_OBJECT
 public:
  explicit ShellDrawer(StoreShellERP* shell);
  ShellSidebar* sidebar() const { return m_sidebar; }
  void open();
  void close();
  // There is no separate open flag: visibility is the state. A drawer inside a hidden window
  // therefore also reports closed.
  bool isOpen() const { return isVisible(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void place();
  ShellSidebar* m_sidebar;
};
