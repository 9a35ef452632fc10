#pragma once
// Server records and the lenient reading rules every screen applies to them.
// No reader here throws or crashes on a value of the wrong type.

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>
#include <limits>
#include <optional>
#include <type_traits>

using Json = nlohmann::ordered_json;

namespace json {

// Parses text into Json; a body that is not JSON gives a discarded value (is_discarded()).
Json parse(const QByteArray& bytes);
// The same through the plain parser only: what parse() falls back on, and the reference it matches.
Json parsePlain(const QByteArray& bytes);
QByteArray dump(const Json& value);

// Member lookup that never throws: a missing key, or a value that is not an object, gives null.
const Json& at(const Json& object, const char* key);
const Json& at(const Json& list, std::size_t index);
// Any integer index (a literal 0 would otherwise be ambiguous with the key form); negative -> null.
template <typename I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, std::size_t>)
const Json& at(const Json& list, I index) {
  if constexpr (std::is_signed_v<I>) {
    if (index < 0) return at(list, std::numeric_limits<std::size_t>::max());
  }
  return at(list, static_cast<std::size_t>(index));
}
bool has(const Json& object, const char* key);  // present and not null

// Text form of a value: strings as they are, numbers by the number-text rule, true/false,
// null and absent as the empty text, objects and lists as compact JSON.
QString text(const Json& value);
// Text of a member when it is a non-empty string (or a number), else the fallback.
QString textOr(const Json& value, const QString& fallback);
// A number as the server sent it: a number in its text form (2.6 stays 2.6, 12.0 stays 12.0),
// numeric text trimmed as it stands; anything else (letters, null, absent) the fallback.
QString numberText(const Json& value, const QString& fallback = QStringLiteral("0"));

}  // namespace json

// ResponseEnvelope: status, message, payload.
namespace envelope {
bool statusS1(const Json& answer);  // only boolean true
bool statusS2(const Json& answer);  // true or integer 1
// S3 reads no status: any delivered answer is success.
QString refusalM1(const Json& answer, const QString& fixed);  // message, else fixed
QString refusalM2(const Json& answer, const QString& fixed);  // message, else error, else fixed
QString refusalM3(const Json& answer, const QString& fixed);  // message, else first of errors, else fixed
Json payloadObject(const Json& answer);  // `data` when an object, else {}
Json payloadList(const Json& answer);    // `data` when a list, else []
}  // namespace envelope

// PagedList: page bookkeeping of one list.
struct PagedList {
  enum class LastPageDefault { L1, L2, L3 };
  int page = 1;          // the page to ask for next
  int lastPage = 1;
  bool hasMore = true;
  bool loadingMore = false;

  // Page 1, more pages assumed and no last page known: a number kept from an earlier query would
  // offer pages the new one may not have. The loading flag stays.
  void restart();
  // P1 envelope form. Returns the rows; sets ok=false when N4 fails (non-integer page numbers)
  // unless lenientText (P1-T). `askedPage` is the page the answer is for. On failure nothing
  // changes and no rows are returned, so the same page can be asked for again.
  Json applyP1(const Json& answer, int askedPage, LastPageDefault def, bool lenientText, bool* ok = nullptr);
  // P2 paginator form: rows under data.data, more while the page was not empty.
  Json applyP2(const Json& answer, int askedPage);
};

// LenientNumber.
namespace lenient {
double n1(const Json& value);                  // absent/null/unreadable -> 0
double n1s(const Json& value);                 // as n1, other values parsed from their text
std::optional<qint64> n2(const Json& value);   // ids that may be absent
qint64 n3(const Json& value);                  // integers with default 0
// Strict: integer or null, else *ok=false. *ok is never set to true, so several reads can share one flag.
std::optional<qint64> n4(const Json& value, bool* ok);

// FlagValue: the one reading of every on/off field. On: true, 1, "1", "true"; off: false, 0, "0",
// "false", null and absent. Anything else (2, "yes", a list) gives `otherwise`, the screen's default.
bool flag(const Json& value, bool otherwise = false);
inline Json w1(bool on) { return on ? 1 : 0; }
inline Json w2(bool on) { return on; }

// AmountValue.
QString a1(const Json& value, const QString& placeholder);
QString a2(const Json& value, const QString& placeholder);
QString a3(const Json& value, const Json& currency);  // currency: {symbol, code, position}
double e1(const Json& value);          // raw member of an object, else the value (n1)
QString e1Text(const Json& value, const QString& missing);
double e2(const Json& value);          // free text, "," dropped, trimmed
}  // namespace lenient

// LookupItem: an entry of a configuration or drop-down list.
struct LookupItem {
  std::optional<qint64> id;
  QString name;
  double rate = 0;           // VAT rates
  Json cost;                 // shipping companies (amount as sent)
  QString phone;             // drivers and customers
  Json shippingAddress;      // customers of the order entry
  Json raw;                  // the record as sent

  static LookupItem from(const Json& record);
  static QList<LookupItem> listFrom(const Json& config, const char* key);  // missing list -> empty
};

// Number text.
namespace numtext {
// A decimal keeps one decimal when whole (15.0), else the shortest text that reads back the same.
// Plain digits for magnitudes from 1e-6 below 1e21, exponent form outside (1e+21, 1.5e-07);
// -0 is written 0.0; NaN and infinities as "NaN", "Infinity", "-Infinity".
QString decimal(double value);
// Integers plain.
QString integer(qint64 value);
// Two-decimal money from the exact binary value, ties away from zero (0.125 -> 0.13, 49.995 -> 49.99).
// Never an exponent; a value that rounds to zero has no sign (-0.001 -> 0.00).
QString money2(double value);
// Reads a number the user typed: Western, Arabic-Indic and Eastern Arabic-Indic digits, one
// decimal point ('.' or U+066B), optional leading '-'. Returns nullopt when it does not parse.
std::optional<double> parseUserNumber(const QString& text);

// What a typed number may be, by its meaning: whole or not, signed or not, within bounds.
struct NumberRule {
  bool whole = false;         // a count or an id: no fraction
  bool negative = false;      // only balances and the like may go below zero
  std::optional<double> min;  // inclusive, beside the sign rule
  std::optional<double> max;  // inclusive

  static NumberRule amount() { return {}; }                        // money, price, fee, quantity
  static NumberRule signedAmount() { return {.negative = true}; }  // a balance
  static NumberRule percent() { return {.max = 100}; }
  static NumberRule count(int max = std::numeric_limits<int>::max()) { return {.whole = true, .max = max}; }
};

// One typed number read against its rule.
struct TypedNumber {
  enum class Error { None, Empty, NotNumber, Negative, NotWhole, Below, Above };
  Error error = Error::Empty;
  double value = 0;
  std::optional<qint64> whole;  // the exact integer, under a whole rule
  // Western digits and '.', without blanks, marks or group separators: what was typed (7.50 stays 7.50).
  QString text;
  bool ok() const { return error == Error::None; }
  bool empty() const { return error == Error::Empty; }
};

// Digits as above; ',' or U+066C between groups of three digits are read as thousands
// separators (1,500 is 1500), any other placement is refused (12,5 is not a number); no exponent,
// no '+'; bidi marks around the text are ignored.
TypedNumber readTyped(const QString& text, const NumberRule& rule = {});
// The reason shown under a field ("" when the value is fine or empty).
QString typedReason(const TypedNumber& read, const NumberRule& rule);
}  // namespace numtext
