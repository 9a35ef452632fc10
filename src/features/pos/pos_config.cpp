/*
 * Turns a server answer into a PosConfig and offers the searches over its products. fromAnswer
 * reads the bytes with simdjson first and falls back on a full Json parse and fromData when the
 * fast reader does not accept them. Both routes fill the same fields, so a change to
 * SaleProductRow::from belongs in fromFast and its key table too. The product searches return
 * positions in the vector, not copies of the rows.
 */
#include "features/pos/pos_config.h"

#include "core/json_fast.h"

#include <array>

// The id, stock id and name are kept twice, as the raw Json and, for the id and name, as converted
// values.
SaleProductRow SaleProductRow::from(const Json& record) {
  SaleProductRow row;
  const Json& r = record;
  row.m_id = json::at(r, "id");
  row.m_stockId = json::at(r, "stock_id");
  row.m_name = json::at(r, "productName");
  row.id = lenient::n2(json::at(r, "id"));
  row.name = json::text(json::at(r, "productName"));
  row.code = json::text(json::at(r, "productCode"));
  // Lower-case copies are made once here, so filterProducts need not convert every row again for
  // each search.
  row.nameLower = row.name.toLower();
  row.codeLower = row.code.toLower();
  row.categoryId = lenient::n2(json::at(r, "category_id"));
  row.brandId = lenient::n2(json::at(r, "brand_id"));
  row.salePrice = lenient::n1(json::at(r, "productSalePrice"));
  row.wholesalePrice = lenient::n1(json::at(r, "productWholeSalePrice"));
  row.dealerPrice = lenient::n1(json::at(r, "productDealerPrice"));
  row.purchasePrice = lenient::n1(json::at(r, "productPurchasePrice"));
  row.stock = lenient::n1(json::at(r, "productStock"));
  const Json& photo = json::at(r, "photo");
  if (photo.is_string()) row.photo = json::text(photo);
  return row;
}

namespace {
// The members a product row reads, in the order the server usually sends them.
namespace posfield {
// These values index both kPosProductKeys and the slots in fromFast, so a new member must take the
// same position in the enum and the key table, before Count.
enum : int { Id, StockId, Name, Code, Category, Brand, Sale, Wholesale, Dealer, Purchase, Stock, Photo, Count };
}
constexpr std::array<std::string_view, posfield::Count> kPosProductKeys = {
    "id", "stock_id", "productName", "productCode", "category_id", "brand_id", "productSalePrice",
    "productWholeSalePrice", "productDealerPrice", "productPurchasePrice", "productStock", "photo"};

// A key the record did not have becomes a null Json, which the converters then handle like a null
// value.
Json posFieldJson(const std::optional<simdjson::dom::element>& e) { return e ? json::fromFast(*e) : Json(); }

// The drop-down lists of a configuration, whichever way the answer is read; `read(key)` gives one.
template <typename Read>
void readPosLookups(PosConfig& c, Read read) {
  // One list of keys serves both routes, so a lookup added here is read by each of them.
  c.customers = read("customers");
  c.paymentTypes = read("payment_types");
  c.vats = read("vats");
  c.shippingCompanies = read("shipping_companies");
  c.drivers = read("drivers");
  c.categories = read("categories");
  c.brands = read("brands");
}
}  // namespace

SaleProductRow SaleProductRow::fromFast(simdjson::dom::element record) {
  // One slot per known key. A record that is not an object leaves them all empty and still gives a
  // row.
  std::array<std::optional<simdjson::dom::element>, posfield::Count> f;
  if (record.is_object()) {
    // Records mostly share one key order: try the next expected key before searching.
    int next = 0;
    // value_unsafe skips the type check, which is_object has just made.
    const simdjson::dom::object members = record.get_object().value_unsafe();
    for (simdjson::dom::key_value_pair field : members) {
      // With the keys id, stock_id, extra, productName, next goes 0, 1, 2; "extra" matches nothing
      // and leaves it at 2, so productName is still found at the first try. After photo, next
      // equals Count, hence the range test.
      int slot = next < posfield::Count && kPosProductKeys[size_t(next)] == field.key ? next : -1;
      for (int k = 0; slot < 0 && k < posfield::Count; ++k)
        if (kPosProductKeys[size_t(k)] == field.key) slot = k;
      if (slot < 0) continue;
      f[size_t(slot)] = field.value;  // a repeated key keeps its last value, as in a parsed record
      next = slot + 1;
    }
  }
  SaleProductRow row;
  row.m_id = posFieldJson(f[posfield::Id]);
  row.m_stockId = posFieldJson(f[posfield::StockId]);
  row.m_name = posFieldJson(f[posfield::Name]);
  row.id = lenient::n2(row.m_id);
  row.name = json::text(row.m_name);
  row.code = json::fastText(f[posfield::Code]);
  row.nameLower = row.name.toLower();
  row.codeLower = row.code.toLower();
  row.categoryId = lenient::n2(posFieldJson(f[posfield::Category]));
  row.brandId = lenient::n2(posFieldJson(f[posfield::Brand]));
  row.salePrice = lenient::n1(posFieldJson(f[posfield::Sale]));
  row.wholesalePrice = lenient::n1(posFieldJson(f[posfield::Wholesale]));
  row.dealerPrice = lenient::n1(posFieldJson(f[posfield::Dealer]));
  row.purchasePrice = lenient::n1(posFieldJson(f[posfield::Purchase]));
  row.stock = lenient::n1(posFieldJson(f[posfield::Stock]));
  if (f[posfield::Photo] && f[posfield::Photo]->is_string()) row.photo = json::fastText(f[posfield::Photo]);
  return row;
}

std::optional<PosConfig> PosConfig::fromAnswer(const QByteArray& bytes) {
  std::optional<PosConfig> out;
  const bool fast = json::readFast(bytes, [&out](simdjson::dom::element root) {
    const auto status = json::fastAt(root, "status");
    bool on = false;
    // get_bool accepts only a JSON true or false, so a status of 1 or "true" leaves the result
    // empty.
    if (!status || status->get_bool().get(on) != simdjson::SUCCESS || !on) return;
    const auto data = json::fastAt(root, "data");
    PosConfig c;
    // A missing or non-array list comes back empty, and entries that are not objects are skipped.
    readPosLookups(c, [&data](const char* key) {
      QList<LookupItem> items;
      const auto list = data ? json::fastAt(*data, key) : std::nullopt;
      if (!list || !list->is_array()) return items;
      const simdjson::dom::array records = list->get_array().value_unsafe();
      for (simdjson::dom::element record : records)
        if (record.is_object()) items.append(LookupItem::from(json::fromFast(record)));
      return items;
    });
    const auto products = data ? json::fastAt(*data, "products") : std::nullopt;
    if (products && products->is_array()) {
      const simdjson::dom::array list = products->get_array().value_unsafe();
      c.products.reserve(list.size());
      for (simdjson::dom::element p : list) c.products.push_back(SaleProductRow::fromFast(p));
    }
    const auto invoice = data ? json::fastAt(*data, "invoice_no") : std::nullopt;
    if (invoice && !invoice->is_null()) c.invoiceNo = json::fastText(invoice);
    c.today = json::fastText(data ? json::fastAt(*data, "today") : std::nullopt);
    // Set as the last step, so the result holds a value only once the whole answer has been read.
    out = std::move(c);
  });
  // An accepted answer ends here even when out is empty: a refused status is a final result, not a
  // reason to parse again.
  if (fast) return out;
  const Json answer = json::parse(bytes);
  if (!envelope::statusS1(answer)) return std::nullopt;
  return fromData(json::at(answer, "data"));
}

// Expects the "data" member itself, not the envelope around it; the caller has checked the status.
PosConfig PosConfig::fromData(const Json& data) {
  PosConfig c;
  readPosLookups(c, [&data](const char* key) { return LookupItem::listFrom(data, key); });
  const Json& products = json::at(data, "products");
  if (products.is_array()) {
    c.products.reserve(products.size());
    for (const Json& p : products) c.products.push_back(SaleProductRow::from(p));
  }
  const Json& invoice = json::at(data, "invoice_no");
  if (!invoice.is_null()) c.invoiceNo = json::text(invoice);
  c.today = json::text(json::at(data, "today"));
  return c;
}

QString cashCustomerName() { return QStringLiteral("زبون نقدي"); }

QList<LookupItem> customersWithCash(const QList<LookupItem>& customers) {
  QList<LookupItem> out;
  // One place more for the cash customer, who goes first: the customer at position 0 of the input
  // is at position 1 of the result.
  out.reserve(customers.size() + 1);
  LookupItem cash;
  cash.name = cashCustomerName();
  // Built by hand with a null id, so code that reads the raw record finds the same keys as the
  // fields suggest.
  cash.raw = Json{{"id", nullptr}, {"name", cash.name.toStdString()}, {"phone", ""}};
  out.append(cash);
  out.append(customers);
  return out;
}

QString lookupNameWithPhone(const LookupItem& item) {
  // "Ali" with the phone "0770" gives "Ali (0770)"; without a phone the name stands alone, with no
  // empty brackets.
  if (item.phone.isEmpty()) return item.name;
  return item.name + QStringLiteral(" (") + item.phone + QStringLiteral(")");
}

// The result holds positions in products in their original order, valid only while that vector
// stays unchanged. A filter that is not set lets every row pass; those that are set must all
// match.
std::vector<int> filterProducts(const std::vector<SaleProductRow>& products, const QString& text,
                                std::optional<qint64> categoryId, std::optional<qint64> brandId) {
  const QString q = text.trimmed().toLower();
  std::vector<int> shown;
  shown.reserve(products.size());
  const int n = int(products.size());
  for (int i = 0; i < n; ++i) {
    const SaleProductRow& p = products[size_t(i)];
    if (categoryId && p.categoryId != categoryId) continue;
    if (brandId && p.brandId != brandId) continue;
    if (!q.isEmpty() && !p.nameLower.contains(q) && !p.codeLower.contains(q)) continue;
    shown.push_back(i);
  }
  return shown;
}

// The code must match exactly, capitals included: "ab1" does not find "AB1", though filterProducts
// would. With duplicate codes the first row wins, and -1 means none was found.
int findProductByBarcode(const std::vector<SaleProductRow>& products, const QString& code) {
  const int n = int(products.size());
  for (int i = 0; i < n; ++i)
    if (products[size_t(i)].code == code) return i;
  return -1;
}
