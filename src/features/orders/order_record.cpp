/*
 * Turns the JSON of a store order into the texts and sums that the order screens and receipts
 * show. Each reader has its own rules for a missing or oddly formed value: give empty text, put a
 * placeholder, skip the line or throw OrderFormError. field() and itemField() pick the rule by
 * reader and key, and totals() sums the lines that items() returns. The functions keep no state
 * apart from the fixed status table, so they can be called in any order.
 */
#include "features/orders/order_record.h"

#include "ui/theme.h"

#include <cstring>

namespace {
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool missing(const Json& v) { return v.is_null() || v.is_discarded(); }

// Only null or absent takes the fallback: empty text counts as a value and comes back empty.
QString orDefault(const Json& v, const QString& fallback) {
  return missing(v) ? fallback : OrderRecord::valueText(v);
}

// Present and not null: the value text; else nothing (the line is skipped).
std::optional<QString> whenPresent(const Json& v) {
  if (missing(v)) return std::nullopt;
  return OrderRecord::valueText(v);
}

QString driverText(const Json& driver) {
  return OrderRecord::valueText(json::at(driver, "name")) + QStringLiteral(" (") +
         OrderRecord::valueText(json::at(driver, "phone")) + QLatin1Char(')');
}

QString formName(const Json& v) {
  if (v.is_string()) return QStringLiteral("نص");
  if (v.is_boolean()) return QStringLiteral("قيمة منطقية");
  if (v.is_object()) return QStringLiteral("سجل");
  if (v.is_array()) return QStringLiteral("قائمة");
  if (v.is_null()) return QStringLiteral("فارغة");
  return QStringLiteral("رقم");
}

// Marked noreturn so that items() can end with this call instead of a return.
[[noreturn]] void wrongForm(const QString& what, const Json& v, OrderFormError::Form wanted) {
  throw OrderFormError::wrongForm(what, v, wanted);
}

// Needs a number: the callers test is_number() first or pass the result of silentLineValue().
double numberOf(const Json& v) { return v.get<double>(); }
}  // namespace

OrderFormError OrderFormError::wrongForm(const QString& field, const Json& value, Form wanted) {
  QString expected;
  switch (wanted) {
    case Form::Text: expected = QStringLiteral("نص"); break;
    case Form::Number: expected = QStringLiteral("رقم"); break;
    case Form::Record: expected = QStringLiteral("سجل"); break;
    case Form::List: expected = QStringLiteral("قائمة"); break;
  }
  // The three-argument arg() fills the places in one pass, so a percent sign in a field name is
  // not taken for a place.
  return OrderFormError(QStringLiteral("الحقل «%1»: نوع القيمة %2، والمتوقع %3").arg(field, formName(value), expected));
}

// ----- OrderStatus -------------------------------------------------------------------------------

namespace OrderStatus {
const QList<OrderStatusEntry>& all() {
  static const QList<OrderStatusEntry> entries = {
      {QStringLiteral("pending"), QStringLiteral("قيد الانتظار"), Palette::warning},
      {QStringLiteral("processing"), QStringLiteral("قيد التجهيز"), Palette::information},
      {QStringLiteral("shipped"), QStringLiteral("تم الشحن"), Palette::primary},
      {QStringLiteral("delivered"), QStringLiteral("تم التسليم"), Palette::success},
      {QStringLiteral("canceled"), QStringLiteral("ملغي"), Palette::danger},
  };
  return entries;
}

std::optional<QString> label(const QString& key) {
  for (const auto& e : all())
    if (e.key == key) return e.label;
  return std::nullopt;
}

QColor color(const QString& key) {
  for (const auto& e : all())
    if (e.key == key) return e.color;
  return Palette::muted;
}
}  // namespace OrderStatus

// ----- OrderRecord -------------------------------------------------------------------------------

QString OrderRecord::valueText(const Json& value) {
  if (missing(value)) return {};
  return json::text(value);
}

QString OrderRecord::addressText(const Json& order) {
  const Json& a = json::at(order, "shipping_address");
  if (a.is_string()) return valueText(a);
  if (a.is_object()) return valueText(json::at(a, "address"));
  // An address of another form, a number for instance, reads as empty, just like a missing one.
  return {};
}

// Two results differ for the caller: empty text can leave a label standing alone, nullopt means
// there is no line to show. A key the reader does not list gives nullopt. For a null status the
// print screen gets empty text, the details a dash.
std::optional<QString> OrderRecord::field(OrderReader reader, const Json& order, const char* key) {
  const Json& v = json::at(order, key);
  const Json& shipping = json::at(order, "shipping");
  switch (reader) {
    case OrderReader::PrintScreen: {
      // The status goes out as its raw key, such as "shipped"; only the details and the list card
      // translate it.
      if (is(key, "order_number") || is(key, "status") || is(key, "customer_name")) return valueText(v);
      if (is(key, "customer_phone") || is(key, "payment_method")) return whenPresent(v);
      if (is(key, "shipping_address")) {
        // Only empty text is skipped: an address of blanks still prints.
        const QString a = addressText(order);
        return a.isEmpty() ? std::nullopt : std::optional<QString>(a);
      }
      if (is(key, "shipping_company")) {
        if (!shipping.is_object()) return std::nullopt;
        return whenPresent(json::at(shipping, "company"));
      }
      if (is(key, "driver")) return missing(v) ? std::nullopt : std::optional<QString>(driverText(v));
      if (is(key, "notes")) {
        const QString n = valueText(v);
        return n.isEmpty() ? std::nullopt : std::optional<QString>(n);
      }
      return std::nullopt;
    }
    case OrderReader::SilentReceipt:
      if (is(key, "order_number") || is(key, "status")) return valueText(v);
      return std::nullopt;
    case OrderReader::Details: {
      if (is(key, "order_number") || is(key, "total") || is(key, "customer_name") || is(key, "customer_phone"))
        return orDefault(v, QStringLiteral("--"));
      // A status that is not text is looked up as an empty key, which matches no entry, so it ends
      // as the dash just like an unknown key.
      if (is(key, "status")) return OrderStatus::label(v.is_string() ? valueText(v) : QString()).value_or(QStringLiteral("—"));
      if (is(key, "shipping_address")) {
        const QString a = addressText(order);
        // Trimming serves only the test: an address of blanks is skipped here, but one with text
        // keeps its outer spaces.
        return a.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(a);
      }
      if (is(key, "shipping_company")) {
        if (!shipping.is_object()) return QStringLiteral("—");
        return orDefault(json::at(shipping, "company"), QStringLiteral("—"));
      }
      if (is(key, "shipping_cost")) {
        if (!shipping.is_object()) return QStringLiteral("0");
        return orDefault(json::at(shipping, "cost"), QStringLiteral("0"));
      }
      if (is(key, "payment_method")) {
        const QString p = valueText(v);
        return p.trimmed().isEmpty() ? QStringLiteral("—") : p;
      }
      if (is(key, "driver")) return missing(v) ? std::nullopt : std::optional<QString>(driverText(v));
      if (is(key, "notes")) {
        const QString n = valueText(v);
        return n.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(n);
      }
      return std::nullopt;
    }
    case OrderReader::ListCard: {
      if (is(key, "order_number") || is(key, "total")) return orDefault(v, QStringLiteral("--"));
      if (is(key, "customer_name")) {
        const Json& c = json::at(order, "customer");
        // The second key is read only when the first is null or absent; an empty `customer` is
        // shown as it is.
        return orDefault(missing(c) ? json::at(order, "customer_name") : c, QStringLiteral("-"));
      }
      if (is(key, "customer_phone")) {
        const Json& p = json::at(order, "phone");
        return orDefault(missing(p) ? json::at(order, "customer_phone") : p, QStringLiteral("-"));
      }
      if (is(key, "status")) return OrderStatus::label(v.is_string() ? valueText(v) : QString()).value_or(QStringLiteral("-"));
      return std::nullopt;
    }
  }
  // Each case above returns, so only a value outside the enumeration gets here.
  return std::nullopt;
}

std::optional<QString> OrderRecord::itemField(OrderReader reader, const Json& item, const char* key) {
  const Json& v = json::at(item, key);
  switch (reader) {
    case OrderReader::PrintScreen:
      if (!item.is_object()) wrongForm(QStringLiteral("item"), item, OrderFormError::Form::Record);
      if (is(key, "product")) return valueText(v);
      if (is(key, "qty") || is(key, "price") || is(key, "total")) return orDefault(v, QStringLiteral("0"));
      return std::nullopt;
    case OrderReader::SilentReceipt:
      if (!item.is_object()) wrongForm(QStringLiteral("item"), item, OrderFormError::Form::Record);
      if (is(key, "product")) {
        if (!v.is_string()) wrongForm(QStringLiteral("product"), v, OrderFormError::Form::Text);
        return valueText(v);
      }
      if (is(key, "qty") || is(key, "price")) {
        // Stricter than the print screen, because quantity and price are multiplied for the line
        // value.
        if (!v.is_number()) wrongForm(QString::fromLatin1(key), v, OrderFormError::Form::Number);
        return valueText(v);
      }
      return std::nullopt;
    case OrderReader::Details:
      if (is(key, "product") || is(key, "photo")) return valueText(v);
      if (is(key, "qty") || is(key, "price") || is(key, "total")) return orDefault(v, QStringLiteral("—"));
      return std::nullopt;
    case OrderReader::ListCard:
      return std::nullopt;
  }
  return std::nullopt;
}

Json OrderRecord::items(OrderReader reader, const Json& order) {
  const Json& v = json::at(order, "items");
  if (v.is_array()) return v;
  // An order without items gives the print screen an empty list and a subtotal of 0, while the
  // silent receipt falls through to the throw.
  if (missing(v) && reader != OrderReader::SilentReceipt) return Json::array();
  wrongForm(QStringLiteral("items"), v, OrderFormError::Form::List);
}

Json OrderRecord::silentLineValue(const Json& item) {
  const Json& qty = json::at(item, "qty");
  const Json& price = json::at(item, "price");
  if (!qty.is_number()) wrongForm(QStringLiteral("qty"), qty, OrderFormError::Form::Number);
  if (!price.is_number()) wrongForm(QStringLiteral("price"), price, OrderFormError::Form::Number);
  // Integers as sent: a real or text never becomes one.
  const auto q = lenient::strictInteger(qty, nullptr);
  const auto p = lenient::strictInteger(price, nullptr);
  if (q && p) {
    qint64 product = 0;
    // The builtin returns true when the product does not fit in 64 bits; the real product below is
    // then used. 3 × 4 stays the integer 12, while 3 × 2.5 has no integer price and gives 7.5.
    if (!__builtin_mul_overflow(*q, *p, &product)) return product;
  }
  return numberOf(qty) * numberOf(price);
}

OrderTotals OrderRecord::totals(OrderReader reader, const Json& order) {
  OrderTotals t;
  const Json list = items(reader, order);
  if (reader == OrderReader::SilentReceipt) {
    // Items of 2 × 15 and 1 × 7.5 give 37.5, and a `shipping_cost` of 5 makes the final total
    // 42.5; a `total` in the order is not read.
    for (const Json& item : list) t.subtotal += numberOf(silentLineValue(item));
    const Json& cost = json::at(order, "shipping_cost");
    if (!missing(cost)) {
      if (!cost.is_number()) wrongForm(QStringLiteral("shipping_cost"), cost, OrderFormError::Form::Number);
      t.shipping = numberOf(cost);
    }
    t.finalTotal = t.subtotal + t.shipping;
    return t;
  }
  const Json& shipping = json::at(order, "shipping");
  if (shipping.is_object()) {
    const Json& cost = json::at(shipping, "cost");
    // A cost that is not a number stays 0 for the other readers; a `shipping` that is no object
    // gives 0 for the print screen as well.
    if (cost.is_number()) {
      t.shipping = numberOf(cost);
    } else if (!missing(cost) && reader == OrderReader::PrintScreen) {
      wrongForm(QStringLiteral("shipping.cost"), cost, OrderFormError::Form::Number);
    }
  }
  // Quantity times price is never worked out here: only the server's line totals count.
  for (const Json& item : list) {
    const Json& total = json::at(item, "total");
    // A line total sent as text adds nothing.
    if (total.is_number()) t.subtotal += numberOf(total);
  }
  const Json& total = json::at(order, "total");
  // Line totals 20 and 10 with a cost of 5 give 35 when the order has no numeric total; a sent
  // total of 33 wins over that sum, and so does 0.
  t.finalTotal = total.is_number() ? numberOf(total) : t.subtotal + t.shipping;
  return t;
}

std::optional<qint64> OrderRecord::rowId(const Json& row) {
  const Json& id = json::at(row, "id");
  // The test comes before idOrNone(), so 5.0 and "5" are turned down by their form.
  return id.is_number_integer() ? lenient::idOrNone(id) : std::nullopt;
}
