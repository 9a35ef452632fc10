#pragma once
// One collection for a party: tick the invoices that still carry a balance, type what is collected
// on each (with an optional note), choose the payment type and the date, and save. After a save the
// party's account statement takes this screen's place, ready to print.

#include "core/json.h"
#include "features/dues/due_records.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"

#include <QList>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

class CollectDueScreen final : public kit::FormHost {
  Q_OBJECT
 public:
  // The party, its invoices and the payment types of the due details; none of them is changed.
  CollectDueScreen(Json party, Json invoices, Json paymentTypes, QWidget* parent = nullptr);
  ~CollectDueScreen() override;

  // Where the date comes from (the platform's calendar unless a test says otherwise).
  void setDatePicker(DateField::Pick pick) { m_pick = std::move(pick); }

  QList<dues::CollectEntry> selection() const;
  std::optional<qint64> paymentTypeId() const;
  QString dateText() const { return m_date->text(); }
  QList<QCheckBox*> ticks() const { return m_ticks; }
  DropDownField* paymentTypeBox() const { return m_paymentType; }
  DateField* dateField() const { return m_date; }
  // The amount and note fields of the selection, in its order.
  QList<QLineEdit*> amountFields() const;
  QList<QPlainTextEdit*> noteFields() const;

  void _toggle(int invoiceIndex, bool ticked);

 protected:
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  void saved(const Json& answer) override;
  // The collect path only takes writes: a collection shows in the party's due details, among their
  // collections, which the check and the app's own reads look at.
  SavedList savedList(const ApiRequest& sent) const override;
  kit::Reread::RowMatch savedRecordMatcher(const ApiRequest& sent) const override;
  // The same collection again after one was found stored asks, naming its amount and date.
  kit::Reread saveTarget(const ApiRequest& request, bool creates) override;

 private:
  struct Entry {
    dues::CollectEntry data;
    QWidget* card = nullptr;
    NumberField* amount = nullptr;
    QPlainTextEdit* note = nullptr;
  };
  QWidget* partyCard();
  QWidget* _invoiceMultiSelect();
  QWidget* _selectedInvoiceField(Entry& entry);
  void syncTicks();
  QString numberOf(int invoiceIndex) const;

  Json m_party;
  Json m_invoices;
  Json m_paymentTypes;
  QList<Entry*> m_entries;
  QList<QCheckBox*> m_ticks;
  QVBoxLayout* m_selectionColumn = nullptr;
  DropDownField* m_paymentType = nullptr;
  DateField* m_date = nullptr;
  DateField::Pick m_pick;
};
