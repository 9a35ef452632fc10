#pragma once
// Everything the counter sale screen holds, without widgets: the configuration lists, the
// choices, the cart and the texts of its fields. The screen reads and writes it and redraws.

#include "core/json.h"
#include "core/entry/invoice_totals.h"
#include "core/entry/pos_cart.h"
#include "core/entry/pos_config.h"

#include <QString>
#include <optional>
#include <vector>

struct PosSaleState {
  bool loading = true;
  bool saving = false;

  PosConfig config;       // the lists and the full product list
  std::vector<int> shown;  // the shown products, as indices into config.products

  std::optional<qint64> partyId;  // none: a walk-in buyer
  std::optional<qint64> paymentTypeId;
  std::optional<qint64> vatId;
  std::optional<qint64> shippingCompanyId;
  std::optional<qint64> driverId;
  std::optional<qint64> categoryId;
  std::optional<qint64> brandId;
  std::optional<QString> invoiceNo;
  QString dateText;
  QString customerPhone;  // stored texts, written on every edit of their fields
  QString customerName;
  QString note;
  PriceMode priceMode = PriceMode::Sale;
  PosCart cart;

  // The texts of the typed amount fields and the search field.
  QString discountText = QStringLiteral("0");
  QString receivedText = QStringLiteral("0");
  QString shippingText = QStringLiteral("0");
  QString searchText;
  QString discountType = QStringLiteral("flat");

  // A successful configuration answer: new lists, invoice number and date, the first payment
  // type (an empty list keeps the earlier choice), no party. The search and filters in force
  // are applied to the new list.
  void applyConfig(PosConfig c);
  QList<LookupItem> customersWithCash() const { return ::customersWithCash(config.customers); }
  // A registered customer fills the name and phone; the walk-in entry (or nothing) only clears
  // the party.
  void setCustomerFromSelection(const LookupItem* entry);
  // Index in customersWithCash() of the entry the picker shows.
  int customerPickerIndex() const;
  void filterProducts(const QString& text);
  const SaleProductRow& shownProduct(int row) const { return config.products[size_t(shown[size_t(row)])]; }

  // The form's "إلغاء" and the first step of the reset after a saved sale.
  void clearForm();

  InvoiceTotals totals() const;
  // The first failing check before a save, or none.
  std::optional<QString> saveBlocker() const;
  // A cart, a chosen party or anything typed that a discard would lose.
  bool hasUnsavedWork() const;
  // Trims the stored name, phone and note, as a save does before it builds the body.
  void trimStoredTexts();
};
