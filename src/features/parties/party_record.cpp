/*
 * Carries a party between its Json record and the text values of a form, and supplies the choices
 * and display texts that go with it. initialValues() fills the form from a record, or with
 * defaults when there is none, and body() turns the typed values back into Json. The two have to
 * agree on what blank means: a null credit limit becomes empty text and goes back as null.
 */
#include "features/parties/party_record.h"

namespace party {

// Each pair is the label, then the key that FormValues::type holds and body() sends. A supplier
// gets a single choice; every other kind gets all four.
QList<QPair<QString, QString>> recordTypes(const QString& kind) {
  if (kind == kSupplier) return {{QStringLiteral("مورد (Supplier)"), QStringLiteral("Supplier")}};
  return {{QStringLiteral("عميل تجزئة (Retailer)"), QStringLiteral("Retailer")},
          {QStringLiteral("عميل موزع (Dealer)"), QStringLiteral("Dealer")},
          {QStringLiteral("عميل جملة (Wholesaler)"), QStringLiteral("Wholesaler")},
          {QStringLiteral("مورد (Supplier)"), QStringLiteral("Supplier")}};
}

QList<QPair<QString, QString>> balanceTypes() {
  return {{QStringLiteral("مديونية (على الطرف)"), QStringLiteral("due")},
          {QStringLiteral("رصيد لنا (مقدم)"), QStringLiteral("advance")}};
}

// Only a real Json number counts: a balance that arrives as the string "12" gives 0.
double balance(const Json& value) { return value.is_number() ? lenient::number(value) : 0.0; }

QString balanceText(double value) { return numtext::money2(value); }

QString avatarLetter(const Json& party) {
  const QString name = json::text(json::at(party, "name")).trimmed();
  // Checked after trimming, so a name of spaces also gives "?" and at(0) below has a character to
  // read.
  if (name.isEmpty()) return QStringLiteral("?");
  // One user-perceived character, not half of a surrogate pair.
  const int len = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
  // "Ali" gives "A"; a name starting with an emoji outside the basic plane takes two UTF-16 units.
  return name.left(len);
}

namespace {
// Text fields of the record: strings as they are, numbers in their text form, anything else empty.
QString partyRecordField(const Json& party, const char* key) {
  const Json& v = json::at(party, key);
  return v.is_string() || v.is_number() ? json::text(v) : QString();
}
QString numberField(const Json& party, const char* key, const QString& whenNull) {
  const Json& v = json::at(party, key);
  if (v.is_null()) return whenNull;
  return json::text(v);
}
// Blank or all-space text is sent as null rather than as an empty string.
Json textOrNull(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}
std::optional<double> decimalOf(const QString& text) {
  const numtext::TypedNumber n = numtext::readTyped(text, kBalanceRule);
  return n.ok() ? std::optional<double>(n.value) : std::nullopt;
}
}  // namespace

FormValues initialValues(const Json* party, const QString& kind) {
  FormValues v;
  const QString fallbackType = kind == kSupplier ? kSupplier : QStringLiteral("Retailer");
  // No record means a new party: the text fields and the credit limit stay empty, and only the
  // opening balance, its type and the party type get defaults.
  if (!party) {
    v.openingBalance = QStringLiteral("0");
    v.balanceType = QStringLiteral("due");
    v.type = fallbackType;
    return v;
  }
  v.name = partyRecordField(*party, "name");
  v.phone = partyRecordField(*party, "phone");
  v.email = partyRecordField(*party, "email");
  v.address = partyRecordField(*party, "address");
  v.openingBalance = numberField(*party, "opening_balance", QStringLiteral("0"));
  // No limit stays no limit: an untouched sheet sends null back, never 0.
  v.creditLimit = numberField(*party, "credit_limit", QString());
  const Json& balanceType = json::at(*party, "opening_balance_type");
  v.balanceType = balanceType.is_null() ? QStringLiteral("due") : json::text(balanceType);
  const Json& type = json::at(*party, "type");
  // A type present in the record wins over the one implied by kind.
  v.type = type.is_null() ? fallbackType : json::text(type);
  return v;
}

Json body(const FormValues& typed) {
  Json b = Json::object();
  // Unlike phone, email and address, an empty name stays an empty string.
  b["name"] = typed.name.trimmed().toStdString();
  b["phone"] = textOrNull(typed.phone);
  b["email"] = textOrNull(typed.email);
  b["address"] = textOrNull(typed.address);
  b["type"] = typed.type.toStdString();
  const std::optional<double> opening = decimalOf(typed.openingBalance);
  // An opening balance with no readable number becomes 0, whereas the credit limit below becomes
  // null, because there 0 and no limit differ.
  b["opening_balance"] = opening ? *opening : 0.0;
  b["opening_balance_type"] = typed.balanceType.toStdString();
  const std::optional<double> limit = decimalOf(typed.creditLimit);
  b["credit_limit"] = limit ? Json(*limit) : Json(nullptr);
  return b;
}

}  // namespace party
