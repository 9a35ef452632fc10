#include "core/sale_products.h"

#include "core/api_client.h"
#include "core/json_fast.h"
#include "core/worker.h"

#include <array>
#include <charconv>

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

// The texts of a product list, packed many to an allocation: a catalogue's tens of thousands of
// names, codes and pictures would otherwise cost an allocation each to make and another to free.
// Every text holds a reference on its block like any shared QString, so a text kept after its
// list keeps only its own block, and changing one copies it first.
class TextBlocks {
 public:
  // The text of UTF-8 the fast parser has checked, as QString::fromUtf8() reads it.
  QString utf8(std::string_view text) {
    if (text.empty()) return QString::fromUtf8(text.data(), 0);
    // A UTF-8 text never takes more UTF-16 units than it has bytes.
    char16_t* out = room(qsizetype(text.size()));
    if (!out) return QString::fromUtf8(text.data(), qsizetype(text.size()));
    return take(out, qsizetype(decode(text, out) - out));
  }

  // json::fastText() of a value.
  QString text(simdjson::dom::element value) {
    std::string_view s;
    if (value.get_string().get(s) == simdjson::SUCCESS) return utf8(s);
    std::int64_t i = 0;
    if (value.is_int64() && value.get_int64().get(i) == simdjson::SUCCESS) {
      char digits[24];
      const auto res = std::to_chars(digits, digits + sizeof digits, i);
      return utf8(std::string_view(digits, std::size_t(res.ptr - digits)));  // digits and a sign
    }
    return json::fastText(value);
  }

 private:
  static constexpr qsizetype kBlock = 32 * 1024;  // UTF-16 units
  static constexpr qsizetype kLongest = kBlock / 16;

  // Space for `units` and the terminating null in the current block, or a new one; null for a
  // text long enough to take its own allocation.
  char16_t* room(qsizetype units) {
    if (units > kLongest) return nullptr;
    if (!m_block.d_ptr() || m_used + units + 1 > kBlock) {
      auto [header, data] = QTypedArrayData<char16_t>::allocate(kBlock);
      if (!header) return nullptr;
      m_block = QArrayDataPointer<char16_t>(header, data, 0);
      m_used = 0;
    }
    return m_block.data() + m_used;
  }

  // Well-formed UTF-8 to UTF-16; an initial byte-order mark is dropped.
  static char16_t* decode(std::string_view text, char16_t* out) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
      const unsigned c = *p;
      if (c < 0x80) {
        *out++ = char16_t(c);
        p += 1;
      } else if (c < 0xE0) {
        *out++ = char16_t(((c & 0x1Fu) << 6) | (p[1] & 0x3Fu));
        p += 2;
      } else if (c < 0xF0) {
        *out++ = char16_t(((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
        p += 3;
      } else {
        const char32_t u = ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        *out++ = QChar::highSurrogate(u);
        *out++ = QChar::lowSurrogate(u);
        p += 4;
      }
    }
    return out;
  }

  QString take(char16_t* begin, qsizetype size) {
    begin[size] = u'\0';
    m_used += size + 1;
    m_block.d_ptr()->ref();
    return QString(QArrayDataPointer<char16_t>(m_block.d_ptr(), begin, size));
  }

  QArrayDataPointer<char16_t> m_block;  // the block being filled, with one reference of its own
  qsizetype m_used = 0;
};

// A text name that `name` gives back unchanged: its text drops an initial byte-order mark.
bool nameKeptAsText(std::string_view sent) { return sent.substr(0, 3) != "\xEF\xBB\xBF"; }

// What ApiClient makes of an answer's bytes when it decodes them.
Json decodedBody(const QByteArray& bytes) {
  if (bytes.trimmed().isEmpty()) return nullptr;
  Json parsed = json::parse(bytes);
  if (parsed.is_discarded()) return Json(bytes.toStdString());
  return parsed;
}
}  // namespace

// Fills rows from the fast parser's records without a Json value of a record or of its fields.
class ProductRecordReader {
 public:
  using Element = simdjson::dom::element;

  ProductRecordReader(ProductReading how, ProductList& out) : m_how(how), m_out(out) {}

  void read(Element record) {
    std::array<std::optional<Element>, field::Count> f;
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
    const auto number = [&f](int k) { return f[size_t(k)] ? lenient::number(*f[size_t(k)]) : 0.0; };
    const auto integer = [&f](int k) { return f[size_t(k)] ? lenient::integerOrNone(*f[size_t(k)]) : std::nullopt; };
    const auto isNull = [&f](int k) { return !f[size_t(k)] || f[size_t(k)]->is_null(); };
    const auto text = [&f, &isNull, this](int k) { return isNull(k) ? QString() : m_texts.text(*f[size_t(k)]); };
    SaleProductRow& row = m_out.rows.emplace_back();
    if (f[field::Id]) row.m_id = json::fromFast(*f[field::Id]);
    if (f[field::StockId]) row.m_stockId = json::fromFast(*f[field::StockId]);
    std::string_view sentName;
    row.m_nameIsText = f[field::Name] && f[field::Name]->get_string().get(sentName) == simdjson::SUCCESS && nameKeptAsText(sentName);
    if (f[field::Name] && !row.m_nameIsText) row.m_name = json::fromFast(*f[field::Name]);
    row.id = integer(field::Id);
    row.name = text(field::Name);
    row.code = text(field::Code);
    row.setSearchKeys();
    row.categoryId = integer(field::Category);
    row.brandId = integer(field::Brand);
    row.salePrice = number(field::Sale);
    row.wholesalePrice = number(field::Wholesale);
    row.dealerPrice = number(field::Dealer);
    row.purchasePrice = number(field::Purchase);
    row.stock = number(field::Stock);
    const bool textPhoto = f[field::Photo] && f[field::Photo]->is_string();
    if (textPhoto) row.photo = text(field::Photo);
    if (m_how.pictures) {
      QString picture;
      if (textPhoto) picture = row.photo;
      else if (!isNull(field::Photo)) picture = text(field::Photo);
      else if (!isNull(field::Picture)) picture = text(field::Picture);
      else if (!isNull(field::PictureUrl)) picture = text(field::PictureUrl);
      m_out.pictures.push_back(std::move(picture));
    }
    if (m_how.texts) {
      const auto sent = [&](int k) -> QString { return isNull(k) ? QStringLiteral("0") : text(k); };
      m_out.texts.push_back({sent(field::Stock), sent(field::Sale)});
    }
  }

 private:
  ProductReading m_how;
  ProductList& m_out;
  TextBlocks m_texts;
};

namespace {
// The text in lower case. Names are mostly Arabic, which has no case, and codes mostly digits:
// such a text is its own key, shared rather than run through the case tables.
QString searchKey(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < u'A' || (u > u'Z' && u < 0x80) || (u >= 0x0600 && u <= 0x06FF)) continue;
    return text.toLower();
  }
  return text;
}
}  // namespace

void SaleProductRow::setSearchKeys() {
  nameLower = searchKey(name);
  codeLower = searchKey(code);
}

SaleProductRow SaleProductRow::from(const Json& r) {
  SaleProductRow row;
  row.m_id = json::at(r, "id");
  row.m_stockId = json::at(r, "stock_id");
  const Json& name = json::at(r, "productName");
  row.m_nameIsText = name.is_string() && nameKeptAsText(name.get_ref<const std::string&>());
  if (!row.m_nameIsText) row.m_name = name;
  row.id = lenient::integerOrNone(row.m_id);
  row.name = json::text(name);
  row.code = json::text(json::at(r, "productCode"));
  row.setSearchKeys();
  row.categoryId = lenient::integerOrNone(json::at(r, "category_id"));
  row.brandId = lenient::integerOrNone(json::at(r, "brand_id"));
  row.salePrice = lenient::number(json::at(r, "productSalePrice"));
  row.wholesalePrice = lenient::number(json::at(r, "productWholeSalePrice"));
  row.dealerPrice = lenient::number(json::at(r, "productDealerPrice"));
  row.purchasePrice = lenient::number(json::at(r, "productPurchasePrice"));
  row.stock = lenient::number(json::at(r, "productStock"));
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
    ProductRecordReader reader(how, products);
    for (simdjson::dom::element record : records) {
      if (!record.is_object()) products.shape = ProductList::Shape::Other;
      reader.read(record);
    }
  });
  if (fast) return out;
  out.answer = decodedBody(bytes);
  out.products = ProductList::from(json::at(out.answer, "data"), how);
  // The products were read into `products`; the answer keeps the rest of the configuration.
  if (json::at(out.answer, "data").is_object()) out.answer.find("data")->erase("products");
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
  auto sent = ApiClient::getClient()->getBytes(std::move(path));
  ApiResult r = co_await sent;
  if (!r.ok()) co_return std::nullopt;
  const QByteArray bytes = r.response().raw;
  auto job = [bytes, how] { return ProductAnswer::read(bytes, how); };
  auto reading = onWorkerWhenLarge(bytes.size(), std::move(job));
  co_return co_await reading;
}
