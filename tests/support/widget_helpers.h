#pragma once
// Helpers for driving real widgets in tests.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <source_location>

#include "support/wait_time.h"

class QAbstractButton;
class QAbstractScrollArea;
class QComboBox;
class QDialog;
class QImage;
class QLabel;
class QLineEdit;
class TestServer;

namespace testutil {
// Fresh preference store in a temp file, token in memory, base URL at `server`, no notices kept.
void resetApp(TestServer* server = nullptr);
// A new loopback server the app talks to, with fresh settings (resetApp).
std::unique_ptr<TestServer> freshServer();
// Processes events until `pred` holds or the time runs out; false when it ran out. What follows a
// wait relies on its condition, so its result is read: QVERIFY(waitUntil(...)), or `held` in a
// helper that returns a value. The two ways below are for waits whose outcome is left on purpose.
[[nodiscard]] bool waitUntil(const std::function<bool()>& pred, int timeoutMs = kWaitMs);
// Processes events until `pred` holds or the time runs out, for a step whose outcome the test
// reads by other means right after (a tap tried again, a question that may or may not come).
void pauseUntil(const std::function<bool()>& pred, int timeoutMs);
// Processes events for `ms`: a fixed pause, only where the test then shows that nothing followed
// (no request went, no dialog opened, nothing touched a closed screen).
void pause(int ms);
// For a helper that returns a value, where QVERIFY cannot be used: a wait (or step) that did not
// hold fails the running test at the caller's line. Gives `result` back.
bool held(bool result, const char* what = "the wait", std::source_location where = std::source_location::current());

// The shown widget of type T (the last one found), once one shows; nullptr when none does.
template <typename T>
T* shownOne(int timeoutMs = kWaitMs) {
  T* found = nullptr;
  pauseUntil([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found = t;
    return found != nullptr;
  }, timeoutMs);
  return found;
}
// The visible widget named `object` whose nearest ancestor showing `text` holds it.
template <typename W>
W* controlNear(QWidget* root, const QString& text, const char* object) {
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text() != text) continue;
    for (QWidget* p = label->parentWidget(); p && p != root; p = p->parentWidget())
      if (W* w = p->findChild<W*>(QString::fromLatin1(object)); w && w->isVisible()) return w;
  }
  return nullptr;
}
// Every request of the app answered and its answer handled, with what the answers posted run
// (none may be held by the server): what the app does with them is done, however slow the machine.
// The wait to put before a check that an answer changed nothing or that nothing more was sent.
[[nodiscard]] bool answersHandled(int timeoutMs = kWaitMs);
// The same once `server` holds nothing back either: after a screen closed with its answers held,
// they have reached it and whatever it did with them is done.
[[nodiscard]] bool answersHandled(const TestServer& server, int timeoutMs = kWaitMs);
// The same while `server` still holds some: every request still out is one it holds, and the
// answers released so far are handled.
[[nodiscard]] bool onlyHeldOut(const TestServer& server, int timeoutMs = kWaitMs);
// The same against a server that holds `held` requests the app still waits for (the demo
// backend's hold): no other request is out.
[[nodiscard]] bool onlyHeldOut(int held, int timeoutMs = kWaitMs);
// Runs what is waiting to be laid out, and what that posts in turn, however slowly the machine
// goes: geometry read next is the settled one.
void settleLayouts();
// Scrolls `area` to its end, again whenever its range grows (rows laid out late), until `done`.
[[nodiscard]] bool scrollToEndUntil(QAbstractScrollArea* area, const std::function<bool()>& done, int timeoutMs = kWaitMs);
// First visible button / label / field under `root` whose text contains `text`.
QAbstractButton* findButton(QWidget* root, const QString& text);
QLabel* findLabel(QWidget* root, const QString& text);
QList<QLabel*> labelsContaining(QWidget* root, const QString& text);
bool hasText(QWidget* root, const QString& text);  // any visible label/button shows it
QLineEdit* findField(QWidget* root, const QString& placeholderOrObjectName);
// The notices shown so far in the window of `w` (in order), and whether each was a success.
QStringList toastTexts();
QList<bool> toastKinds();
void clearToasts();
// Grabs a widget to PNG (the gallery and failing tests).
bool grabToPng(QWidget* w, const QString& path);
// The image encoded as PNG, as a file or a server would hold it.
QByteArray pngBytes(const QImage& image);
// Clicks a button and processes events.
void click(QAbstractButton* b);
// Types `text` into `w` key by key, as the user does (any script: each character goes as the key
// event's text), so the edits count as the user's.
void typeText(QWidget* w, const QString& text);
// The confirmation dialog (showConfirmDialog) once one is shown; nullptr when none opens in time.
QWidget* shownConfirm(int timeoutMs = kWaitMs);
// Presses `button` in the shown confirmation dialog; false when none opened.
bool answerConfirm(const QString& button, int timeoutMs = kWaitMs);
// The confirmation on screen (showConfirm, showConfirmDialog and the leave check's question), or
// nullptr when none is open; waitConfirm waits for one.
QDialog* visibleConfirm();
QDialog* waitConfirm(int timeoutMs = kWaitMs);
// Answers the open confirmation with its button `text` ("تجاهل", "إلغاء", "تأكيد", ...); false
// when no confirmation with that button came.
// Picks entry `index` of a drop-down the way a user does: opens its list and takes the entry,
// also when it is the entry already shown.
void choose(QComboBox* box, int index);
// Row layouts under `root` that run right to left inside a right-to-left widget: such a row is
// mirrored twice and shows its items in reverse order. Empty when none.
QStringList doublyMirroredRows(QWidget* root);
// Visible widgets under `root` that do not show what they hold: a one-line label narrower than
// its text (neither elided nor wrapped), a button narrower than its text and icon, a field
// squeezed below its height or too narrow for its whole hint, a drop-down too narrow for the
// entry it shows, a widget reaching outside its parent (scrolled contents aside, unless
// they are wider than a scroll area that never scrolls sideways).
QStringList clippedWidgets(QWidget* root);
// What self-painted widgets and delegates under `root` drew wrong (they report their texts and
// controls while `root` is painted): a text cut by its room, a text or control reaching out of
// its card or row, a text drawn over another text or partly over a control.
QStringList paintedFaults(QWidget* root);
// Visible scroll areas under `root` (root included) showing a sideways scroll bar, other than
// those marked with the property "scrollsSideways" (a strip of chips meant to be dragged).
QStringList sidewaysScrollBars(QWidget* root);
// The characters of `text` from left to right as a right-to-left label lays them out (after the
// app's direction rule, as labels draw), direction marks left out.
QString readFromTheLeft(const QString& text, const QFont& font = {});
// Whether a number field's line keeps what it holds ("-5") left to right, also after the key that
// turns a line right to left (Ctrl with the right Shift on Windows), and stands at its start (the
// right): each character's caret to the right of the one before.
bool readsLeftToRight(QLineEdit* line);
}  // namespace testutil
