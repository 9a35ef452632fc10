/*
 * Pairs the list screen with the sheet it opens. The screen keeps the branch list and its loading
 * flag, and the sheet reads both and rebuilds its picker on branchesChanged.
 */
#pragma once
// The store's staff users: a list searched on every keystroke, the bottom-sheet form (name,
// e-mail, password, branch, visibility) and delete.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class LabeledField;
class QComboBox;
class QLineEdit;
class SwitchRow;
namespace kit { class ListPage; }

class StaffUsersScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit StaffUsersScreen(QWidget* parent = nullptr);

  void _fetchUsers(const QString& q = {});
  QCoro::Task<> _fetchBranches();
  QCoro::Task<> _openUserForm(std::optional<Json> user = std::nullopt);
  QCoro::Task<> _deleteUser(qint64 id);

  bool loading() const;
  const Json& rows() const;
  // A reference to the live list, which the next successful branch load may replace; read it again
  // after branchesChanged.
  const Json& branches() const { return m_branches; }
  bool branchesLoading() const { return m_branchesLoading; }
  QLineEdit* searchField() const { return m_search; }
  kit::ListPage* page() const { return m_page; }

 Q_SIGNALS:
  // Sent when a branch load starts and again when it ends, failed or not, so the list may be the
  // same as before.
  void branchesChanged();

 private:
  QWidget* _userRow(const Json& user);

  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
  QString m_query;
  Json m_branches = Json::array();
  bool m_branchesLoading = false;
};

// The sheet of one staff user; reads the screen's branch list whenever it changes.
class StaffUserForm final : public kit::FormHost {
  Q_OBJECT
 public:
  StaffUserForm(StaffUsersScreen* screen, std::optional<Json> user, QWidget* parent = nullptr);
  std::optional<qint64> branchId() const { return m_branchId; }
  QComboBox* branchBox() const { return m_branch; }

 protected:
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  ApiRequest writeOf(const Json& record) override;

 private:
  void rebuildBranches();

  // Turns null if the screen is destroyed first, so it is tested before use.
  QPointer<StaffUsersScreen> m_screen;
  std::optional<Json> m_user;
  LabeledField* m_name = nullptr;
  LabeledField* m_email = nullptr;
  LabeledField* m_password = nullptr;
  QComboBox* m_branch = nullptr;
  SwitchRow* m_visible = nullptr;
  // Kept apart from the picker, so an id that has no entry survives a save.
  std::optional<qint64> m_branchId;
};
