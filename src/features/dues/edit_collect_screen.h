#pragma once
// Changes one recorded collection of a party: its amount, payment type, date and notes. The invoice
// it was recorded against stays as it is. The form opens on the collection as the party's dues give
// it now, and an edit is proven by them.

#include "core/json.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"

#include <optional>

class QComboBox;
class QPlainTextEdit;

class EditCollectScreen final : public kit::FormHost {
  Q_OBJECT
 public:
  EditCollectScreen(qint64 partyId, Json collection, Json paymentTypes, QWidget* parent = nullptr);

  void setDatePicker(DateField::Pick pick) { m_pick = std::move(pick); }
  QCoro::Task<> _pickDate();

  NumberField* amountField() const { return m_amount; }
  QComboBox* paymentTypeBox() const { return m_paymentType; }
  LabeledField* dateField() const { return m_date; }
  QPlainTextEdit* notesField() const { return m_notes; }
  const std::optional<QString>& paymentTypeId() const { return m_paymentTypeId; }
  const std::optional<QString>& dateText() const { return m_dateText; }

 protected:
  QCoro::Task<bool> loadRecord() override;
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  ApiRequest writeOf(const Json& record) override;
  SavedList savedList(const ApiRequest& sent) const override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // Fills the fields from the collection.
  void fill();

  qint64 m_partyId;
  Json m_collection;
  Json m_paymentTypes;
  std::optional<QString> m_paymentTypeId;
  std::optional<QString> m_dateText;
  NumberField* m_amount = nullptr;
  QComboBox* m_paymentType = nullptr;
  LabeledField* m_date = nullptr;
  QPlainTextEdit* m_notes = nullptr;
  DateField::Pick m_pick;
};
