#pragma once
// The products every invoice entry picks from (the counter, orders, purchases, instalments): the
// row each one keeps, the search and the barcode look-up over them, and the reading of a
// configuration answer whose product list may hold tens of thousands of records.

#include "core/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <vector>

namespace simdjson::dom {
class element;
}

// One product of a configuration: the fields an entry reads on every keystroke or paint, taken
// out once, and the three values a cart line sends back as the server sent them. The rest of the
// record is not kept: a large catalogue would hold every record twice.
struct SaleProductRow {
  std::optional<qint64> id;  // the id as an integer, for request paths
  QString name;
  QString code;
  QString nameLower;  // search keys
  QString codeLower;
  std::optional<qint64> categoryId;
  std::optional<qint64> brandId;
  double salePrice = 0;
  double wholesalePrice = 0;
  double dealerPrice = 0;
  double purchasePrice = 0;
  double stock = 0;
  QString photo;  // `photo` when it is a text

  static SaleProductRow from(const Json& record);
  const Json& idValue() const { return m_id; }
  const Json& stockId() const { return m_stockId; }
  // The name as sent: a text is kept once, as `name`.
  Json nameValue() const { return m_nameIsText ? Json(name.toStdString()) : m_name; }
  bool lowStock() const { return stock > 0 && stock <= 5; }

 private:
  friend class ProductRecordReader;
  void setSearchKeys();
  Json m_id;
  Json m_stockId;
  Json m_name;  // null when `name` gives it back
  bool m_nameIsText = false;
};

// Stock and sale price as the server sent them, for an entry that shows them unchanged.
struct ProductTexts {
  QString stock;
  QString price;
};

// What an entry keeps beside the rows.
struct ProductReading {
  // The first of photo, productPicture, productPictureUrl that is not null, as text.
  bool pictures = false;
  // ProductTexts of every product ("0" for a null value).
  bool texts = false;
};

struct ProductList {
  std::vector<SaleProductRow> rows;
  std::vector<QString> pictures;    // one per row with ProductReading::pictures
  std::vector<ProductTexts> texts;  // one per row with ProductReading::texts
  // The list as sent: absent or null, a list of records only, or anything else.
  enum class Shape { Absent, Records, Other };
  Shape shape = Shape::Absent;

  // "products" of a parsed `data`.
  static ProductList from(const Json& data, ProductReading how = {});
};

// A configuration answer read from its bytes without a Json value of every product: `answer` is
// the answer as the client would decode it, less `data`'s "products", which come as rows. The
// same as ProductList::from() of the decoded answer; a body that is not JSON reads as its text.
struct ProductAnswer {
  Json answer;
  ProductList products;
  const Json& data() const { return json::at(answer, "data"); }

  static ProductAnswer read(const QByteArray& bytes, ProductReading how = {});
};

// GET `path` and read the answer's bytes as above, on a worker when large. nullopt when no answer
// came (the connection failed or the server refused). The caller checks that it still lives.
QCoro::Task<std::optional<ProductAnswer>> fetchProductAnswer(QString path, ProductReading how = {});

// Rows (indices into `products`, in server order) that match the search text and the chosen
// category and brand. The text is trimmed and compared in lower case as a substring of the
// name or the code.
std::vector<int> filterProducts(const std::vector<SaleProductRow>& products, const QString& text,
                                std::optional<qint64> categoryId, std::optional<qint64> brandId);

// The first product whose code equals `code` exactly (no trimming, case kept); -1 when none.
int findProductByBarcode(const std::vector<SaleProductRow>& products, const QString& code);
