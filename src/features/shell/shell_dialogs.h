#pragma once
// The shell's two dialogs: the branch switch and the sign-out confirmation.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

// An entry of the branch list: id and the label shown for it.
struct BranchChoice {
  std::optional<qint64> id;  // none: the general mode
  QString label;
};
// "عام (بدون فرع)" first, then one entry per branch with a readable id. An active branch that the
// list lacks is listed right after the general mode, so the dialog can start at it.
QList<BranchChoice> branchChoices(const Json& branches, std::optional<qint64> active = std::nullopt,
                                  const QString& activeName = {});

class BranchSwitchDialog final : public QDialog {
  Q_OBJECT
 public:
  BranchSwitchDialog(QWidget* parent, const Json& branches, bool loading, std::optional<qint64> current,
                     const QString& currentName = {});
  std::optional<qint64> selection() const { return m_selection; }
  QComboBox* combo() const { return m_combo; }

 private:
  void syncLine();
  QList<BranchChoice> m_choices;
  std::optional<qint64> m_selection;
  QComboBox* m_combo = nullptr;
  QLabel* m_line = nullptr;
};

// Resolves with the chosen branch (inner none: the general mode), or none when cancelled.
QCoro::Task<std::optional<std::optional<qint64>>> runBranchSwitchDialog(QWidget* parent, Json branches, bool loading,
                                                                         std::optional<qint64> current,
                                                                         QString currentName = {});
// true only when the user pressed "تسجيل الخروج".
QCoro::Task<bool> runLogoutConfirm(QWidget* parent);
