#pragma once
// A window with a page stack for the delivery screens, and small finders for their sheets and
// dialogs.

#include "ui/navigator.h"
#include "ui/ui_components.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QVBoxLayout>

namespace delivery_test {

struct Window {
  QWidget widget;
  Navigator* nav;
  explicit Window(int width = 1000, int height = 760) {
    widget.setLayoutDirection(Qt::RightToLeft);
    auto* l = new QVBoxLayout(&widget);
    l->setContentsMargins(0, 0, 0, 0);
    nav = new Navigator(&widget);
    l->addWidget(nav);
    widget.resize(width, height);
    widget.show();
  }
  template <typename T>
  T* open(T* screen) {
    nav->replaceAll(screen);
    return screen;
  }
};

inline BottomSheet* openSheet(QWidget* window) {
  BottomSheet* found = nullptr;
  testutil::waitUntil([&] {
    for (BottomSheet* s : window->findChildren<BottomSheet*>())
      if (s->isVisible()) found = s;
    return found != nullptr;
  }, 3000);
  return found;
}

inline bool noSheet(QWidget* window) {
  return testutil::waitUntil([&] {
    for (BottomSheet* s : window->findChildren<BottomSheet*>())
      if (s->isVisible()) return false;
    return true;
  }, 3000);
}

inline QDialog* openDialog(const QString& objectName) {
  QDialog* found = nullptr;
  testutil::waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == objectName) found = d;
    return found != nullptr;
  }, 3000);
  return found;
}

}  // namespace delivery_test
