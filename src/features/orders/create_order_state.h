#pragma once
// The order entry without widgets: the checkout configuration, the choices and typed texts, the
// order cart with its own line keys, the totals, the checks and the request body.

#include "core/entry/entry_cart.h"
#include "core/entry/entry_totals.h"
#include "core/json.h"
#include "core/entry/pos_cart.h"
#include "core/entry/pos_config.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

// `data` of "/v1/store/admincheckout"; a missing or null list counts as empty.
// Lists shown: customers, payment methods, shipping companies, drivers, categories and brands.
struct CheckoutConfig : EntryLists {
  std::vector<SaleProductRow> products;
  std::vector<QString> photos;  // per product: photo, else productPicture, else productPictureUrl

  static constexpr ProductReading kReading{.pictures = true};
  static CheckoutConfig fromData(const Json& data);
  // `data` with its products read out of it (ProductAnswer).
  static CheckoutConfig fromData(const Json& data, ProductList products);
};

// OrderCartLine objects: product_id, stock_id, name, salePrice, wholesalePrice, dealerPrice,
// priceType, price, qty.
class OrderCart final {
 public:
  const std::vector<Json>& lines() const { return m_cart.lines(); }
  bool isEmpty() const { return m_cart.isEmpty(); }
  int size() const { return m_cart.lineCount(); }

  // A batch-less line at the price-mode price (effective mode as its type), or more of the one
  // that exists.
  void _addToCart(const SaleProductRow& product, PriceMode mode, double qty = 1);
  // A batch line at the batch's price for the mode (the chosen mode as its type), or one more.
  void _addBatchToCart(const SaleProductRow& product, const Json& batch, PriceMode mode);
  // The product card's buttons: the product's first line, whatever its batch; a plus without
  // a line adds a batch-less line of that product.
  void _changeCartQtyByProductId(qint64 productId, double delta, const std::vector<SaleProductRow>& products, PriceMode mode);
  double _getCartQtyForProduct(qint64 productId) const;
  // A cart row's own buttons.
  void changeRowQty(int index, double delta);
  void changeRowPriceType(int index, PriceMode type);
  static double _getPriceByTypeFromCartItem(const Json& line, PriceMode type);
  void _removeItem(int index);
  void clear() { m_cart.clear(); }

  double subtotal() const { return m_cart.subtotal(); }
  static double lineQty(const Json& line) { return EntryCart::qty(line); }
  static double linePrice(const Json& line) { return EntryCart::price(line); }
  static PriceMode linePriceType(const Json& line);

 private:
  int firstLineOf(qint64 productId) const;
  EntryCart m_cart;  // one line per product and stock; a line lowered to 0 leaves
};

PriceMode priceModeFromKey(const QString& key);  // "sale" for anything unknown

struct CreateOrderState {
  bool loading = true;
  bool saving = false;
  CheckoutConfig config;
  std::vector<int> shown;  // indices into config.products

  std::optional<qint64> customerId;
  std::optional<qint64> paymentMethodId;
  std::optional<qint64> shippingCompanyId;
  std::optional<qint64> driverId;
  std::optional<qint64> categoryId;
  std::optional<qint64> brandId;
  PriceMode priceMode = PriceMode::Sale;

  QString address, city, province, country = QStringLiteral("العراق"), notes;
  QString shippingFee = QStringLiteral("0");
  QString filledShippingFee = QStringLiteral("0");  // the company's cost as filled in: no work of the user
  QString search;
  OrderCart cart;

  // A successful load: new lists, the whole product list shown, the first customer, payment
  // method and company (an empty list keeps its choice) and the company's cost as the fee.
  void applyConfig(CheckoutConfig c);
  // Fills the address fields from the customer's shipping address, when it has one.
  void chooseCustomer(std::optional<qint64> id);
  void chooseShippingCompany(std::optional<qint64> id);
  void _filterProducts(const QString& text);
  double _getProductPriceForMode(const SaleProductRow& product) const { return productPriceForMode(product, priceMode); }

  double subtotal() const { return cart.subtotal(); }
  EntryTotals totals() const;
  double shippingCost() const { return totals().shipping; }
  double total() const { return totals().total; }

  // A cart or typed address and notes that a discard would lose.
  bool hasUnsavedWork() const;
  // The first failing check before a save, or none.
  std::optional<QString> saveBlocker() const;
  // StoreOrderRequest, built from the state at this moment.
  Json storeOrderRequest() const;
  void _resetAfterSuccess();
};
