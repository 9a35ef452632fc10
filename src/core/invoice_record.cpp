/*
 * Reads invoice headers and item lines from their decoded JSON and turns the values into display
 * text or numbers. The two view classes hold only a pointer to the record: an enum field is mapped
 * to its key through a table, json::at fetches the value, and the invoicetext rules convert it. An
 * absent key arrives as null, and each rule decides what that becomes, such as a fallback, "0.00"
 * or 0. The tables are indexed by enum value, so their order must follow the enums.
 */
#include "core/invoice_record.h"

#include <array>
#include <cmath>

namespace invoicetext {

namespace {
bool missing(const Json& v) { return v.is_null() || v.is_discarded(); }
}  // namespace

QString valueText(const Json& value) { return json::text(value); }

QString valueOr(const Json& value, const QString& missingText) {
  return missing(value) ? missingText : valueText(value);
}

QString fallbackText(const Json& value, const QString& fallback) {
  if (missing(value)) return fallback;
  const QString t = valueText(value);
  return t.trimmed().isEmpty() ? fallback : t;
}

// A plain text value skips the object branch and is shown as it stands, or as "--" when blank.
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
  return numtext::money2(lenient::numberFromAny(value));
}

Json lenientNumber(const Json& value) { return lenient::integerOrReal(value); }

Json lenientQuantity(const Json& item) { return InvoiceItemRow(item).quantity(); }

double lenientDue(const Json& value) { return lenient::numberFromAny(value); }

QString wholeText(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  const double r = std::round(value);
  // std::round turns -0.4 into -0.0, which could print as "-0"; the comparison puts a plain 0 in
  // its place.
  return QString::number(r == 0 ? 0.0 : r, 'f', 0);
}

}  // namespace invoicetext

namespace {
// The count is taken from Note, so Note must stay the last enumerator; a field placed after it
// would index past the table.
constexpr std::size_t kHeaderCount = std::size_t(InvoiceField::Note) + 1;
// The columns stand in the order of InvoiceKind: Sale, Purchase, Report.
constexpr std::size_t kKinds = 3;
// One row per field, one column per kind; only the date and the party differ.
constexpr std::array<std::array<const char*, kKinds>, kHeaderCount> kHeaderKeys{{
    {"id", "id", "id"},
    {"invoiceNumber", "invoiceNumber", "invoiceNumber"},
    {"saleDate", "purchaseDate", "date"},
    {"customer_name", "supplier_name", "party_name"},
    {"customer_phone", "supplier_phone", "party_phone"},
    {"payment_type", "payment_type", "payment_type"},
    {"subtotal", "subtotal", "subtotal"},
    {"vat_amount", "vat_amount", "vat_amount"},
    {"discountAmount", "discountAmount", "discountAmount"},
    {"shipping_charge", "shipping_charge", "shipping_charge"},
    {"totalAmount", "totalAmount", "totalAmount"},
    {"paidAmount", "paidAmount", "paidAmount"},
    {"dueAmount", "dueAmount", "dueAmount"},
    {"change_amount", "change_amount", "change_amount"},
    {"note", "note", "note"},
}};

// PurchasePrice must stay last for the same reason. A field added without its key still compiles
// and leaves a null pointer in the table, which fieldOf() cannot compare with.
constexpr std::size_t kItemCount = std::size_t(InvoiceItemField::PurchasePrice) + 1;
constexpr std::array<const char*, kItemCount> kItemKeys{
    "name", "code", "qty", "price", "total", "batch_no", "warehouse", "expire_date", "purchase_price"};
}  // namespace

const char* InvoiceSummary::key(InvoiceField field, InvoiceKind kind) {
  return kHeaderKeys[std::size_t(field)][std::size_t(kind)];
}

// The kind matters: "saleDate" gives Date for Sale but nullopt for Purchase.
std::optional<InvoiceField> InvoiceSummary::fieldOf(std::string_view k, InvoiceKind kind) {
  for (std::size_t f = 0; f < kHeaderCount; ++f) {
    if (k == kHeaderKeys[f][std::size_t(kind)]) return InvoiceField(f);
  }
  return std::nullopt;
}

// ShippingCharge and TotalAmount are amounts too, yet they give false here.
bool InvoiceSummary::isPlainAmount(InvoiceField f) {
  switch (f) {
    case InvoiceField::Subtotal:
    case InvoiceField::VatAmount:
    case InvoiceField::DiscountAmount:
    case InvoiceField::PaidAmount:
    case InvoiceField::DueAmount:
    case InvoiceField::ChangeAmount:
      return true;
    default:
      return false;
  }
}

const Json& InvoiceSummary::value(InvoiceField field) const { return json::at(*m_record, key(field, m_kind)); }

QString InvoiceSummary::valueOr(InvoiceField field, const QString& missing) const {
  return invoicetext::valueOr(value(field), missing);
}

QString InvoiceSummary::fallback(InvoiceField field, const QString& fallback) const {
  return invoicetext::fallbackText(value(field), fallback);
}

QString InvoiceSummary::money(InvoiceField field) const { return invoicetext::moneyText(value(field)); }

double InvoiceSummary::amount(InvoiceField field) const {
  return lenient::numberFromAny(value(field));
}

// Only a JSON integer that fits qint64 counts; the text "15" or the real 15.0 gives nullopt, just
// as a missing id does.
std::optional<qint64> InvoiceSummary::id() const {
  return lenient::strictInteger(value(InvoiceField::Id), nullptr);
}

// Returns a copy, unlike value(), so the list must be kept alive while InvoiceItemRow views point
// into it.
Json InvoiceSummary::items() const {
  const Json& list = json::at(*m_record, "items");
  return list.is_array() ? list : Json::array();
}

// An amount sent as text counts, so "12.50" is owing; a missing, unreadable or negative one is
// not.
bool InvoiceSummary::isOwing() const { return amount(InvoiceField::DueAmount) > 0; }

const char* InvoiceItemRow::key(InvoiceItemField field) { return kItemKeys[std::size_t(field)]; }

std::optional<InvoiceItemField> InvoiceItemRow::fieldOf(std::string_view k) {
  for (std::size_t f = 0; f < kItemCount; ++f) {
    if (k == kItemKeys[f]) return InvoiceItemField(f);
  }
  return std::nullopt;
}

const Json& InvoiceItemRow::value(InvoiceItemField field) const { return json::at(*m_item, key(field)); }

Json InvoiceItemRow::quantity() const {
  const Json& qty = value(InvoiceItemField::Qty);
  // Only a null or absent qty gives way to quantities; a qty of 0 stands. The text "3" becomes the
  // integer 3 and "2.5" the real 2.5.
  return invoicetext::lenientNumber(qty.is_null() ? json::at(*m_item, "quantities") : qty);
}

// A purchase price of 0 is kept, since only null falls back. The reference points into the item,
// or to a shared null when both keys are absent.
const Json& InvoiceItemRow::unitPurchasePrice() const {
  const Json& p = value(InvoiceItemField::PurchasePrice);
  return p.is_null() ? value(InvoiceItemField::Price) : p;
}
