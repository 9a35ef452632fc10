#pragma once
// A shipping company as the server sends and receives it, and the reading of the list answer.

#include "core/json.h"

#include <QString>
#include <optional>

namespace shipping {
// The create/update body: name, city, cost (always with a fraction), days.
inline constexpr numtext::NumberRule kCostRule = {};
inline constexpr numtext::NumberRule kDaysRule = {.whole = true, .max = 2147483647};
Json companyBody(const QString& name, const QString& city, const QString& costText, const QString& daysText);
// The rows of a list answer: `data` when present, else a bare array; an empty answer has no rows.
// Anything else is a failed load (nullopt).
std::optional<Json> rowsFromAnswer(const Json& body);
// A row value shown as sent, "0" when missing, blank or the text "null".
QString shownNumber(const Json& row, const char* key);
// Whether a listed row is the company a create sent (`sent`, its body): the same name and city,
// and the same cost and days read as numbers.
bool isSentCompany(const Json& row, const Json& sent);
}  // namespace shipping
