#pragma once
// The amounts of a counter sale, computed afresh from the cart and the typed payment fields.
// The total is not clamped; the amount due and the change never fall below 0.

#include "core/json.h"
#include "features/pos/pos_cart.h"

#include <QList>
#include <QString>
#include <optional>

// A number the user typed: white space around it is allowed, Arabic-Indic digits are read,
// anything that does not read as a number (an empty field included) counts as 0.
double typedNumber(const QString& text);

struct InvoiceInputs {
  const PosCart* cart = nullptr;
  std::optional<qint64> vatId;
  const QList<LookupItem>* vats = nullptr;
  QString discountText = QStringLiteral("0");
  QString discountType = QStringLiteral("flat");
  QString shippingText = QStringLiteral("0");
  QString receivedText = QStringLiteral("0");
};

struct InvoiceTotals {
  double subtotal = 0;
  double vatAmount = 0;
  double discountValue = 0;
  double shippingCharge = 0;
  double receiveAmount = 0;
  double total = 0;
  double due = 0;
  double change = 0;

  static InvoiceTotals compute(const InvoiceInputs& in);
  // The same rules over a subtotal summed elsewhere (the purchase cart); `in.cart` is not read.
  static InvoiceTotals fromSubtotal(double subtotal, const InvoiceInputs& in);
};
