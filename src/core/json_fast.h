#pragma once
// Reading an answer straight from the fast parser's document. For the few answers large enough
// that building a Json value of every record costs more than reading it (the counter's
// catalogue); everything else reads json::parse().

#include "core/json.h"

#include <simdjson.h>

#include <functional>
#include <optional>
#include <string_view>

namespace json {

// Parses `bytes` with the fast parser and hands the document's root to `read`, which must not
// keep it. False, with `read` not called, when json::parse() would not take these bytes on its
// fast path (a number beyond 64 bits, nesting too deep, text that is not JSON...): then read
// json::parse(bytes) instead, so both roads give the same values.
bool readFast(const QByteArray& bytes, const std::function<void(simdjson::dom::element)>& read);
// The value as json::parse() builds it.
Json fromFast(simdjson::dom::element value);
// A member as json::at() finds it in the parsed value (a repeated key: its last value); nullopt
// when absent or when `object` is not an object.
std::optional<simdjson::dom::element> fastAt(simdjson::dom::element object, std::string_view key);
// json::text() of the value; an absent value gives the empty text.
QString fastText(std::optional<simdjson::dom::element> value);

}  // namespace json

namespace lenient {
// number() and integerOrNone() of the value as json::parse() builds it, without building it.
double number(simdjson::dom::element value);
std::optional<qint64> integerOrNone(simdjson::dom::element value);
}  // namespace lenient
