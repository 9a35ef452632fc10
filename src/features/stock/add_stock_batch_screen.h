#pragma once
// Adds one stock batch to a product: its warehouse, batch number, quantity, purchase price,
// dates and note, and, when asked, new sale, wholesale and dealer prices and a profit percent.

#include "core/json.h"
#include "features/stock/stock_records.h"
#include "ui/kit/form_host.h"

class DropDownField;
class LabeledField;
class NumberField;
class QPlainTextEdit;
class SwitchRow;

class AddStockBatchScreen final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit AddStockBatchScreen(qint64 productId, QWidget* parent = nullptr);

  void loadDropdowns() { reloadRecord(); }
  QCoro::Task<> _save() { return save(); }
  qint64 productId() const { return m_productId; }
  const QList<LookupItem>& warehouses() const { return m_warehouses; }
  // What the form holds now, as the request body would carry it.
  stock::AddBatchInput input() const;

  DropDownField* warehouseField() const { return m_warehouse; }
  SwitchRow* pricesSwitch() const { return m_updatePrices; }
  QWidget* pricesPanel() const { return m_pricesPanel; }

 protected:
  QCoro::Task<bool> loadRecord() override;
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  // The add path only takes writes: a new batch shows among the product's stock batches.
  SavedList savedList(const ApiRequest& sent) const override;
  kit::Reread::RowMatch savedRecordMatcher(const ApiRequest& sent) const override;
  // The same batch again after one was found stored asks, naming that batch.
  kit::Reread saveTarget(const ApiRequest& request, bool creates) override;

 private:
  LabeledField* addField(QLayout* into, const QString& label);
  NumberField* addNumber(QLayout* into, const QString& label);

  qint64 m_productId;
  QList<LookupItem> m_warehouses;
  DropDownField* m_warehouse = nullptr;
  LabeledField* m_batchNo = nullptr;
  NumberField* m_quantity = nullptr;
  NumberField* m_purchase = nullptr;
  LabeledField* m_mfg = nullptr;
  LabeledField* m_expire = nullptr;
  QPlainTextEdit* m_note = nullptr;
  SwitchRow* m_updatePrices = nullptr;
  QWidget* m_pricesPanel = nullptr;
  NumberField* m_sale = nullptr;
  NumberField* m_wholesale = nullptr;
  NumberField* m_dealer = nullptr;
  NumberField* m_profit = nullptr;
};
