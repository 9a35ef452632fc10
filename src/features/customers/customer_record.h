#pragma once
// CustomerRecord: an online-shop customer as "/v1/store/customers" keeps it, with the rules of its
// form, its details page and the links handed to the desktop. Pure functions, no widgets.

#include "core/json.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace customer {

inline const QString kDefaultCountry = QStringLiteral("العراق");

// The texts the customer sheets start with (the password always starts empty).
struct FormValues {
  QString name, phone, email, address, city, state, zipCode, country;
};
// From the record (`shipping_address` may be missing or null); a new customer: all empty but the country.
FormValues initialValues(const Json* customer);

// The flat write body, every value a text, the address at the top level; `password` only when
// given (the caller decides whether it is trimmed and whether it counts).
Json body(const FormValues& typed, const std::optional<QString>& password);

// A `shipping_address` value as the details page shows it: trimmed, "-" when blank or missing.
QString addressText(const Json& customer, const char* key);
// A text field of the record (strings and numbers), empty otherwise.
QString text(const Json& customer, const char* key);

// The conversation id of a "/v1/store/chats/start" answer.
struct Conversation {
  enum class Outcome { Found, Missing, Unreadable } outcome = Outcome::Missing;
  qint64 id = 0;
};
// `data.id`, then `conversation.id`, then `conversation_id`, the first that is present. Missing when
// none is, or when the id is not a whole number above 0; Unreadable when the answer is not an object
// or its `data` or `conversation` is present but not an object.
Conversation conversationFrom(const Json& answer);

// Links built from the digits alone (Arabic-Indic digits read as digits) of the plain number at the
// start of the phone text (a leading "+", digits, blanks, dashes, brackets; cut at the first other
// character), so a stored text cannot open anything but a call or a chat, and "0555 ext. 12" dials
// 0555. nullopt when that number holds no digit.
// "tel:" keeps a leading "+"; the chat link carries digits only.
std::optional<QUrl> telLink(const QString& phone);
std::optional<QUrl> whatsappLink(const QString& phone);
inline const QString kGreeting = QStringLiteral("مرحباً");

}  // namespace customer
