/*
 * Turns a customer record into form texts, form texts into a write body, a chat answer into a
 * conversation id, and a stored phone into links. Reading and writing are not mirror images: the
 * address fields are read from the nested `shipping_address` but written flat beside the name.
 * Nothing here keeps state, so the functions can be called in any order; bad input comes back as
 * an empty text, an outcome or nullopt.
 */
#include "features/customers/customer_record.h"

namespace customer {

QString text(const Json& customer, const char* key) {
  const Json& v = json::at(customer, key);
  return v.is_string() || v.is_number() ? json::text(v) : QString();
}

FormValues initialValues(const Json* customer) {
  FormValues v;
  v.country = kDefaultCountry;
  if (!customer) return v;
  v.name = text(*customer, "name");
  v.phone = text(*customer, "phone");
  v.email = text(*customer, "email");
  const Json& address = json::at(*customer, "shipping_address");
  v.address = text(address, "address");
  v.city = text(address, "city");
  v.state = text(address, "state");
  v.zipCode = text(address, "zip_code");
  const Json& country = json::at(address, "country");
  // Only a missing or null country keeps the default: a stored "" replaces it and shows as an
  // empty field.
  if (!country.is_null()) v.country = text(address, "country");
  return v;
}

Json body(const FormValues& typed, const std::optional<QString>& password) {
  Json b = Json::object();
  b["name"] = typed.name.toStdString();
  b["phone"] = typed.phone.toStdString();
  b["email"] = typed.email.toStdString();
  b["address"] = typed.address.toStdString();
  b["city"] = typed.city.toStdString();
  b["state"] = typed.state.toStdString();
  b["zip_code"] = typed.zipCode.toStdString();
  b["country"] = typed.country.toStdString();
  // Without a password the key is left out altogether, rather than sent as an empty text.
  if (password) b["password"] = password->toStdString();
  return b;
}

QString addressText(const Json& customer, const char* key) {
  const QString t = text(json::at(customer, "shipping_address"), key).trimmed();
  return t.isEmpty() ? QStringLiteral("-") : t;
}

Conversation conversationFrom(const Json& answer) {
  Conversation c;
  if (!answer.is_object()) {
    c.outcome = Conversation::Outcome::Unreadable;
    return c;
  }
  const Json& data = json::at(answer, "data");
  const Json& conversation = json::at(answer, "conversation");
  // Null passes here because either object may be absent; a text or a list in its place makes the
  // whole answer unreadable, even if `conversation_id` is present.
  if ((!data.is_null() && !data.is_object()) || (!conversation.is_null() && !conversation.is_object())) {
    c.outcome = Conversation::Outcome::Unreadable;
    return c;
  }
  const Json* found = nullptr;
  for (const Json* candidate : {&json::at(data, "id"), &json::at(conversation, "id"), &json::at(answer, "conversation_id")}) {
    // The first id that is not null settles the search, even when it proves unusable: `data.id`
    // 5.0 beside `conversation.id` 7 gives Missing, not 7.
    if (!candidate->is_null()) {
      found = candidate;
      break;
    }
  }
  if (!found) return c;
  // Fractions (5.0 included) and anything else are no conversation.
  if (const auto id = lenient::idFromText(*found)) {
    c.outcome = Conversation::Outcome::Found;
    c.id = *id;
  }
  return c;
}

namespace {
// The digits (as ASCII) of the plain phone number at the start of the text: a leading "+",
// digits, blanks, dashes and brackets, cut at the first other character, so "0555 ext. 12" or a
// second number typed after a comma never joins the number dialled.
QString digitsOf(const QString& phone, bool* plus) {
  const QString t = phone.trimmed();
  if (plus) *plus = t.startsWith(QLatin1Char('+'));
  QString digits;
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar ch = t.at(i);
    const int d = ch.isDigit() ? ch.digitValue() : -1;  // decimal digits of any script; superscripts and the like are not
    if (d >= 0 && d <= 9) {
      digits.append(QChar(u'0' + d));
      continue;
    }
    // A plus counts only as the very first character: "+964 (770) 12" gives "96477012" with `plus`
    // set, while "0770+12" stops at "0770".
    const bool joins = ch == QLatin1Char(' ') || ch == QLatin1Char('-') || ch == QLatin1Char('(') || ch == QLatin1Char(')') ||
                       (i == 0 && ch == QLatin1Char('+'));
    if (!joins) break;
  }
  return digits;
}
}  // namespace

std::optional<QUrl> telLink(const QString& phone) {
  bool plus = false;
  const QString digits = digitsOf(phone, &plus);
  if (digits.isEmpty()) return std::nullopt;
  return QUrl(QStringLiteral("tel:") + (plus ? QStringLiteral("+") : QString()) + digits);
}

std::optional<QUrl> whatsappLink(const QString& phone) {
  const QString digits = digitsOf(phone, nullptr);
  if (digits.isEmpty()) return std::nullopt;
  const QByteArray greeting = QUrl::toPercentEncoding(kGreeting);
  // The digits are already ASCII, so `toLatin1` loses nothing; the Arabic greeting must be
  // percent-encoded first, since strict parsing takes the bytes as a finished URL.
  return QUrl::fromEncoded(QByteArray("https://wa.me/") + digits.toLatin1() + "?text=" + greeting, QUrl::StrictMode);
}

}  // namespace customer
