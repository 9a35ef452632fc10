/*
 * Turns a sale and its store profile into a list of styled text lines and has the renderer draw
 * them on a worker. document() draws nothing itself: the order of its add() calls is the order on
 * paper. build() hands the finished document over by value, so the worker needs neither record.
 */
#include "services/invoice_image_builder.h"

#include "core/pos_sale_record.h"
#include "services/store_profile.h"

ReceiptDocument InvoiceImageBuilder::document(const Json& sale, const Json& business) {
  // This receipt ignores the font and alignment settings on purpose.
  ReceiptDocument doc(ReceiptStyle::silentSale());
  const auto center = ReceiptAlign::Center;
  const auto separator = [&] { doc.add(ReceiptDocument::kSeparator30, false, 22, center); };
  // A missing field becomes empty text, so its label still prints with nothing after it.
  const auto show = [&](const char* key) {
    return PosSaleRecord::field(SaleReader::SilentReceipt, sale, key).value_or(QString());
  };

  QString store = StoreProfile::displayName(business);
  if (store.isEmpty()) store = QStringLiteral("Store");
  doc.add(store, true, 32, center);
  separator();
  doc.add(QStringLiteral("فاتورة POS"), true, 30, center);
  separator();
  doc.add(QStringLiteral("رقم: ") + show("invoiceNumber"), false, 28, ReceiptAlign::Right);
  doc.add(QStringLiteral("التاريخ: ") + show("saleDate"), false, 28, ReceiptAlign::Right);
  separator();
  for (const Json& item : PosSaleRecord::items(sale)) {
    const auto itemText = [&](const char* key) {
      return PosSaleRecord::itemField(SaleReader::SilentReceipt, item, key).value_or(QString());
    };
    doc.add(itemText("name"), true, 28, ReceiptAlign::Right);
    // The total is the record's own text, not a product worked out here: "2", "5" and "10" print
    // as 2 × 5 = 10.
    doc.add(itemText("qty") + QStringLiteral(" × ") + itemText("price") + QStringLiteral(" = ") + itemText("total"),
            false, 22, ReceiptAlign::Right);
  }
  separator();
  doc.add(QStringLiteral("الإجمالي: ") + show("totalAmount"), true, 28, ReceiptAlign::Right);
  return doc;
}

QCoro::Task<RenderedReceipt> InvoiceImageBuilder::build(Json sale, Json business) {
  co_return co_await ReceiptRenderer::renderOffThread(document(sale, business), false);
}
