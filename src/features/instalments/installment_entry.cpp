/*
 * Carries a new instalment invoice from the loaded lists to the request body. An answer is checked
 * and turned into a config, applyConfig moves that into the form state, and the cart and typed
 * texts then feed totals(). The schedule rows are stored, not derived: they follow a changed
 * amount only when rebuildSchedule runs again. saveBlocker comes before the body is built, because
 * it also fills in a missing schedule, and build checks nothing itself.
 */
#include "features/instalments/installment_entry.h"

#include "core/entry/entry_cart.h"
#include "core/entry/entry_work.h"

#include <algorithm>

namespace {

// A list of records, absent or null as empty; false for anything else.
bool recordList(const Json& data, const char* key) {
  const Json& list = json::at(data, key);
  if (list.is_null()) return true;
  if (!list.is_array()) return false;
  // An empty array passes; one entry that is not an object refuses the whole list.
  return std::all_of(list.begin(), list.end(), [](const Json& e) { return e.is_object(); });
}

// Gives the record from the new list, not the old choice. A choice without an id, or whose id is
// gone from the list, ends as no choice.
std::optional<LookupItem> findById(const QList<LookupItem>& items, const std::optional<LookupItem>& chosen) {
  if (!chosen || !chosen->id) return std::nullopt;
  for (const LookupItem& it : items) {
    if (it.id == chosen->id) return it;
  }
  return std::nullopt;
}

// Takes the id from the raw record, so it goes back in the JSON type it came in.
Json idOrNull(const std::optional<LookupItem>& item) {
  if (!item) return nullptr;
  return json::at(item->raw, "id");
}

}  // namespace

qint64 cartId(const Json& value) { return lenient::integerFromText(value).value_or(0); }

// Reads the product rows and keeps the whole answer beside them; the other overload does the
// checks and takes the remaining lists from it.
std::optional<InstallmentConfig> InstallmentConfig::fromAnswer(const Json& answer) {
  ProductAnswer read;
  read.products = ProductList::from(json::at(answer, "data"), kReading);
  read.answer = answer;
  return fromAnswer(std::move(read));
}

// All or nothing: one malformed list gives no config, so the form never gets half an answer. Null
// data is not refused at this first check, only data of another kind.
std::optional<InstallmentConfig> InstallmentConfig::fromAnswer(ProductAnswer read) {
  const Json& data = read.data();
  if (!data.is_null() && !data.is_object()) return std::nullopt;
  for (const char* key : {"customers", "payment_types", "vats"}) {
    if (!recordList(data, key)) return std::nullopt;
  }
  if (read.products.shape == ProductList::Shape::Other) return std::nullopt;
  InstallmentConfig c;
  const Json& no = json::at(data, "invoice_no");
  if (!no.is_null()) c.invoiceNo = json::text(no);
  c.readLists(data);
  c.products = std::move(read.products.rows);
  c.productTexts = std::move(read.products.texts);
  return c;
}

void InstallmentCart::add(const SaleProductRow& product) {
  const qint64 stockId = cartId(product.stockId());
  const qint64 productId = cartId(product.idValue());
  for (InstallmentCartRow& r : m_rows) {
    // Both ids must match: product 7 from stock 5 and product 7 from stock 6 are two lines. A
    // repeat adds 1 and keeps the price already on the line.
    if (r.stockId == stockId && r.productId == productId) {
      r.qty += 1;
      return;
    }
  }
  InstallmentCartRow row;
  row.productId = productId;
  row.stockId = stockId;
  row.productName = product.name;
  row.price = product.salePrice;
  row.purchasePrice = product.purchasePrice;
  m_rows.push_back(row);
}

void InstallmentCart::plus(int index) {
  if (index >= 0 && index < size()) m_rows[size_t(index)].qty += 1;
}

void InstallmentCart::minus(int index) {
  // Never below 0.01 and never removes the line.
  if (index >= 0 && index < size()) m_rows[size_t(index)].qty = *nextCartQty(m_rows[size_t(index)].qty, -1, CartRules{{}, 0.01});
}

void InstallmentCart::remove(int index) {
  // Later lines move up by one, so an index held from before the removal no longer fits.
  if (index >= 0 && index < size()) m_rows.erase(m_rows.begin() + index);
}

double InstallmentCart::subtotal() const {
  double s = 0;
  for (const InstallmentCartRow& r : m_rows) s += r.price * r.qty;
  return s;
}

void InstallmentEntryState::applyConfig(InstallmentConfig config, const QDateTime& now) {
  invoiceNo = config.invoiceNo;
  customers = std::move(config.customers);
  paymentTypes = std::move(config.paymentTypes);
  vats = std::move(config.vats);
  products = std::move(config.products);
  productTexts = std::move(config.productTexts);
  // Unlike the customer and the VAT, the payment type goes back to the first entry on each load;
  // an empty list leaves the current one.
  if (!paymentTypes.isEmpty()) paymentType = paymentTypes.front();
  // The reloaded records are new objects: keep the choices by id.
  customer = findById(customers, customer);
  vat = findById(vats, vat);
  saleDate = now;
  // A picked date stays through a refresh: the rows shown and the body sent keep following it.
  if (!firstDuePicked) settings.firstDueDate = now.addSecs(2592000);
}

// Sets midnight of that day and the flag that makes applyConfig leave it alone. The rows are not
// rebuilt here.
void InstallmentEntryState::pickFirstDueDate(const QDate& day) {
  settings.firstDueDate = QDateTime(day, QTime(0, 0));
  firstDuePicked = true;
}

InstallmentTotals InstallmentEntryState::totals() const {
  InvoiceInputs in;
  in.discountText = discountText;
  in.discountType = discountType;
  in.shippingText = shippingText;
  in.receivedText = downPaymentText;
  // The chosen rate is read from the chosen record itself, whether or not it carries an id.
  QList<LookupItem> chosen;
  if (vat) {
    LookupItem v = *vat;
    // A copy gets id 1 and is the only entry in the list, so the lookup by vatId finds it. The
    // list is declared outside the block because the inputs keep a pointer to it until the totals
    // are computed.
    v.id = 1;
    chosen.append(v);
    in.vatId = 1;
    in.vats = &chosen;
  }
  // The down payment is at most the total (else refused): what is left is financed, never a change.
  EntryTotalsRules rules;
  rules.paidAtMostTotal = true;
  return InvoiceTotals::fromSubtotal(cart.subtotal(), in, rules);
}

void InstallmentEntryState::rebuildSchedule(const QDateTime& now) { rows = schedule::build(totals().due, settings, now); }

// Gives the first reason that stops a save, or nothing when it can go. The amounts are tested
// before the due is used.
std::optional<QString> InstallmentEntryState::saveBlocker(const QDateTime& now) {
  if (cart.isEmpty()) return QStringLiteral("أضف أصناف أولاً");
  if (!totals().usable()) return entryamount::markedText();
  if (!paymentType) return QStringLiteral("اختر طريقة الدفع");
  if (!customer && walkInName.trimmed().isEmpty()) return QStringLiteral("اختر زبون أو اكتب اسم الزبون النقدي");
  // Rows already there are kept as they are. A down payment equal to the total leaves 0 due and
  // needs no schedule.
  if (totals().due > 0 && rows.empty()) {
    rebuildSchedule(now);
    if (rows.empty()) return QStringLiteral("اضبط الأقساط (عدد/مدة/تاريخ أول استحقاق)");
  }
  return std::nullopt;
}

// The payment type, VAT, discount type and dates do not count as work.
bool InstallmentEntryState::hasUnsavedWork() const {
  return !cart.isEmpty() || customer || anyTyped({walkInName, walkInPhone, note}) ||
         anyAmount({discountText, shippingText, downPaymentText});
}

// The lists, invoice number, payment type and sale date stay. The first due date is invalid until
// applyConfig runs again.
void InstallmentEntryState::clearForm() {
  cart.clear();
  rows.clear();
  // A date picked for this invoice is not the next one's: its load sets the default.
  settings.firstDueDate = QDateTime();
  firstDuePicked = false;
  customer.reset();
  vat.reset();
  walkInName.clear();
  walkInPhone.clear();
  discountText = QStringLiteral("0");
  discountType = QStringLiteral("flat");
  shippingText = QStringLiteral("0");
  downPaymentText = QStringLiteral("0");
  note.clear();
}

// Writes no offset, only the clock time the moment holds, such as 2024-03-05T14:07:09.000.
QString isoLocal(const QDateTime& moment) { return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

namespace InstallmentInvoiceRequest {

Json build(const InstallmentEntryState& s) {
  const InstallmentTotals t = s.totals();
  Json body = Json::object();
  body["invoiceNumber"] = s.invoiceNo.toStdString();
  body["party_id"] = idOrNull(s.customer);
  // A chosen customer wins: walk-in text still typed is not sent beside the party id.
  if (s.customer) {
    body["customer_name"] = nullptr;
    body["customer_phone"] = nullptr;
  } else {
    body["customer_name"] = s.walkInName.trimmed().toStdString();
    body["customer_phone"] = s.walkInPhone.trimmed().toStdString();
  }
  body["receive_amount"] = t.paid;
  body["vat_id"] = idOrNull(s.vat);
  body["payment_type_id"] = idOrNull(s.paymentType);
  body["discountAmount"] = t.discountTyped;
  body["discount_type"] = s.discountType.toStdString();
  body["shipping_charge"] = t.shipping;
  body["saleDate"] = s.saleDate.isValid() ? Json(isoLocal(s.saleDate).toStdString()) : Json(nullptr);
  const QString note = s.note.trimmed();
  body["note"] = note.isEmpty() ? Json(nullptr) : Json(note.toStdString());
  Json items = Json::array();
  for (const InstallmentCartRow& r : s.cart.rows()) {
    Json item = Json::object();
    item["product_id"] = r.productId;
    item["stock_id"] = r.stockId;
    item["qty"] = r.qty;
    item["price"] = r.price;
    // A purchase price of 0 goes as null.
    item["purchase_price"] = r.purchasePrice == 0 ? Json(nullptr) : Json(r.purchasePrice);
    items.push_back(std::move(item));
  }
  body["items"] = std::move(items);
  // With nothing due the key is left out altogether, even if rows from an earlier amount are still
  // in the state.
  if (t.due > 0) {
    Json plan = Json::array();
    for (const InstallmentRow& r : s.rows) {
      Json row = Json::object();
      row["due_date"] = schedule::fmtDate(r.dueDate).toStdString();
      row["amount"] = r.amount;
      plan.push_back(std::move(row));
    }
    body["installments"] = std::move(plan);
  }
  return body;
}

}  // namespace InstallmentInvoiceRequest
