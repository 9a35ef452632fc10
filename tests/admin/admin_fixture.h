#pragma once
// Shared driving of the store-administration screens: a window with a page stack, the cards'
// option menus, the confirmation dialog and the filter drop-downs.

#include "ui/navigator.h"
#include "ui/ui_components.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace admintest {

struct Window {
  std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
  Navigator* nav = nullptr;
  Window() {
    auto* layout = new QVBoxLayout(widget.get());
    layout->setContentsMargins(0, 0, 0, 0);
    nav = new Navigator;
    layout->addWidget(nav);
    widget->resize(900, 800);
    widget->show();
  }
};

// The answer for method + path from now on, replacing any earlier one.
inline void setAnswer(TestServer& server, const QByteArray& method, const QString& path, const Json& body, int status = 200) {
  server.onHandler(method, path, [body, status](const RecordedRequest&) { return ScriptedAnswer::json(body, status); });
}

// The option menu of the card that shows `name`.
inline QMenu* menuOf(QWidget* root, const QString& name) {
  for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("cardName"))) {
    if (!label->isVisible() || label->text() != name) continue;
    for (QWidget* p = label->parentWidget(); p; p = p->parentWidget()) {
      if (auto* b = p->findChild<QToolButton*>(QStringLiteral("optionsButton"))) return b->menu();
    }
  }
  return nullptr;
}

inline QStringList menuTexts(QMenu* menu) {
  QStringList texts;
  if (menu)
    for (QAction* a : menu->actions()) texts << a->text();
  return texts;
}

inline bool trigger(QWidget* root, const QString& card, const QString& item) {
  QMenu* menu = menuOf(root, card);
  if (!menu) return false;
  for (QAction* a : menu->actions()) {
    if (a->text() == item) {
      a->trigger();
      return true;
    }
  }
  return false;
}

inline QDialog* confirmDialog() {
  QDialog* found = nullptr;
  testutil::waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == "confirmDialog") found = d;
    return found != nullptr;
  });
  return found;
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
