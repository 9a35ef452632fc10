#pragma once
// The short receipt of a counter sale printed right after it is saved: always Tajawal,
// right-aligned, no preview.

#include "core/json.h"
#include "services/receipt_renderer.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

class InvoiceImageBuilder final {
 public:
  InvoiceImageBuilder() = delete;

  // The receipt of `sale` (a PosSaleRecord) headed by `business` (a StoreProfile), as PNG bytes.
  static QCoro::Task<QByteArray> build(Json sale, Json business);
  // The lines it draws.
  static ReceiptDocument document(const Json& sale, const Json& business);
};
