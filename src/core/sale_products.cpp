#include "core/sale_products.h"

#include "core/api_client.h"
#include "core/json_fast.h"
#include "core/worker.h"

#include <array>

namespace {
// The members a product row reads, in the order the server usually sends them.
namespace field {
enum : int {
  Id, StockId, Name, Code, Category, Brand, Sale, Wholesale, Dealer, Purchase, Stock, Photo, Picture, PictureUrl, Count
};
}
constexpr std::array<std::string_view, field::Count> kProductKeys = {
    "id", "stock_id", "productName", "productCode", "category_id", "brand_id", "productSalePrice",
    "productWholeSalePrice", "productDealerPrice", "productPurchasePrice", "productStock", "photo",
    "productPicture", "productPictureUrl"};

QString pictureOf(const Json& photo, const Json& picture, const Json& pictureUrl) {
  for (const Json* v : {&photo, &picture, &pictureUrl})
    if (!v->is_null()) return json::text(*v);
  return {};
}

ProductTexts textsOf(const Json& stock, const Json& price) {
  return {stock.is_null() ? QStringLiteral("0") : json::text(stock), price.is_null() ? QStringLiteral("0") : json::text(price)};
}

// What ApiClient makes of an answer's bytes when it decodes them.
Json decodedBody(const QByteArray& bytes) {
  if (bytes.trimmed().isEmpty()) return nullptr;
  Json parsed = json::parse(bytes);
  if (parsed.is_discarded()) return Json(bytes.toStdString());
  return parsed;
}
}  // namespace

// Fills a row from the fast parser's record without a Json value of the whole record.
struct ProductRecordReader {
  static void read(simdjson::dom::element record, ProductReading how, ProductList& out) {
    std::array<std::optional<simdjson::dom::element>, field::Count> f;
    if (record.is_object()) {
      // Records mostly share one key order: try the next expected key before searching.
      int next = 0;
      const simdjson::dom::object members = record.get_object().value_unsafe();
      for (simdjson::dom::key_value_pair member : members) {
        int slot = next < field::Count && kProductKeys[size_t(next)] == member.key ? next : -1;
        for (int k = 0; slot < 0 && k < field::Count; ++k)
          if (kProductKeys[size_t(k)] == member.key) slot = k;
        if (slot < 0) continue;
        f[size_t(slot)] = member.value;  // a repeated key keeps its last value, as in a parsed record
        next = slot + 1;
      }
    }
    const auto value = [&f](int k) { return f[size_t(k)] ? json::fromFast(*f[size_t(k)]) : Json(); };
    SaleProductRow row;
    row.m_id = value(field::Id);
    row.m_stockId = value(field::StockId);
    row.m_name = value(field::Name);
    row.id = lenient::n2(row.m_id);
    row.name = json::text(row.m_name);
    row.code = json::fastText(f[field::Code]);
    row.nameLower = row.name.toLower();
    row.codeLower = row.code.toLower();
    row.categoryId = lenient::n2(value(field::Category));
    row.brandId = lenient::n2(value(field::Brand));
    const Json sale = value(field::Sale);
    row.salePrice = lenient::n1(sale);
    row.wholesalePrice = lenient::n1(value(field::Wholesale));
    row.dealerPrice = lenient::n1(value(field::Dealer));
    row.purchasePrice = lenient::n1(value(field::Purchase));
    const Json stock = value(field::Stock);
    row.stock = lenient::n1(stock);
    if (f[field::Photo] && f[field::Photo]->is_string()) row.photo = json::fastText(f[field::Photo]);
    if (how.pictures) out.pictures.push_back(pictureOf(value(field::Photo), value(field::Picture), value(field::PictureUrl)));
    if (how.texts) out.texts.push_back(textsOf(stock, sale));
    out.rows.push_back(std::move(row));
  }
};

SaleProductRow SaleProductRow::from(const Json& r) {
  SaleProductRow row;
  row.m_id = json::at(r, "id");
  row.m_stockId = json::at(r, "stock_id");
  row.m_name = json::at(r, "productName");
  row.id = lenient::n2(row.m_id);
  row.name = json::text(row.m_name);
  row.code = json::text(json::at(r, "productCode"));
  row.nameLower = row.name.toLower();
  row.codeLower = row.code.toLower();
  row.categoryId = lenient::n2(json::at(r, "category_id"));
  row.brandId = lenient::n2(json::at(r, "brand_id"));
  row.salePrice = lenient::n1(json::at(r, "productSalePrice"));
  row.wholesalePrice = lenient::n1(json::at(r, "productWholeSalePrice"));
  row.dealerPrice = lenient::n1(json::at(r, "productDealerPrice"));
  row.purchasePrice = lenient::n1(json::at(r, "productPurchasePrice"));
  row.stock = lenient::n1(json::at(r, "productStock"));
  const Json& photo = json::at(r, "photo");
  if (photo.is_string()) row.photo = json::text(photo);
  return row;
}

ProductList ProductList::from(const Json& data, ProductReading how) {
  ProductList out;
  const Json& list = json::at(data, "products");
  if (list.is_null()) return out;
  if (!list.is_array()) {
    out.shape = Shape::Other;
    return out;
  }
  out.shape = Shape::Records;
  out.rows.reserve(list.size());
  for (const Json& p : list) {
    if (!p.is_object()) out.shape = Shape::Other;
    out.rows.push_back(SaleProductRow::from(p));
    if (how.pictures) out.pictures.push_back(pictureOf(json::at(p, "photo"), json::at(p, "productPicture"), json::at(p, "productPictureUrl")));
    if (how.texts) out.texts.push_back(textsOf(json::at(p, "productStock"), json::at(p, "productSalePrice")));
  }
  return out;
}

ProductAnswer ProductAnswer::read(const QByteArray& bytes, ProductReading how) {
  ProductAnswer out;
  const bool fast = json::readFast(bytes, [&out, how](simdjson::dom::element root) {
    if (!root.is_object()) {
      out.answer = json::fromFast(root);
      return;
    }
    // Every member as the client decodes it but `data`'s product list, the one large part.
    out.answer = Json::object();
    const simdjson::dom::object members = root.get_object().value_unsafe();
    for (simdjson::dom::key_value_pair member : members) {
      const std::string key(member.key);
      if (key != "data" || !member.value.is_object()) {
        out.answer[key] = json::fromFast(member.value);
        continue;
      }
      Json data = Json::object();
      const simdjson::dom::object dataMembers = member.value.get_object().value_unsafe();
      for (simdjson::dom::key_value_pair m : dataMembers)
        if (m.key != "products") data[std::string(m.key)] = json::fromFast(m.value);
      out.answer[key] = std::move(data);
    }
    const auto data = json::fastAt(root, "data");
    const auto list = data ? json::fastAt(*data, "products") : std::nullopt;
    ProductList& products = out.products;
    products = ProductList();
    if (!list || list->is_null()) return;
    if (!list->is_array()) {
      products.shape = ProductList::Shape::Other;
      return;
    }
    products.shape = ProductList::Shape::Records;
    const simdjson::dom::array records = list->get_array().value_unsafe();
    products.rows.reserve(records.size());
    if (how.pictures) products.pictures.reserve(records.size());
    if (how.texts) products.texts.reserve(records.size());
    for (simdjson::dom::element record : records) {
      if (!record.is_object()) products.shape = ProductList::Shape::Other;
      ProductRecordReader::read(record, how, products);
    }
  });
  if (fast) return out;
  out.answer = decodedBody(bytes);
  out.products = ProductList::from(json::at(out.answer, "data"), how);
  if (out.answer.is_object() && out.answer.contains("data") && out.answer["data"].is_object())
    out.answer["data"].erase("products");
  return out;
}

std::vector<int> filterProducts(const std::vector<SaleProductRow>& products, const QString& text,
                                std::optional<qint64> categoryId, std::optional<qint64> brandId) {
  const QString q = text.trimmed().toLower();
  std::vector<int> shown;
  shown.reserve(products.size());
  const int n = int(products.size());
  for (int i = 0; i < n; ++i) {
    const SaleProductRow& p = products[size_t(i)];
    if (categoryId && p.categoryId != categoryId) continue;
    if (brandId && p.brandId != brandId) continue;
    if (!q.isEmpty() && !p.nameLower.contains(q) && !p.codeLower.contains(q)) continue;
    shown.push_back(i);
  }
  return shown;
}

int findProductByBarcode(const std::vector<SaleProductRow>& products, const QString& code) {
  const int n = int(products.size());
  for (int i = 0; i < n; ++i)
    if (products[size_t(i)].code == code) return i;
  return -1;
}

QCoro::Task<std::optional<ProductAnswer>> fetchProductAnswer(QString path, ProductReading how) {
  ApiRequest request;
  request.path = std::move(path);
  request.decodeAnswer = false;
  auto sent = ApiClient::getClient()->send(std::move(request));
  ApiResult r = co_await sent;
  if (!r.ok()) co_return std::nullopt;
  const QByteArray bytes = r.response().raw;
  auto job = [bytes, how] { return ProductAnswer::read(bytes, how); };
  auto reading = onWorkerWhenLarge(bytes.size(), std::move(job));
  co_return co_await reading;
}
