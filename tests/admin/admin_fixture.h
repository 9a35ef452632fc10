#pragma once
// Shared driving of the store-administration screens: a window with a page stack, the cards'
// option menus, the confirmation dialog and the filter drop-downs.

#include "ui/ui_components.h"
#include "support/cards.h"
#include "support/page_window.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>

namespace admintest {

using Window = testutil::PageWindow;

using testutil::setAnswer;

// The option menu of the card that shows `name` (cards of an earlier answer may still await deletion).
inline QMenu* menuOf(QWidget* root, const QString& name) {
  return testutil::cardMenu(root, name, testutil::CardsSeen::ShownOnly);
}
using testutil::menuTexts;
inline bool trigger(QWidget* root, const QString& card, const QString& item) {
  return testutil::triggerCardItem(root, card, item, testutil::CardsSeen::ShownOnly);
}

// Chooses `text` in the drop-down named `caption`, as a user would.
inline bool choose(QWidget* root, const QString& caption, const QString& text) {
  auto* box = root->findChild<QComboBox*>(caption);
  if (!box) return false;
  const int index = box->findText(text);
  if (index < 0) return false;
  box->setCurrentIndex(index);
  Q_EMIT box->activated(index);
  return true;
}

}  // namespace admintest
