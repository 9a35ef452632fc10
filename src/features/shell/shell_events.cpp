/*
 * Reads the profile from the server and passes it on, to the shell by a signal and to the memory
 * of writes through kit::sawRecord. Both read functions run through readProfileAnswer, which
 * filters the answer with profilePayload and calls tell() only when a profile came out. The branch
 * switch target uses such a read before sending, to stop or to skip a switch that is already in
 * force.
 */
#include "features/shell/shell_events.h"

#include "core/json.h"
#include "core/api_client.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/ui_components.h"

#include <QWidget>

namespace {
const QString kBranchPart = QStringLiteral("active_branch");
int readsOut = 0;
}  // namespace

ShellEvents& ShellEvents::instance() {
  static ShellEvents events;
  return events;
}

// The signal goes first, so its receivers have the profile before the memory judges it. The
// previous flag and screen are put back, not cleared, so a tell() nested in another leaves the
// outer one's state intact.
void ShellEvents::tell(const Json& profile, QObject* shownBy) {
  Q_EMIT profileRead(profile);
  const bool outer = m_telling;
  const QPointer<QObject> outerShownBy = m_toldShownBy;
  m_telling = true;
  m_toldShownBy = shownBy;
  kit::sawRecord(kProfilePath, &profile);
  m_telling = outer;
  m_toldShownBy = outerShownBy;
}

std::optional<Json> profilePayload(const Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const Json& status = json::at(answer, "status");
  // false and 0 are different JSON values, so each is compared; an answer without a status passes.
  if (status == Json(false) || status == Json(0)) return std::nullopt;
  const Json& data = json::at(answer, "data");
  if (data.is_null()) return Json::object();
  if (!data.is_object()) return std::nullopt;
  return data;
}

QCoro::Task<ProfileRead> readProfileAnswer(QObject* shownBy) {
  // The screen may close during the request; tell() then gets null instead of a dangling pointer.
  QPointer<QObject> shower(shownBy);
  // Counting in constructor and destructor keeps readsOut right however the coroutine ends, also
  // when its frame is destroyed while suspended.
  struct Out {
    Out() { ++readsOut; }
    ~Out() { --readsOut; }
  } out;
  auto reading = ApiClient::getClient()->get(kProfilePath);
  const ApiResult result = co_await reading;
  std::optional<Json> profile;
  if (result.ok()) profile = profilePayload(result.body());
  if (profile) ShellEvents::instance().tell(*profile, shower);
  co_return ProfileRead(result, std::move(profile));
}

QCoro::Task<std::optional<Json>> readProfile(QObject* shownBy) {
  auto reading = readProfileAnswer(shownBy);
  ProfileRead read = co_await reading;
  co_return std::move(read.profile);
}

bool profileReadOut() { return readsOut > 0; }

kit::Reread branchSwitchTarget(std::optional<qint64> branchId) {
  // Without a record the switch never counts as landed, not even one to the general view.
  kit::Reread target = kit::Reread::single(kit::Change::Switch, kProfilePath, [branchId](const Json* data) {
    return data && lenient::integerFromText(json::at(*data, "active_branch_id")) == branchId;
  });
  target.part(kBranchPart);
  // Proven only by a change: the profile is read just before it goes, and a branch the server
  // works in already is not sent.
  target.readyBy([branchId](QPointer<QWidget> sender, ApiRequest) -> QCoro::Task<kit::Prepared> {
    auto reading = readProfile(sender.data());
    const std::optional<Json> profile = co_await reading;
    if (!profile) {
      if (sender) showToast(sender, kit::unknown::readBeforeFailed(), false);
      co_return kit::Prepared{kit::Ready::Stop};
    }
    if (lenient::integerFromText(json::at(*profile, "active_branch_id")) == branchId) co_return kit::Prepared{kit::Ready::Held};
    co_return kit::Prepared{};
  });
  return target;
}

// Uses the same kBranchPart as target.part() above, so key and target name the same setting.
QString branchSwitchKey() { return kProfilePath + QLatin1Char('#') + kBranchPart; }
