#pragma once
// What a party owes: the dues details answer (party, invoices with a balance, collections,
// payment types), how collections group under their invoices, and the bodies of a new collection
// and of a changed one. Pure reading and writing rules, no widgets.

#include "core/collections.h"
#include "core/json.h"
#include "ui/day_picker.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace dues {

// The collections of a party's due details, as the write road knows them.
inline QString collectionsKey(qint64 partyId) { return collections::dues() + QStringLiteral("/%1#collections").arg(partyId); }

// The `data` of a details answer, each part its empty form when missing or of another kind.
struct DueDetails {
  Json party = Json::object();
  Json invoices = Json::array();
  Json collections = Json::array();
  Json paymentTypes = Json::array();
  static DueDetails from(const Json& data);
};

// An amount of the dues screens: a JSON number, or text holding one ("150.00"); anything else 0.
double amount(const Json& value);
// Two decimals ("150.00").
QString money(const Json& value);
// A value shown as the server sent it (numbers by the number-text rule), `missing` when absent.
QString asSent(const Json& value, const QString& missing);

// "Supplier" is a supplier; any other kind, or none, a customer.
bool isSupplier(const Json& party);
QString kindLabel(const Json& party);  // "مورد" / "عميل"

// The avatar letter: the first character of the name. `trim`: of the trimmed name (the list).
// A name that is not text (or absent) gives `absent`; an empty one "؟".
QString initial(const Json& name, bool trim, const QString& absent);

// The key that ties a collection to its invoice: the number's text form, trimmed, upper case.
QString invoiceKey(const Json& invoiceNumber);
// The collections recorded against `invoice`, in list order.
Json collectionsFor(const Json& collections, const Json& invoice);
// The collections without an invoice number (missing or blank), in list order.
Json looseCollections(const Json& collections);

// "مشتريات" for a purchase invoice, "مبيعات" for any other.
QString invoiceKindLabel(const Json& invoice);

// One ticked invoice of a collection: a copy of the invoice with the amount and note typed.
struct CollectEntry {
  Json invoice;
  double pay = 0;
  QString note;
};

// The body of POST /v1/store/dues/collect.
Json collectBody(const Json& party, qint64 paymentTypeId, const QString& date, const QList<CollectEntry>& entries);

// The body of PUT /v1/store/dues/collect/<id>: every value text; no date gives null.
Json updateBody(const QString& amount, const QString& paymentTypeId, const std::optional<QString>& date,
                const QString& notes);

// The days a collection's date picker offers: two years either side of today, widened to take in
// `shown` (a stored date outside them stays pickable).
DayRange collectionDays(QDate today, QDate shown = {});

// The dues list's filters after `page`: `type` ("All" sends none), then `search` (empty sends none).
inline const QString kAll = QStringLiteral("All");
QList<QPair<QString, QString>> filterQuery(const QString& kind, const QString& search);

}  // namespace dues
