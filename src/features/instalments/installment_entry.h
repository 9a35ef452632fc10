#pragma once
// The instalment invoice entry without widgets: its configuration, the cart, the totals and the
// body that is posted with its schedule. The screen reads and writes this state and redraws.

#include "core/json.h"
#include "features/instalments/installment_schedule.h"
#include "core/entry/invoice_totals.h"
#include "core/entry/pos_config.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// `data` of "/v1/store/installments/config". Every list element is a record.
// Lists shown: customers, payment types and VAT rates.
struct InstallmentConfig : EntryLists {
  QString invoiceNo = QStringLiteral("-");
  std::vector<SaleProductRow> products;
  std::vector<ProductTexts> productTexts;  // one per product

  // None when the answer does not have this shape: `data` not an object, a list that is not a
  // list of records. An absent `data` or list reads as empty.
  static constexpr ProductReading kReading{.texts = true};
  static std::optional<InstallmentConfig> fromAnswer(const Json& answer);
  // An answer with its products read out of it (ProductAnswer).
  static std::optional<InstallmentConfig> fromAnswer(ProductAnswer read);
};

// An id as a whole number: an integer as it is, anything else read from its text (7.0 gives 0).
qint64 cartId(const Json& value);

// One cart line.
struct InstallmentCartRow {
  qint64 productId = 0;
  qint64 stockId = 0;
  QString productName;
  double price = 0;
  double qty = 1;
  double purchasePrice = 0;
};

class InstallmentCart final {
 public:
  const std::vector<InstallmentCartRow>& rows() const { return m_rows; }
  bool isEmpty() const { return m_rows.empty(); }
  int size() const { return int(m_rows.size()); }
  // A line is one product in one stock: the same product and stock raise it, anything else is a
  // new line (products that carry no stock id stay apart).
  void add(const SaleProductRow& product);
  void plus(int index);
  // Never below 0.01 and never removes the line.
  void minus(int index);
  void remove(int index);
  void clear() { m_rows.clear(); }
  double subtotal() const;

 private:
  std::vector<InstallmentCartRow> m_rows;
};

// The entry's totals: `paid` is the down payment (sent as the amount received), `due` the
// financed amount, `paidReason` why the down payment cannot be used.
using InstallmentTotals = EntryTotals;

struct InstallmentEntryState {
  bool loading = true;
  bool saving = false;

  QString invoiceNo = QStringLiteral("-");
  QList<LookupItem> customers, paymentTypes, vats;
  std::vector<SaleProductRow> products;
  std::vector<ProductTexts> productTexts;

  std::optional<LookupItem> customer;     // none: a walk-in customer
  std::optional<LookupItem> paymentType;
  std::optional<LookupItem> vat;          // none: no VAT
  QString walkInName, walkInPhone;
  QString discountText = QStringLiteral("0");
  QString discountType = QStringLiteral("flat");
  QString shippingText = QStringLiteral("0");
  QString downPaymentText = QStringLiteral("0");
  QString note;
  QDateTime saleDate;  // null until a configuration load succeeds

  InstallmentCart cart;
  schedule::Settings settings;
  bool firstDuePicked = false;  // the user chose the first due date: loads leave it
  std::vector<InstallmentRow> rows;

  // A successful load: lists and number, the first payment type (an empty list keeps the
  // earlier one), the customer and VAT rate found again by id, a new sale date, and a first due
  // date 30 days ahead unless the user picked one.
  void applyConfig(InstallmentConfig config, const QDateTime& now);
  // The first due date the user picked (local midnight of `day`).
  void pickFirstDueDate(const QDate& day);
  InstallmentTotals totals() const;
  void rebuildSchedule(const QDateTime& now);
  // The first validation failure of a save, or none. May generate a missing schedule.
  std::optional<QString> saveBlocker(const QDateTime& now);
  // A cart, a chosen customer or anything typed that a discard would lose.
  bool hasUnsavedWork() const;
  // After a saved invoice: cart, schedule, customer, VAT, fields and the picked first due date
  // back to their start; the period type, interval and count stay.
  void clearForm();
};

namespace InstallmentInvoiceRequest {
Json build(const InstallmentEntryState& state);
}

// 2025-03-14T09:41:07.123
QString isoLocal(const QDateTime& moment);
