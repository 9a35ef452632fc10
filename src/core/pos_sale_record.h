#pragma once
// How a saved counter sale reads. Records stay the decoded JSON objects; these are the shared
// display rules and which reader shows which key.

#include "core/invoice_record.h"

#include <QString>
#include <optional>

// The display rules live with the shared invoice vocabulary.
namespace saletext = invoicetext;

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
