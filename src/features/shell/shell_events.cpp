#include "features/shell/shell_events.h"

#include "core/json.h"
#include "core/api_client.h"

namespace {
const QString kBranchPart = QStringLiteral("active_branch");
}

ShellEvents& ShellEvents::instance() {
  static ShellEvents events;
  return events;
}

std::optional<Json> profilePayload(const Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const Json& status = json::at(answer, "status");
  if (status == Json(false) || status == Json(0)) return std::nullopt;
  const Json& data = json::at(answer, "data");
  if (data.is_null()) return Json::object();
  if (!data.is_object()) return std::nullopt;
  return data;
}

QCoro::Task<std::optional<Json>> readProfile() {
  auto reading = ApiClient::getClient()->get(kProfilePath);
  const ApiResult result = co_await reading;
  std::optional<Json> data;
  if (result.ok()) data = profilePayload(result.body());
  if (data) kit::sawRecord(kProfilePath, &*data);
  co_return data;
}

kit::Reread branchSwitchTarget(std::optional<qint64> branchId) {
  kit::Reread target = kit::Reread::single(kit::Change::Switch, kProfilePath, [branchId](const Json* data) {
    return data && lenient::integerFromText(json::at(*data, "active_branch_id")) == branchId;
  });
  target.part(kBranchPart);
  return target;
}

QString branchSwitchKey() { return kProfilePath + QLatin1Char('#') + kBranchPart; }
