#pragma once
// A window with a page stack for driving the stock screens against the TestServer.

#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"
#include "ui/ui_components.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace stocktest {

struct Window {
  std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
  Navigator* nav = nullptr;
  Window() {
    widget->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(widget.get());
    layout->setContentsMargins(0, 0, 0, 0);
    nav = new Navigator;
    layout->addWidget(nav);
    widget->resize(900, 800);
    widget->show();
  }
};

inline Json ok(const Json& data) {
  Json body = Json::object();
  body["status"] = true;
  body["data"] = data;
  return body;
}

inline void setAnswer(TestServer& server, const QByteArray& method, const QString& path, const Json& body, int status = 200) {
  server.onHandler(method, path, [body, status](const RecordedRequest&) { return ScriptedAnswer::json(body, status); });
}

inline QString bodyOf(const RecordedRequest& r) { return QString::fromUtf8(r.body); }

// The options menu of the card whose title is `name`.
inline QMenu* menuOf(QWidget* root, const QString& name) {
  for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("cardName"))) {
    if (label->text() != name) continue;
    for (QWidget* p = label->parentWidget(); p; p = p->parentWidget())
      if (auto* b = p->findChild<QToolButton*>(QStringLiteral("optionsButton"))) return b->menu();
  }
  return nullptr;
}

inline bool trigger(QWidget* root, const QString& card, const QString& item) {
  QMenu* menu = menuOf(root, card);
  if (!menu) return false;
  for (QAction* a : menu->actions())
    if (a->text() == item) {
      a->trigger();
      return true;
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

}  // namespace stocktest
