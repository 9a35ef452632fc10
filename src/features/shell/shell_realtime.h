#pragma once
// The shell's two uses of the realtime connection, kept in one place: the unread-chat
// subscription at start and the shutdown at sign-out.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

namespace ShellRealtime {
// Calls onMessage once per new customer message on the user's channel while `context` lives.
void subscribeToUserMessages(QObject* context, std::function<void(const Json&)> onMessage, qint64 userId);
// Closes the connection; never fails.
QCoro::Task<> dispose();
}  // namespace ShellRealtime
