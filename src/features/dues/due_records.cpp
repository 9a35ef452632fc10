/*
 * Reads the dues answers into plain values and builds the bodies that go back, keeping no state
 * between calls. Reading is lenient: a part of the wrong kind becomes its empty form, and a type
 * that is not text falls to the customer or sales case, so callers need no kind checks first. An
 * invoice and its collections meet through one key, so both sides of a comparison have to pass
 * through invoiceKey.
 */
#include "features/dues/due_records.h"

#include <algorithm>

#include "core/invoice_record.h"

namespace dues {

namespace {
Json listOr(const Json& v) { return v.is_array() ? v : Json::array(); }

// The text form of a value that may be absent (absent and null give "").
QString textForm(const Json& v) { return invoicetext::valueText(v); }
}  // namespace

// Each part is checked apart from the others, so one malformed list empties only itself.
DueDetails DueDetails::from(const Json& data) {
  DueDetails d;
  const Json& party = json::at(data, "party");
  if (party.is_object()) d.party = party;
  d.invoices = listOr(json::at(data, "invoices"));
  d.collections = listOr(json::at(data, "collections"));
  d.paymentTypes = listOr(json::at(data, "payment_types"));
  return d;
}

double amount(const Json& value) { return invoicetext::lenientDue(value); }

QString money(const Json& value) { return numtext::money2(amount(value)); }

QString asSent(const Json& value, const QString& missing) { return invoicetext::valueOr(value, missing); }

bool isSupplier(const Json& party) {
  const Json& type = json::at(party, "type");
  return type.is_string() && type.get_ref<const std::string&>() == "Supplier";
}

QString kindLabel(const Json& party) { return isSupplier(party) ? QStringLiteral("مورد") : QStringLiteral("عميل"); }

// With `trim`, "  ali" gives "a"; without it the first character is the space. A name of blanks
// alone therefore gives "؟" only when trimmed.
QString initial(const Json& name, bool trim, const QString& absent) {
  if (!name.is_string()) return absent;
  QString text = QString::fromStdString(name.get_ref<const std::string&>());
  if (trim) text = text.trimmed();
  if (text.isEmpty()) return QStringLiteral("؟");
  // A letter outside the basic plane is two UTF-16 units.
  const int length = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
  return text.left(length);
}

QString invoiceKey(const Json& invoiceNumber) { return textForm(invoiceNumber).trimmed().toUpper(); }

// " inv-7" meets "INV-7", but "INV7" does not: dashes and inner spaces count.
Json collectionsFor(const Json& collections, const Json& invoice) {
  Json out = Json::array();
  const QString key = invoiceKey(json::at(invoice, "invoiceNumber"));
  if (!collections.is_array()) return out;
  for (const Json& c : collections) {
    const QString number = invoiceKey(json::at(c, "invoiceNumber"));
    // Without the empty check, an invoice with a blank number would take in every collection that
    // has none; those belong to looseCollections.
    if (!number.isEmpty() && number == key) out.push_back(c);
  }
  return out;
}

Json looseCollections(const Json& collections) {
  Json out = Json::array();
  if (!collections.is_array()) return out;
  for (const Json& c : collections)
    if (textForm(json::at(c, "invoiceNumber")).trimmed().isEmpty()) out.push_back(c);
  return out;
}

QString invoiceKindLabel(const Json& invoice) {
  const Json& type = json::at(invoice, "type");
  const bool purchase = type.is_string() && type.get_ref<const std::string&>() == "purchase";
  return purchase ? QStringLiteral("مشتريات") : QStringLiteral("مبيعات");
}

// Of each entry's invoice copy only the number goes out, in the form it came in and not as
// invoiceKey makes it. The amount and the payment type stay JSON numbers here, where updateBody
// sends both as text.
Json collectBody(const Json& party, qint64 paymentTypeId, const QString& date, const QList<CollectEntry>& entries) {
  Json body = Json::object();
  body["party_id"] = json::at(party, "id");
  body["payment_type_id"] = paymentTypeId;
  body["paymentDate"] = date.toStdString();
  Json invoices = Json::array();
  for (const CollectEntry& e : entries) {
    Json line = Json::object();
    line["invoiceNumber"] = json::at(e.invoice, "invoiceNumber");
    line["amount"] = e.pay;
    line["note"] = e.note.toStdString();
    invoices.push_back(std::move(line));
  }
  body["invoices"] = std::move(invoices);
  return body;
}

Json updateBody(const QString& amount, const QString& paymentTypeId, const std::optional<QString>& date,
                const QString& notes) {
  Json body = Json::object();
  body["payDueAmount"] = amount.trimmed().toStdString();
  body["payment_type_id"] = paymentTypeId.toStdString();
  // The key is sent even without a date, holding null.
  body["paymentDate"] = date ? Json(date->toStdString()) : Json(nullptr);
  body["notes"] = notes.trimmed().toStdString();
  return body;
}

QList<QPair<QString, QString>> filterQuery(const QString& kind, const QString& search) {
  QList<QPair<QString, QString>> q;
  if (kind != kAll) q.append({QStringLiteral("type"), kind});
  if (!search.isEmpty()) q.append({QStringLiteral("search"), search});
  return q;
}

DayRange collectionDays(QDate today, QDate shown) { return daysAround(today, 2, 2, shown); }

}  // namespace dues
