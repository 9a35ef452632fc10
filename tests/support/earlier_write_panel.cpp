/*
 * Reads and presses the wait panel the way a user would, finding it among the application's
 * visible dialogs by object name. Its wording is checked against the texts the kit itself builds,
 * so no copy of them is kept here. The reading helpers take the panel as it is at that moment;
 * waitEarlierWritePanel and stopWaiting wait for one.
 */
#include "support/earlier_write_panel.h"

#include "support/widget_helpers.h"
#include "ui/kit/unknown_outcome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

namespace testutil {

QDialog* shownEarlierWritePanel() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QLatin1String("earlierWritePanel"))
      return d;
  return nullptr;
}

QDialog* waitEarlierWritePanel(int timeoutMs) {
  QDialog* found = nullptr;
  pauseUntil([&] { return (found = shownEarlierWritePanel()) != nullptr; }, timeoutMs);
  return found;
}

QString earlierWriteText() {
  QDialog* panel = shownEarlierWritePanel();
  QLabel* text = panel ? panel->findChild<QLabel*>(QStringLiteral("earlierWriteText")) : nullptr;
  return text ? text->text() : QString();
}

int earlierWriteSeconds() {
  const QString text = earlierWriteText();
  // The seconds are the only number the waiting text holds.
  const QString head = kit::unknown::mayStillArrive(QStringLiteral("\x01"), 0).section(QLatin1Char('\x01'), 0, 0);
  // `head` is the kit's wording up to the marker character passed as its first argument. A panel
  // saying anything else gives -1, even if its text holds digits.
  if (text.isEmpty() || !text.startsWith(head)) return -1;
  // One and two are words ("ثانية واحدة", "ثانيتين"), not digits: read the count as the kit writes it.
  for (int seconds = 1; seconds <= 2; ++seconds)
    if (text.contains(kit::unknown::withinSeconds(seconds))) return seconds;
  // From three on the count is in digits, and the first run of them is taken.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+)")).match(text);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

bool stopWaiting(int timeoutMs) {
  // Guarded, as the panel may be deleted once its button is pressed; a deleted panel counts as
  // closed below.
  QPointer<QDialog> panel = waitEarlierWritePanel(timeoutMs);
  if (!panel) return false;
  auto* stop = panel->findChild<QAbstractButton*>(QStringLiteral("stopWaitingButton"));
  if (!stop || stop->text() != kit::unknown::stopWaiting()) return false;
  click(stop);
  return waitUntil([&] { return !panel || !panel->isVisible(); }, timeoutMs);
}

}  // namespace testutil
