#pragma once
// The counter sale's configuration: one answer of "/v1/store/pos/config" with every list the
// screen shows, and the product rows with their search keys prepared once.

#include "core/json.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace simdjson::dom {
class element;
}

// One product of a sale configuration: the fields the counter reads on every keystroke or paint,
// taken out once, and the three values a cart line sends back as the server sent them. The rest
// of the record is not kept: a large catalogue would hold every record twice.
struct SaleProductRow {
  std::optional<qint64> id;  // the id as an integer, for request paths
  QString name;
  QString code;
  QString nameLower;  // search keys
  QString codeLower;
  std::optional<qint64> categoryId;
  std::optional<qint64> brandId;
  double salePrice = 0;
  double wholesalePrice = 0;
  double dealerPrice = 0;
  double purchasePrice = 0;  // read by the purchase entry
  double stock = 0;
  QString photo;

  static SaleProductRow from(const Json& record);
  // The same row from a record of the fast parser's document (core/json_fast.h).
  static SaleProductRow fromFast(simdjson::dom::element record);
  const Json& idValue() const { return m_id; }
  const Json& stockId() const { return m_stockId; }
  const Json& nameValue() const { return m_name; }
  bool lowStock() const { return stock > 0 && stock <= 5; }

 private:
  Json m_id;
  Json m_stockId;
  Json m_name;
};

struct PosConfig {
  QList<LookupItem> customers;
  QList<LookupItem> paymentTypes;
  QList<LookupItem> vats;
  QList<LookupItem> shippingCompanies;
  QList<LookupItem> drivers;
  QList<LookupItem> categories;
  QList<LookupItem> brands;
  std::vector<SaleProductRow> products;
  std::optional<QString> invoiceNo;
  QString today;

  // `data` of a successful answer; a missing or null list counts as empty.
  static PosConfig fromData(const Json& data);
  // A whole answer of the configuration request, read from its bytes without a Json value of
  // every product; the same configuration as fromData() of the parsed answer. nullopt when the
  // answer's status is not true (or the bytes are not JSON).
  static std::optional<PosConfig> fromAnswer(const QByteArray& bytes);
};

// The walk-in entry ("زبون نقدي", no id) followed by the configuration's customers.
QList<LookupItem> customersWithCash(const QList<LookupItem>& customers);
QString cashCustomerName();
// "name (phone)" when the phone is not empty, else the name.
QString lookupNameWithPhone(const LookupItem& item);

// Rows (indices into `products`, in server order) that match the search text and the chosen
// category and brand. The text is trimmed and compared in lower case as a substring of the
// name or the code.
std::vector<int> filterProducts(const std::vector<SaleProductRow>& products, const QString& text,
                                std::optional<qint64> categoryId, std::optional<qint64> brandId);

// The first product whose code equals `code` exactly (no trimming, case kept); -1 when none.
int findProductByBarcode(const std::vector<SaleProductRow>& products, const QString& code);
