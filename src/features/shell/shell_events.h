#pragma once
// Events that screens outside the shell raise for it. The branches screen switches the working
// branch on the server; the shell then reads its profile again so its header names that branch.

#include "core/collections.h"
#include "core/json.h"
#include "ui/kit/write_road.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class ShellEvents final : public QObject {
  Q_OBJECT
 public:
  static ShellEvents& instance();

 Q_SIGNALS:
  // The server's working branch was changed by a screen other than the shell's own switch.
  void workingBranchChanged();
  // A screen read the profile (to see whether a switch landed): the shell shows it as read.
  void profileRead(const Json& profile);

 private:
  ShellEvents() = default;
};

// The profile, which names the server's working branch.
inline const QString kProfilePath = collections::profile();
// The profile in an answer: `data` when an object, {} when absent; nullopt for any other type and
// for an answer the server marked refused (`"status": false` or 0), whatever it carries.
std::optional<Json> profilePayload(const Json& answer);
// Reads the profile and tells the app's memory of writes what it holds; nullopt when the read
// failed or was refused.
QCoro::Task<std::optional<Json>> readProfile();
// A switch of the working branch as the write road remembers it, whichever screen sent it: one
// setting of the profile, landed once a read of the profile names `branchId` (none: the general
// view). The caller adds its own read.
kit::Reread branchSwitchTarget(std::optional<qint64> branchId);
// The key of that target, for the marks of a switch whose answer never came.
QString branchSwitchKey();
