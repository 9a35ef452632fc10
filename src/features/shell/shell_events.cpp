#include "features/shell/shell_events.h"

#include "core/json.h"

namespace {
const QString kBranchPart = QStringLiteral("active_branch");
}

ShellEvents& ShellEvents::instance() {
  static ShellEvents events;
  return events;
}

kit::Reread branchSwitchTarget(std::optional<qint64> branchId) {
  kit::Reread target = kit::Reread::single(kit::Change::Action, kProfilePath, [branchId](const Json* data) {
    return data && lenient::integerFromText(json::at(*data, "active_branch_id")) == branchId;
  });
  target.part(kBranchPart);
  return target;
}

QString branchSwitchKey() { return kProfilePath + QLatin1Char('#') + kBranchPart; }
