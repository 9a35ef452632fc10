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

// The envelope of an answer: its status, its message and its payload.
namespace envelope {
bool statusTrue(const Json& answer);       // success only on a boolean true
bool statusTrueOrOne(const Json& answer);  // success on true or the integer 1
// (A screen that reads no status counts any delivered answer as success.)

// Where an answer's reason for refusing is looked for, in this order. A field that is absent,
// null or blank is passed over: a blank notice tells the user nothing.
enum class Reason {
  Message,                // `message`
  MessageThenError,       // `message`, else `error`
  MessageThenFirstError,  // `message`, else the first of `errors`
  // The first of `errors`, else `message`, else `error`: a write's refusal names the field that
  // was wrong, where `message` often only says that something was.
  FirstErrorThenMessage,
};
// The server's reason as it says it, looked for in `order`; nullopt when the answer gives none.
std::optional<QString> reason(const Json& answer, Reason order);
// The first message of the first field of `errors` (the server's order of fields): the first
// text of its list, or the field's value when it is no list; nullopt when there is none to show.
std::optional<QString> firstFieldError(const Json& answer);
QString messageOr(const Json& answer, const QString& fixed);            // `message`, else fixed
QString messageOrError(const Json& answer, const QString& fixed);       // `message`, else `error`, else fixed
QString messageOrFirstError(const Json& answer, const QString& fixed);  // `message`, else the first of `errors`, else fixed
Json payloadObject(const Json& answer);  // `data` when an object, else {}
Json payloadList(const Json& answer);    // `data` when a list, else []
// The rows of a list answer, paged or not: `data` when a list, else the list under `data.data`;
// nullptr when neither is one.
const Json* listRows(const Json& answer);
}  // namespace envelope

// Where one paged list stands: the page to ask for next and whether more follow.
struct PagedList {
  // What the last page is when an answer does not say: the first, the page just read, or the
  // number an earlier answer gave.
  enum class LastPageDefault { One, CurrentPage, KeepEarlier };
  int page = 1;          // the page to ask for next
  int lastPage = 1;
  bool hasMore = true;
  bool loadingMore = false;

  // An answer with `current_page` / `last_page` under `pagination`. Returns the rows; sets
  // ok=false when a page number is not an integer, unless `lenientText` accepts integer text.
  // `askedPage` is the page the answer is for. On failure nothing changes and no rows are
  // returned, so the same page can be asked for again.
  Json applyEnvelope(const Json& answer, int askedPage, LastPageDefault def, bool lenientText, bool* ok = nullptr);
  // A paginator answer: rows under data.data, more while the page was not empty and the paginator
  // does not say it was the last (`last_page` reached, `next_page_url` null).
  Json applyPaginator(const Json& answer, int askedPage);
};

// Numbers, flags and amounts as the server sends them: any type, never a throw.
namespace lenient {
// A number from a number or numeric text (12, "12", 12.5); absent, null or unreadable is 0.
double number(const Json& value);
// As number(), and any other value is read from its text form.
double numberFromAny(const Json& value);
// An integer (ids) from 12, "12" or 12.0; nullopt when absent or unreadable.
std::optional<qint64> integerOrNone(const Json& value);
// As integerOrNone(), with 0 for absent or unreadable.
qint64 integerOrZero(const Json& value);
// The whole number the value's text form holds: 12, "12" and " 12 " give 12; a real (12.0 too,
// whose text is "12.0"), "12.5", letters, null and flags give nullopt.
std::optional<qint64> integerFromText(const Json& value);
// A number keeping its kind, for values shown as they came: a number as it is (an integer stays
// one), text holding a whole number (as integerFromText() reads it) that integer, other numeric
// text a real (as number() reads it); anything else, null and absent included, the integer 0.
Json integerOrReal(const Json& value);
// A record's id: a positive integer from 12, "12", " 12 " or 12.0; nullopt for anything else
// (12.5, "12.5", 0, -3, letters, null, flags, and numbers past 64 bits), so no id becomes a path
// it was not.
std::optional<qint64> idOrNone(const Json& value);
// A record's id where a list reads it from its text form: as idOrNone(), but only from a value
// whose text holds a whole number (12, "12"), so every real is none, 12.0 ("12.0") too.
std::optional<qint64> idFromText(const Json& value);
// Strict: an integer or null, else *ok=false. *ok is never set to true, so several reads can
// share one flag; ok may be null where only the integer matters.
std::optional<qint64> strictInteger(const Json& value, bool* ok);

// The one reading of every on/off field. On: true, 1, "1", "true"; off: false, 0, "0",
// "false", null and absent. Anything else (2, "yes", a list) gives `otherwise`, the screen's default.
bool flag(const Json& value, bool otherwise = false);
// A flag written back as the server keeps it, 1 / 0 (where it keeps true / false, the bool itself).
inline Json flagAsOneOrZero(bool on) { return on ? 1 : 0; }

// Amounts: a plain value, or an object with `raw` (and maybe `formatted`).
// An object's `formatted` when not null, in its text form; else the value read by
// numberFromAny() (so an object without `formatted` is 0), whole amounts without decimals and
// others with two, joined to the currency's `symbol` (its `code` when the symbol is blank), after
// the number when the currency's `position` is "right". currency: {symbol, code, position}.
QString amountWithCurrency(const Json& value, const Json& currency);
double amountNumber(const Json& value);  // the amount as a number (see number())
// Free text: an object's `raw`, its text with every "," dropped and trimmed, read as a number;
// nullopt when it is none (a screen counts that as 0).
std::optional<double> amountFromFreeText(const Json& value);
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
