/*
 * Turns the state of a sale into the JSON body of the request that creates it. The paid amount,
 * typed discount and shipping come from one totals() call, so they belong to the same calculation,
 * and the cart lines are then copied into items one by one. Blank texts and unset ids go out as
 * null, except that party_id is left out altogether and a missing invoice number becomes an empty
 * string.
 */
#include "features/pos/sale_invoice_request.h"

#include "features/pos/pos_sale_state.h"

namespace {
Json saleInvoiceRequestTextOrNull(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return nullptr;
  return t.toStdString();
}
Json saleInvoiceRequestIdOrNull(const std::optional<qint64>& id) {
  if (!id) return nullptr;
  return *id;
}
}  // namespace

Json SaleInvoiceRequest::build(const PosSaleState& s) {
  const InvoiceTotals t = s.totals();
  Json body = Json::object();
  body["invoiceNumber"] = s.invoiceNo.value_or(QString()).toStdString();
  if (s.partyId) body["party_id"] = *s.partyId;
  body["customer_name"] = saleInvoiceRequestTextOrNull(s.customerName);
  body["customer_phone"] = saleInvoiceRequestTextOrNull(s.customerPhone);
  body["receive_amount"] = t.paid;
  body["vat_id"] = saleInvoiceRequestIdOrNull(s.vatId);
  body["payment_type_id"] = saleInvoiceRequestIdOrNull(s.paymentTypeId);
  // The typed value (an amount or a percent) as the totals counted it, never the computed discount.
  body["discountAmount"] = t.discountTyped;
  body["discount_type"] = s.discountType == QLatin1String("percent") ? "percent" : "flat";
  body["shipping_charge"] = t.shipping;
  body["saleDate"] = s.dateText.toStdString();
  body["note"] = saleInvoiceRequestTextOrNull(s.note);
  body["shipping_company_id"] = saleInvoiceRequestIdOrNull(s.shippingCompanyId);
  body["driver_id"] = saleInvoiceRequestIdOrNull(s.driverId);
  Json items = Json::array();
  for (const Json& line : s.cart.lines()) {
    Json item = Json::object();
    item["product_id"] = json::at(line, "product_id");
    item["stock_id"] = json::at(line, "stock_id");
    // Quantity and prices are converted to numbers, while both ids go out in whatever JSON type
    // the cart line holds.
    item["qty"] = lenient::number(json::at(line, "qty"));
    item["price"] = lenient::number(json::at(line, "price"));
    item["purchase_price"] = lenient::number(json::at(line, "purchase_price"));
    items.push_back(std::move(item));
  }
  body["items"] = std::move(items);
  return body;
}
