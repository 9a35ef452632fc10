#pragma once
// The amounts of an invoice being entered (counter sale, order, purchase, instalment), worked
// out from the cart's subtotal and the typed payment fields. One set of rules for every entry;
// what differs between them is a setting. A typed value the invoice cannot use (not a number,
// negative, above its bound, a discount above what it is taken of, a down payment above the
// total) is refused with its reason, never rewritten: it counts as 0 on screen, is marked under
// its field and the invoice is not sent. The invoice's own figures (subtotal, VAT, discount, total)
// are worked out with the full numbers, as the server works them out from the same lines, and
// shown with two decimals; what is still to pay (or to give back) is measured against the total as
// shown, so a buyer who pays the figure on screen owes nothing.

#include "core/json.h"

#include <QString>

// The most a typed amount of an entry may be: beyond any store's invoice, and within what a
// DECIMAL(12,2) column holds.
inline constexpr double kEntryAmountMost = 999999999.99;

struct EntryTotalsRules {
  bool vat = true;       // the entry charges VAT
  bool discount = true;  // the entry takes a discount
  // The paid amount is a down payment: never above the total (instalments). Otherwise what is
  // paid may exceed the total and the rest is change.
  bool paidAtMostTotal = false;
};

struct EntryAmountInputs {
  double subtotal = 0;
  double vatRate = 0;  // percent; 0 when none is chosen
  // The fields as typed; an empty field is 0.
  QString discount = QStringLiteral("0");  // an amount, or a percent when `percent`
  bool percent = false;
  QString shipping = QStringLiteral("0");
  QString paid = QStringLiteral("0");
};

struct EntryTotals {
  double subtotal = 0;
  double vat = 0;
  double discount = 0;       // the amount taken off
  double discountTyped = 0;  // the typed value (an amount or a percent): what is sent
  double shipping = 0;
  double paid = 0;
  double total = 0;
  double due = 0;
  double change = 0;
  // Why a typed field cannot be used, "" when it can.
  QString discountReason, shippingReason, paidReason;
  bool usable() const { return discountReason.isEmpty() && shippingReason.isEmpty() && paidReason.isEmpty(); }

  static EntryTotals compute(const EntryTotalsRules& rules, const EntryAmountInputs& in);
};

namespace entryamount {
// Money typed in an entry: not negative, at most kEntryAmountMost. A percent: at most 100.
numtext::NumberRule money();
numtext::NumberRule percent();

// One typed field read by its rule, at most two decimals; an empty field reads as 0.
struct Typed {
  double value = 0;
  QString reason;  // "" when the value can be used
  bool ok() const { return reason.isEmpty(); }
};
Typed read(const QString& text, const numtext::NumberRule& rule);

// Two decimals by the rule of numtext::money2 (ties away from zero on the exact binary value).
double cents(double value);

// The notice of a save refused for a marked amount.
inline QString markedText() { return QStringLiteral("صحّح المبالغ المحددة باللون الأحمر"); }
}  // namespace entryamount
