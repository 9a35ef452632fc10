#include "core/entry/entry_totals.h"

#include "core/json.h"

#include <algorithm>
#include <cmath>

namespace {
double nonNegative(double v) { return std::isfinite(v) && v > 0 ? v : 0.0; }
}  // namespace

double typedNumber(const QString& text) { return numtext::parseUserNumber(text.trimmed()).value_or(0.0); }

double typedAmount(const QString& text) { return nonNegative(typedNumber(text)); }

EntryTotals EntryTotals::compute(const EntryTotalsRules& rules, const EntryAmountInputs& in) {
  EntryTotals t;
  t.subtotal = nonNegative(in.subtotal);
  if (rules.vat) t.vat = t.subtotal * nonNegative(in.vatRate) / 100.0;
  // The discount is taken of the subtotal with its VAT: at most all of it.
  const double base = t.subtotal + t.vat;
  if (rules.discount) {
    const double typed = nonNegative(in.discount);
    if (in.percent) {
      t.discountTyped = std::min(typed, 100.0);
      t.discount = base * t.discountTyped / 100.0;
    } else {
      t.discountTyped = std::min(typed, base);
      t.discount = t.discountTyped;
    }
  }
  t.shipping = nonNegative(in.shipping);
  t.total = std::max(0.0, base - t.discount + t.shipping);
  t.paid = nonNegative(in.paid);
  if (rules.paidAtMostTotal) t.paid = std::min(t.paid, t.total);
  t.due = t.total > t.paid ? t.total - t.paid : 0;
  t.change = t.paid > t.total ? t.paid - t.total : 0;
  return t;
}
