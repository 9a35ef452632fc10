#pragma once
// A window with a page stack for the delivery screens, and small finders for their sheets and
// dialogs.

#include "core/api_client.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/navigator.h"
#include "ui/ui_components.h"
#include "support/held_save.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <functional>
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
  return testutil::waitUntil([&] {
    for (BottomSheet* s : window->findChildren<BottomSheet*>())
      if (s->isVisible()) found = s;
    return found != nullptr;
  }, 3000) ? found : nullptr;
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
  return testutil::waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == objectName) found = d;
    return found != nullptr;
  }, 3000) ? found : nullptr;
}


// A create held past the client's time-out, stored by the server only later (the list answers
// `stored` from then on): "تحقق" before that keeps the sheet held with what was typed and says it
// may still arrive; after it,
// "تحقق" finds the record, the sheet closes and the list shows it once. Nothing is sent twice.
inline void checkHeldCreate(TestServer& server, QWidget* window, kit::FormHost* form, LabeledField* nameField,
                            const QString& listPath, const Json& stored, std::function<const Json&()> rows) {
  const QString name = nameField->text();
  ScriptedAnswer held = ScriptedAnswer::json(Json{{"status", true}});
  held.hang = true;
  server.on("POST", listPath, held);
  ApiClient::setTimeouts(600);
  testutil::click(form->saveButton());
  QVERIFY(testutil::waitUntil([&] { return form->outcomeUnknown() && !form->saving(); }, 8000));
  ApiClient::setTimeouts(0);
  QVERIFY(form->checkButton()->isVisible());
  testutil::click(form->checkButton());
  QVERIFY(testutil::waitUntil([&] { return !form->saving(); }));
  QVERIFY(form->isVisible() && form->outcomeUnknown());
  QVERIFY(testutil::mayStillArriveSaid(form->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"))->text()));
  QCOMPARE(nameField->text(), name);

  testutil::setAnswer(server, "GET", listPath, stored);
  testutil::click(form->checkButton());
  QVERIFY(noSheet(window));
  QVERIFY(testutil::waitUntil([&] {
    int n = 0;
    for (const Json& row : rows()) n += json::text(json::at(row, "name")) == name;
    return n == 1;
  }));
  QCOMPARE(server.count("POST", listPath), 1);
}

}  // namespace delivery_test
