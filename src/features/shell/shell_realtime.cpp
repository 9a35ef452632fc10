/*
 * Passes the shell's realtime calls straight on to the one shared RealtimeService.
 */
#include "features/shell/shell_realtime.h"

#include "core/realtime_service.h"

namespace ShellRealtime {

void subscribeToUserMessages(QObject* context, std::function<void(const Json&)> onMessage, qint64 userId) {
  RealtimeService::instance().subscribeToUserMessages(context, std::move(onMessage), userId);
}

// Never suspends: the connection is already disposed when the call returns.
QCoro::Task<> dispose() {
  RealtimeService::instance().disposeRealtime();
  co_return;
}

}  // namespace ShellRealtime
