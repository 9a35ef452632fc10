/*
 * Turns the values of a saved sale's JSON into the text each reader prints. The saletext helpers
 * do the conversion at two levels of strictness: one replaces only null or discarded values, the
 * other also replaces blank text or parses text into a number. PosSaleRecord then picks a helper
 * by reader and key, so the same stored value can read differently on a receipt, in the details
 * and in the list. Nothing here keeps state or changes the record.
 */
#include "features/pos/pos_sale_record.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>

namespace saletext {

namespace {
bool missing(const Json& v) { return v.is_null() || v.is_discarded(); }
}  // namespace

QString valueText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  // The JSON library reports unsigned values as integers too, so they are split here:
  // 18446744073709551615 keeps its digits as quint64 but does not fit qint64.
  if (value.is_number_integer()) {
    return value.is_number_unsigned() ? QString::number(value.get<quint64>())
                                      : QString::number(value.get<qint64>());
  }
  if (value.is_number_float()) return numtext::decimal(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (missing(value)) return {};
  return QString::fromStdString(value.dump());
}

QString valueOr(const Json& value, const QString& missingText) {
  return missing(value) ? missingText : valueText(value);
}

QString fallbackText(const Json& value, const QString& fallback) {
  if (missing(value)) return fallback;
  // Trimming only decides whether the text is blank; " Ali " comes back with its spaces, while "
  // " gives the fallback.
  const QString t = valueText(value);
  return t.trimmed().isEmpty() ? fallback : t;
}

QString personText(const Json& value) {
  if (value.is_object()) {
    const QString name = fallbackText(json::at(value, "name"), QString());
    const QString phone = fallbackText(json::at(value, "phone"), QString());
    if (!name.isEmpty() && !phone.isEmpty()) return name + QStringLiteral(" (") + phone + QLatin1Char(')');
    if (!name.isEmpty()) return name;
    if (!phone.isEmpty()) return phone;
  }
  return fallbackText(value, QStringLiteral("--"));
}

QString moneyText(const Json& value) {
  if (missing(value)) return QStringLiteral("0.00");
  // Text takes the lenient route below, so "12.5" reads "12.50" and "abc" reads "0.00".
  if (value.is_number()) return numtext::money2(value.get<double>());
  return numtext::money2(lenientNumber(value).get<double>());
}

Json lenientNumber(const Json& value) {
  if (value.is_number()) return value;
  if (missing(value)) return 0;
  const QString t = valueText(value).trimmed();
  static const QRegularExpression integerLiteral(QStringLiteral("^[+-]?[0-9]+$"));
  // Whole numbers stay integers so that valueText() prints "12" as 12 and not as a real. An
  // integer too long for qint64, such as 20 nines, falls through and is read as a real.
  if (integerLiteral.match(t).hasMatch()) {
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (ok) return n;
  }
  bool ok = false;
  const double d = t.toDouble(&ok);
  // Qt also parses "inf" and "nan" successfully; the finite check turns them into 0 so they never
  // reach a sum or a display.
  if (ok && std::isfinite(d)) return d;
  return 0;
}

Json lenientQuantity(const Json& item) {
  const Json& qty = json::at(item, "qty");
  // Only a missing qty hands over to quantities: qty 0 with quantities 3 stays 0.
  return lenientNumber(missing(qty) ? json::at(item, "quantities") : qty);
}

double lenientDue(const Json& value) { return lenientNumber(value).get<double>(); }

}  // namespace saletext

using namespace saletext;

namespace {
// Keys are C strings, so == would compare addresses and not their letters.
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool isAmountKey(const char* key) {
  for (const char* k : {"subtotal", "vat_amount", "discountAmount", "paidAmount", "dueAmount", "change_amount"}) {
    if (is(key, k)) return true;
  }
  return false;
}
const QString kDash = QStringLiteral("-");
const QString kZero = QStringLiteral("0");

// A line the reader shows only when the value is there.
std::optional<QString> unlessMissing(const Json& v, QString text) {
  // nullopt makes the reader drop the whole line, which differs from showing an empty text.
  if (v.is_null()) return std::nullopt;
  return text;
}
}  // namespace

std::optional<QString> PosSaleRecord::field(SaleReader reader, const Json& record, const char* key) {
  const Json& v = json::at(record, key);
  switch (reader) {
    case SaleReader::PrintScreen:
      if (is(key, "invoiceNumber") || is(key, "saleDate") || is(key, "payment_type") || is(key, "customer_name"))
        return valueOr(v, kDash);
      if (is(key, "customer_phone") || is(key, "note")) return unlessMissing(v, valueText(v));
      if (is(key, "driver")) return unlessMissing(v, personText(v));
      // The receipt prints amounts as stored, without rounding: "12.5" stays "12.5" here, while
      // the details reader makes it "12.50".
      if (isAmountKey(key) || is(key, "totalAmount")) return valueOr(v, kZero);
      return std::nullopt;
    case SaleReader::SilentReceipt:
      if (is(key, "invoiceNumber") || is(key, "saleDate")) return valueOr(v, kDash);
      if (is(key, "totalAmount")) return valueOr(v, kZero);
      return std::nullopt;
    case SaleReader::Details:
      if (is(key, "invoiceNumber") || is(key, "saleDate") || is(key, "customer_name") || is(key, "customer_phone"))
        return fallbackText(v);
      if (is(key, "payment_type")) return fallbackText(v, QStringLiteral("---"));
      if (is(key, "note")) {
        // A note of spaces alone counts as no note, yet a real note is shown with its own spacing.
        if (v.is_null() || valueText(v).trimmed().isEmpty()) return std::nullopt;
        return valueText(v);
      }
      if (is(key, "driver") || is(key, "shipping_company")) return unlessMissing(v, personText(v));
      if (isAmountKey(key) || is(key, "totalAmount") || is(key, "shipping_charge")) return moneyText(v);
      return std::nullopt;
    case SaleReader::List:
      if (is(key, "invoiceNumber") || is(key, "totalAmount")) return valueOr(v, is(key, "totalAmount") ? kZero : kDash);
      if (is(key, "saleDate")) return valueOr(v, QString());
      if (is(key, "payment_type")) return valueOr(v, QStringLiteral("غير محدد"));
      if (is(key, "customer_name")) {
        // The list trims the name it shows, and null and blank both become the cash customer text.
        const QString name = valueText(v).trimmed();
        return name.isEmpty() ? QStringLiteral("زبون نقدي") : name;
      }
      // Text is parsed first, so a due of "abc" or null shows as 0.
      if (is(key, "dueAmount")) return valueText(lenientNumber(v));
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<QString> PosSaleRecord::itemField(SaleReader reader, const Json& item, const char* key) {
  const Json& v = json::at(item, key);
  switch (reader) {
    case SaleReader::PrintScreen:
    case SaleReader::SilentReceipt:
      if (is(key, "name")) return valueOr(v, reader == SaleReader::SilentReceipt ? kDash : QString());
      if (is(key, "qty") || is(key, "price") || is(key, "total")) return valueOr(v, kZero);
      return std::nullopt;
    case SaleReader::Details:
      if (is(key, "name") || is(key, "code")) return fallbackText(v);
      // Quantity is read from the whole item, not from v, because lenientQuantity() may need the
      // other key.
      if (is(key, "qty")) return valueText(lenientQuantity(item));
      if (is(key, "price")) return valueText(lenientNumber(v));
      if (is(key, "total")) return moneyText(v);
      if (is(key, "batch_no") || is(key, "warehouse") || is(key, "expire_date")) {
        const QString t = fallbackText(v, QString());
        if (t.isEmpty()) return std::nullopt;
        return t;
      }
      return std::nullopt;
    case SaleReader::List:
      return std::nullopt;
  }
  return std::nullopt;
}

Json PosSaleRecord::items(const Json& record) {
  const Json& list = json::at(record, "items");
  // Returns a list of its own, so callers can loop over the result without checking the type
  // first.
  return list.is_array() ? list : Json::array();
}

// A due of "0.50" owes; "0", a missing due and a negative one do not.
bool PosSaleRecord::isOwing(const Json& row) { return lenientDue(json::at(row, "dueAmount")) > 0; }
