#pragma once
// The store's expenses as cards, narrowed by a search text and a date range; one request loads the
// whole filtered list. Adds, edits (ExpenseFormScreen) and deletes expenses.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QLineEdit;
namespace kit { class ListPage; }

class ExpensesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit ExpensesScreen(QWidget* parent = nullptr);

  void _loadExpenses();
  QCoro::Task<> _openForm(std::optional<qint64> id = std::nullopt);
  QCoro::Task<> _deleteExpense(Json id);

  bool loading() const;
  const Json& rows() const;
  kit::ListPage* page() const { return m_page; }
  QLineEdit* searchInput() const { return m_search; }
  QLineEdit* fromInput() const { return m_from; }
  QLineEdit* toInput() const { return m_to; }

 private:
  QWidget* _filtersBar();
  QWidget* _expenseCard(const Json& row);
  QCoro::Task<> _pickDate(QLineEdit* input);

  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
  QLineEdit* m_from = nullptr;
  QLineEdit* m_to = nullptr;
};
