#include "features/shipping/shipping_company_record.h"
#include "core/loose_text.h"

#include <cmath>

namespace shipping {

Json companyBody(const QString& name, const QString& city, const QString& costText, const QString& daysText) {
  // The sheet has refused what does not read by these rules; an empty field is 0.
  const numtext::TypedNumber cost = numtext::readTyped(costText, kCostRule);
  const numtext::TypedNumber days = numtext::readTyped(daysText, kDaysRule);
  Json body = Json::object();
  body["name"] = name.trimmed().toStdString();
  body["city"] = city.trimmed().toStdString();
  body["cost"] = cost.ok() ? cost.value : 0.0;  // a float member: 5000 goes out as 5000.0
  body["days"] = static_cast<std::int64_t>(days.ok() ? *days.whole : 0);
  return body;
}

std::optional<Json> rowsFromAnswer(const Json& body) {
  if (body.is_null() || (body.is_string() && body.get_ref<const std::string&>().empty())) return Json::array();
  if (body.is_array()) return body;
  if (body.is_object()) {
    const Json& data = json::at(body, "data");
    if (data.is_array()) return data;
  }
  return std::nullopt;
}

QString shownNumber(const Json& row, const char* key) {
  const Json& v = json::at(row, key);
  if (v.is_null()) return QStringLiteral("0");
  // A value some servers store as the text "null" (or a blank) is no value either.
  const QString text = json::text(v).trimmed();
  if (text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return QStringLiteral("0");
  return json::text(v);
}

bool isSentCompany(const Json& row, const Json& sent) {
  // Texts as a server may keep them (spaces, letter case, digits).
  auto sameText = [&](const char* key) {
    return loose::text(json::text(json::at(row, key))) == loose::text(json::text(json::at(sent, key)));
  };
  // Numbers as numbers: a server may list 5000.0 as 5000 or "5000.00".
  auto sameNumber = [&](const char* key) { return std::abs(lenient::numberFromAny(json::at(row, key)) - lenient::numberFromAny(json::at(sent, key))) < 0.005; };
  return !json::text(json::at(sent, "name")).trimmed().isEmpty() && sameText("name") && sameText("city") && sameNumber("cost") &&
         sameNumber("days");
}

}  // namespace shipping
