/*
 * Builds the counter's configuration from the server's answer, and the customer list and names
 * shown from it.
 */
#include "core/entry/pos_config.h"


std::optional<PosConfig> PosConfig::fromAnswer(const QByteArray& bytes) { return fromAnswer(ProductAnswer::read(bytes)); }

std::optional<PosConfig> PosConfig::fromAnswer(ProductAnswer read) {
  if (!envelope::statusTrue(read.answer)) return std::nullopt;
  PosConfig c = fromData(read.data());
  // This has to come after fromData(), which sets products itself; the rows already read with the
  // answer replace those.
  c.products = std::move(read.products.rows);
  return c;
}

PosConfig PosConfig::fromData(const Json& data) {
  PosConfig c;
  c.readLists(data);
  c.products = ProductList::from(data).rows;
  c.readNumbering(data);
  return c;
}

void NumberedEntryConfig::readNumbering(const Json& data) {
  const Json& invoice = json::at(data, "invoice_no");
  // A null or absent number leaves invoiceNo unset, whereas a missing date makes today an empty
  // text.
  if (!invoice.is_null()) invoiceNo = json::text(invoice);
  today = json::text(json::at(data, "today"));
}

QString cashCustomerName() { return QStringLiteral("زبون نقدي"); }

QList<LookupItem> customersWithCash(const QList<LookupItem>& customers) {
  QList<LookupItem> out;
  out.reserve(customers.size() + 1);
  LookupItem cash;
  cash.name = cashCustomerName();
  // The raw record has the shape of a customer's, with a null id because no stored customer stands
  // behind it.
  cash.raw = Json{{"id", nullptr}, {"name", cash.name.toStdString()}, {"phone", ""}};
  out.append(cash);
  out.append(customers);
  return out;
}

QString lookupNameWithPhone(const LookupItem& item) {
  if (item.phone.isEmpty()) return item.name;
  return item.name + QStringLiteral(" (") + item.phone + QStringLiteral(")");
}
