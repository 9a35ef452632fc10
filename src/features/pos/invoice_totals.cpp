/*
 * Works out a sale's amounts: compute sums price times quantity over the cart, and fromSubtotal
 * adds VAT on the subtotal, takes off the discount, adds shipping and compares the total with the
 * amount received.
 */
#include "features/pos/invoice_totals.h"

double typedNumber(const QString& text) {
  return numtext::parseUserNumber(text.trimmed()).value_or(0.0);
}

InvoiceTotals InvoiceTotals::compute(const InvoiceInputs& in) {
  double subtotal = 0;
  if (in.cart) {
    for (const Json& line : in.cart->lines()) subtotal += PosCart::linePrice(line) * PosCart::lineQty(line);
  }
  return fromSubtotal(subtotal, in);
}

InvoiceTotals InvoiceTotals::fromSubtotal(double subtotal, const InvoiceInputs& in) {
  InvoiceTotals t;
  t.subtotal = subtotal;
  if (in.vatId && in.vats) {
    for (const LookupItem& v : *in.vats) {
      if (v.id == in.vatId) {
        t.vatAmount = t.subtotal * v.rate / 100.0;
        break;
      }
    }
  }
  const double d = typedNumber(in.discountText);
  // A percentage applies after VAT: 200 with 10% VAT and a 5 percent discount gives (200 + 20) * 5
  // / 100 = 11. Zero or less takes nothing off.
  if (d > 0) t.discountValue = in.discountType == QLatin1String("percent") ? (t.subtotal + t.vatAmount) * d / 100.0 : d;
  t.shippingCharge = typedNumber(in.shippingText);
  t.receiveAmount = typedNumber(in.receivedText);
  t.total = t.subtotal + t.vatAmount - t.discountValue + t.shippingCharge;
  t.due = t.total > t.receiveAmount ? t.total - t.receiveAmount : 0;
  t.change = t.receiveAmount > t.total ? t.receiveAmount - t.total : 0;
  return t;
}
