#include "features/shell/shell_events.h"

ShellEvents& ShellEvents::instance() {
  static ShellEvents events;
  return events;
}
