#include "features/shipping/shipping_company_record.h"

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
  return v.is_null() ? QStringLiteral("0") : json::text(v);
}

}  // namespace shipping
