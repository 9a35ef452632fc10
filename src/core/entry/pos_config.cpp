#include "core/entry/pos_config.h"


namespace {
// The drop-down lists of a configuration.
void readPosLookups(PosConfig& c, const Json& data) {
  c.customers = LookupItem::listFrom(data, "customers");
  c.paymentTypes = LookupItem::listFrom(data, "payment_types");
  c.vats = LookupItem::listFrom(data, "vats");
  c.shippingCompanies = LookupItem::listFrom(data, "shipping_companies");
  c.drivers = LookupItem::listFrom(data, "drivers");
  c.categories = LookupItem::listFrom(data, "categories");
  c.brands = LookupItem::listFrom(data, "brands");
}
}  // namespace

std::optional<PosConfig> PosConfig::fromAnswer(const QByteArray& bytes) { return fromAnswer(ProductAnswer::read(bytes)); }

std::optional<PosConfig> PosConfig::fromAnswer(ProductAnswer read) {
  if (!envelope::statusS1(read.answer)) return std::nullopt;
  PosConfig c = fromData(read.data());
  c.products = std::move(read.products.rows);
  return c;
}

PosConfig PosConfig::fromData(const Json& data) {
  PosConfig c;
  readPosLookups(c, data);
  c.products = ProductList::from(data).rows;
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
