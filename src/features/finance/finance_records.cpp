/*
 * Turns loosely shaped JSON into display text, edit text and form fields, without keeping any
 * state. An amount may come as a bare value or as an object with `formatted` and `raw`, and the
 * three amount functions differ in which of these they prefer. addConfigFields works the other
 * way, flattening nested JSON into named form fields by calling itself.
 */
#include "features/finance/finance_records.h"

namespace finance {

FinanceDropdowns FinanceDropdowns::from(const Json& data) {
  FinanceDropdowns d;
  d.categories = LookupItem::listFrom(data, "categories");
  d.paymentTypes = LookupItem::listFrom(data, "payment_types");
  d.branches = LookupItem::listFrom(data, "branches");
  return d;
}

QString amountRawFromApi(const Json& amount) {
  const Json& value = amount.is_object() ? json::at(amount, "raw") : amount;
  return json::text(value);
}

// {"formatted": " ", "raw": "12.50"} gives "12.50", because a blank `formatted` is passed over. A
// `formatted` that is used is returned untrimmed.
QString expenseAmountText(const Json& amount) {
  if (amount.is_object()) {
    const QString formatted = json::text(json::at(amount, "formatted"));
    if (!formatted.trimmed().isEmpty()) return formatted;
    const Json& raw = json::at(amount, "raw");
    return raw.is_null() ? QStringLiteral("-") : json::text(raw);
  }
  return valueOrDash(amount);
}

// Any string in `formatted` wins here, even a blank one, unlike in expenseAmountText. Otherwise
// "50" with symbol "$" gives "$ 50", with only the code "USD" it gives "50 USD", and with neither
// it stays "50".
QString incomeMoney(const Json& amount, const Json& currency) {
  if (amount.is_object() && json::at(amount, "formatted").is_string()) return json::text(json::at(amount, "formatted"));
  // An object without `formatted` shows its raw value.
  const Json& value = amount.is_object() ? json::at(amount, "raw") : amount;
  const QString text = valueOrDash(value);
  const QString symbol = json::text(json::at(currency, "symbol"));
  const QString code = json::text(json::at(currency, "code"));
  // A space between, as every amount of the app stands apart from its currency.
  if (!symbol.isEmpty()) return symbol + QLatin1Char(' ') + text;
  if (!code.isEmpty()) return text + QLatin1Char(' ') + code;
  return text;
}

// Null alone becomes a dash; an empty string stays empty.
QString valueOrDash(const Json& value) { return value.is_null() ? QStringLiteral("-") : json::text(value); }

QString methodTypeLabel(const QString& type) {
  if (type == QLatin1String("cash")) return QStringLiteral("نقداً");
  if (type == QLatin1String("card")) return QStringLiteral("بطاقة POS");
  if (type == QLatin1String("online")) return QStringLiteral("دفع أونلاين");
  if (type.isEmpty()) return QStringLiteral("-");
  // A type not listed above is shown as it came.
  return type;
}

// With name "config", {"keys": ["a", "b"], "urls": [{"x": "c"}]} adds config[keys]=a,
// config[keys]=b and config[urls][0][x]=c.
void addConfigFields(MultipartForm& form, const QString& name, const Json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      addConfigFields(form, name + QLatin1Char('[') + QString::fromStdString(it.key()) + QLatin1Char(']'), it.value());
    return;
  }
  if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      // The index is the position in the whole list, plain elements included: ["a", {"k": "b"}]
      // gives name=a and name[1][k]=b.
      const Json& element = value[i];
      if (element.is_object() || element.is_array())
        addConfigFields(form, name + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'), element);
      else
        addConfigFields(form, name, element);
    }
    return;
  }
  form.add(name, json::text(value));  // null as "", true/false as words, numbers by the number rule
}

}  // namespace finance
