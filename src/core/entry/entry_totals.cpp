#include "core/entry/entry_totals.h"

#include <algorithm>
#include <cmath>

namespace entryamount {

numtext::NumberRule money() { return {.max = kEntryAmountMost}; }

numtext::NumberRule percent() { return numtext::NumberRule::percent(); }

Typed read(const QString& text, const numtext::NumberRule& rule) {
  const numtext::TypedNumber n = numtext::readTyped(text, rule);
  if (n.empty()) return {};
  if (!n.ok()) return {0, numtext::typedReason(n, rule)};
  // Cents at most: a longer fraction would be sent as something other than what was typed.
  const qsizetype point = n.text.indexOf(QLatin1Char('.'));
  if (point >= 0 && n.text.size() - point - 1 > 2) return {0, QStringLiteral("خانتان عشريتان على الأكثر")};
  return {n.value, {}};
}

double cents(double value) {
  if (!std::isfinite(value)) return 0;
  return numtext::money2(value).toDouble();
}

}  // namespace entryamount

namespace {
double nonNegative(double v) { return std::isfinite(v) && v > 0 ? v : 0.0; }
}  // namespace

EntryTotals EntryTotals::compute(const EntryTotalsRules& rules, const EntryAmountInputs& in) {
  using entryamount::cents;
  EntryTotals t;
  t.subtotal = nonNegative(in.subtotal);
  if (rules.vat) t.vat = t.subtotal * nonNegative(in.vatRate) / 100.0;
  // The discount is taken of the subtotal with its VAT: at most all of it.
  const double base = t.subtotal + t.vat;
  if (rules.discount) {
    const entryamount::Typed d = entryamount::read(in.discount, in.percent ? entryamount::percent() : entryamount::money());
    t.discountReason = d.reason;
    if (d.ok() && in.percent) {
      t.discountTyped = d.value;
      t.discount = base * d.value / 100.0;
    } else if (d.ok() && cents(d.value) > cents(base)) {
      t.discountReason = QStringLiteral("الخصم أكبر من قيمة الفاتورة");
    } else if (d.ok()) {
      t.discountTyped = t.discount = d.value;
    }
  }
  const entryamount::Typed s = entryamount::read(in.shipping, entryamount::money());
  t.shippingReason = s.reason;
  t.shipping = s.value;
  t.total = std::max(0.0, base - t.discount + t.shipping);
  // What is left to pay, or to give back, against the total as shown.
  const double shown = cents(t.total);
  const entryamount::Typed p = entryamount::read(in.paid, entryamount::money());
  t.paidReason = p.reason;
  if (p.ok() && rules.paidAtMostTotal && p.value > shown)
    t.paidReason = QStringLiteral("الدفعة المقدمة أكبر من الإجمالي");
  else
    t.paid = p.value;
  t.due = shown > t.paid ? cents(shown - t.paid) : 0;
  t.change = t.paid > shown ? cents(t.paid - shown) : 0;
  return t;
}
