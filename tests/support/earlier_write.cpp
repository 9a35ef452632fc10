#include "support/earlier_write.h"

#include "support/widget_helpers.h"
#include "ui/kit/unknown_outcome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

namespace testutil {

QDialog* earlierWritePanel() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QLatin1String("earlierWritePanel"))
      return d;
  return nullptr;
}

QDialog* waitEarlierWritePanel(int timeoutMs) {
  QDialog* found = nullptr;
  pauseUntil([&] { return (found = earlierWritePanel()) != nullptr; }, timeoutMs);
  return found;
}

bool earlierWritePanelGone(int timeoutMs) { return waitUntil([] { return !earlierWritePanel(); }, timeoutMs); }

QString earlierWriteText() {
  QDialog* panel = earlierWritePanel();
  auto* text = panel ? panel->findChild<QLabel*>(QStringLiteral("earlierWriteText")) : nullptr;
  return text ? text->text() : QString();
}

namespace {
// The wording around the seconds, with the seconds as a capture.
QRegularExpression mayStillArrivePattern() {
  // Any of the ways the panel names the earlier write.
  const QStringList whats = {kit::unknown::earlierChange(), kit::unknown::earlierCreate(), kit::unknown::earlierAction()};
  QStringList alternatives;
  for (const QString& what : whats) {
    const QString sample = kit::unknown::mayStillArrive(what, 987654);
    const qsizetype at = sample.indexOf(QStringLiteral("987654"));
    alternatives << QRegularExpression::escape(sample.left(at)) + QStringLiteral("(\\d+)") +
                        QRegularExpression::escape(sample.mid(at + 6));
  }
  return QRegularExpression(QStringLiteral("^(?:") + alternatives.join(QLatin1Char('|')) + QStringLiteral(")"));
}
}  // namespace

bool earlierMayStillArriveSaid(const QString& text) { return mayStillArrivePattern().match(text).hasMatch(); }

int earlierWriteSeconds() {
  const QRegularExpressionMatch m = mayStillArrivePattern().match(earlierWriteText());
  if (!m.hasMatch()) return -1;
  for (int i = 1; i <= m.lastCapturedIndex(); ++i)
    if (!m.captured(i).isEmpty()) return m.captured(i).toInt();
  return -1;
}

bool stopWaiting(int timeoutMs) {
  QPointer<QDialog> panel = waitEarlierWritePanel(timeoutMs);
  if (!panel) return false;
  auto* stop = panel->findChild<QAbstractButton*>(QStringLiteral("stopWaitingButton"));
  if (!stop || stop->text() != kit::unknown::stopWaiting()) return false;
  click(stop);
  // The road drops the panel once it has stopped the write: then what sent it has its answer.
  return waitUntil([&] { return !panel; }, timeoutMs);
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
