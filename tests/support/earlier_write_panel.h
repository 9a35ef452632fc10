#pragma once
// The panel a write shows while it waits for an earlier write to the same record that may still
// arrive (see ui/kit/write_road.h): its text, the seconds it shows, and "إيقاف الانتظار".

#include "support/wait_time.h"

#include <QString>

class QDialog;

namespace testutil {

// The wait panel on screen, or nullptr when none is open; waitEarlierWritePanel waits for one.
QDialog* shownEarlierWritePanel();
QDialog* waitEarlierWritePanel(int timeoutMs = kWaitMs);
// What the open panel says (empty when none is open).
QString earlierWriteText();
// The seconds left that the open panel shows; -1 when none is open or it shows none (past the
// bound, a read decides).
int earlierWriteSeconds();
// Presses "إيقاف الانتظار" on the panel once one opens and waits for it to close; false when none
// opened or it stayed.
bool stopWaiting(int timeoutMs = kWaitMs);

}  // namespace testutil
