#pragma once
// A product as the catalogue screens read and write it: the list row, the detail with its stock
// batches, the multipart write body, the drop-down lists of the form and the derived batch prices.

#include "core/api_client.h"
#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The list row of the products list (and the row handed to the poster designer).
namespace ProductRow {
// Edit and delete read the id's text as a whole number above 0; none when that fails.
std::optional<qint64> pathId(const Json& row);
QString name(const Json& row);
QString photo(const Json& row);      // "" when missing or blank
QString stockText(const Json& row);  // "" when missing
// formatted when present and not blank, else raw, else "0"; a plain value as its text.
QString priceText(const Json& row);
// The list counts true or 1 as on.
bool flag(const Json& row, const char* key);
}  // namespace ProductRow

// Text of a stored number for a form field: null -> "0", {raw} -> raw, text trimmed ("0" when blank).
QString numStr(const Json& value);

// One batch row as the form holds it: the warehouse and the ten text fields.
struct StockRowValues {
  std::optional<qint64> warehouseId;
  QString batchNo, quantity, exclusivePrice, inclusivePrice, profitPercent;
  QString salePrice, wholesalePrice, dealerPrice, mfgDate, expireDate;
  // The server's batch id, sent back exactly as it came; null for rows added in the form.
  Json serverId;

  static StockRowValues fromServer(const Json& batch);
  // A row added for typing that holds nothing: no batch, so it is not sent.
  bool blank() const;
};

// The eleven keys of a batch as the store writes it.
struct StockBatchInput {
  std::optional<qint64> warehouseId;
  QString batchNo;
  double productStock = 0, exclusivePrice = 0, inclusivePrice = 0, profitPercent = 0;
  double salePrice = 0, wholesalePrice = 0, dealerPrice = 0;
  std::optional<QString> mfgDate, expireDate;

  static StockBatchInput fromRow(const StockRowValues& row);
  // Key and text of each field in the order they travel.
  QList<QPair<QString, QString>> fields() const;
};

// The values of the product form's fields.
struct ProductValues {
  QString name, code, description, alertQty;
  std::optional<qint64> categoryId, brandId, unitId, modelId, rackId, shelfId, vatId;
  QString vatType = QStringLiteral("exclusive");
  bool isOffer = false, isPopular = false, isFeatured = false;
  QList<StockRowValues> stocks;
};

// The detail of one product, as the form fills its fields from it.
struct ProductDetail : ProductValues {
  static ProductDetail from(const Json& data);
};

// Everything the form sends when it saves.
struct ProductWrite : ProductValues {
  QStringList pictures;  // local files, in picking order

  MultipartForm body() const;
};

// One entry of a drop-down list.
struct ChoiceItem {
  std::optional<qint64> id;
  QString name;
  QString rateText = QStringLiteral("0");  // VAT items: `rate` as text
  double rate = 0;                          // VAT items: `rate` for arithmetic

  static ChoiceItem from(const Json& item);
};

struct CatalogueDropdowns {
  QList<ChoiceItem> categories, brands, units, models, warehouses, racks, shelves, vats;

  // Reads the lists of `data`; a missing list stays empty.
  static CatalogueDropdowns from(const Json& data);
  // The rate of the VAT with this id; 0 when none is chosen or no item carries it.
  double vatRate(std::optional<qint64> vatId) const;
};

// The four prices of a batch derived from the purchase price without VAT, the profit percent
// and the VAT rate, each as two-decimal text.
struct DerivedPrices {
  QString inclusivePrice, salePrice, wholesalePrice, dealerPrice;
};
DerivedPrices derivePrices(const QString& exclusivePrice, const QString& profitPercent, double vatRate);

// A number the user typed into a form field: 0 when it is not one (the form refuses to save such
// a field; prices derived while typing treat it as 0).
double fieldNumber(const QString& text);
// The stock alert threshold: a whole count inside the server's integer.
inline constexpr numtext::NumberRule kAlertRule = {.whole = true, .max = 2147483647};
