#pragma once
// How a store order reads. Records stay the decoded JSON objects the server sent; these are the
// display rules of each reader and the total rule the print screen and the details share.
// No widgets here.

#include "core/json.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

// A value of the wrong form where a reader needs a particular one (a shipping cost that is not a
// number on the print screen, an item that is not an object...). The readers that tolerate
// everything never throw it.
class OrderFormError : public std::runtime_error {
 public:
  explicit OrderFormError(const QString& message)
      : std::runtime_error(message.toStdString()), m_message(message) {}
  const QString& message() const { return m_message; }

  // What a value of an order is, in the words the error shows.
  enum class Form { Text, Number, Record, List };
  // "الحقل «qty»: نوع القيمة نص، والمتوقع رقم".
  static OrderFormError wrongForm(const QString& field, const Json& value, Form wanted);

 private:
  QString m_message;
};

// The statuses the order screens know, in the order of the filter and of the status dialog.
struct OrderStatusEntry {
  QString key;
  QString label;
  QColor color;
};

namespace OrderStatus {
const QList<OrderStatusEntry>& all();
// The label of a known key (exact match, case included), else nullopt.
std::optional<QString> label(const QString& key);
// The key's colour; the muted text colour for an unknown key or none.
QColor color(const QString& key);
}  // namespace OrderStatus

enum class OrderReader {
  PrintScreen,    // the order print screen's receipt
  SilentReceipt,  // the receipt printed without a preview
  Details,        // the order details screen
  ListCard,       // a card of the orders list (reads a list row)
};

// The three figures of a receipt or of the details' totals card.
struct OrderTotals {
  double shipping = 0;
  double subtotal = 0;
  double finalTotal = 0;
};

class OrderRecord final {
 public:
  OrderRecord() = delete;

  // Text unchanged; an integer in digits; a real in its shortest form with at least one decimal;
  // null/absent as the empty text.
  static QString valueText(const Json& value);

  // What `reader` shows after the label of the header key `key`; nullopt when the reader skips
  // the line or does not read the key. Keys: `order_number`, `status`, `total`, `customer_name`
  // (the list card: `customer`, else `customer_name`), `customer_phone` (the list card: `phone`,
  // else `customer_phone`), `shipping_address`, `shipping_company`, `shipping_cost` (the charge as
  // the details' shipping card shows it), `payment_method`, `driver`, `notes`.
  static std::optional<QString> field(OrderReader reader, const Json& order, const char* key);

  // What `reader` shows for a key of one item (`product`, `qty`, `price`, `total`, `photo`).
  // The print paths throw OrderFormError for an item that is not an object; the silent receipt
  // also for a `product` that is not text and a `qty` or `price` that is not a number.
  static std::optional<QString> itemField(OrderReader reader, const Json& item, const char* key);

  // The order lines. Absent or null reads as none, except on the silent receipt, which needs a
  // list; any other form throws OrderFormError.
  static Json items(OrderReader reader, const Json& order);

  // The address text: `shipping_address` when it is text, its `address` when it is an object.
  static QString addressText(const Json& order);

  // The total rule of `reader`. The print screen throws OrderFormError for a `shipping.cost`
  // that is present but not a number; the details count it as 0. The silent receipt adds
  // qty × price and the top-level `shipping_cost` (which must be a number when present).
  static OrderTotals totals(OrderReader reader, const Json& order);

  // The silent receipt's line value qty × price: an integer when both are integers (and the
  // product fits), else a real. Throws OrderFormError when either is not a number.
  static Json silentLineValue(const Json& item);

  // The id of an order list row; nullopt unless it is an integer above 0.
  static std::optional<qint64> rowId(const Json& row);
};
