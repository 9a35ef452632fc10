#pragma once
// The server paths that more than one file names, each spelled once. The write road keys an
// unknown outcome by these texts (`kit::recordKey(collection, id)`), so a list, its form and every
// write to its records must name the same one: a copy that differs by a letter would no longer
// find the outcome the other left. A record or an action under a collection is built from it
// (`orders() + "/" + id + "/status"`). A path that one file alone uses stays in that file.
//
// Functions rather than constants, so a file-scope constant built from one never depends on the
// order in which static objects start.

#include <QString>

namespace collections {

// The order entry's configuration; an order is sent to "/submit" under it.
inline QString adminCheckout() { return QStringLiteral("/v1/store/admincheckout"); }
inline QString branches() { return QStringLiteral("/v1/store/branches"); }
inline QString business() { return QStringLiteral("/v1/store/business"); }
inline QString chats() { return QStringLiteral("/v1/store/chats"); }
inline QString currencies() { return QStringLiteral("/v1/store/currencies"); }
inline QString customers() { return QStringLiteral("/v1/store/customers"); }
inline QString drivers() { return QStringLiteral("/v1/store/drivers"); }
// The drop-down lists of the product and stock forms.
inline QString dropdowns() { return QStringLiteral("/v1/store/dropdowns"); }
inline QString dues() { return QStringLiteral("/v1/store/dues"); }
// A due's collections: POST creates one, PUT <id> edits it.
inline QString dueCollect() { return QStringLiteral("/v1/store/dues/collect"); }
inline QString expenses() { return QStringLiteral("/v1/store/expenses"); }
inline QString incomes() { return QStringLiteral("/v1/store/incomes"); }
inline QString installments() { return QStringLiteral("/v1/store/installments"); }
inline QString installmentInvoices() { return QStringLiteral("/v1/store/installments/invoices"); }
inline QString orders() { return QStringLiteral("/v1/store/orders"); }
// The store's parties (customers and suppliers with their dues and wallets).
inline QString parties() { return QStringLiteral("/v1/store/parties"); }
inline QString paymentTypes() { return QStringLiteral("/v1/store/payment-types"); }
inline QString posPurchases() { return QStringLiteral("/v1/store/pos/purchases"); }
inline QString posSales() { return QStringLiteral("/v1/store/pos/sales"); }
inline QString products() { return QStringLiteral("/v1/store/products"); }
inline QString profile() { return QStringLiteral("/v1/store/profile"); }
inline QString racks() { return QStringLiteral("/v1/store/racks"); }
inline QString stocks() { return QStringLiteral("/v1/store/stocks"); }
// The store's name, address and logo for printing; outside "/v1".
inline QString storeConfig() { return QStringLiteral("/store/config"); }
inline QString vats() { return QStringLiteral("/v1/store/vats"); }
inline QString warehouses() { return QStringLiteral("/v1/store/warehouses"); }

}  // namespace collections
