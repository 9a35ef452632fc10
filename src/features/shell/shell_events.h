#pragma once
// Events that screens outside the shell raise for it. The branches screen switches the working
// branch on the server; the shell then reads its profile again so its header names that branch.

#include "core/collections.h"
#include "core/api_client.h"
#include "core/json.h"
#include "ui/kit/write_road.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class ShellEvents final : public QObject {
  Q_OBJECT
 public:
  static ShellEvents& instance();

  // Shows a profile as read on the shell (profileRead), then tells the app's memory of writes
  // what it holds. `shownBy` is the screen that shows that read, if any.
  void tell(const Json& profile, QObject* shownBy);
  // While tell() has the memory judge a read: an outcome settled meanwhile was settled by that
  // read, which the shell shows already.
  bool telling() const { return m_telling; }
  QObject* toldShownBy() const { return m_toldShownBy; }

 Q_SIGNALS:
  // The server's working branch was changed by a screen other than the shell's own switch.
  void workingBranchChanged();
  // The profile as some screen (or the shell) read it: the shell shows its working branch.
  void profileRead(const Json& profile);

 private:
  ShellEvents() = default;
  bool m_telling = false;
  QPointer<QObject> m_toldShownBy;
};

// The profile, which names the server's working branch.
inline const QString kProfilePath = collections::profile();
// The profile in an answer: `data` when an object, {} when absent; nullopt for any other type and
// for an answer the server marked refused (`"status": false` or 0), whatever it carries.
std::optional<Json> profilePayload(const Json& answer);
// A read of the profile: the answer as it came (a screen shows a refusal's message) and the
// profile in it (nullopt when the read failed or was refused).
struct ProfileRead {
  ProfileRead(ApiResult r, std::optional<Json> p) : result(std::move(r)), profile(std::move(p)) {}
  ApiResult result;
  std::optional<Json> profile;
};
// Reads the profile, shows it on the shell and tells the app's memory of writes what it holds
// (see ShellEvents::tell). `shownBy`: the screen that shows this read and nothing read earlier,
// so that it need not load again when the read shows a branch switch landed.
QCoro::Task<ProfileRead> readProfileAnswer(QObject* shownBy = nullptr);
// The same, giving the profile only.
QCoro::Task<std::optional<Json>> readProfile(QObject* shownBy = nullptr);
// Whether a read of the profile is out: one more would tell nothing new.
bool profileReadOut();
// A switch of the working branch as the write road remembers it, whichever screen sent it: one
// setting of the profile, landed once a read of the profile names `branchId` (none: the general
// view). The caller adds its own read.
kit::Reread branchSwitchTarget(std::optional<qint64> branchId);
// The key of that target, for the marks of a switch whose answer never came.
QString branchSwitchKey();
