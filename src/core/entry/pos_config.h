#pragma once
// The counter sale's configuration: one answer of "/v1/store/pos/config" with every list the
// screen shows, and the product rows with their search keys prepared once.

#include "core/entry/entry_lookups.h"
#include "core/json.h"
#include "core/sale_products.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

// What a numbered entry (the counter, the purchase entry) reads of its configuration besides
// the lists: the products, the next invoice number (none when null) and the server's date.
struct NumberedEntryConfig : EntryLists {
  std::vector<SaleProductRow> products;
  std::optional<QString> invoiceNo;
  QString today;

  void readNumbering(const Json& data);
};

// The lists it shows: customers, payment types, VAT rates, shipping companies, drivers,
// categories and brands.
struct PosConfig : NumberedEntryConfig {

  // `data` of a successful answer; a missing or null list counts as empty.
  static PosConfig fromData(const Json& data);
  // A whole answer of the configuration request, read from its bytes (ProductAnswer); the same
  // configuration as fromData() of the parsed answer. nullopt when the answer's status is not true.
  static std::optional<PosConfig> fromAnswer(const QByteArray& bytes);
  static std::optional<PosConfig> fromAnswer(ProductAnswer read);
};

// The walk-in entry ("زبون نقدي", no id) followed by the configuration's customers.
QList<LookupItem> customersWithCash(const QList<LookupItem>& customers);
QString cashCustomerName();
// "name (phone)" when the phone is not empty, else the name.
QString lookupNameWithPhone(const LookupItem& item);
