/*
 * Prices sale lines by mode and hands them to an EntryCart, which holds them and carries out the
 * quantity changes. Products and batches both go through addLine, which builds the JSON line with
 * its three prices, the price charged and the key of its mode. Quantities and labels are read back
 * from those lines, so the keys written there must match the ones looked up here.
 */
#include "core/entry/pos_cart.h"

QString priceModeKey(PriceMode mode) {
  switch (mode) {
    case PriceMode::Wholesale: return QStringLiteral("wholesale");
    case PriceMode::Dealer: return QStringLiteral("dealer");
    case PriceMode::Sale: break;
  }
  return QStringLiteral("sale");
}

QString priceModeChipText(PriceMode mode) {
  switch (mode) {
    case PriceMode::Wholesale: return QStringLiteral("جملة");
    case PriceMode::Dealer: return QStringLiteral("تاجر");
    case PriceMode::Sale: break;
  }
  return QStringLiteral("بيع");
}

// With sale 10, wholesale 0 and mode Wholesale the result is {10, Sale}, so the caller can tell
// that the fallback was taken.
ModePrice priceForMode(double sale, double wholesale, double dealer, PriceMode mode) {
  if (mode == PriceMode::Wholesale && wholesale > 0) return {wholesale, PriceMode::Wholesale};
  if (mode == PriceMode::Dealer && dealer > 0) return {dealer, PriceMode::Dealer};
  return {sale, PriceMode::Sale};
}

double PosCart::totalQty() const {
  double sum = 0;
  for (const Json& l : lines()) sum += lineQty(l);
  return sum;
}

void PosCart::addLine(const Json& productId, const Json& stockId, const Json& name, double sale,
                      double wholesale, double dealer, PriceMode mode, bool keepChosenMode,
                      double purchasePrice) {
  const ModePrice mp = priceForMode(sale, wholesale, dealer, mode);
  Json line = Json::object();
  line["product_id"] = productId;
  line["stock_id"] = stockId;
  line["name"] = name;
  line["sale_price"] = sale;
  line["wholesale_price"] = wholesale;
  line["dealer_price"] = dealer;
  // With keepChosenMode the line names the mode asked for even when the sale price was charged;
  // without it, the mode whose price was taken.
  line["price_type"] = priceModeKey(keepChosenMode ? mode : mp.effective).toStdString();
  line["price"] = mp.price;
  line["purchase_price"] = purchasePrice;
  m_cart.addOrRaise(std::move(line));
}

void PosCart::addProduct(const SaleProductRow& p, PriceMode mode) {
  addLine(p.idValue(), p.stockId(), p.nameValue(), p.salePrice, p.wholesalePrice,
          p.dealerPrice, mode, false, 0.0);
}

// Prices may come as text: "12.5" is read as 12.5, and a missing or unreadable one counts as 0,
// which for wholesale and dealer leads to the sale price.
void PosCart::addBatch(const SaleProductRow& p, const Json& batch, PriceMode mode) {
  addLine(p.idValue(), json::at(batch, "id"), p.nameValue(),
          lenient::number(json::at(batch, "productSalePrice")),
          lenient::number(json::at(batch, "productWholeSalePrice")),
          lenient::number(json::at(batch, "productDealerPrice")), mode, true,
          lenient::number(json::at(batch, "productPurchasePrice")));
}

void PosCart::changeQty(int index, double delta) { m_cart.changeQty(index, delta); }

void PosCart::removeItem(int index) { m_cart.remove(index); }

void PosCart::lowerLastLineOf(const Json& productId) { m_cart.changeQty(m_cart.lastWhere("product_id", productId), -1); }

double PosCart::qtyForProduct(const Json& productId) const { return m_cart.qtyWhere("product_id", productId); }

QString PosCart::priceTypeLabel(const Json& line) {
  // A price_type that is missing, not text or unknown gets the sale label.
  const Json& t = json::at(line, "price_type");
  const QString key = t.is_string() ? json::text(t) : QString();
  if (key == QLatin1String("wholesale")) return QStringLiteral("سعر جملة");
  if (key == QLatin1String("dealer")) return QStringLiteral("سعر تاجر");
  return QStringLiteral("سعر بيع");
}
