#pragma once
// The panel a write shows while it waits for an earlier write to the same record that may still
// arrive ("earlierWritePanel"): found, read and stopped as a user sees and stops it.

#include "support/wait_time.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QDialog;

namespace testutil {

// The shown wait panel, or nullptr when none shows.
QDialog* earlierWritePanel();
// The same once one shows; nullptr when none does in time.
QDialog* waitEarlierWritePanel(int timeoutMs = kWaitMs);
// Whether no wait panel shows any more (the wait ended, or was stopped), within the time.
[[nodiscard]] bool earlierWritePanelGone(int timeoutMs = kWaitMs);
// What the shown panel says ("earlierWriteText"); empty when none shows.
QString earlierWriteText();
// The seconds the panel says are left before a read can decide the earlier write; -1 when it says
// no seconds (the bound has passed and a read is deciding) or no panel shows.
int earlierWriteSeconds();
// Whether `text` says that an earlier write may still arrive, with the seconds left (any number).
bool earlierMayStillArriveSaid(const QString& text);
// Presses "إيقاف الانتظار" on the shown panel and waits until the road has dropped it (the write
// that waited has ended, unsent); false when no panel shows within the time, or it stayed.
[[nodiscard]] bool stopWaiting(int timeoutMs = kWaitMs);

// Notes every wait panel shown while it lives, with what it said when it showed: a write that
// went with no wait is told apart from one whose wait ended before the test looked.
class EarlierWriteWatch final : public QObject {
 public:
  EarlierWriteWatch();
  ~EarlierWriteWatch() override;
  bool shown() const { return !m_texts.isEmpty(); }
  const QStringList& texts() const { return m_texts; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QStringList m_texts;
};

}  // namespace testutil
