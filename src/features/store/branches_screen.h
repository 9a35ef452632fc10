#pragma once
// The store's branches: cards with phone and balance, the server-side working-branch switch,
// delete, and the form page for a new or edited branch.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

namespace kit { class ListPage; }

class BranchesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit BranchesScreen(QWidget* parent = nullptr);

  void loadBranches();
  QCoro::Task<> switchBranch(qint64 id);
  QCoro::Task<> deleteBranch(qint64 id);

  bool loading() const;
  const Json& rows() const;
  kit::ListPage* page() const { return m_page; }

  // The id of a card: the value's text read as a whole number above 0, else none (12.0 too).
  static std::optional<qint64> _safeId(const Json& value);

 private:
  QWidget* _branchCard(const Json& branch);
  QCoro::Task<> _goCreate();
  QCoro::Task<> _goEdit(qint64 id);

  kit::ListPage* m_page = nullptr;
  QWidget* m_unknownNote = nullptr;  // a switch whose answer never came
};
