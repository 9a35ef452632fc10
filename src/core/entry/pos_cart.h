#pragma once
// The cart of the counter sale: price modes, lines (kept as JSON objects with the keys the sale
// is posted with) and every rule that adds, raises, lowers or removes a line.

#include "core/entry/entry_cart.h"
#include "core/json.h"
#include "core/entry/pos_config.h"

#include <QString>
#include <optional>
#include <vector>

enum class PriceMode { Sale, Wholesale, Dealer };

QString priceModeKey(PriceMode mode);  // "sale", "wholesale", "dealer"
QString priceModeChipText(PriceMode mode);

struct ModePrice {
  double price = 0;
  PriceMode effective = PriceMode::Sale;  // the mode whose price was taken
};
// A wholesale or dealer price that is not above 0 falls back to the sale price.
ModePrice priceForMode(double sale, double wholesale, double dealer, PriceMode mode);
inline double productPriceForMode(const SaleProductRow& p, PriceMode mode) {
  return priceForMode(p.salePrice, p.wholesalePrice, p.dealerPrice, mode).price;
}

class PosCart final {
 public:
  const std::vector<Json>& lines() const { return m_cart.lines(); }
  bool isEmpty() const { return m_cart.isEmpty(); }
  int lineCount() const { return m_cart.lineCount(); }
  double totalQty() const;

  // A product without batch rows: raises the line with the same product and stock id, or
  // appends one at the price of the current mode.
  void addProduct(const SaleProductRow& product, PriceMode mode);
  // One batch row of the product: the same with the batch's id and prices.
  void addBatch(const SaleProductRow& product, const Json& batch, PriceMode mode);
  // delta is +1 or -1; a line whose quantity drops to 0 or below leaves the cart.
  void changeQty(int index, double delta);
  void removeItem(int index);
  // The product card's "-": lowers the product's line that stands last in the cart.
  void lowerLastLineOf(const Json& productId);
  // Sum of the quantities of every line of the product, over all batches.
  double qtyForProduct(const Json& productId) const;
  void clear() { m_cart.clear(); }

  static double lineQty(const Json& line) { return EntryCart::qty(line); }
  static double linePrice(const Json& line) { return EntryCart::price(line); }
  // "سعر جملة", "سعر تاجر", else "سعر بيع".
  static QString priceTypeLabel(const Json& line);

 private:
  void addLine(const Json& productId, const Json& stockId, const Json& name, double sale,
               double wholesale, double dealer, PriceMode mode, bool keepChosenMode,
               double purchasePrice);
  EntryCart m_cart;  // one line per product and stock; a line lowered to 0 leaves
};
