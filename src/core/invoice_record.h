#pragma once
// The invoice vocabulary shared by sales, purchases, instalment invoices and report rows: the
// header keys (InvoiceSummary), the keys of one item line (InvoiceItemRow) and the display
// rules of the values they carry. Records stay the decoded JSON objects; these are views over
// them, so a header or item key is spelled in one place.

#include "core/json.h"

#include <QString>
#include <optional>
#include <string_view>

namespace invoicetext {
// Text unchanged; an integer in digits; a real in its shortest form with at least one decimal;
// true/false as words; null/absent as the empty text.
QString valueText(const Json& value);
// Value text, or `missing` when the value is absent or null.
QString valueOr(const Json& value, const QString& missing);
// Missing, or blank after trimming, gives the fallback; otherwise the untrimmed value text.
QString fallbackText(const Json& value, const QString& fallback = QStringLiteral("--"));
// A driver or shipping company: "name (phone)", name, phone, or the fallback text of the value.
QString personText(const Json& value);
// Two decimals; missing "0.00"; unreadable text counts as 0.
QString moneyText(const Json& value);
// A number unchanged; text parsed as an integer literal, else a real; missing/unreadable 0
// (lenient::integerOrReal).
Json lenientNumber(const Json& value);
// `qty`, else `quantities`, by the lenient number rule.
Json lenientQuantity(const Json& item);
// `dueAmount` by the lenient number rule, as a real (lenient::numberFromAny).
double lenientDue(const Json& value);
// A real with no decimals, ties away from zero (2.6 -> 3).
QString wholeText(double value);
}  // namespace invoicetext

// Sales and instalment invoices, purchases and report rows name the date and the party apart.
enum class InvoiceKind { Sale, Purchase, Report };

enum class InvoiceField {
  Id,
  InvoiceNumber,
  Date,        // saleDate | purchaseDate | date
  PartyName,   // customer_name | supplier_name | party_name
  PartyPhone,  // customer_phone | supplier_phone | party_phone
  PaymentType,
  Subtotal,
  VatAmount,
  DiscountAmount,
  ShippingCharge,
  TotalAmount,
  PaidAmount,
  DueAmount,
  ChangeAmount,
  Note,
};

class InvoiceSummary final {
 public:
  // A view: `record` must outlive it. A record that is not an object reads as an empty one.
  explicit InvoiceSummary(const Json& record, InvoiceKind kind = InvoiceKind::Sale)
      : m_record(&record), m_kind(kind) {}

  static const char* key(InvoiceField field, InvoiceKind kind);
  // The header field a key names for this kind; nullopt for keys outside the vocabulary.
  static std::optional<InvoiceField> fieldOf(std::string_view key, InvoiceKind kind);
  // subtotal, vat_amount, discountAmount, paidAmount, dueAmount and change_amount.
  static bool isPlainAmount(InvoiceField field);

  const Json& value(InvoiceField field) const;
  QString valueOr(InvoiceField field, const QString& missing) const;
  QString fallback(InvoiceField field, const QString& fallback = QStringLiteral("--")) const;
  QString money(InvoiceField field) const;
  double amount(InvoiceField field) const;  // lenient number as a real
  // `id` when it reads as an integer.
  std::optional<qint64> id() const;
  // `items` when it is a list, else none.
  Json items() const;
  // The remaining amount by the lenient rule is above 0.
  bool isOwing() const;

 private:
  const Json* m_record;
  InvoiceKind m_kind;
};

enum class InvoiceItemField { Name, Code, Qty, Price, Total, BatchNo, Warehouse, ExpireDate, PurchasePrice };

class InvoiceItemRow final {
 public:
  // A view: `item` must outlive it. An element that is not an object reads as an empty one.
  explicit InvoiceItemRow(const Json& item) : m_item(&item) {}

  static const char* key(InvoiceItemField field);
  static std::optional<InvoiceItemField> fieldOf(std::string_view key);

  const Json& value(InvoiceItemField field) const;
  // `qty`, else `quantities` (some answers carry only that), by the lenient number rule.
  Json quantity() const;
  // Purchase lines: `purchase_price`, else `price` when that is null.
  const Json& unitPurchasePrice() const;

 private:
  const Json* m_item;
};
