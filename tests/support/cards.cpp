/*
 * Finds a list card by the exact text of its title label, then works from that label to the card's
 * buttons and options menu. Each helper builds on the one before, and a card or button that isn't
 * found comes back as nullptr or false.
 */
#include "support/cards.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

namespace testutil {

QToolButton* cardButton(QWidget* root, const QString& name, const char* objectName, CardsSeen seen) {
  for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("cardName"))) {
    if ((seen == CardsSeen::ShownOnly && !label->isVisible()) || label->text() != name) continue;
    // Climbs from the title until an ancestor holds a button of that name, so the nesting between
    // label and button doesn't matter.
    for (QWidget* p = label->parentWidget(); p; p = p->parentWidget())
      if (auto* b = p->findChild<QToolButton*>(QString::fromLatin1(objectName))) return b;
  }
  return nullptr;
}

QMenu* cardMenu(QWidget* root, const QString& name, CardsSeen seen) {
  QToolButton* button = cardButton(root, name, "optionsButton", seen);
  return button ? button->menu() : nullptr;
}

QStringList menuTexts(QMenu* menu) {
  QStringList texts;
  // A null menu gives an empty list, so cardMenu's result can be passed straight in.
  if (menu)
    for (QAction* a : menu->actions()) texts << a->text();
  return texts;
}

bool triggerCardItem(QWidget* root, const QString& card, const QString& item, CardsSeen seen) {
  QMenu* menu = cardMenu(root, card, seen);
  if (!menu) return false;
  for (QAction* a : menu->actions()) {
    if (a->text() == item) {
      a->trigger();
      return true;
    }
  }
  return false;
}

}  // namespace testutil
