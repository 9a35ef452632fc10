#pragma once
// The store's shipping companies: a searchable list with a bottom-sheet form to add or edit one
// (sent as JSON) and a delete with confirmation.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class LabeledField;
class NumberField;
class QLineEdit;
class QPushButton;
namespace kit { class ListPage; }

class ShippingCompaniesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit ShippingCompaniesScreen(QWidget* parent = nullptr);

  // Loads with `q` sent as given (the search box sends its text as typed).
  void _fetchCompanies(const QString& q = {});
  // The create form without a record, the edit form with one; completes when the sheet closes.
  QCoro::Task<> _openForm(std::optional<Json> company = std::nullopt);
  QCoro::Task<> _deleteCompany(Json id);

  bool loading() const;
  const Json& rows() const;
  QLineEdit* searchBox() const { return m_search; }
  QPushButton* addButton() const { return m_add; }
  // Reloads with the trimmed search text (refresh, after a save or a delete).
  void reload();

 private:
  QWidget* rowWidget(const Json& row);

  QString m_query;
  kit::ListPage* m_page;
  QLineEdit* m_search;
  QPushButton* m_add;
};

// The sheet: the four fields and the save button.
class ShippingCompanyForm final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit ShippingCompanyForm(std::optional<Json> company);
  LabeledField* nameField() const { return m_name; }
  LabeledField* cityField() const { return m_city; }
  NumberField* costField() const { return m_cost; }
  NumberField* daysField() const { return m_days; }

 protected:
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  SavedList savedList(const ApiRequest& sent) const override;
  kit::Reread::RowMatch savedRecordMatcher(const ApiRequest& sent) const override;
  ApiRequest writeOf(const Json& record) override;

 private:
  std::optional<Json> m_company;
  LabeledField* m_name;
  LabeledField* m_city;
  NumberField* m_cost;
  NumberField* m_days;
};
