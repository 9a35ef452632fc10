#pragma once
// Shared driving of the finance screens: a window with a page stack (from the admin tests), the
// date picker, the confirmation dialog and a form pushed on the stack.

#include "admin/admin_fixture.h"
#include "support/screen_test.h"
#include "support/test_main.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>

namespace financetest {

using admintest::setAnswer;
using admintest::Window;

using testutil::ok;

// Picks `day` in the date picker that `open` brings up (or cancels it when `day` is invalid).
inline bool pickDay(QWidget* root, QDate day) {
  QDialog* dialog = nullptr;
  if (!testutil::waitUntil([&] { return (dialog = root->window()->findChild<QDialog*>("date_picker_dialog")) && dialog->isVisible(); }))
    return false;
  if (day.isValid()) {
    dialog->findChild<QCalendarWidget*>()->setSelectedDate(day);
    dialog->accept();
  } else {
    dialog->reject();
  }
  return true;
}

// Answers the shared confirmation dialog.
inline bool answerConfirm(bool yes) {
  QDialog* dialog = testutil::waitConfirm();
  if (!dialog) return false;
  QAbstractButton* b = testutil::findButton(dialog, yes ? QStringLiteral("تأكيد") : QStringLiteral("إلغاء"));
  if (!b) return false;
  testutil::click(b);
  return true;
}

// The page on top of the window's stack, as `T`, once it is there.
template <typename T>
T* topAs(Window& w) {
  T* page = nullptr;
  return testutil::waitUntil([&] { return (page = qobject_cast<T*>(w.nav->top())) != nullptr; }) ? page : nullptr;
}

}  // namespace financetest
