#pragma once
// The receipt of a store order printed without a preview: the store's name, the order's number
// and status, its lines and totals worked out from quantity, price and the shipping cost.

#include "core/json.h"
#include "services/receipt_renderer.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

class OrderInvoiceImageBuilder final {
 public:
  OrderInvoiceImageBuilder() = delete;

  // The receipt of `order` headed by `business`, drawn on a worker, without PNG (it goes straight to
  // the printer). Throws OrderFormError when a value the receipt needs has the wrong form.
  static QCoro::Task<RenderedReceipt> build(Json order, Json business, QString fontFamily, ReceiptAlign align);
  // The lines it draws.
  static ReceiptDocument document(const Json& order, const Json& business, const QString& fontFamily,
                                  ReceiptAlign align);
};
