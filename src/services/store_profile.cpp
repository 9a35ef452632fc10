/*
 * Fetches the store's configuration and reads single fields out of its `business` object; the
 * readers take that object as an argument, so no state is kept between calls.
 */
#include "services/store_profile.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "services/print_failure.h"

namespace {
// A non-empty detail wins; without one, a refused request with status 404 reads "HTTP 404".
QString requestErrorText(const ApiError& e) {
  if (!e.detail.isEmpty()) return e.detail;
  if (e.kind == ApiError::Kind::Refused) return QStringLiteral("HTTP %1").arg(e.status);
  return QStringLiteral("Network error");
}
QString memberText(const Json& business, const char* key) {
  const Json& v = json::at(business, key);
  return v.is_null() ? QString() : json::text(v);
}
}  // namespace

QCoro::Task<Json> StoreProfile::fetch() {
  const auto client = ApiClient::getClient();
  const ApiResult result = co_await client->get(collections::storeConfig());
  if (!result.ok()) throw PrintFailure(requestErrorText(result.error()));
  const Json& business = json::at(result.body(), "business");
  // The conditional yields a Json by value, so what the caller gets does not depend on `result`,
  // which ends with this coroutine.
  co_return business.is_object() ? business : Json(nullptr);
}

QString StoreProfile::displayName(const Json& business) {
  const Json& name = json::at(business, "name");
  // Only null falls back: a `name` that is an empty string still keeps `companyName` from being
  // tried.
  return name.is_null() ? memberText(business, "companyName") : json::text(name);
}

QString StoreProfile::name(const Json& business) { return memberText(business, "name"); }
QString StoreProfile::phone(const Json& business) { return memberText(business, "phone"); }
QString StoreProfile::address(const Json& business) { return memberText(business, "address"); }
QString StoreProfile::logo(const Json& business) { return memberText(business, "logo"); }
