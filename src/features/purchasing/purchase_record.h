#pragma once
// A saved purchase invoice as the purchase list and the purchase details show it: the purchase
// form of the invoice header (purchaseDate, supplier_name, supplier_phone) and item lines that
// carry their purchase price.

#include "core/invoice_record.h"

#include <QString>
#include <optional>

class PurchaseRecord final {
 public:
  // A view: `record` must outlive it.
  explicit PurchaseRecord(const Json& record) : m_summary(record, InvoiceKind::Purchase), m_record(&record) {}

  // Header texts: "-" when missing or blank.
  QString text(InvoiceField field) const { return m_summary.fallback(field, QStringLiteral("-")); }
  // Amounts with two decimals; missing or unreadable 0.00.
  QString money(InvoiceField field) const { return m_summary.money(field); }
  // Something is still owed to the supplier.
  bool isOwing() const { return m_summary.isOwing(); }
  std::optional<qint64> id() const { return m_summary.id(); }
  // The note when it is not blank.
  std::optional<QString> note() const;
  // Not a record to show: `data` missing, not an object, or an empty object.
  bool isEmpty() const { return !m_record->is_object() || m_record->empty(); }
  Json items() const { return m_summary.items(); }

  // One item line of the details.
  struct Line {
    QString name, code, qty, unitPrice, total;
    std::optional<QString> batchNo, expireDate;  // left out when blank
  };
  static Line line(const Json& item);

 private:
  InvoiceSummary m_summary;
  const Json* m_record;
};
