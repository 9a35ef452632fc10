#pragma once
// Creates a product or edits one by id: six titled sections (pictures, details, description,
// flags, VAT and alert, stock batches) sent as one multipart request. The batch rows derive the
// purchase price with VAT and the three sale prices as the purchase price or profit is typed.

#include "core/json.h"
#include "features/products/product_record.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QStringList>
#include <memory>
#include <optional>

class DateField;
class DropDownField;
class LabeledField;
class NumberField;
class QBoxLayout;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ToggleSwitch;

// One stock batch row: its card and its fields.
class StockRowCard final : public QFrame {
  Q_OBJECT
 public:
  explicit StockRowCard(QWidget* parent = nullptr);
  void setWarehouses(const QList<ChoiceItem>& items);
  void setValues(const StockRowValues& values);
  StockRowValues values() const;
  // What values() gives once setValues(`values`) filled the row: dates as the date fields show them.
  static StockRowValues asShown(StockRowValues values);
  // Writes the four derived prices from the purchase price, the profit percent and the rate.
  void recalculate(double vatRate);
  // Whether the purchase price or the profit percent holds anything.
  bool hasPriceInput() const;
  // Marks every quantity and price that does not read as one; true when all do.
  bool validate();

  DropDownField* warehouse() const { return m_warehouse; }
  LabeledField* field(const QString& key) const;  // by StockBatchInput key
  DateField* mfgDate() const { return m_mfg; }
  DateField* expireDate() const { return m_expire; }
  QToolButton* removeButton() const { return m_remove; }

 Q_SIGNALS:
  void priceInputEdited();
  void removeRequested();

 private:
  QCoro::Task<std::optional<QDate>> pickMfg(QWidget* context, QDate initial);
  QCoro::Task<std::optional<QDate>> pickExpire(QWidget* context, QDate initial);

  DropDownField* m_warehouse;
  LabeledField* m_batch;
  NumberField *m_qty, *m_exclusive, *m_inclusive, *m_profit, *m_sale, *m_wholesale, *m_dealer;
  DateField *m_mfg, *m_expire;
  QToolButton* m_remove;
  Json m_serverId;
};

class ProductFormScreen final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit ProductFormScreen(std::optional<qint64> id = std::nullopt, QWidget* parent = nullptr);

  void _addStockRow(const StockRowValues& values = {});
  void _removeStockRow(int index);
  double _getVatRate() const;
  QCoro::Task<> _pickImages();

  std::optional<qint64> productId() const { return m_id; }
  QList<StockRowCard*> stockRows() const { return m_rows; }
  const QStringList& pictures() const { return m_pictures; }
  LabeledField* nameField() const { return m_name; }
  NumberField* alertField() const { return m_alert; }
  QPlainTextEdit* descriptionField() const { return m_description; }
  DropDownField* choice(const QString& key) const;  // "category_id" ... "vat_id"
  QComboBox* vatTypeBox() const { return m_vatType; }
  ToggleSwitch* flagSwitch(int index) const { return m_flags[index]; }  // offer, popular, featured
  const CatalogueDropdowns& dropdowns() const { return m_lists; }
  // Picked pictures not yet saved are work too.
  Held leaveState() const override;

 protected:
  QCoro::Task<bool> loadRecord() override;
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  SavedList savedList(const ApiRequest& sent) const override;
  ApiRequest writeOf(const Json& record) override;

 private:
  // How the proof reads back the first `count` batches a save sends.
  void proveBatches(int count);
  QCoro::Task<> _loadDropdowns();
  QCoro::Task<bool> _loadProduct();
  void fill(const ProductDetail& detail);
  // The save's request around a body: an edit is a plain POST to the product's path.
  ApiRequest requestWith(MultipartForm body) const;
  void applyLists();
  void redrawPictures();
  QWidget* _compactCard(const QString& title, QWidget* trailing, QLayout* content);

  std::optional<qint64> m_id;
  CatalogueDropdowns m_lists;
  QStringList m_pictures;  // picked, sent with the next save
  std::shared_ptr<bool> m_closed = std::make_shared<bool>(false);
  QList<StockRowCard*> m_rows;

  LabeledField* m_name = nullptr;
  LabeledField* m_code = nullptr;
  NumberField* m_alert = nullptr;
  QPlainTextEdit* m_description = nullptr;
  QHash<QString, DropDownField*> m_choices;
  QComboBox* m_vatType = nullptr;
  ToggleSwitch* m_flags[3] = {nullptr, nullptr, nullptr};
  QWidget* m_pictureStrip = nullptr;
  QBoxLayout* m_pictureRow = nullptr;
  QLabel* m_noPictures = nullptr;
  QVBoxLayout* m_rowsColumn = nullptr;
};
