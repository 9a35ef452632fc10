/*
 * Turns the server's loosely typed stock JSON into the texts, numbers and flags the screens show,
 * and builds the JSON bodies that are sent back. Reading is tolerant: a missing or unreadable
 * value becomes a fixed stand-by such as "---", "-", "0" or an empty list. The functions hold no
 * state and can be called in any order. Most text reading goes through textOr and most number
 * reading through the lenient helpers, so a change to either reaches several screens.
 */
#include "features/stock/stock_records.h"

namespace stock {

// The fallback covers a missing or null value. An empty string is neither, so it is passed on as
// it is and not replaced by `missing`.
QString textOr(const Json& record, const char* key, const QString& missing) {
  const Json& v = json::at(record, key);
  if (v.is_null() || v.is_discarded()) return missing;
  return json::text(v);
}

std::optional<qint64> toInt(const Json& value) { return lenient::integerFromText(value); }

// The comparison includes equality: 5 against 5 is low, 6 against 5 is not. A product with no
// quantity and no alert quantity compares 0 with 0 and so counts as low.
bool isLow(const Json& quantity, const Json& alertQty) { return lenient::number(quantity) <= lenient::number(alertQty); }

// ----- details -----------------------------------------------------------------------------------

QString StockDetailRecord::photo() const {
  // A value that is not a string gives an empty path, not its text, so a number or object under
  // `photo` is not taken for a picture.
  const Json& v = json::at(m_data, "photo");
  return v.is_string() ? json::text(v).trimmed() : QString();
}

QString StockDetailRecord::alertPill() const { return textOr(m_data, "alert_qty", QStringLiteral("0")); }
QString StockDetailRecord::totalPill() const { return textOr(m_data, "total_stock", QStringLiteral("0")); }

bool StockDetailRecord::totalLow() const { return isLow(json::at(m_data, "total_stock"), json::at(m_data, "alert_qty")); }

bool StockDetailRecord::batchLow(const Json& batch) const {
  return isLow(json::at(batch, "productStock"), json::at(m_data, "alert_qty"));
}

// Returns a copy that is an array in every case, so callers can take its size and index it without
// checking the type.
Json StockDetailRecord::batches() const {
  const Json& v = json::at(m_data, "stocks");
  return v.is_array() ? v : Json::array();
}

// The fallback differs by kind of field: "0" for the quantity, "-" for the two dates and "---" for
// the rest.
StockBatchRow StockBatchRow::from(const Json& b) {
  StockBatchRow r;
  r.warehouse = textOr(b, "warehouse");
  r.batchNo = textOr(b, "batch_no");
  r.quantity = textOr(b, "productStock", QStringLiteral("0"));
  r.purchasePrice = textOr(b, "productPurchasePrice");
  r.salePrice = textOr(b, "productSalePrice");
  r.wholesalePrice = textOr(b, "productWholeSalePrice");
  r.dealerPrice = textOr(b, "productDealerPrice");
  r.mfgDate = textOr(b, "mfg_date", QStringLiteral("-"));
  r.expireDate = textOr(b, "expire_date", QStringLiteral("-"));
  return r;
}

// ----- list --------------------------------------------------------------------------------------

double totalStockValue(const Json& data) { return lenient::numberFromAny(json::at(data, "total_stock_value")); }

QString totalQuantity(const Json& data) { return json::numberText(json::at(data, "total_qty")); }

// An id that toInt cannot read, such as "3.0", becomes 0, so 0 stands for "no readable id".
qint64 addBatchId(const Json& row) { return toInt(json::at(row, "id")).value_or(0); }

// ----- analytics ---------------------------------------------------------------------------------

double chartValue(const Json& value) { return lenient::numberFromAny(value); }

QString legendFigure(const Json& value) {
  if (value.is_null() || value.is_discarded()) return QStringLiteral("0");
  return json::text(value);
}

// "Laptop" becomes "Lap" and "TV" stays whole. The length counts QString's UTF-16 units, so a
// character outside the basic plane takes two of the three.
QString barLabel(const Json& name) {
  const QString text = name.is_null() ? QString() : json::text(name);
  if (text.isEmpty()) return QStringLiteral("--");
  return text.size() > 3 ? text.left(3) : text;
}

// ----- add batch ---------------------------------------------------------------------------------

double typedReal(const QString& text) {
  // An empty field and a typed 0 both give 0.0, so code that must tell them apart has to look at
  // the text itself.
  const numtext::TypedNumber n = numtext::readTyped(text);
  return n.ok() ? n.value : 0.0;
}

// The one typed purchase price goes out under two keys: "12.5" gives 12.5 for both exclusive_price
// and inclusive_price. Empty dates, batch number and note are sent as empty strings, not left out.
Json addBatchBody(const AddBatchInput& in) {
  const double purchase = typedReal(in.purchasePrice);
  Json batch = Json::object();
  batch["warehouse_id"] = in.warehouseId;
  batch["batch_no"] = in.batchNo.trimmed().toStdString();
  batch["productStock"] = typedReal(in.quantity);
  batch["exclusive_price"] = purchase;
  batch["inclusive_price"] = purchase;
  batch["profit_percent"] = typedReal(in.profitPercent);
  batch["productSalePrice"] = typedReal(in.salePrice);
  batch["productWholeSalePrice"] = typedReal(in.wholesalePrice);
  batch["productDealerPrice"] = typedReal(in.dealerPrice);
  batch["mfg_date"] = in.mfgDate.trimmed().toStdString();
  batch["expire_date"] = in.expireDate.trimmed().toStdString();
  batch["note"] = in.note.trimmed().toStdString();
  Json body = Json::object();
  body["product_id"] = in.productId;
  body["update_prices"] = in.updatePrices ? 1 : 0;
  body["stock"] = std::move(batch);
  return body;
}

// ----- warehouses, racks, shelves ----------------------------------------------------------------

QString cardText(const Json& row, const char* key) { return textOr(row, key, QStringLiteral("-")); }

QString branchName(const Json& row) {
  const Json& branch = json::at(row, "branch");
  if (!branch.is_object()) return {};
  const Json& name = json::at(branch, "name");
  return name.is_null() ? QString() : json::text(name);
}

bool statusActive(const Json& row) {
  const Json& v = json::at(row, "status");
  // A rack or shelf saved before the flag existed is active.
  if (v.is_null() || v.is_discarded()) return true;
  return lenient::flag(v);
}

QString rackWarehouseName(const Json& row) {
  const Json& w = json::at(row, "warehouse");
  if (!w.is_object()) return {};
  const Json& name = json::at(w, "name");
  return name.is_null() ? QString() : json::text(name);
}

// The fallback depends on the type of `warehouse`, not on its name: an object without a name gives
// an empty text and `warehouse_name` is not read.
QString shelfWarehouseName(const Json& row) {
  const Json& w = json::at(row, "warehouse");
  if (w.is_object()) return rackWarehouseName(row);
  const Json& name = json::at(row, "warehouse_name");
  return name.is_null() ? QString() : json::text(name);
}

// [3, "3", 0, "x", 7] gives 3 and 7: the repeat, the zero and the unreadable text are dropped. A
// missing key gives an empty selection, while an object or a text gives nullopt, so callers can
// tell "none chosen" from a malformed value.
std::optional<QList<qint64>> rackIds(const Json& value) {
  QList<qint64> ids;
  if (value.is_null() || value.is_discarded()) return ids;
  if (!value.is_array()) return std::nullopt;
  for (const Json& element : value) {
    const qint64 id = lenient::integerFromText(element).value_or(0);
    if (id > 0 && !ids.contains(id)) ids.append(id);
  }
  return ids;
}

namespace {
// Keeps the key in the body with a null value when nothing is chosen, so the set of keys sent
// stays the same.
Json stockRecordsIdOrNull(std::optional<qint64> id) { return id ? Json(*id) : Json(nullptr); }
}  // namespace

Json warehouseBody(std::optional<qint64> branchId, const QString& name, const QString& phone, const QString& email,
                   const QString& address) {
  Json body = Json::object();
  body["branch_id"] = stockRecordsIdOrNull(branchId);
  body["name"] = name.trimmed().toStdString();
  body["phone"] = phone.trimmed().toStdString();
  body["email"] = email.trimmed().toStdString();
  body["address"] = address.trimmed().toStdString();
  return body;
}

Json rackBody(std::optional<qint64> warehouseId, const QString& name, bool active) {
  Json body = Json::object();
  body["warehouse_id"] = stockRecordsIdOrNull(warehouseId);
  body["name"] = name.trimmed().toStdString();
  body["status"] = active ? 1 : 0;
  return body;
}

// Builds on rackBody, so a key added there reaches shelves too. An empty selection is sent as an
// empty array. The parameter hides the function rackIds inside this body.
Json shelfBody(std::optional<qint64> warehouseId, const QString& name, bool active, const QList<qint64>& rackIds) {
  Json body = rackBody(warehouseId, name, active);
  Json ids = Json::array();
  for (qint64 id : rackIds) ids.push_back(id);
  body["rack_ids"] = std::move(ids);
  return body;
}

}  // namespace stock
