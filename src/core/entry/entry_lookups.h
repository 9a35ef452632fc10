#pragma once
// The drop-down lists of an invoice entry's configuration, and its choices in them.

#include "core/json.h"

#include <QList>
#include <optional>

// The lists an entry's configuration answer carries, under the server's keys. Every entry reads
// them all and shows the ones it offers; a list its answer does not carry reads as empty.
struct EntryLists {
  QList<LookupItem> customers;
  QList<LookupItem> suppliers;
  QList<LookupItem> paymentTypes;
  QList<LookupItem> paymentMethods;
  QList<LookupItem> vats;
  QList<LookupItem> shippingCompanies;
  QList<LookupItem> drivers;
  QList<LookupItem> categories;
  QList<LookupItem> brands;

  void readLists(const Json& data) {
    customers = LookupItem::listFrom(data, "customers");
    suppliers = LookupItem::listFrom(data, "suppliers");
    paymentTypes = LookupItem::listFrom(data, "payment_types");
    paymentMethods = LookupItem::listFrom(data, "payment_methods");
    vats = LookupItem::listFrom(data, "vats");
    shippingCompanies = LookupItem::listFrom(data, "shipping_companies");
    drivers = LookupItem::listFrom(data, "drivers");
    categories = LookupItem::listFrom(data, "categories");
    brands = LookupItem::listFrom(data, "brands");
  }
};

// A choice is kept across a reload only while the new list still holds it: a choice that is gone
// would still go out with the next invoice while its drop-down shows the empty entry.
inline void keepIfListed(std::optional<qint64>& choice, const QList<LookupItem>& list) {
  if (!choice) return;
  for (const LookupItem& item : list)
    if (item.id == choice) return;
  choice.reset();
}
