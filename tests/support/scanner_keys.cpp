#include "support/scanner_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest/qtestkeyboard.h>

namespace {

// The keys' own clock, far from the time of keys the tests send without one (those are timed on
// arrival): a burst never runs on from such a key. Each burst starts well after the last.
quint64 nextScannerBurstAt() {
  static quint64 at = 1'000'000'000;
  at += 10'000;
  return at;
}

bool scannerShifts(QChar c) { return c.isUpper() || QStringView(u"~!@#$%^&*()_+{}|:\"<>?").contains(c); }

int scannerKeyOf(QChar c) {
  if (c.isLetter() && c.unicode() < 128) return Qt::Key_A + (c.toUpper().unicode() - 'A');
  return c.unicode();  // digits and ASCII signs: Qt's key codes are their own code points
}

// A key going down or up at the widget that has the keyboard, as the window system sends it: a
// press passes the shortcut check first.
void sendScannerKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text, quint64 at) {
  QWidget* to = QApplication::focusWidget();
  if (!to) to = QApplication::activeWindow();
  if (!to) return;
  if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(to, at, key, modifiers, text)) return;
  QKeyEvent event(type, key, modifiers, text);
  event.setTimestamp(at);
  QCoreApplication::sendEvent(to, &event);
}

void scannerClick(int key, Qt::KeyboardModifiers modifiers, const QString& text, quint64 at) {
  sendScannerKey(QEvent::KeyPress, key, modifiers, text, at);
  sendScannerKey(QEvent::KeyRelease, key, modifiers, text, at);
}

}  // namespace

void testutil::scannerTypes(const QString& code, int msPerKey) {
  quint64 at = nextScannerBurstAt();
  for (const QChar c : code) {
    const bool shift = scannerShifts(c);
    if (shift) sendScannerKey(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString(), at);
    scannerClick(scannerKeyOf(c), shift ? Qt::ShiftModifier : Qt::NoModifier, QString(c), at);
    if (shift) sendScannerKey(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, QString(), at);
    // The interface runs between two keys, as it does while a scanner types.
    QCoreApplication::processEvents();
    at += quint64(msPerKey);
  }
  scannerClick(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), at);
  QCoreApplication::processEvents();
}
