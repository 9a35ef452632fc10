#pragma once
// What the dashboard reads from its three loads, and its own display rules for money and order
// statuses. No widgets here, so every rule is testable on its own.

#include "core/json.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

namespace dashboard {

// The currency every amount of the dashboard shows with: the statistics' own currency when it
// sends one, else the store's current currency, else its business currency; null when none.
Json chooseCurrency(const Json& stats, const std::optional<Json>& current,
                    const std::optional<Json>& business);

// One amount for display (lenient::amountWithCurrency). An object carrying `formatted` shows that
// text as is; everything else is read with lenient::numberFromAny and written with the currency's
// sign (symbol, else code) before the number, or after it when the position is "right"; two
// decimals only when there is a fraction.
QString formatMoney(const Json& value, const Json& currency);

struct _StatusMeta {
  QString label;
  QColor color;
};
// Exact, case-sensitive match on the status key; anything else is "غير معروف" in grey.
_StatusMeta _statusMeta(const Json& status);

// A count as the server wrote it (12 stays 12, 12.0 stays 12.0); missing gives 0.
QString countText(const Json& value);

// The `data` of the statistics answer: {} when missing, nullopt when it is not an object.
std::optional<Json> statsFromAnswer(const Json& answer);
// The banner URLs of the banners answer in server order, blank ones dropped; nullopt when
// `data` is not a list of objects.
std::optional<QStringList> bannersFromAnswer(const Json& answer);

// The store's currency settings. Each returns the new value of the currency it updates.
std::optional<Json> businessCurrencyFrom(const Json& answer, const std::optional<Json>& previous);
std::optional<Json> currentCurrencyFrom(const Json& answer, const std::optional<Json>& previous);

// A list of the statistics that may come with another type: anything but a list is empty.
Json statsList(const Json& stats, const char* key);

// Layout class by the width the dashboard itself gets (not the window's).
enum class LayoutClass { Narrow, Middle, Wide };
LayoutClass layoutClassFor(int width);
int bannerHeight(LayoutClass c);
int tileWidth(LayoutClass c);

constexpr int kMaxListRows = 50;

}  // namespace dashboard
