/*
 * Composes the receipt of a store order as a list of lines and has it drawn on a worker thread.
 * document() checks the values and works out the totals, then adds the lines from top to bottom;
 * build() hands the result to the renderer. The item cells and the money at the end come from the
 * same quantities and prices, read under the silent receipt's rules.
 */
#include "features/orders/order_invoice_image_builder.h"

#include "features/orders/order_record.h"

ReceiptDocument OrderInvoiceImageBuilder::document(const Json& order, const Json& business, const QString& fontFamily,
                                                   ReceiptAlign align) {
  // Every line takes the saved alignment: this receipt centres nothing of its own.
  ReceiptDocument doc(ReceiptStyle::silentOrder(fontFamily, align));
  const OrderReader S = OrderReader::SilentReceipt;

  const Json& name = json::at(business, "name");
  // A null name passes and heads the receipt as empty text.
  if (!name.is_null() && !name.is_string()) throw OrderFormError::wrongForm(QStringLiteral("name"), name, OrderFormError::Form::Text);
  // Totals first: a wrong form anywhere fails the receipt before anything is drawn.
  const OrderTotals totals = OrderRecord::totals(S, order);

  doc.add(OrderRecord::valueText(name), true, 30);
  doc.add(QStringLiteral("طلب متجر"), true, 26);
  doc.add(QStringLiteral("رقم الطلب: ") + OrderRecord::field(S, order, "order_number").value_or(QString()));
  doc.add(QStringLiteral("الحالة: ") + OrderRecord::field(S, order, "status").value_or(QString()));
  doc.add(ReceiptDocument::kSeparator30);
  for (const Json& item : OrderRecord::items(S, order)) {
    doc.add(OrderRecord::itemField(S, item, "product").value_or(QString()), true, 26);
    // Quantity 3 at price 2.5 gives "3 × 2.5 = 7.5"; the right side is computed, so a total sent
    // with the item is not read.
    doc.add(OrderRecord::itemField(S, item, "qty").value_or(QString()) + QStringLiteral(" × ") +
                OrderRecord::itemField(S, item, "price").value_or(QString()) + QStringLiteral(" = ") +
                OrderRecord::valueText(OrderRecord::silentLineValue(item)),
            false, 22);
  }
  doc.add(ReceiptDocument::kSeparator30);
  doc.add(QStringLiteral("الإجمالي الفرعي: ") + numtext::decimal(totals.subtotal));
  doc.add(QStringLiteral("الشحن: ") + numtext::decimal(totals.shipping));
  doc.add(QStringLiteral("الإجمالي النهائي: ") + numtext::decimal(totals.finalTotal), true, 28);
  doc.add(QStringLiteral("شكراً لطلبكم ❤️"), true, 26);
  return doc;
}

QCoro::Task<RenderedReceipt> OrderInvoiceImageBuilder::build(Json order, Json business, QString fontFamily,
                                                             ReceiptAlign align) {
  // document() finishes before the worker starts, so a wrong form is thrown to whoever awaits this
  // task and no drawing begins.
  co_return co_await ReceiptRenderer::renderOffThread(document(order, business, fontFamily, align), false);
}
