#include "features/pos/pos_config.h"

SaleProductRow SaleProductRow::from(const Json& record) {
  SaleProductRow row;
  const Json& r = record;
  row.m_id = json::at(r, "id");
  row.m_stockId = json::at(r, "stock_id");
  row.m_name = json::at(r, "productName");
  row.id = lenient::n2(json::at(r, "id"));
  row.name = json::text(json::at(r, "productName"));
  row.code = json::text(json::at(r, "productCode"));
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

PosConfig PosConfig::fromData(const Json& data) {
  PosConfig c;
  c.customers = LookupItem::listFrom(data, "customers");
  c.paymentTypes = LookupItem::listFrom(data, "payment_types");
  c.vats = LookupItem::listFrom(data, "vats");
  c.shippingCompanies = LookupItem::listFrom(data, "shipping_companies");
  c.drivers = LookupItem::listFrom(data, "drivers");
  c.categories = LookupItem::listFrom(data, "categories");
  c.brands = LookupItem::listFrom(data, "brands");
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
  out.reserve(customers.size() + 1);
  LookupItem cash;
  cash.name = cashCustomerName();
  cash.raw = Json{{"id", nullptr}, {"name", cash.name.toStdString()}, {"phone", ""}};
  out.append(cash);
  out.append(customers);
  return out;
}

QString lookupNameWithPhone(const LookupItem& item) {
  if (item.phone.isEmpty()) return item.name;
  return item.name + QStringLiteral(" (") + item.phone + QStringLiteral(")");
}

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

int findProductByBarcode(const std::vector<SaleProductRow>& products, const QString& code) {
  const int n = int(products.size());
  for (int i = 0; i < n; ++i)
    if (products[size_t(i)].code == code) return i;
  return -1;
}
