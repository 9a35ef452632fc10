#pragma once
// The shell's navigation table: the five primary tabs, the ten sidebar sections and the
// account entry. Screens are looked up in ShellRegistry by the entry key, so an area that is
// not built yet leaves its entry without a builder (opening it does nothing).

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

struct ShellItem {
  QString key;
  QString title;
  QString icon;  // Material icon name for appIcon()
  bool isPrimary = false;
  std::optional<int> tabIndex;
  std::function<QWidget*()> builder;  // empty: nothing to open
};

struct ShellSection {
  QString key;
  QString title;
  QString icon;
  QList<ShellItem> items;
  bool initiallyOpen = false;
};

namespace ShellTable {
constexpr int kTabCount = 5;
QList<ShellItem> primaryItems();
QList<ShellSection> sections();
ShellItem editProfileItem();
// The tab titles, the same texts as the primary entries' titles.
QString tabTitle(int index);
// Registry key of the primary tab's screen ("home", "products_tab", ...).
QString tabKey(int index);
}  // namespace ShellTable
