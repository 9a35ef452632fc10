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

  // The receipt of `sale` (a PosSaleRecord) headed by `business` (a StoreProfile), drawn on a
  // worker. It goes straight to the printer, so no PNG is encoded.
  static QCoro::Task<RenderedReceipt> build(Json sale, Json business);
  // The lines it draws.
  static ReceiptDocument document(const Json& sale, const Json& business);
};
