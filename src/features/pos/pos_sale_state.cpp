/*
 * Holds the counter sale's form values and derives the rest from them: the visible products, the
 * totals and the reason a save is refused. A loaded config replaces the lists, and the filter then
 * runs over its products. Totals are computed afresh on each call from the cart and the raw field
 * texts, so the save check judges the current input.
 */
#include "features/pos/pos_sale_state.h"

#include "core/entry/entry_lookups.h"
#include "core/entry/entry_work.h"

void PosSaleState::applyConfig(PosConfig c) {
  config = std::move(c);
  invoiceNo = config.invoiceNo;
  dateText = config.today;
  // With no payment types in the config the previous id stays.
  if (!config.paymentTypes.isEmpty()) paymentTypeId = config.paymentTypes.first().id;
  partyId.reset();
  keepIfListed(vatId, config.vats);
  keepIfListed(shippingCompanyId, config.shippingCompanies);
  keepIfListed(driverId, config.drivers);
  keepIfListed(categoryId, config.categories);
  keepIfListed(brandId, config.brands);
  // Runs last because it reads the category and brand ids settled just above.
  shown = ::filterProducts(config.products, searchText, categoryId, brandId);
}

void PosSaleState::setCustomerFromSelection(const LookupItem* entry) {
  if (entry && entry->id) {
    partyId = entry->id;
    customerName = entry->name;
    customerPhone = entry->phone;
  } else {
    // The name and phone stay, so typed buyer details survive a switch to no party.
    partyId.reset();
  }
}

// Row 0 stands for no party, so customers[2] is row 3; an id missing from the list also gives 0.
int PosSaleState::customerPickerIndex() const {
  if (!partyId) return 0;
  for (int i = 0; i < config.customers.size(); ++i)
    if (config.customers[i].id == partyId) return i + 1;
  return 0;
}

void PosSaleState::filterProducts(const QString& text) {
  searchText = text;
  shown = ::filterProducts(config.products, text, categoryId, brandId);
}

// Payment type, discount type, invoice number and date keep their values.
void PosSaleState::clearForm() {
  cart.clear();
  discountText = QStringLiteral("0");
  receivedText = QStringLiteral("0");
  shippingText = QStringLiteral("0");
  vatId.reset();
  shippingCompanyId.reset();
  driverId.reset();
  note.clear();
  partyId.reset();
  customerName.clear();
  customerPhone.clear();
  categoryId.reset();
  brandId.reset();
  searchText.clear();
  // `shown` holds indexes into config.products; with the filters cleared, three products give 0,
  // 1, 2.
  shown.resize(config.products.size());
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = int(i);
}

InvoiceTotals PosSaleState::totals() const {
  InvoiceInputs in;
  in.cart = &cart;
  in.vatId = vatId;
  in.vats = &config.vats;
  in.discountText = discountText;
  in.discountType = discountType;
  in.shippingText = shippingText;
  in.receivedText = receivedText;
  return InvoiceTotals::compute(in);
}

// Returns the first obstacle found, or nullopt when the sale may be saved.
std::optional<QString> PosSaleState::saveBlocker() const {
  if (cart.isEmpty()) return QStringLiteral("أضف منتجات أولاً");
  const InvoiceTotals t = totals();
  if (!t.usable()) return entryamount::markedText();
  if (!paymentTypeId) return QStringLiteral("اختر طريقة الدفع");
  // Compared in cents, as shown: a full payment of a total with a half cent leaves nothing.
  if (!partyId && t.due > 0)
    return QStringLiteral("لا يمكن إنشاء متبقي لزبون نقدي. اختر عميل أو ادفع كامل المبلغ.");
  return std::nullopt;
}

void PosSaleState::trimStoredTexts() {
  customerName = customerName.trimmed();
  customerPhone = customerPhone.trimmed();
  note = note.trimmed();
}

bool PosSaleState::hasUnsavedWork() const {
  return !cart.isEmpty() || partyId || anyTyped({customerName, customerPhone, note}) ||
         anyAmount({discountText, receivedText, shippingText});
}
