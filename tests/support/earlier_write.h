#pragma once
// More about the wait panel (earlier_write_panel.h): when it has gone, stopping it until the write
// that waited has ended, and whether one showed at all.

#include "support/earlier_write_panel.h"
#include "support/wait_time.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace testutil {

// Whether no wait panel shows any more (the wait ended, or was stopped), within the time.
[[nodiscard]] bool earlierWritePanelGone(int timeoutMs = kWaitMs);
// Presses "إيقاف الانتظار" (stopWaiting) and waits until the road has dropped the panel: then the
// write that waited has ended, unsent, and its screen takes presses again. False when no panel
// showed, or it stayed.
[[nodiscard]] bool stopWaitingUntilDropped(int timeoutMs = kWaitMs);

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
