#pragma once
// The store's incomes as cards, page by page as the list scrolls, narrowed by a search term, a
// date range, an income category and a branch; amounts carry the currency the list answer names.
// Adds, edits (IncomeFormScreen) and deletes incomes.

#include "core/json.h"
#include "features/finance/finance_records.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QComboBox;
class QLineEdit;
namespace kit { class ListPage; }

class IncomesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit IncomesScreen(QWidget* parent = nullptr);

  void _loadIncomes();
  void _loadMore();
  QCoro::Task<> _openForm(std::optional<qint64> id = std::nullopt);
  QCoro::Task<> _deleteIncome(Json id);

  bool loading() const;
  const Json& rows() const;
  const Json& currency() const { return m_currency; }
  const QString& searchTerm() const { return m_term; }
  kit::ListPage* page() const { return m_page; }
  QLineEdit* searchInput() const { return m_search; }
  QComboBox* categoryBox() const { return m_categoryBox; }
  QComboBox* branchBox() const { return m_branchBox; }

 private:
  QCoro::Task<> _init();
  QCoro::Task<> _loadDropdowns();
  QWidget* _filtersBar();
  QWidget* _incomeCard(const Json& row);
  QCoro::Task<> _pickDate(bool from);
  void fillBox(QComboBox* box, const QList<LookupItem>& items);

  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
  QLineEdit* m_from = nullptr;
  QLineEdit* m_to = nullptr;
  QComboBox* m_categoryBox = nullptr;
  QComboBox* m_branchBox = nullptr;
  QString m_term;
  QString m_fromDate;
  QString m_toDate;
  std::optional<qint64> m_categoryId;
  std::optional<qint64> m_branchId;
  Json m_currency;
};
