#include "features/shell/shell_realtime.h"

namespace ShellRealtime {

void subscribeToUserMessages(QObject* context, std::function<void(const Json&)> onMessage, qint64 userId) {
  // The realtime service is not part of this build yet: no connection, no messages.
  Q_UNUSED(context);
  Q_UNUSED(onMessage);
  Q_UNUSED(userId);
}

QCoro::Task<> dispose() { co_return; }

}  // namespace ShellRealtime
