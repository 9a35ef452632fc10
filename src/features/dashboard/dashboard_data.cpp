/*
 * Turns the answers to the dashboard's requests into values the screen can keep or show, and holds
 * no state of its own. The readers of statistics and banners return nullopt for a failed load, so
 * the caller can tell it from an empty one. The two currency readers take the previous value
 * instead, so that a refused answer leaves it in place. The currency they yield passes through
 * chooseCurrency into formatMoney, while the layout functions map a width to a class and a class
 * to sizes.
 */
#include "features/dashboard/dashboard_data.h"

namespace dashboard {

Json chooseCurrency(const Json& stats, const std::optional<Json>& current,
                    const std::optional<Json>& business) {
  const Json& own = json::at(stats, "currency");
  if (own.is_object()) return own;
  if (current && current->is_object()) return *current;
  if (business && business->is_object()) return *business;
  return nullptr;
}

QString formatMoney(const Json& value, const Json& currency) { return lenient::amountWithCurrency(value, currency); }

_StatusMeta _statusMeta(const Json& status) {
  const QString key = json::text(status);
  if (key == QLatin1String("pending")) return {QStringLiteral("قيد المراجعة"), QColor(0xF5, 0x9E, 0x0B)};
  if (key == QLatin1String("confirmed")) return {QStringLiteral("تم التأكيد"), QColor(0x25, 0x63, 0xEB)};
  if (key == QLatin1String("assigned")) return {QStringLiteral("قيد التوصيل"), QColor(0x00, 0xA0, 0x9D)};
  if (key == QLatin1String("delivered")) return {QStringLiteral("مكتمل"), QColor(0x16, 0xA3, 0x4A)};
  if (key == QLatin1String("canceled")) return {QStringLiteral("ملغي"), QColor(0xDC, 0x26, 0x26)};
  return {QStringLiteral("غير معروف"), QColor(0x6B, 0x72, 0x80)};
}

QString countText(const Json& value) {
  if (value.is_number() || value.is_string()) return json::text(value);
  return QStringLiteral("0");
}

std::optional<Json> statsFromAnswer(const Json& answer) {
  // A refusal, or an answer without its figures, is a failed load: its figures are not zeros.
  if (json::at(answer, "status") == Json(false)) return std::nullopt;
  const Json& data = json::at(answer, "data");
  if (!data.is_object()) return std::nullopt;
  return data;
}

std::optional<QStringList> bannersFromAnswer(const Json& answer) {
  if (json::at(answer, "status") == Json(false)) return std::nullopt;  // refused: not "no banners"
  const Json& data = json::at(answer, "data");
  // A null `data` is a successful load without banners, whereas another type that is not a list
  // fails the load.
  if (data.is_null()) return QStringList{};
  if (!data.is_array()) return std::nullopt;
  QStringList urls;
  for (const Json& element : data) {
    // One element that is not an object rejects the whole list; it is not skipped.
    if (!element.is_object()) return std::nullopt;
    // An empty `imageUrl` is still present, so it wins over `image_url`.
    const Json& primary = json::at(element, "imageUrl");
    const QString url = json::text(primary.is_null() ? json::at(element, "image_url") : primary);
    // Trimming serves only the blank test: the URL is kept with the spaces it came with.
    if (!url.trimmed().isEmpty()) urls << url;
  }
  return urls;
}

std::optional<Json> businessCurrencyFrom(const Json& answer, const std::optional<Json>& previous) {
  if (!envelope::statusTrue(answer)) return previous;
  const Json& currency = json::at(json::at(answer, "data"), "business_currency");
  if (currency.is_object()) return currency;
  // An accepted answer without the object clears the earlier business currency;
  // currentCurrencyFrom keeps its earlier value in the same case.
  return std::nullopt;
}

std::optional<Json> currentCurrencyFrom(const Json& answer, const std::optional<Json>& previous) {
  if (!envelope::statusTrue(answer)) return previous;
  const Json& currency = json::at(json::at(answer, "data"), "current");
  if (currency.is_object()) return currency;
  return previous;
}

Json statsList(const Json& stats, const char* key) {
  const Json& list = json::at(stats, key);
  return list.is_array() ? list : Json::array();
}

LayoutClass layoutClassFor(int width) {
  // The bounds belong to the wider class: 1100 is Wide, 1099 and 700 are Middle, 699 is Narrow.
  if (width >= 1100) return LayoutClass::Wide;
  if (width >= 700) return LayoutClass::Middle;
  return LayoutClass::Narrow;
}

int bannerHeight(LayoutClass c) { return c == LayoutClass::Narrow ? 160 : 240; }

int tileWidth(LayoutClass c) {
  switch (c) {
    case LayoutClass::Wide: return 260;
    case LayoutClass::Middle: return 230;
    case LayoutClass::Narrow: return 200;
  }
  return 200;
}

}  // namespace dashboard
