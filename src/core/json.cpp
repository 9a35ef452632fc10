#include "core/json.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "core/json_fast.h"

#include <simdjson.h>

namespace {

const Json& nullValue() {
  static const Json n;
  return n;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Plain decimal text: optional sign, digits with at most one point, optional exponent.
// "inf", "nan" and hex forms are not numbers here.
std::optional<double> parseDecimal(std::string_view s) {
  s = trimmed(s);
  std::size_t i = 0;
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
  } else if (!s.empty() && s.front() == '-') {
    ++i;
  }
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t expStart = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    if (j == expStart) return std::nullopt;
    i = j;
  }
  if (i != s.size()) return std::nullopt;
  double out = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(out)) return std::nullopt;
  return out;
}

std::optional<qint64> parseInteger(std::string_view s) {
  s = trimmed(s);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  qint64 out = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), out, 10);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return out;
}

// A real truncated toward zero, when it fits.
std::optional<qint64> truncated(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const double t = std::trunc(v);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) return std::nullopt;
  return static_cast<qint64>(t);
}

std::optional<qint64> integerOf(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get_ref<const Json::number_unsigned_t&>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(u);
  }
  if (v.is_number_integer()) return static_cast<qint64>(v.get_ref<const Json::number_integer_t&>());
  return std::nullopt;
}

double numberOf(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer:
      return static_cast<double>(v.get_ref<const Json::number_integer_t&>());
    case Json::value_t::number_unsigned:
      return static_cast<double>(v.get_ref<const Json::number_unsigned_t&>());
    case Json::value_t::number_float: {
      const double d = v.get_ref<const Json::number_float_t&>();
      return std::isfinite(d) ? d : 0.0;
    }
    default:
      return 0.0;
  }
}

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Text of a string or a number; nothing for other types (null, flags, lists, objects).
std::optional<QString> scalarText(const Json& v) {
  if (v.is_string() || v.is_number()) return json::text(v);
  return std::nullopt;
}

// The amount itself: an object's `raw`, else the value.
const Json& amountOf(const Json& v) { return v.is_object() ? json::at(v, "raw") : v; }

QString specialText(double v) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  return v < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
namespace json {

namespace {
// Copying, writing and comparing a decoded value recurse once per level, so an absurdly deep
// answer could overflow the stack long after it was decoded; no record of ours comes near this.
constexpr int kMaxDepth = 512;

bool nestedTooDeep(const QByteArray& bytes) {
  int depth = 0;
  bool inString = false;
  for (const char* p = bytes.constBegin(), *end = bytes.constEnd(); p != end; ++p) {
    const char c = *p;
    if (inString) {
      if (c == '\\') {
        if (++p == end) break;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// A "-0" number token: the plain parser keeps it a signed integer, the fast one cannot tell it
// from 0. Texts such as dates ("2024-05-01") have a digit before the sign; a string that merely
// looks like the token only sends the document down the plain path.
bool mayHoldNegativeZeroInteger(const QByteArray& bytes) {
  const char* const begin = bytes.constData();
  const char* const end = begin + bytes.size();
  for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '-', std::size_t(end - p)))); ++p) {
    if (p + 1 == end || p[1] != '0') continue;
    const char before = p == begin ? ' ' : p[-1];
    if (!(before == '[' || before == ',' || before == ':' || isBlank(before))) continue;
    const char after = p + 2 == end ? ' ' : p[2];
    if (!(after == '.' || after == 'e' || after == 'E' || (after >= '0' && after <= '9'))) return true;
  }
  return false;
}

// Same types as the plain parser: non-negative integers unsigned, negative ones signed, decimals
// as doubles; object members in their order, a repeated key keeping its first place and its last value.
Json fromElement(simdjson::dom::element e) {
  using simdjson::dom::element_type;
  switch (e.type()) {
    case element_type::ARRAY: {
      const simdjson::dom::array list = e.get_array().value_unsafe();
      Json out(Json::value_t::array);
      auto& items = out.get_ref<Json::array_t&>();
      items.reserve(list.size());
      for (simdjson::dom::element item : list) items.push_back(fromElement(item));
      return out;
    }
    case element_type::OBJECT: {
      const simdjson::dom::object object = e.get_object().value_unsafe();
      Json out(Json::value_t::object);
      auto& members = out.get_ref<Json::object_t&>();
      members.reserve(object.size());
      // Key lengths seen so far: a key of a new length cannot repeat one, so most members skip the search.
      std::uint64_t lengths = 0;
      for (simdjson::dom::key_value_pair field : object) {
        const std::uint64_t bit = std::uint64_t(1) << (field.key.size() & 63);
        auto same = members.end();
        if (lengths & bit)
          same = std::find_if(members.begin(), members.end(),
                              [&](const auto& m) { return std::string_view(m.first) == field.key; });
        lengths |= bit;
        if (same != members.end())
          same->second = fromElement(field.value);
        else
          members.emplace_back(std::string(field.key), fromElement(field.value));
      }
      return out;
    }
    case element_type::INT64: {
      const std::int64_t i = e.get_int64().value_unsafe();
      if (i >= 0) return Json(static_cast<Json::number_unsigned_t>(i));
      return Json(static_cast<Json::number_integer_t>(i));
    }
    case element_type::UINT64:
      return Json(static_cast<Json::number_unsigned_t>(e.get_uint64().value_unsafe()));
    case element_type::DOUBLE:
      return Json(static_cast<Json::number_float_t>(e.get_double().value_unsafe()));
    case element_type::STRING: {
      const std::string_view s = e.get_string().value_unsafe();
      return Json(std::string(s));
    }
    case element_type::BOOL:
      return Json(e.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
    default:
      return Json(nullptr);
  }
}

enum class FastOutcome { Decoded, TooDeep, NotDecoded };

// Parses with this thread's fast parser; on Decoded, *root stays valid until its next parse.
FastOutcome parseFastRoot(const QByteArray& bytes, simdjson::dom::element* root) {
  // One parser per thread keeps its buffers warm. Large answers are decoded on pool threads, which
  // end after a while idle and free what their parser grew to.
  thread_local simdjson::dom::parser parser;
  // A "-0" integer is the one value the fast parser reads differently from the plain one.
  if (mayHoldNegativeZeroInteger(bytes)) return FastOutcome::NotDecoded;
  const std::size_t capacity = std::max<std::size_t>(std::size_t(bytes.size()), 64 * 1024);
  if (parser.capacity() < capacity || parser.max_depth() != std::size_t(kMaxDepth)) {
    if (parser.allocate(capacity, kMaxDepth) != simdjson::SUCCESS) return FastOutcome::NotDecoded;
  }
  const auto parsed = parser.parse(bytes.constData(), std::size_t(bytes.size()), true);
  if (parsed.error() == simdjson::DEPTH_ERROR) return FastOutcome::TooDeep;
  if (parsed.error() != simdjson::SUCCESS) return FastOutcome::NotDecoded;
  *root = parsed.value_unsafe();
  return FastOutcome::Decoded;
}
}  // namespace

Json parsePlain(const QByteArray& bytes) {
  if (nestedTooDeep(bytes)) return Json(Json::value_t::discarded);
  return Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

Json parse(const QByteArray& bytes) {
  // Non-throwing parse: a bad body comes back discarded. What the fast parser refuses (numbers
  // beyond 64 bits or a double's range, a byte-order mark, text that is not JSON) goes through
  // the plain parser, which accepts some of it and discards the rest.
  simdjson::dom::element root;
  switch (parseFastRoot(bytes, &root)) {
    case FastOutcome::Decoded: return fromElement(root);
    case FastOutcome::TooDeep: return Json(Json::value_t::discarded);
    case FastOutcome::NotDecoded: break;
  }
  return parsePlain(bytes);
}

bool readFast(const QByteArray& bytes, const std::function<void(simdjson::dom::element)>& read) {
  simdjson::dom::element root;
  if (parseFastRoot(bytes, &root) != FastOutcome::Decoded) return false;
  read(root);
  return true;
}

Json fromFast(simdjson::dom::element value) { return fromElement(value); }

std::optional<simdjson::dom::element> fastAt(simdjson::dom::element object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  // Member by member, as parse() keeps a repeated key's last value.
  std::optional<simdjson::dom::element> found;
  // A named local: the range of a for loop must not be a member of a temporary result.
  const simdjson::dom::object members = object.get_object().value_unsafe();
  for (simdjson::dom::key_value_pair field : members)
    if (field.key == key) found = field.value;
  return found;
}

QString fastText(std::optional<simdjson::dom::element> value) {
  if (!value) return {};
  using simdjson::dom::element_type;
  switch (value->type()) {
    case element_type::STRING: {
      const std::string_view s = value->get_string().value_unsafe();
      return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    case element_type::INT64: return QString::number(value->get_int64().value_unsafe());
    case element_type::UINT64: return QString::number(value->get_uint64().value_unsafe());
    case element_type::NULL_VALUE: return {};
    default: return text(fromElement(*value));
  }
}

QByteArray dump(const Json& value) {
  if (value.is_discarded()) return QByteArrayLiteral("null");
  // Compact, UTF-8 as is; invalid UTF-8 in a string is replaced rather than thrown on.
  const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

const Json& at(const Json& object, const char* key) {
  if (!object.is_object() || key == nullptr) return nullValue();
  const auto it = object.find(key);
  return it == object.end() ? nullValue() : *it;
}

const Json& at(const Json& list, std::size_t index) {
  if (!list.is_array() || index >= list.size()) return nullValue();
  return list[index];
}

bool has(const Json& object, const char* key) {
  const Json& v = at(object, key);
  return !v.is_null() && !v.is_discarded();
}

QString text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return fromStd(value.get_ref<const std::string&>());
    case Json::value_t::number_integer:
      return numtext::integer(value.get_ref<const Json::number_integer_t&>());
    case Json::value_t::number_unsigned:
      return QString::number(value.get_ref<const Json::number_unsigned_t&>());
    case Json::value_t::number_float:
      return numtext::decimal(value.get_ref<const Json::number_float_t&>());
    case Json::value_t::boolean:
      return value.get_ref<const bool&>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::object:
    case Json::value_t::array:
      return QString::fromUtf8(dump(value));
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
    default:
      return {};
  }
}

QString textOr(const Json& value, const QString& fallback) {
  if (value.is_number()) return text(value);
  if (value.is_string() && !value.get_ref<const std::string&>().empty()) return text(value);
  return fallback;
}

QString numberText(const Json& value, const QString& fallback) {
  if (value.is_number()) return text(value);
  if (!value.is_string()) return fallback;
  const QString t = text(value).trimmed();
  return numtext::readTyped(t, numtext::NumberRule::signedAmount()).ok() ? t : fallback;
}

}  // namespace json

// ---------------------------------------------------------------------------------------------
namespace envelope {

bool statusTrue(const Json& answer) {
  const Json& s = json::at(answer, "status");
  return s.is_boolean() && s.get_ref<const bool&>();
}

bool statusTrueOrOne(const Json& answer) {
  const Json& s = json::at(answer, "status");
  if (s.is_boolean()) return s.get_ref<const bool&>();
  const auto i = integerOf(s);
  return i && *i == 1;
}

namespace {
// A refusal text counts only when it has something to show; a blank notice tells the user nothing.
std::optional<QString> shownText(const Json& v) {
  if (v.is_null() || v.is_discarded()) return std::nullopt;
  QString t = json::text(v);
  if (t.trimmed().isEmpty()) return std::nullopt;
  return t;
}
}  // namespace

std::optional<QString> firstFieldError(const Json& answer) {
  const Json& errors = json::at(answer, "errors");
  if (!errors.is_object() || errors.empty()) return std::nullopt;
  const Json& first = errors.begin().value();
  // An empty list under the field says nothing.
  return shownText(first.is_array() ? json::at(first, 0) : first);
}

std::optional<QString> reason(const Json& answer, Reason order) {
  const auto message = [&] { return shownText(json::at(answer, "message")); };
  const auto error = [&] { return shownText(json::at(answer, "error")); };
  switch (order) {
    case Reason::Message:
      return message();
    case Reason::MessageThenError:
      if (auto m = message()) return m;
      return error();
    case Reason::MessageThenFirstError:
      if (auto m = message()) return m;
      return firstFieldError(answer);
    case Reason::FirstErrorThenMessage:
      if (auto f = firstFieldError(answer)) return f;
      if (auto m = message()) return m;
      return error();
  }
  return std::nullopt;
}

QString messageOr(const Json& answer, const QString& fixed) { return reason(answer, Reason::Message).value_or(fixed); }

QString messageOrError(const Json& answer, const QString& fixed) {
  return reason(answer, Reason::MessageThenError).value_or(fixed);
}

QString messageOrFirstError(const Json& answer, const QString& fixed) {
  return reason(answer, Reason::MessageThenFirstError).value_or(fixed);
}

Json payloadObject(const Json& answer) {
  const Json& d = json::at(answer, "data");
  return d.is_object() ? d : Json::object();
}

Json payloadList(const Json& answer) {
  const Json& d = json::at(answer, "data");
  return d.is_array() ? d : Json::array();
}

const Json* listRows(const Json& answer) {
  const Json& data = json::at(answer, "data");
  if (data.is_array()) return &data;
  const Json& inner = json::at(data, "data");
  return inner.is_array() ? &inner : nullptr;
}

}  // namespace envelope

// ---------------------------------------------------------------------------------------------
namespace {
// A page number as an int the counter can step past without overflow.
std::optional<int> pageNumber(std::optional<qint64> v) {
  if (!v || *v < INT_MIN || *v >= INT_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

// A page number: `failed` when it is not an integer; nullopt when absent or, with lenient text, unreadable.
std::optional<int> readPage(const Json& v, bool lenientText, bool* failed) {
  if (v.is_null() || v.is_discarded()) return std::nullopt;
  if (auto i = pageNumber(integerOf(v))) return i;
  if (!lenientText) {
    *failed = true;
    return std::nullopt;
  }
  if (v.is_string()) return pageNumber(parseInteger(v.get_ref<const std::string&>()));
  return std::nullopt;
}
}  // namespace

Json PagedList::applyEnvelope(const Json& answer, int askedPage, LastPageDefault def, bool lenientText, bool* ok) {
  const Json& pagination = json::at(answer, "pagination");
  const Json& currentValue = json::at(pagination, "current_page");
  const Json& lastValue = json::at(pagination, "last_page");

  bool failed = false;
  const std::optional<int> current = readPage(currentValue, lenientText, &failed);
  const std::optional<int> last = readPage(lastValue, lenientText, &failed);
  if (failed) {
    // Reported like a failed request: nothing appended, the same page can be asked for again.
    if (ok) *ok = false;
    return Json::array();
  }
  if (ok) *ok = true;

  const int cur = current.value_or(askedPage);
  if (last) {
    lastPage = *last;
  } else if (lenientText && !lastValue.is_null() && !lastValue.is_discarded()) {
    // Present but unreadable text: the earlier number stays.
  } else {
    switch (def) {
      case LastPageDefault::One: lastPage = 1; break;
      case LastPageDefault::CurrentPage: lastPage = cur; break;
      case LastPageDefault::KeepEarlier: break;
    }
  }
  // The page counter cannot step past INT_MAX (the asked page may be INT_MAX when no number
  // came back); no page after it can be asked for.
  page = cur < INT_MAX ? cur + 1 : cur;
  hasMore = cur < INT_MAX && page <= lastPage;
  return envelope::payloadList(answer);
}

Json PagedList::applyPaginator(const Json& answer, int askedPage) {
  const Json& paginator = json::at(answer, "data");
  const Json& rows = json::at(paginator, "data");
  if (!rows.is_array() || rows.empty()) {
    hasMore = false;
    return Json::array();
  }
  // A paginator that says where it ends is not asked past it: its last page, or no next page.
  if (const std::optional<qint64> last = lenient::integerFromText(json::at(paginator, "last_page")))
    hasMore = askedPage < *last;
  else
    hasMore = !(paginator.contains("next_page_url") && json::at(paginator, "next_page_url").is_null());
  page = askedPage < INT_MAX ? askedPage + 1 : askedPage;
  return rows;
}

// ---------------------------------------------------------------------------------------------
namespace lenient {

double number(const Json& value) {
  if (value.is_number()) return numberOf(value);
  if (value.is_string()) return parseDecimal(value.get_ref<const std::string&>()).value_or(0.0);
  return 0.0;
}

double numberFromAny(const Json& value) {
  if (value.is_null() || value.is_discarded() || value.is_number() || value.is_string()) return number(value);
  return parseDecimal(json::text(value).toStdString()).value_or(0.0);
}

double number(simdjson::dom::element value) {
  using simdjson::dom::element_type;
  switch (value.type()) {
    case element_type::INT64: return double(value.get_int64().value_unsafe());
    case element_type::UINT64: return double(value.get_uint64().value_unsafe());
    case element_type::DOUBLE: {
      const double d = value.get_double().value_unsafe();
      return std::isfinite(d) ? d : 0.0;
    }
    case element_type::STRING: return parseDecimal(value.get_string().value_unsafe()).value_or(0.0);
    default: return 0.0;
  }
}

std::optional<qint64> integerOrNone(simdjson::dom::element value) {
  using simdjson::dom::element_type;
  switch (value.type()) {
    case element_type::INT64: return qint64(value.get_int64().value_unsafe());
    case element_type::UINT64: {
      const std::uint64_t u = value.get_uint64().value_unsafe();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
      return qint64(u);
    }
    case element_type::DOUBLE: return truncated(value.get_double().value_unsafe());
    case element_type::STRING: return parseInteger(value.get_string().value_unsafe());
    default: return std::nullopt;
  }
}

std::optional<qint64> integerOrNone(const Json& value) {
  if (value.is_number_integer()) return integerOf(value);
  if (value.is_number_float()) return truncated(value.get_ref<const Json::number_float_t&>());
  if (value.is_string()) return parseInteger(value.get_ref<const std::string&>());
  return std::nullopt;
}

qint64 integerOrZero(const Json& value) {
  if (value.is_null() || value.is_discarded()) return 0;
  if (value.is_number_integer()) return integerOf(value).value_or(0);
  if (value.is_number_float()) return truncated(value.get_ref<const Json::number_float_t&>()).value_or(0);
  if (value.is_string()) return parseInteger(value.get_ref<const std::string&>()).value_or(0);
  return parseInteger(json::text(value).toStdString()).value_or(0);
}

std::optional<qint64> integerFromText(const Json& value) {
  // A real's text always carries a point or an exponent, and so do flags, lists and objects no
  // digits alone: only integers and text can hold a whole number.
  if (value.is_number_integer()) return integerOf(value);
  if (value.is_string()) return parseInteger(value.get_ref<const std::string&>());
  return std::nullopt;
}

Json integerOrReal(const Json& value) {
  if (value.is_number()) return value;
  if (const std::optional<qint64> whole = integerFromText(value)) return *whole;
  if (value.is_string()) {
    if (const std::optional<double> real = parseDecimal(value.get_ref<const std::string&>())) return *real;
  }
  return 0;
}

std::optional<qint64> idOrNone(const Json& value) {
  // A real with a fraction is no id, where integerOrNone() would cut it to one.
  if (value.is_number_float()) {
    const double d = value.get_ref<const Json::number_float_t&>();
    if (d != std::trunc(d)) return std::nullopt;
  }
  const std::optional<qint64> id = integerOrNone(value);
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

std::optional<qint64> idFromText(const Json& value) {
  if (value.is_number_float()) return std::nullopt;
  return idOrNone(value);
}

std::optional<qint64> strictInteger(const Json& value, bool* ok) {
  if (value.is_null()) return std::nullopt;
  if (auto i = integerOf(value)) return i;
  if (ok) *ok = false;
  return std::nullopt;
}

bool flag(const Json& value, bool otherwise) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return false;
    case Json::value_t::boolean:
      return value.get_ref<const bool&>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
      const double n = numberOf(value);
      if (n == 1) return true;
      if (n == 0) return false;
      return otherwise;
    }
    case Json::value_t::string: {
      const QString t = fromStd(value.get_ref<const std::string&>()).trimmed().toLower();
      if (t == u"1" || t == u"true") return true;
      if (t == u"0" || t == u"false") return false;
      return otherwise;
    }
    default:
      return otherwise;
  }
}

QString amountWithCurrency(const Json& value, const Json& currency) {
  if (value.is_object() && json::has(value, "formatted")) return json::text(json::at(value, "formatted"));
  double n = numberFromAny(value);
  if (n == 0) n = 0;  // no sign on nothing
  QString number;
  if (n == std::trunc(n)) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed, 0);
    number = QString::fromLatin1(buf, res.ptr - buf);
  } else {
    number = numtext::money2(n);
  }
  const QString symbol = json::text(json::at(currency, "symbol"));
  const QString label = symbol.trimmed().isEmpty() ? json::text(json::at(currency, "code")) : symbol;
  const bool right = json::text(json::at(currency, "position")) == u"right";
  return right ? number + label : label + number;
}

double amountNumber(const Json& value) { return number(amountOf(value)); }

std::optional<double> amountFromFreeText(const Json& value) {
  std::string t = json::text(amountOf(value)).toStdString();
  t.erase(std::remove(t.begin(), t.end(), ','), t.end());
  return parseDecimal(t);
}

}  // namespace lenient

// ---------------------------------------------------------------------------------------------
LookupItem LookupItem::from(const Json& record) {
  LookupItem item;
  item.id = lenient::integerOrNone(json::at(record, "id"));
  item.name = scalarText(json::at(record, "name")).value_or(QString());
  item.rate = lenient::number(json::at(record, "rate"));
  item.cost = json::at(record, "cost");
  item.phone = scalarText(json::at(record, "phone")).value_or(QString());
  const Json& address = json::at(record, "shipping_address");
  item.shippingAddress = address.is_object() ? address : Json();
  item.raw = record.is_discarded() ? Json() : record;
  return item;
}

QList<LookupItem> LookupItem::listFrom(const Json& config, const char* key) {
  QList<LookupItem> out;
  const Json& list = json::at(config, key);
  if (!list.is_array()) return out;
  out.reserve(static_cast<qsizetype>(list.size()));
  for (const Json& record : list) {
    // A list entry that is not a record has nothing to offer in a drop-down.
    if (record.is_object()) out.append(from(record));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
namespace numtext {

QString decimal(double value) {
  if (!std::isfinite(value)) return specialText(value);
  if (value == 0) return QStringLiteral("0.0");  // -0.0 as well: a sign on nothing misleads
  const double mag = std::fabs(value);
  char buf[64];
  // Plain digits across the range money and quantities live in; an exponent only at the far ends.
  const bool plain = mag >= 1e-6 && mag < 1e21;
  const auto res = std::to_chars(buf, buf + sizeof buf, value,
                                 plain ? std::chars_format::fixed : std::chars_format::scientific);
  QString out = QString::fromLatin1(buf, res.ptr - buf);
  if (plain && !out.contains(QLatin1Char('.'))) out += QStringLiteral(".0");
  return out;
}

QString integer(qint64 value) { return QString::number(value); }

QString money2(double value) {
  if (!std::isfinite(value)) return specialText(value);
  // Every double at or above 0.001 has at most 63 fractional digits, so 70 digits is its exact
  // value; below that the result is 0.00 whatever the tail.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, 70);
  std::string s(buf, res.ptr);
  const std::size_t point = s.find('.');
  std::string digits = s.substr(0, point) + s.substr(point + 1, 2);  // value * 100, truncated
  const bool up = s[point + 3] >= '5';                                  // ties away from zero
  if (up) {
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0; --i) {
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
    }
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string out;
  if (value < 0 && !zero) out += '-';
  out += digits.substr(0, digits.size() - 2);
  out += '.';
  out += digits.substr(digits.size() - 2);
  return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

namespace {
bool isBidiMark(char16_t c) { return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

int digitOf(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= 0x0660 && c <= 0x0669) return c - 0x0660;  // Arabic-Indic
  if (c >= 0x06F0 && c <= 0x06F9) return c - 0x06F0;  // Eastern Arabic-Indic
  return -1;
}

// The typed text as plain ASCII "-digits.digits", or nullopt when it is not a plain number.
std::optional<std::string> plainNumber(const QString& typed) {
  QString t;
  t.reserve(typed.size());
  for (const QChar c : typed)
    if (!isBidiMark(c.unicode())) t += c;
  t = t.trimmed();
  std::string out;
  out.reserve(static_cast<std::size_t>(t.size()));
  qsizetype i = 0;
  if (i < t.size() && (t.at(i) == u'-' || t.at(i).unicode() == 0x2212)) {
    out += '-';
    ++i;
  }
  int digits = 0;           // digits so far
  int sinceSeparator = -1;  // digits since the last thousands separator, -1 before any
  bool point = false;
  for (; i < t.size(); ++i) {
    const char16_t c = t.at(i).unicode();
    if (const int d = digitOf(c); d >= 0) {
      out += static_cast<char>('0' + d);
      ++digits;
      if (sinceSeparator >= 0 && !point) ++sinceSeparator;
    } else if ((c == u',' || c == 0x066C) && !point) {
      // Groups of three only, after at least one digit: 1,500 and 12,345,678, never 12,5 or ,5.
      if (digits == 0 || (sinceSeparator >= 0 && sinceSeparator != 3) || (sinceSeparator < 0 && digits > 3)) return std::nullopt;
      sinceSeparator = 0;
    } else if ((c == u'.' || c == 0x066B) && !point) {
      if (sinceSeparator >= 0 && sinceSeparator != 3) return std::nullopt;
      point = true;
      out += '.';
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || (sinceSeparator >= 0 && !point && sinceSeparator != 3)) return std::nullopt;
  return out;
}
}  // namespace

std::optional<double> parseUserNumber(const QString& text) {
  const TypedNumber read = readTyped(text, NumberRule::signedAmount());
  if (!read.ok()) return std::nullopt;
  return read.value;
}

TypedNumber readTyped(const QString& text, const NumberRule& rule) {
  using Error = TypedNumber::Error;
  TypedNumber out;
  bool blank = true;
  for (const QChar c : text)
    if (!c.isSpace() && !isBidiMark(c.unicode())) blank = false;
  if (blank) return out;  // Empty
  out.error = Error::NotNumber;
  const std::optional<std::string> plain = plainNumber(text);
  if (!plain) return out;
  const std::string& s = *plain;
  double value = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(value)) return out;
  if (value == 0) value = 0;  // no sign on nothing
  out.value = value;
  // The text as typed, in Western digits; "-0" loses its sign, "5." its point.
  std::string shown = value == 0 && s.front() == '-' ? s.substr(1) : s;
  if (!shown.empty() && shown.back() == '.') shown.pop_back();
  if (!shown.empty() && shown.front() == '.') shown.insert(shown.begin(), '0');
  if (shown.size() > 1 && shown[0] == '-' && shown[1] == '.') shown.insert(shown.begin() + 1, '0');
  out.text = QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()));

  if (value < 0 && !rule.negative) {
    out.error = Error::Negative;
    return out;
  }
  if (rule.whole) {
    if (value != std::trunc(value)) {
      out.error = Error::NotWhole;
      return out;
    }
    // The exact integer from the digits: a double would round past 2^53.
    const std::string digits = shown.substr(0, shown.find('.'));
    qint64 whole = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), whole, 10);
    if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) out.whole = whole;
    if (!out.whole) {
      out.error = value < 0 ? Error::Below : Error::Above;
      return out;
    }
    if (rule.max && static_cast<long double>(*out.whole) > static_cast<long double>(*rule.max)) {
      out.error = Error::Above;
      return out;
    }
    if (rule.min && static_cast<long double>(*out.whole) < static_cast<long double>(*rule.min)) {
      out.error = Error::Below;
      return out;
    }
  }
  if (rule.max && value > *rule.max) {
    out.error = Error::Above;
    return out;
  }
  if (rule.min && value < *rule.min) {
    out.error = Error::Below;
    return out;
  }
  out.error = Error::None;
  return out;
}

QString typedReason(const TypedNumber& read, const NumberRule& rule) {
  using Error = TypedNumber::Error;
  // A bound as people write it: 100, not 100.0.
  const auto bound = [](double b) {
    return b == std::trunc(b) && std::fabs(b) < 1e15 ? integer(static_cast<qint64>(b)) : decimal(b);
  };
  switch (read.error) {
    case Error::None:
    case Error::Empty:
      return {};
    case Error::NotNumber:
      return QStringLiteral("رقم غير صحيح");
    case Error::Negative:
      return QStringLiteral("لا يقبل قيمة سالبة");
    case Error::NotWhole:
      return QStringLiteral("أدخل عدداً صحيحاً");
    case Error::Below:
      return rule.min ? QStringLiteral("أقل قيمة مسموحة %1").arg(bound(*rule.min)) : QStringLiteral("رقم غير صحيح");
    case Error::Above:
      return rule.max ? QStringLiteral("أكبر قيمة مسموحة %1").arg(bound(*rule.max)) : QStringLiteral("الرقم أكبر من المسموح");
  }
  return {};
}

}  // namespace numtext
