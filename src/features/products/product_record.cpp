/*
 * Converts products between the server's loosely typed JSON and the values the product forms work
 * with, and back into a multipart request. A loaded product becomes a ProductDetail whose batches
 * are kept as editable text in StockRowValues. On saving, ProductWrite::body() turns each row into
 * a StockBatchInput, where text becomes numbers, and writes its fields under indexed keys.
 * numStr() and fieldNumber() are the two ends of that path: one makes field text from JSON, the
 * other reads it back, both falling back to zero. Drop-down lists and suggested prices are derived
 * here too.
 */
#include "features/products/product_record.h"

#include <QFileInfo>

namespace {

// A missing id becomes empty text, so its key can still be sent with an empty value.
QString idText(const std::optional<qint64>& id) { return id ? numtext::integer(*id) : QString(); }

}  // namespace

// ----- list row ----------------------------------------------------------------------------------

namespace ProductRow {

std::optional<qint64> pathId(const Json& row) { return lenient::idFromText(json::at(row, "id")); }

QString name(const Json& row) { return json::text(json::at(row, "productName")); }

// A URL of nothing but spaces is returned as empty, so callers can test isEmpty(); any other URL
// is returned untrimmed.
QString photo(const Json& row) {
  const QString url = json::text(json::at(row, "photo"));
  return url.trimmed().isEmpty() ? QString() : url;
}

QString stockText(const Json& row) { return json::text(json::at(row, "productStock")); }

// The price may be a plain value or an object. For an object, non-blank `formatted` text wins,
// then `raw`, then "0"; so a blank `formatted` beside a `raw` of 12 gives the text of 12.
QString priceText(const Json& row) {
  const Json& price = json::at(row, "productSalePrice");
  if (price.is_object()) {
    const Json& formatted = json::at(price, "formatted");
    if (json::has(price, "formatted") && !json::text(formatted).trimmed().isEmpty()) return json::text(formatted);
    return json::has(price, "raw") ? json::text(json::at(price, "raw")) : QStringLiteral("0");
  }
  return json::has(row, "productSalePrice") ? json::text(price) : QStringLiteral("0");
}

bool flag(const Json& row, const char* key) { return lenient::flag(json::at(row, key)); }

}  // namespace ProductRow

// Gives an input field its starting text. Null, blank text and an object without `raw` become "0",
// and " 5 " becomes "5". Text is not checked for being a number; that is left to fieldNumber().
QString numStr(const Json& value) {
  if (value.is_null() || value.is_discarded()) return QStringLiteral("0");
  if (value.is_object()) return json::has(value, "raw") ? json::text(json::at(value, "raw")) : QStringLiteral("0");
  if (value.is_string()) {
    const QString t = json::text(value).trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
  }
  return json::text(value);
}

// Blank or unreadable text counts as 0, so a caller that must tell a typo from a real zero has to
// validate beforehand.
double fieldNumber(const QString& text) {
  const numtext::TypedNumber n = numtext::readTyped(text);
  return n.ok() ? n.value : 0.0;
}

// ----- batches -----------------------------------------------------------------------------------

bool StockRowValues::blank() const {
  // A row that has a warehouse or came from the server is not blank, even if all its texts are
  // empty.
  if (warehouseId || !serverId.is_null()) return false;
  // A typed "0" counts as content here, so a row of zeros is not blank.
  for (const QString* text : {&batchNo, &quantity, &exclusivePrice, &inclusivePrice, &profitPercent, &salePrice, &wholesalePrice,
                              &dealerPrice, &mfgDate, &expireDate})
    if (!text->trimmed().isEmpty()) return false;
  return true;
}

StockRowValues StockRowValues::fromServer(const Json& batch) {
  StockRowValues row;
  row.warehouseId = lenient::integerFromText(json::at(batch, "warehouse_id"));
  row.batchNo = json::text(json::at(batch, "batch_no"));
  row.quantity = numStr(json::at(batch, "productStock"));
  // The batch's own `exclusive_price` is preferred; `productPurchasePrice` stands in when that key
  // is absent.
  row.exclusivePrice = numStr(json::has(batch, "exclusive_price") ? json::at(batch, "exclusive_price")
                                                                  : json::at(batch, "productPurchasePrice"));
  row.inclusivePrice = numStr(json::at(batch, "inclusive_price"));
  row.profitPercent = numStr(json::at(batch, "profit_percent"));
  row.salePrice = numStr(json::at(batch, "productSalePrice"));
  row.wholesalePrice = numStr(json::at(batch, "productWholeSalePrice"));
  row.dealerPrice = numStr(json::at(batch, "productDealerPrice"));
  row.mfgDate = json::text(json::at(batch, "mfg_date"));
  row.expireDate = json::text(json::at(batch, "expire_date"));
  const Json& id = json::at(batch, "id");
  // The id is kept as the JSON value received and only if it is a number or text. body() relies on
  // this to tell an existing batch from a new one.
  if (id.is_number() || id.is_string()) row.serverId = id;
  return row;
}

StockBatchInput StockBatchInput::fromRow(const StockRowValues& row) {
  // Blank dates become nullopt; other text is passed on trimmed, without checking that it is a
  // date.
  const auto date = [](const QString& text) -> std::optional<QString> {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
  };
  StockBatchInput in;
  in.warehouseId = row.warehouseId;
  in.batchNo = row.batchNo.trimmed();
  in.productStock = fieldNumber(row.quantity);
  in.exclusivePrice = fieldNumber(row.exclusivePrice);
  in.inclusivePrice = fieldNumber(row.inclusivePrice);
  in.profitPercent = fieldNumber(row.profitPercent);
  in.salePrice = fieldNumber(row.salePrice);
  in.wholesalePrice = fieldNumber(row.wholesalePrice);
  in.dealerPrice = fieldNumber(row.dealerPrice);
  in.mfgDate = date(row.mfgDate);
  in.expireDate = date(row.expireDate);
  return in;
}

// Lists the same eleven keys for every batch, with empty text for a missing warehouse or date. The
// names match those fromServer() reads, apart from its fallback price key.
QList<QPair<QString, QString>> StockBatchInput::fields() const {
  using numtext::decimal;
  return {
      {QStringLiteral("warehouse_id"), idText(warehouseId)},
      {QStringLiteral("batch_no"), batchNo},
      {QStringLiteral("productStock"), decimal(productStock)},
      {QStringLiteral("exclusive_price"), decimal(exclusivePrice)},
      {QStringLiteral("inclusive_price"), decimal(inclusivePrice)},
      {QStringLiteral("profit_percent"), decimal(profitPercent)},
      {QStringLiteral("productSalePrice"), decimal(salePrice)},
      {QStringLiteral("productWholeSalePrice"), decimal(wholesalePrice)},
      {QStringLiteral("productDealerPrice"), decimal(dealerPrice)},
      {QStringLiteral("mfg_date"), mfgDate.value_or(QString())},
      {QStringLiteral("expire_date"), expireDate.value_or(QString())},
  };
}

// ----- detail and write body ---------------------------------------------------------------------

ProductDetail ProductDetail::from(const Json& data) {
  ProductDetail d;
  d.name = json::text(json::at(data, "productName"));
  d.code = json::text(json::at(data, "productCode"));
  d.description = json::text(json::at(data, "description"));
  d.alertQty = json::text(json::at(data, "alert_qty"));
  d.categoryId = lenient::integerFromText(json::at(data, "category_id"));
  d.brandId = lenient::integerFromText(json::at(data, "brand_id"));
  d.unitId = lenient::integerFromText(json::at(data, "unit_id"));
  d.modelId = lenient::integerFromText(json::at(data, "model_id"));
  d.rackId = lenient::integerFromText(json::at(data, "rack_id"));
  d.shelfId = lenient::integerFromText(json::at(data, "shelf_id"));
  d.vatId = lenient::integerFromText(json::at(data, "vat_id"));
  // The type choice offers only these two; anything else would show as no choice yet be sent.
  if (json::text(json::at(data, "vat_type")) == QLatin1String("inclusive")) d.vatType = QStringLiteral("inclusive");
  d.isOffer = lenient::flag(json::at(data, "is_offer"));
  d.isPopular = lenient::flag(json::at(data, "is_popular"));
  d.isFeatured = lenient::flag(json::at(data, "is_featured"));
  const Json& stocks = json::at(data, "stocks");
  // Anything but an array leaves the product without batches, and entries that are not objects are
  // skipped, so a row's position may differ from the server's.
  if (stocks.is_array()) {
    for (const Json& batch : stocks)
      if (batch.is_object()) d.stocks.append(StockRowValues::fromServer(batch));
  }
  return d;
}

// Ids without a choice are sent as empty values, except vat_id, which is left out. Names and codes
// are trimmed, while the description goes out as typed.
MultipartForm ProductWrite::body() const {
  MultipartForm form;
  form.add(QStringLiteral("productName"), name.trimmed());
  form.add(QStringLiteral("productCode"), code.trimmed());
  form.add(QStringLiteral("category_id"), idText(categoryId));
  form.add(QStringLiteral("brand_id"), idText(brandId));
  form.add(QStringLiteral("unit_id"), idText(unitId));
  form.add(QStringLiteral("model_id"), idText(modelId));
  form.add(QStringLiteral("rack_id"), idText(rackId));
  form.add(QStringLiteral("shelf_id"), idText(shelfId));
  // The form has refused anything but a whole count; an empty threshold is 0.
  const numtext::TypedNumber threshold = numtext::readTyped(alertQty, kAlertRule);
  // `whole` is dereferenced on the strength of ok() alone, so kAlertRule must keep guaranteeing
  // that an accepted value is a whole count.
  form.add(QStringLiteral("alert_qty"), numtext::integer(threshold.ok() ? *threshold.whole : 0));
  form.add(QStringLiteral("description"), description);
  form.add(QStringLiteral("vat_type"), vatType);
  form.add(QStringLiteral("is_offer"), isOffer ? QStringLiteral("1") : QStringLiteral("0"));
  form.add(QStringLiteral("is_popular"), isPopular ? QStringLiteral("1") : QStringLiteral("0"));
  form.add(QStringLiteral("is_featured"), isFeatured ? QStringLiteral("1") : QStringLiteral("0"));
  if (vatId) form.add(QStringLiteral("vat_id"), numtext::integer(*vatId));
  for (qsizetype i = 0; i < stocks.size(); ++i) {
    // The index ties the fields of one batch together: for i = 1 and key batch_no the full name
    // becomes stocks[1][batch_no].
    const QString prefix = QStringLiteral("stocks[%1][").arg(i);
    for (const auto& [key, value] : StockBatchInput::fromRow(stocks[i]).fields())
      form.add(prefix + key + QLatin1Char(']'), value);
    // An edited batch keeps its id, so the server updates it instead of adding a copy.
    if (!stocks[i].serverId.is_null()) form.add(prefix + QStringLiteral("id]"), json::text(stocks[i].serverId));
  }
  // All pictures share one key ending in [], the usual form for a list, and just the file name is
  // sent along, not the local directory.
  for (const QString& path : pictures)
    form.addFile(QStringLiteral("productPictures[]"), path, QFileInfo(path).fileName());
  return form;
}

// ----- drop-downs --------------------------------------------------------------------------------

ChoiceItem ChoiceItem::from(const Json& item) {
  ChoiceItem c;
  // An entry that is not an object yields a default item rather than an error.
  if (!item.is_object()) return c;
  c.id = lenient::integerFromText(json::at(item, "id"));
  // The lists name their label differently, so one reader tries all the keys in order. The first
  // key found ends the search even if its text is blank, which makes the position of "name" at the
  // front significant.
  for (const char* key : {"name", "categoryName", "brandName", "unitName", "warehouseName", "modelName", "rackName",
                          "shelfName", "category_name"}) {
    if (json::has(item, key)) {
      c.name = json::text(json::at(item, key)).trimmed();
      break;
    }
  }
  // Both forms are kept: the server's own text and the number that vatRate() returns.
  if (json::has(item, "rate")) {
    c.rateText = json::text(json::at(item, "rate"));
    c.rate = lenient::number(json::at(item, "rate"));
  }
  return c;
}

CatalogueDropdowns CatalogueDropdowns::from(const Json& data) {
  // A missing list or one that is not an array comes back empty. Inside an array every entry
  // yields an item, so sizes and positions match the received data.
  const auto list = [&data](const char* key) {
    QList<ChoiceItem> out;
    const Json& items = json::at(data, key);
    if (items.is_array())
      for (const Json& item : items) out.append(ChoiceItem::from(item));
    return out;
  };
  CatalogueDropdowns d;
  d.categories = list("categories");
  d.brands = list("brands");
  d.units = list("units");
  d.models = list("models");
  d.warehouses = list("warehouses");
  d.racks = list("racks");
  d.shelves = list("shelves");
  d.vats = list("vats");
  return d;
}

// Gives 0 both when no VAT is chosen and when the id is not in the list. Because the empty case
// returns first, an item without an id cannot match.
double CatalogueDropdowns::vatRate(std::optional<qint64> vatId) const {
  if (!vatId) return 0;
  for (const ChoiceItem& item : vats)
    if (item.id == vatId) return item.rate;
  return 0;
}

// With an exclusive price of 200, a profit of 25 and a VAT rate of 10, the results are 220 with
// VAT, 250 for sale, then 237.50 and 225 as 95% and 90% of the sale price. Profit is added to the
// price before VAT. The order of the values must match the fields of DerivedPrices.
DerivedPrices derivePrices(const QString& exclusivePrice, const QString& profitPercent, double vatRate) {
  const double p = fieldNumber(exclusivePrice);
  const double m = fieldNumber(profitPercent);
  // Kept unrounded, so the two reduced prices are not computed from an already rounded figure. A
  // blank profit counts as 0 and leaves the sale price equal to the exclusive price.
  const double sale = p + m * p / 100;
  return {numtext::money2(vatRate * p / 100 + p), numtext::money2(sale), numtext::money2(0.95 * sale),
          numtext::money2(0.9 * sale)};
}
