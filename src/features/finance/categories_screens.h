/*
 * Holds the declarations for listing, adding, editing and deleting finance categories of two kinds
 * that share one implementation. The list screen and the form screen each take a CategoryTwin by
 * reference and keep it, and the final subclasses do nothing but pick which record to pass. An
 * optional id travels from the list's _openForm into the form, where an empty one stands for a new
 * category. A new difference between the kinds belongs in CategoryTwin, not in a subclass.
 */
#pragma once
// Expense categories and income categories: each a list (search, status, add, edit, delete) and a
// form. The two pairs are twins; CategoryTwin holds every way they differ.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class LabeledField;
class QLineEdit;
class QPlainTextEdit;
class SwitchRow;
namespace kit { class ListPage; }

struct CategoryTwin {
  bool income = false;
  QString path;
  QString listTitle;
  QString searchHint;
  QString empty;
  QString loadRefused;
  QString deleteQuestion;
  QString deleted;
  QString deleteRefused;
  QString formTitleNew, formTitleEdit;
  QString headingNew, headingEdit;
  QString nameLabel, nameHint;
  QString descriptionLabel, descriptionHint;
  QString switchLabel;
  QString editLoadFailed;
  bool active(const Json& status) const;
  // Both accessors must return an object that outlives the screens: they store the reference and
  // make no copy.
  static const CategoryTwin& expenseCategories();
  static const CategoryTwin& incomeCategories();
};

class FinanceCategoriesScreen : public QWidget {
  Q_OBJECT
 public:
  void _loadCategories();
  QCoro::Task<> _openForm(std::optional<qint64> id = std::nullopt);
  // The id is taken by value, so the coroutine frame owns it and it stays valid across a
  // suspension even if the row it came from is replaced meanwhile.
  QCoro::Task<> _deleteCategory(Json id);

  bool loading() const;
  const Json& rows() const;
  kit::ListPage* page() const { return m_page; }
  QLineEdit* searchInput() const { return m_search; }
  const CategoryTwin& twin() const { return m_twin; }

 protected:
  // Protected, so a list screen is created through a subclass that names its twin.
  FinanceCategoriesScreen(const CategoryTwin& twin, QWidget* parent);

 private:
  QWidget* _categoryCard(const Json& row);

  // A reference member is bound once, in the constructor, so a screen cannot change its kind
  // later.
  const CategoryTwin& m_twin;
  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
};

class ExpenseCategoriesScreen final : public FinanceCategoriesScreen {
  Q_OBJECT
 public:
  explicit ExpenseCategoriesScreen(QWidget* parent = nullptr) : FinanceCategoriesScreen(CategoryTwin::expenseCategories(), parent) {}
};

class IncomeCategoriesScreen final : public FinanceCategoriesScreen {
  Q_OBJECT
 public:
  explicit IncomeCategoriesScreen(QWidget* parent = nullptr) : FinanceCategoriesScreen(CategoryTwin::incomeCategories(), parent) {}
};

class FinanceCategoryFormScreen : public kit::FormHost {
  Q_OBJECT
 public:
  bool loading() const { return !loaded(); }
  LabeledField* nameField() const { return m_name; }
  SwitchRow* activeSwitch() const { return m_active; }

 protected:
  FinanceCategoryFormScreen(const CategoryTwin& twin, std::optional<qint64> id, QWidget* parent);
  QCoro::Task<bool> loadRecord() override;
  bool validate() override;
  // The return type leaves room for no request at all: an empty optional is a legal answer.
  std::optional<ApiRequest> saveRequest() override;
  SavedList savedList(const ApiRequest& sent) const override;

 private:
  const CategoryTwin& m_twin;
  // Empty for a new category, otherwise the id of the one being edited.
  std::optional<qint64> m_id;
  LabeledField* m_name = nullptr;
  QPlainTextEdit* m_description = nullptr;
  SwitchRow* m_active = nullptr;
};

class ExpenseCategoryFormScreen final : public FinanceCategoryFormScreen {
  Q_OBJECT
 public:
  explicit ExpenseCategoryFormScreen(std::optional<qint64> id = std::nullopt, QWidget* parent = nullptr)
      : FinanceCategoryFormScreen(CategoryTwin::expenseCategories(), id, parent) {}
};

class IncomeCategoryFormScreen final : public FinanceCategoryFormScreen {
  Q_OBJECT
 public:
  explicit IncomeCategoryFormScreen(std::optional<qint64> id = std::nullopt, QWidget* parent = nullptr)
      : FinanceCategoryFormScreen(CategoryTwin::incomeCategories(), id, parent) {}
};
