#pragma once
// Kinds of writes driven through their real screens and forms against the demo backend, and what
// each costs in requests: the reads before and after a write on a healthy server, and the reads
// that settle a write whose answer never came (the backend holds it until it is let go). The test
// of write costs and the benchmark of the same share them.

#include "support/demo_backend.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Navigator;
class QWidget;

namespace writekinds {

// One kind of write: its screen, a new record of its own values, and the buttons a user presses.
struct Kind {
  QString name;
  // The write's method and path, as the backend's hold fault names it.
  QString write;
  // Shows the screen in `nav` and waits for its first load; false when it did not load.
  std::function<bool(Navigator& nav)> open;
  // Opens the form and types a new record whose values carry `n`; false when it did not show.
  std::function<bool(Navigator& nav, int n)> fill;
  std::function<void()> press;  // the save
  std::function<void()> check;  // "تحقق" while the outcome is unknown
  std::function<bool()> held;   // the outcome is unknown and nothing is out
  std::function<bool()> gone;   // the form or dialog has closed
  QStringList screenLoads;      // the requests of the screen's first load (see open())
};

// Customer, staff user, party, a party whose name a thousand others hold, income and wallet credit.
QList<std::shared_ptr<Kind>> all();

// Shows the kind's screen (Kind::open) and notes what its load asks.
bool open(DemoBackend& backend, Kind& kind, Navigator& nav);

struct Cost {
  bool ok = false;
  QString failure;
  int readsBefore = 0;  // reads between the press and the write
  int readsAfter = 0;   // reads after the write, the screen's own return included
  int writes = 0;
  // After an unknown outcome: reads from the press to the proof, the screen's own loads left out,
  // and the loads of the screen's list after it (one when each thing is read once).
  int settleReads = 0;
  int screenReads = 0;
  double seconds = 0;  // from the press to the form gone and every answer handled
  QStringList log;     // every request of the measure
};

// A new record on a healthy server: pressed, saved, the form gone and every answer handled.
Cost healthy(DemoBackend& backend, Kind& kind, Navigator& nav, int n);
// A new record whose write the backend holds past the client's time-out, then lets go; "تحقق"
// finds it.
Cost unknown(DemoBackend& backend, Kind& kind, Navigator& nav, int n, int clientTimeoutMs = 1500);

}  // namespace writekinds
