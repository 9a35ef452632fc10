#pragma once
// The amounts of a counter sale, computed afresh from the cart and the typed payment fields by
// the entries' shared rules (core/entry/entry_totals.h): in cents, a typed value the invoice
// cannot use refused with its reason.

#include "core/entry/entry_totals.h"
#include "core/json.h"
#include "core/entry/pos_cart.h"

#include <QList>
#include <QString>
#include <optional>

struct InvoiceInputs {
  const PosCart* cart = nullptr;
  std::optional<qint64> vatId;
  const QList<LookupItem>* vats = nullptr;
  QString discountText = QStringLiteral("0");
  QString discountType = QStringLiteral("flat");
  QString shippingText = QStringLiteral("0");
  QString receivedText = QStringLiteral("0");
};

// The entry's totals (EntryTotals) from its fields as typed.
struct InvoiceTotals : EntryTotals {
  static InvoiceTotals compute(const InvoiceInputs& in);
  // The same rules over a subtotal summed elsewhere (the purchase cart); `in.cart` is not read.
  static InvoiceTotals fromSubtotal(double subtotal, const InvoiceInputs& in,
                                    const EntryTotalsRules& rules = EntryTotalsRules{});
};

// The rate of the entry of `vats` with this id; 0 for none or an id no longer listed.
double vatRateOf(const std::optional<qint64>& vatId, const QList<LookupItem>* vats);
