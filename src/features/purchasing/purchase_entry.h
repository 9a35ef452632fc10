#pragma once
// The purchase entry without widgets: its configuration, the cart of purchase lines, the
// totals and the body that is posted. The screen reads and writes this state and redraws.

#include "core/entry/entry_cart.h"
#include "core/json.h"
#include "core/entry/invoice_totals.h"
#include "core/entry/pos_config.h"

#include <QList>
#include <array>
#include <QString>
#include <optional>
#include <vector>

// `data` of "/v1/store/pos/purchases/config"; a missing or null list reads as empty.
// Lists shown: suppliers, payment types, VAT rates, categories and brands.
// A blank date reads as none.
struct PurchaseConfig : NumberedEntryConfig {
  static PurchaseConfig fromData(const Json& data);
  // `data` with its products read out of it (ProductAnswer).
  static PurchaseConfig fromData(const Json& data, ProductList products);
};

// One cart line, kept as a JSON object with the keys below. Prices are what the goods cost and
// the sale prices they carry from now on.
namespace PurchaseCartLine {
// product_id, name, price, sales_price, whole_sale_price, dealer_price, qty 1.0, batch_no "",
// expire_date "". None when the product has no readable id.
std::optional<Json> fromProduct(const SaleProductRow& product);
double number(const Json& line, const char* key);  // the lenient number reader
QString text(const Json& line, const char* key);    // blank reads as ""
}  // namespace PurchaseCartLine

// The texts of the line sheet: the four prices in their shortest decimal form (5.0), the batch
// and the expiry as stored.
struct PurchaseLineEdit {
  QString price, salesPrice, wholeSalePrice, dealerPrice, batchNo, expireDate;
  static PurchaseLineEdit of(const Json& line);
  // Why each price (purchase, sale, wholesale, dealer) cannot be used, "" when it can; an empty
  // price is 0.
  std::array<QString, 4> priceReasons() const;
  // Writes back what was typed, the texts trimmed; only when no price is refused, else nothing.
  bool usable() const;
  void applyTo(Json& line) const;
};

class PurchaseCart final {
 public:
  const std::vector<Json>& lines() const { return m_cart.lines(); }
  bool isEmpty() const { return m_cart.isEmpty(); }
  int lineCount() const { return m_cart.lineCount(); }
  // One more unit of the product: the first line of the same product grows (its prices stay),
  // else a new line. False when the product has no id.
  bool add(const SaleProductRow& product);
  // step +1 or -1; a quantity that falls to 0 or below removes the line.
  void changeQty(int index, double step);
  void removeItem(int index);
  void edit(int index, const PurchaseLineEdit& edit);
  void clear() { m_cart.clear(); }
  double subtotal() const { return m_cart.subtotal(); }

 private:
  EntryCart m_cart{CartRules{{"product_id"}}};  // one line per product, whatever its batch
};

struct PurchaseEntryState {
  bool loading = true;
  bool saving = false;

  PurchaseConfig config;
  std::vector<int> shown;  // indices into config.products

  std::optional<qint64> supplierId;
  std::optional<qint64> paymentTypeId;
  std::optional<qint64> vatId;
  std::optional<qint64> categoryId;
  std::optional<qint64> brandId;
  std::optional<QString> invoiceNo;
  QString invoiceDate;
  PurchaseCart cart;

  QString discountText = QStringLiteral("0");
  QString paidText = QStringLiteral("0");
  QString shippingText = QStringLiteral("0");
  QString searchText;
  QString note;
  QString discountType = QStringLiteral("flat");

  // A successful configuration answer: lists, invoice number and date, the first payment type
  // and supplier (an empty list keeps the earlier choice), every product shown. The cart and
  // the typed fields stay.
  void applyConfig(PurchaseConfig c);
  void filterProducts(const QString& text);
  const SaleProductRow& shownProduct(int row) const { return config.products[size_t(shown[size_t(row)])]; }

  // Goods in the cart or anything typed that a discard would lose.
  bool hasUnsavedWork() const;
  // The cancel button: cart, amounts, VAT, filters, search and note; the discount type stays.
  void clearAll();
  // After a saved invoice: clearAll and the discount type back to "flat".
  void resetAfterSuccess();

  InvoiceTotals totals() const;
  // The first failing check before a save, or none.
  std::optional<QString> saveBlocker() const;
};

namespace PurchaseInvoiceRequest {
Json build(const PurchaseEntryState& state);
}

// "YYYY-MM-DD" for a date the user picked.
QString isoDay(int year, int month, int day);
