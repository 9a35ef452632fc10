/*
 * Turns the checkout answer into lists, keeps the order's cart lines as JSON objects and builds
 * the save request from them. A loaded configuration goes through applyConfig, which settles the
 * choices and the shown product indices; the choose methods then copy address and fee texts into
 * the state. Cart changes go through OrderCart, which prices a line for its mode before handing it
 * to the shared cart. Totals are computed afresh from the cart and the fee text on each call, so
 * saveBlocker and storeOrderRequest read the same current state. saveBlocker is meant to pass
 * before the request is built, since the request writes unset ids as null.
 */
#include "features/orders/create_order_state.h"

#include "core/entry/entry_lookups.h"
#include "core/entry/entry_work.h"

#include <cmath>

namespace {
// NaN and both infinities become 0, so a bad cost never reaches the fee text.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }
Json realJson(double v) { return Json(static_cast<double>(v)); }
}  // namespace

CheckoutConfig CheckoutConfig::fromData(const Json& data) { return fromData(data, ProductList::from(data, kReading)); }

// Rows and pictures are moved out of the same ProductList, so a product and its photo keep the
// same index.
CheckoutConfig CheckoutConfig::fromData(const Json& data, ProductList products) {
  CheckoutConfig c;
  c.readLists(data);
  c.products = std::move(products.rows);
  c.photos = std::move(products.pictures);
  return c;
}

PriceMode priceModeFromKey(const QString& key) {
  if (key == QLatin1String("wholesale")) return PriceMode::Wholesale;
  if (key == QLatin1String("dealer")) return PriceMode::Dealer;
  return PriceMode::Sale;
}

// ----- cart --------------------------------------------------------------------------------------

PriceMode OrderCart::linePriceType(const Json& line) { return priceModeFromKey(json::text(json::at(line, "priceType"))); }

// The line carries its own copy of the three prices, so its price type can be changed later
// without looking the product up again. The null stock_id marks it as batch-less. The stored type
// is the mode that really gave the price: if wholesale falls back to the sale price, the line says
// sale.
void OrderCart::_addToCart(const SaleProductRow& product, PriceMode mode, double qty) {
  const ModePrice mp = priceForMode(product.salePrice, product.wholesalePrice, product.dealerPrice, mode);
  Json line = Json::object();
  line["product_id"] = product.idValue();
  line["stock_id"] = nullptr;
  line["name"] = product.nameValue();
  line["salePrice"] = realJson(product.salePrice);
  line["wholesalePrice"] = realJson(product.wholesalePrice);
  line["dealerPrice"] = realJson(product.dealerPrice);
  line["priceType"] = priceModeKey(mp.effective).toStdString();
  line["price"] = realJson(mp.price);
  m_cart.addOrRaise(std::move(line), qty);
}

// Prices come from the batch, not from the product; the product gives just its id and name. The
// stock_id keeps lines of different batches of one product apart.
void OrderCart::_addBatchToCart(const SaleProductRow& product, const Json& batch, PriceMode mode) {
  const Json& stockId = json::at(batch, "id");
  const double s = lenient::number(json::at(batch, "productSalePrice"));
  const double w = lenient::number(json::at(batch, "productWholeSalePrice"));
  const double d = lenient::number(json::at(batch, "productDealerPrice"));
  Json line = Json::object();
  line["product_id"] = product.idValue();
  line["stock_id"] = stockId;
  line["name"] = product.nameValue();
  line["salePrice"] = realJson(s);
  line["wholesalePrice"] = realJson(w);
  line["dealerPrice"] = realJson(d);
  // A batch line keeps the chosen mode even when its price fell back to the sale price.
  line["priceType"] = priceModeKey(mode).toStdString();
  line["price"] = realJson(priceForMode(s, w, d, mode).price);
  m_cart.addOrRaise(std::move(line));
}

// Returns the lowest matching index, or -1. A line whose product_id can't be read as an integer
// matches no product.
int OrderCart::firstLineOf(qint64 productId) const {
  for (int i = 0; i < size(); ++i)
    if (lenient::integerOrNone(json::at(lines()[size_t(i)], "product_id")) == productId) return i;
  return -1;
}

// An existing line takes the change whatever its own price type; mode matters just for a new line.
// With batch lines of one product at rows 0 and 2, a delta of 1 raises row 0 and leaves row 2
// alone.
void OrderCart::_changeCartQtyByProductId(qint64 productId, double delta, const std::vector<SaleProductRow>& products,
                                          PriceMode mode) {
  const int i = firstLineOf(productId);
  if (i >= 0) {
    changeRowQty(i, delta);
    return;
  }
  // Without a line there is nothing to lower, so a minus must not create one.
  if (delta <= 0) return;
  for (const SaleProductRow& p : products) {
    if (p.id == productId) {
      _addToCart(p, mode, delta);
      return;
    }
  }
}

// Reads the same line that the card's buttons change: with batch lines of 2 and 3 it gives 2, not
// 5.
double OrderCart::_getCartQtyForProduct(qint64 productId) const {
  const int i = firstLineOf(productId);
  return i >= 0 ? lineQty(lines()[size_t(i)]) : 0.0;
}

void OrderCart::changeRowQty(int index, double delta) { m_cart.changeQty(index, delta); }

double OrderCart::_getPriceByTypeFromCartItem(const Json& line, PriceMode type) {
  return priceForMode(lenient::number(json::at(line, "salePrice")), lenient::number(json::at(line, "wholesalePrice")),
                      lenient::number(json::at(line, "dealerPrice")), type)
      .price;
}

void OrderCart::changeRowPriceType(int index, PriceMode type) {
  Json* line = m_cart.line(index);
  // An index without a line changes nothing.
  if (!line) return;
  (*line)["priceType"] = priceModeKey(type).toStdString();
  (*line)["price"] = realJson(_getPriceByTypeFromCartItem(*line, type));
}

void OrderCart::_removeItem(int index) { m_cart.remove(index); }

// ----- state -------------------------------------------------------------------------------------

void CreateOrderState::applyConfig(CheckoutConfig c) {
  // The new lists must be in place first, because the steps below check choices against them and
  // filter them. The old indices in shown belong to the previous product list.
  config = std::move(c);
  keepIfListed(driverId, config.drivers);
  keepIfListed(categoryId, config.categories);
  keepIfListed(brandId, config.brands);
  // The search and filters in force still apply, so the grid matches what the controls show.
  shown = filterProducts(config.products, search, categoryId, brandId);
  // Sets the id directly rather than through chooseCustomer, so a load leaves the address fields
  // as they are.
  if (!config.customers.isEmpty()) customerId = config.customers.first().id;
  if (!config.paymentMethods.isEmpty()) paymentMethodId = config.paymentMethods.first().id;
  if (!config.shippingCompanies.isEmpty()) chooseShippingCompany(config.shippingCompanies.first().id);
}

// Clearing the choice, or choosing a customer whose shipping address is not an object, keeps the
// address texts already there. Otherwise the four fields are overwritten, with the default country
// when the address has a null one.
void CreateOrderState::chooseCustomer(std::optional<qint64> id) {
  customerId = id;
  if (!id) return;
  for (const LookupItem& c : config.customers) {
    if (c.id != id) continue;
    const Json& a = c.shippingAddress;
    if (!a.is_object()) return;
    address = json::text(json::at(a, "address"));
    city = json::text(json::at(a, "city"));
    province = json::text(json::at(a, "state"));
    const Json& country_ = json::at(a, "country");
    country = country_.is_null() ? QStringLiteral("العراق") : json::text(country_);
    return;
  }
}

void CreateOrderState::chooseShippingCompany(std::optional<qint64> id) {
  shippingCompanyId = id;
  if (!id) return;
  for (const LookupItem& c : config.shippingCompanies) {
    if (c.id == id) {
      shippingFee = numtext::money2(finiteOrZero(lenient::number(c.cost)));
      // Remembering the filled text lets hasUnsavedWork tell this fee from one the user typed.
      filledShippingFee = shippingFee;
      return;
    }
  }
}

void CreateOrderState::_filterProducts(const QString& text) {
  search = text;
  shown = filterProducts(config.products, text, categoryId, brandId);
}

EntryTotals CreateOrderState::totals() const {
  // An order carries no VAT and no discount: the subtotal and the shipping fee, never negative.
  EntryTotalsRules rules;
  rules.vat = false;
  rules.discount = false;
  EntryAmountInputs in;
  in.subtotal = subtotal();
  in.shipping = shippingFee;
  return EntryTotals::compute(rules, in);
}

// Fees are compared as parsed numbers, so rewriting a filled 5000.00 as 5000 is not counted as
// work.
bool CreateOrderState::hasUnsavedWork() const {
  // The fee counts once it differs from what the screen filled in.
  const bool feeTyped = numtext::parseUserNumber(shippingFee.trimmed()) != numtext::parseUserNumber(filledShippingFee.trimmed()) &&
                        anyAmount({shippingFee});
  return !cart.isEmpty() || anyTyped({address, city, province, notes}) || feeTyped;
}

// Checks run in a fixed order and the first failure is returned. Shipping company and driver are
// not checked; the request sends null for them when unset.
std::optional<QString> CreateOrderState::saveBlocker() const {
  if (cart.isEmpty()) return QStringLiteral("أضف منتجات أولاً");
  if (!totals().usable()) return entryamount::markedText();
  if (!customerId) return QStringLiteral("اختر العميل");
  if (!paymentMethodId) return QStringLiteral("اختر طريقة الدفع");
  return std::nullopt;
}

Json CreateOrderState::storeOrderRequest() const {
  auto idOrNull = [](const std::optional<qint64>& id) { return id ? Json(static_cast<std::int64_t>(*id)) : Json(nullptr); };
  Json body = Json::object();
  body["customer_id"] = idOrNull(customerId);
  body["payment_method_id"] = idOrNull(paymentMethodId);
  body["shipping_company_id"] = idOrNull(shippingCompanyId);
  body["driver_id"] = idOrNull(driverId);
  body["address"] = address.toStdString();
  body["city"] = city.toStdString();
  body["province"] = province.toStdString();
  body["country"] = country.toStdString();
  body["notes"] = notes.toStdString();
  // Takes the fee from the computed totals rather than parsing the text again, so it agrees with
  // the total shown.
  body["shipping_cost"] = realJson(shippingCost());
  Json items = Json::array();
  for (const Json& line : cart.lines()) {
    Json item = Json::object();
    item["product_id"] = json::at(line, "product_id");
    item["stock_id"] = json::at(line, "stock_id");
    item["qty"] = realJson(OrderCart::lineQty(line));
    item["price"] = realJson(OrderCart::linePrice(line));
    item["price_type"] = json::text(json::at(line, "priceType")).toStdString();
    items.push_back(std::move(item));
  }
  body["items"] = std::move(items);
  return body;
}

void CreateOrderState::_resetAfterSuccess() {
  cart.clear();
  address.clear();
  city.clear();
  province.clear();
  notes.clear();
  search.clear();
  categoryId.reset();
  brandId.reset();
  // Both fee texts are set together; otherwise the emptied order could still count as unsaved
  // work.
  shippingFee = QStringLiteral("0");
  filledShippingFee = shippingFee;
  shown.clear();
  // With search and filters cleared, each product is listed again in its configuration order:
  // three products give 0, 1, 2.
  for (int i = 0; i < int(config.products.size()); ++i) shown.push_back(i);
}
