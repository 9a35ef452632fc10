#include "support/earlier_write.h"

#include "support/widget_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace testutil {

bool earlierWritePanelGone(int timeoutMs) { return waitUntil([] { return !shownEarlierWritePanel(); }, timeoutMs); }

bool stopWaitingUntilDropped(int timeoutMs) {
  QPointer<QDialog> panel = waitEarlierWritePanel(timeoutMs);
  // The panel hides on the press; the road deletes it once the write that waited has ended.
  return panel && stopWaiting(timeoutMs) && waitUntil([&] { return !panel; }, timeoutMs);
}

EarlierWriteWatch::EarlierWriteWatch() { qApp->installEventFilter(this); }

EarlierWriteWatch::~EarlierWriteWatch() { qApp->removeEventFilter(this); }

bool EarlierWriteWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("earlierWritePanel")) {
    // The panel says what it waits for before it shows.
    auto* text = watched->findChild<QLabel*>(QStringLiteral("earlierWriteText"));
    m_texts.append(text ? text->text() : QString());
  }
  return false;
}

}  // namespace testutil
