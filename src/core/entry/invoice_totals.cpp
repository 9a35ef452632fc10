/*
 * Gathers a sale's cart, chosen VAT and typed fields into the inputs of EntryTotals::compute,
 * which works out the amounts.
 */
#include "core/entry/invoice_totals.h"

double vatRateOf(const std::optional<qint64>& vatId, const QList<LookupItem>* vats) {
  if (!vatId || !vats) return 0;
  for (const LookupItem& v : *vats)
    if (v.id == vatId) return v.rate;
  return 0;
}

InvoiceTotals InvoiceTotals::compute(const InvoiceInputs& in) {
  double subtotal = 0;
  // Without a cart the subtotal stays 0 and the typed fields still go through the rules.
  if (in.cart) {
    for (const Json& line : in.cart->lines()) subtotal += PosCart::linePrice(line) * PosCart::lineQty(line);
  }
  return fromSubtotal(subtotal, in);
}

InvoiceTotals InvoiceTotals::fromSubtotal(double subtotal, const InvoiceInputs& in, const EntryTotalsRules& rules) {
  EntryAmountInputs a;
  a.subtotal = subtotal;
  a.vatRate = vatRateOf(in.vatId, in.vats);
  a.discount = in.discountText;
  // Any type other than exactly "percent" makes the discount an amount.
  a.percent = in.discountType == QLatin1String("percent");
  a.shipping = in.shippingText;
  a.paid = in.receivedText;
  return {EntryTotals::compute(rules, a)};
}
