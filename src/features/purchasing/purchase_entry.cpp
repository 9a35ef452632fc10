/*
 * Carries a purchase invoice from the configuration answer to the JSON body that is posted. A
 * parsed configuration goes into PurchaseEntryState through applyConfig, and products then enter
 * the cart as JSON lines whose keys the line editor, the cart and the request builder share.
 * Totals are worked out afresh from the cart and the typed texts at every call, so there is no
 * stored sum to keep in step. build() does not check the state itself: a missing supplier or
 * payment type goes out as null, so saveBlocker has to be asked first.
 */
#include "features/purchasing/purchase_entry.h"

#include "core/entry/entry_lookups.h"
#include "core/entry/entry_work.h"

PurchaseConfig PurchaseConfig::fromData(const Json& data) { return fromData(data, ProductList::from(data)); }

PurchaseConfig PurchaseConfig::fromData(const Json& data, ProductList products) {
  PurchaseConfig c;
  c.readLists(data);
  // The products come from the argument, so a caller that has already read them out of the answer
  // can hand them over, and the one-argument overload reads them from the same data.
  c.products = std::move(products.rows);
  c.readNumbering(data);
  // A date made of spaces becomes empty here, because build() tests the invoice date with
  // isEmpty() and would otherwise post the spaces instead of null.
  if (c.today.trimmed().isEmpty()) c.today.clear();
  return c;
}

namespace PurchaseCartLine {

std::optional<Json> fromProduct(const SaleProductRow& p) {
  // The cart merges lines on product_id and the request sends it, so a product without an id
  // cannot become a line.
  if (!p.id) return std::nullopt;
  const QString name = json::text(p.nameValue());
  Json line = Json::object();
  line["product_id"] = *p.id;
  line["name"] = (name.trimmed().isEmpty() ? QStringLiteral("-") : name).toStdString();
  line["price"] = p.purchasePrice;
  line["sales_price"] = p.salePrice;
  line["whole_sale_price"] = p.wholesalePrice;
  line["dealer_price"] = p.dealerPrice;
  line["qty"] = 1.0;
  line["batch_no"] = "";
  line["expire_date"] = "";
  return line;
}

double number(const Json& line, const char* key) { return lenient::number(json::at(line, key)); }

// Blank text becomes empty, but other text keeps its outer spaces: " A1 " is returned as " A1 ",
// and applyTo trims it when the edit is written back.
QString text(const Json& line, const char* key) {
  const QString t = json::text(json::at(line, key));
  return t.trimmed().isEmpty() ? QString() : t;
}

}  // namespace PurchaseCartLine

PurchaseLineEdit PurchaseLineEdit::of(const Json& line) {
  using namespace PurchaseCartLine;
  return {numtext::decimal(number(line, "price")),       numtext::decimal(number(line, "sales_price")),
          numtext::decimal(number(line, "whole_sale_price")), numtext::decimal(number(line, "dealer_price")),
          text(line, "batch_no"),                          text(line, "expire_date")};
}

// Reads the texts with the same money rule as applyTo, so a price accepted here is read to the
// same value when it is stored. The order is fixed: purchase, sale, wholesale, dealer.
std::array<QString, 4> PurchaseLineEdit::priceReasons() const {
  return {entryamount::read(price, entryamount::money()).reason, entryamount::read(salesPrice, entryamount::money()).reason,
          entryamount::read(wholeSalePrice, entryamount::money()).reason,
          entryamount::read(dealerPrice, entryamount::money()).reason};
}

bool PurchaseLineEdit::usable() const {
  for (const QString& r : priceReasons())
    if (!r.isEmpty()) return false;
  return true;
}

void PurchaseLineEdit::applyTo(Json& line) const {
  // All or nothing: one refused price also leaves the batch and expiry of the line as they were,
  // so a line is never half updated.
  if (!usable()) return;
  line["price"] = entryamount::read(price, entryamount::money()).value;
  line["sales_price"] = entryamount::read(salesPrice, entryamount::money()).value;
  line["whole_sale_price"] = entryamount::read(wholeSalePrice, entryamount::money()).value;
  line["dealer_price"] = entryamount::read(dealerPrice, entryamount::money()).value;
  line["batch_no"] = batchNo.trimmed().toStdString();
  line["expire_date"] = expireDate.trimmed().toStdString();
}

bool PurchaseCart::add(const SaleProductRow& product) {
  std::optional<Json> line = PurchaseCartLine::fromProduct(product);
  if (!line) return false;
  m_cart.addOrRaise(std::move(*line));
  return true;
}

void PurchaseCart::changeQty(int index, double step) { m_cart.changeQty(index, step); }

void PurchaseCart::removeItem(int index) { m_cart.remove(index); }

void PurchaseCart::edit(int index, const PurchaseLineEdit& e) {
  // A null line leaves the cart unchanged.
  if (Json* line = m_cart.line(index)) e.applyTo(*line);
}

void PurchaseEntryState::applyConfig(PurchaseConfig c) {
  // The parameter is moved from here, so everything below must read config and not c.
  config = std::move(c);
  invoiceNo = config.invoiceNo;
  invoiceDate = config.today;
  // The id is copied even when the first entry has none. The choice is then empty and saveBlocker
  // reports it; the supplier below works the same way.
  if (!config.paymentTypes.isEmpty()) paymentTypeId = config.paymentTypes.first().id;
  if (!config.suppliers.isEmpty()) supplierId = config.suppliers.first().id;
  keepIfListed(vatId, config.vats);
  keepIfListed(categoryId, config.categories);
  keepIfListed(brandId, config.brands);
  // The search text and filters stay on display and apply again at their next change.
  shown.resize(config.products.size());
  // Row i shows product i, so three products give 0, 1, 2. The indices must be rebuilt whenever
  // the products are replaced, since shownProduct does not check bounds and an old index could lie
  // past the end of a shorter list.
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = int(i);
}

void PurchaseEntryState::filterProducts(const QString& text) {
  searchText = text;
  // The leading :: reaches the free function; without it the name finds this one-argument member
  // and the call does not compile.
  shown = ::filterProducts(config.products, text, categoryId, brandId);
}

// Supplier, payment type, invoice number and date stay. Since the search and filters are dropped,
// the shown indices go back to the full product list as well.
void PurchaseEntryState::clearAll() {
  cart.clear();
  discountText = paidText = shippingText = QStringLiteral("0");
  vatId.reset();
  categoryId.reset();
  brandId.reset();
  searchText.clear();
  note.clear();
  shown.resize(config.products.size());
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = int(i);
}

bool PurchaseEntryState::hasUnsavedWork() const {
  // A chosen VAT rate, a filter or a search text does not count as work here, although clearAll
  // drops them too.
  return !cart.isEmpty() || anyTyped({note}) || anyAmount({discountText, paidText, shippingText});
}

void PurchaseEntryState::resetAfterSuccess() {
  clearAll();
  discountType = QStringLiteral("flat");
}

InvoiceTotals PurchaseEntryState::totals() const {
  InvoiceInputs in;
  in.vatId = vatId;
  // Points into this state instead of copying the list; the inputs live no longer than this call.
  in.vats = &config.vats;
  in.discountText = discountText;
  in.discountType = discountType;
  in.shippingText = shippingText;
  in.receivedText = paidText;
  return InvoiceTotals::fromSubtotal(cart.subtotal(), in);
}

// The order decides which message appears: with goods in the cart, valid amounts and neither
// payment type nor supplier, the user is asked for the payment type first.
std::optional<QString> PurchaseEntryState::saveBlocker() const {
  if (cart.isEmpty()) return QStringLiteral("أضف منتجات أولاً");
  if (!totals().usable()) return entryamount::markedText();
  if (!paymentTypeId) return QStringLiteral("اختر طريقة الدفع");
  if (!supplierId) return QStringLiteral("اختر المورد");
  return std::nullopt;
}

namespace {
// Blank text is sent as JSON null and other text is trimmed: "  " gives null, " A1 " gives "A1".
Json purchaseEntryTextOrNull(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return nullptr;
  return t.toStdString();
}
}  // namespace

Json PurchaseInvoiceRequest::build(const PurchaseEntryState& s) {
  const InvoiceTotals t = s.totals();
  Json body = Json::object();
  body["invoiceNumber"] = s.invoiceNo.value_or(QString()).trimmed().toStdString();
  body["party_id"] = s.supplierId ? Json(*s.supplierId) : Json();
  // A paid amount that is zero or negative is sent as 0.
  body["receive_amount"] = t.paid > 0 ? Json(t.paid) : Json(0);
  body["vat_id"] = s.vatId ? Json(*s.vatId) : Json();
  body["payment_type_id"] = s.paymentTypeId ? Json(*s.paymentTypeId) : Json();
  // The typed value (an amount or a percent) as the totals counted it, never the computed discount.
  body["discountAmount"] = t.discountTyped;
  // Any type other than "percent" is sent as "flat", so the body holds one of these two words.
  body["discount_type"] = s.discountType == QLatin1String("percent") ? "percent" : "flat";
  body["shipping_charge"] = t.shipping;
  body["purchaseDate"] = s.invoiceDate.isEmpty() ? Json() : Json(s.invoiceDate.toStdString());
  body["note"] = purchaseEntryTextOrNull(s.note);
  Json items = Json::array();
  for (const Json& line : s.cart.lines()) {
    using namespace PurchaseCartLine;
    Json item = Json::object();
    // Copied as the stored JSON value, while the quantity and prices below go through the lenient
    // number reader.
    item["product_id"] = json::at(line, "product_id");
    item["qty"] = number(line, "qty");
    item["price"] = number(line, "price");
    item["sales_price"] = number(line, "sales_price");
    item["whole_sale_price"] = number(line, "whole_sale_price");
    item["dealer_price"] = number(line, "dealer_price");
    item["batch_no"] = purchaseEntryTextOrNull(json::text(json::at(line, "batch_no")));
    item["expire_date"] = purchaseEntryTextOrNull(json::text(json::at(line, "expire_date")));
    items.push_back(std::move(item));
  }
  body["items"] = std::move(items);
  return body;
}

// Pads with zeros to a fixed width: 2025, 3, 7 gives "2025-03-07".
QString isoDay(int year, int month, int day) {
  return QStringLiteral("%1-%2-%3")
      .arg(year, 4, 10, QLatin1Char('0'))
      .arg(month, 2, 10, QLatin1Char('0'))
      .arg(day, 2, 10, QLatin1Char('0'));
}
