#pragma once
// The store's shipping companies: a searchable list with a bottom-sheet form to add or edit one
// (sent as JSON) and a delete with confirmation.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppBar;
class LabeledField;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class Spinner;

class ShippingCompaniesScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit ShippingCompaniesScreen(QWidget* parent = nullptr);

  QCoro::Task<> _fetchCompanies(QString q = {});
  // The create form without a record, the edit form with one; completes when the sheet closes.
  QCoro::Task<> _openForm(std::optional<Json> company = std::nullopt);
  QCoro::Task<> _deleteCompany(Json id);

  bool loading() const { return m_loading; }
  const Json& rows() const { return m_rows; }
  QLineEdit* searchBox() const { return m_search; }
  QPushButton* addButton() const { return m_add; }
  // Reloads with the trimmed search text (refresh, after a save or a delete).
  void reload();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  QWidget* rowWidget(const Json& row);

  bool m_loading = true;
  Json m_rows = Json::array();
  int m_fetchSeq = 0;
  AppBar* m_bar;
  QLineEdit* m_search;
  QStackedWidget* m_body;
  QWidget* m_listHost;
  QVBoxLayout* m_list;
  QPushButton* m_add;
};

// The sheet's content: the four fields and the save button.
class ShippingCompanyForm final : public QWidget {
  Q_OBJECT
 public:
  ShippingCompanyForm(ShippingCompaniesScreen* screen, std::optional<Json> company);
  LabeledField* nameField() const { return m_name; }
  LabeledField* cityField() const { return m_city; }
  LabeledField* costField() const { return m_cost; }
  LabeledField* daysField() const { return m_days; }
  QPushButton* saveButton() const { return m_save; }
  bool saving() const { return m_saving; }
  QCoro::Task<> save();

 private:
  void setSaving(bool on);
  QPointer<ShippingCompaniesScreen> m_screen;
  std::optional<Json> m_company;
  LabeledField* m_name;
  LabeledField* m_city;
  LabeledField* m_cost;
  LabeledField* m_days;
  QPushButton* m_save;
  Spinner* m_spinner;
  bool m_saving = false;
};

// The delete question of the delivery screens: "إلغاء" answers no, the red "حذف" yes; a dismissed
// dialog is no.
QCoro::Task<bool> askDeleteQuestion(QWidget* context, QString title, QString text);
