#pragma once
// The entry forms of money spent (ExpenseFormScreen) and received (IncomeFormScreen) outside the
// invoices: twins that differ only in their keys, paths and texts (MoneyTwin). Without an id a
// form creates a record; with one it loads the record and updates it. An edited record that did
// not load cannot be saved (the form shows the retry panel instead).

#include "core/json.h"
#include "features/finance/finance_records.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <optional>

class DropDownField;
class LabeledField;
class NumberField;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

struct MoneyTwin {
  QString recordPath;
  QString lookupPath;
  const char* purposeKey;
  const char* dateKey;
  const char* categoryKey;
  QString titleNew, titleEdit;
  QString headingNew, headingEdit;
  QString headingIcon;
  QString purposeLabel, purposeHint;
  QString dateLabel;
  QString categoryLabel, noCategory;
  QString saveNew, saveEdit;
  static const MoneyTwin& expense();
  static const MoneyTwin& income();
};

class MoneyFormScreen : public kit::FormHost {
  Q_OBJECT
 public:
  const MoneyTwin& twin() const { return m_twin; }
  const finance::FinanceDropdowns& dropdowns() const { return m_lists; }
  bool loading() const { return !loaded(); }

  // The inputs, for tests and the gallery.
  NumberField* amountField() const { return m_amount; }
  QLineEdit* purposeInput() const;
  QLineEdit* dateInput() const;
  DropDownField* categoryField() const { return m_category; }
  DropDownField* paymentTypeField() const { return m_paymentType; }
  DropDownField* branchField() const { return m_branch; }

  // The body the save sends, in the order the server lists its keys.
  Json body() const;
  QCoro::Task<> _pickDate();

 protected:
  MoneyFormScreen(const MoneyTwin& twin, std::optional<qint64> id, QWidget* parent);
  QCoro::Task<bool> loadRecord() override;
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  SavedList savedList(const ApiRequest& sent) const override;

  QCoro::Task<> _loadDropdowns();
  QCoro::Task<bool> _loadRecord();

 private:
  const MoneyTwin& m_twin;
  std::optional<qint64> m_id;
  finance::FinanceDropdowns m_lists;
  NumberField* m_amount = nullptr;
  LabeledField* m_purpose = nullptr;
  LabeledField* m_reference = nullptr;
  LabeledField* m_date = nullptr;
  QPlainTextEdit* m_note = nullptr;
  DropDownField* m_category = nullptr;
  DropDownField* m_paymentType = nullptr;
  DropDownField* m_branch = nullptr;
};

class ExpenseFormScreen final : public MoneyFormScreen {
  Q_OBJECT
 public:
  explicit ExpenseFormScreen(std::optional<qint64> id = std::nullopt, QWidget* parent = nullptr)
      : MoneyFormScreen(MoneyTwin::expense(), id, parent) {}
};

class IncomeFormScreen final : public MoneyFormScreen {
  Q_OBJECT
 public:
  explicit IncomeFormScreen(std::optional<qint64> id = std::nullopt, QWidget* parent = nullptr)
      : MoneyFormScreen(MoneyTwin::income(), id, parent) {}
};
