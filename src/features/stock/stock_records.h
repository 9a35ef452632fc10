#pragma once
// The stock area's records as the server sends them, and the reading rules its screens apply:
// one product's stock with its batches, the stock list and its two store-wide figures, the
// analytics lists, warehouses, racks and shelves, and the add-batch request body.

#include "core/collections.h"
#include "core/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace stock {

// "---" when a text key is missing or null; the value's own text otherwise.
QString textOr(const Json& record, const char* key, const QString& missing = QStringLiteral("---"));

// An integer unchanged; any other value's text parsed as a whole integer; none when that fails
// (3.0 and "3.0" are no integers here, "12" is).
std::optional<qint64> toInt(const Json& value);

// The stock batches of a product, as the write road knows them.
inline QString batchesKey(qint64 productId) { return collections::stocks() + QStringLiteral("/%1#stocks").arg(productId); }

// A quantity counts as low at or below the alert quantity; both missing count as 0.
bool isLow(const Json& quantity, const Json& alertQty);

// One product's stock: the object under `data` of GET /v1/store/stocks/<product id>.
class StockDetailRecord {
 public:
  explicit StockDetailRecord(Json data = Json::object()) : m_data(std::move(data)) {}
  const Json& raw() const { return m_data; }
  QString photo() const;                       // "" when missing
  QString name() const { return textOr(m_data, "productName"); }
  QString code() const { return textOr(m_data, "productCode"); }
  // The pills read missing numbers as 0, the information rows show "---".
  QString alertPill() const;
  QString totalPill() const;
  QString alertRow() const { return textOr(m_data, "alert_qty"); }
  QString totalRow() const { return textOr(m_data, "total_stock"); }
  QString stockValue() const { return textOr(m_data, "stock_value", QStringLiteral("0")); }
  QString category() const { return textOr(m_data, "category"); }
  QString brand() const { return textOr(m_data, "brand"); }
  QString unit() const { return textOr(m_data, "unit"); }
  bool totalLow() const;
  // A batch is judged against the product's alert quantity, never its own figures.
  bool batchLow(const Json& batch) const;
  Json batches() const;  // `stocks`, empty when not a list

 private:
  Json m_data;
};

// One batch row as the details screen shows it.
struct StockBatchRow {
  QString warehouse, batchNo, quantity, purchasePrice, salePrice, wholesalePrice, dealerPrice, mfgDate, expireDate;
  static StockBatchRow from(const Json& batch);
};

// The stock list's two figures. The value reads through its text as a real; the quantity shows as
// sent (12.5 stays 12.5), "0" when it is no number.
double totalStockValue(const Json& data);
QString totalQuantity(const Json& data);

// The stock list's row: the id the add-batch form is given (0 when unreadable).
qint64 addBatchId(const Json& row);

// Analytics: the figure a chart draws (through its text, 0 when unreadable), the legend's figure
// as sent, and the bar label (the first 3 characters, "--" for an empty name).
double chartValue(const Json& value);
QString legendFigure(const Json& value);
QString barLabel(const Json& name);

// What the add-batch form typed; texts are read when the body is built.
struct AddBatchInput {
  qint64 productId = 0;
  bool updatePrices = false;
  qint64 warehouseId = 0;
  QString batchNo, quantity, purchasePrice, profitPercent, salePrice, wholesalePrice, dealerPrice, mfgDate, expireDate,
      note;
};
// A typed field read as a real number: trimmed, Western or Arabic-Indic digits; 0 when empty or unreadable.
double typedReal(const QString& text);
Json addBatchBody(const AddBatchInput& in);

// Warehouses: the card's text of a key ("-" when missing or null), the branch line's name
// ("" when `branch` is no object with a name).
QString cardText(const Json& row, const char* key);
QString branchName(const Json& row);

// Racks and shelves: the flag reading, with a missing or null `status` counting as active.
bool statusActive(const Json& row);
// The warehouse name on a rack card (`warehouse`.`name`), or on a shelf card (falling back to
// `warehouse_name` when `warehouse` is not an object).
QString rackWarehouseName(const Json& row);
QString shelfWarehouseName(const Json& row);
// `rack_ids` into a selection: each element's text parsed as an integer, values above 0 once each,
// in order. nullopt when the key is present but not a list.
std::optional<QList<qint64>> rackIds(const Json& value);

// Save bodies, keys in the order the server expects.
Json warehouseBody(std::optional<qint64> branchId, const QString& name, const QString& phone, const QString& email,
                   const QString& address);
Json rackBody(std::optional<qint64> warehouseId, const QString& name, bool active);
Json shelfBody(std::optional<qint64> warehouseId, const QString& name, bool active, const QList<qint64>& rackIds);

}  // namespace stock
