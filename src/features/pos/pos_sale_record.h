#pragma once
// How a saved counter sale reads. Records stay the decoded JSON objects; these are the shared
// display rules and which reader shows which key.

#include "core/json.h"

#include <QString>
#include <optional>

namespace saletext {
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
// A number unchanged; text parsed as an integer literal, else a real; missing/unreadable 0.
Json lenientNumber(const Json& value);
// `qty`, else `quantities`, by the lenient number rule.
Json lenientQuantity(const Json& item);
// `dueAmount` by the lenient number rule, as a real.
double lenientDue(const Json& value);
}  // namespace saletext

// The readers of a sale.
enum class SaleReader {
  PrintScreen,    // the sale print screen's receipt
  SilentReceipt,  // the receipt printed right after a sale is saved
  Details,        // the sale details screen
  List,           // a row of the sales list
};

class PosSaleRecord final {
 public:
  PosSaleRecord() = delete;

  // What `reader` shows for the header key `key` of `record`; nullopt when the reader does not
  // show it or skips the line.
  static std::optional<QString> field(SaleReader reader, const Json& record, const char* key);
  // The same for a key of one item line (`name`, `code`, `qty`, `price`, `total`, `batch_no`,
  // `warehouse`, `expire_date`). A non-object item reads as an empty one.
  static std::optional<QString> itemField(SaleReader reader, const Json& item, const char* key);
  // The item lines: `items` when it is a list, else none.
  static Json items(const Json& record);
  // The sales list: owing when the lenient due is above 0.
  static bool isOwing(const Json& row);
};
