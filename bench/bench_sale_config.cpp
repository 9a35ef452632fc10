// Decoding the sale configuration (20,000 products) and reading every product row leniently.

#include "core/json.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QList>
#include <optional>

namespace {

constexpr int kProducts = 20000;

const char* const kNames[] = {"قهوة عربية محمصة", "شاي أخضر بالنعناع", "زيت زيتون بكر ممتاز", "أرز بسمتي طويل الحبة",
                              "حليب كامل الدسم", "تمر مجدول فاخر", "عسل سدر طبيعي", "معكرونة قمح كامل"};

// The configuration answer as the server sends it: prices sometimes as numbers, sometimes as text.
QByteArray saleConfigText() {
  Json products = Json::array();
  for (int i = 1; i <= kProducts; ++i) {
    Json p = Json::object();
    p["id"] = i;
    p["stock_id"] = i % 7 == 0 ? Json(std::to_string(100000 + i)) : Json(100000 + i);
    p["productName"] = std::string(kNames[i % 8]) + " " + std::to_string(i);
    p["productCode"] = "P" + std::to_string(600000 + i);
    p["category_id"] = i % 40 + 1;
    p["brand_id"] = i % 13 == 0 ? Json() : Json(i % 25 + 1);
    const double price = 5.0 + (i % 997) * 0.25;
    p["productSalePrice"] = i % 3 == 0 ? Json(std::to_string(price)) : Json(price);
    p["productWholeSalePrice"] = i % 5 == 0 ? Json(0) : Json(price * 0.9);
    p["productDealerPrice"] = i % 4 == 0 ? Json("0") : Json(price * 0.85);
    p["productPurchasePrice"] = price * 0.7;
    p["productStock"] = i % 11 == 0 ? Json("12.5") : Json(i % 300);
    p["photo"] = i % 2 == 0 ? Json("https://demo.example/static/products/" + std::to_string(i) + ".jpg") : Json();
    products.push_back(std::move(p));
  }
  Json customers = Json::array();
  for (int i = 1; i <= 500; ++i) {
    customers.push_back({{"id", i}, {"name", "عميل رقم " + std::to_string(i)}, {"phone", "059" + std::to_string(1000000 + i)}});
  }
  Json paymentTypes = Json::array();
  for (const char* name : {"نقدي", "بطاقة", "تحويل بنكي", "آجل"}) paymentTypes.push_back({{"id", paymentTypes.size() + 1}, {"name", name}});
  Json vats = Json::array({{{"id", 1}, {"name", "ضريبة القيمة المضافة"}, {"rate", "15"}}, {{"id", 2}, {"name", "معفى"}, {"rate", 0}}});

  Json data = Json::object();
  data["products"] = std::move(products);
  data["customers"] = std::move(customers);
  data["payment_types"] = std::move(paymentTypes);
  data["vats"] = std::move(vats);
  Json answer = Json::object();
  answer["status"] = true;
  answer["data"] = std::move(data);
  return json::dump(answer);
}

const QByteArray& configText() {
  static const QByteArray text = saleConfigText();
  return text;
}

struct ProductRow {
  std::optional<qint64> id;
  std::optional<qint64> stockId;
  QString name;
  QString code;
  std::optional<qint64> categoryId;
  std::optional<qint64> brandId;
  double salePrice = 0;
  double wholesalePrice = 0;
  double dealerPrice = 0;
  double purchasePrice = 0;
  double stock = 0;
  QString photo;
};

QList<ProductRow> readProducts(const Json& answer) {
  const Json& products = json::at(json::at(answer, "data"), "products");
  QList<ProductRow> rows;
  if (!products.is_array()) return rows;
  rows.reserve(static_cast<qsizetype>(products.size()));
  for (const Json& p : products) {
    ProductRow r;
    r.id = lenient::n2(json::at(p, "id"));
    r.stockId = lenient::n2(json::at(p, "stock_id"));
    r.name = json::text(json::at(p, "productName"));
    r.code = json::text(json::at(p, "productCode"));
    r.categoryId = lenient::n2(json::at(p, "category_id"));
    r.brandId = lenient::n2(json::at(p, "brand_id"));
    r.salePrice = lenient::n1(json::at(p, "productSalePrice"));
    r.wholesalePrice = lenient::n1(json::at(p, "productWholeSalePrice"));
    r.dealerPrice = lenient::n1(json::at(p, "productDealerPrice"));
    r.purchasePrice = lenient::n1(json::at(p, "productPurchasePrice"));
    r.stock = lenient::n1(json::at(p, "productStock"));
    r.photo = json::text(json::at(p, "photo"));
    rows.append(std::move(r));
  }
  return rows;
}

// Peak resident memory of the whole process so far, in MiB.
double peakMemoryMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

void setCounters(benchmark::State& state) {
  state.counters["text_MiB"] = benchmark::Counter(configText().size() / (1024.0 * 1024.0));
  state.counters["peak_MiB"] = benchmark::Counter(peakMemoryMiB());
}

void BM_DecodeSaleConfig(benchmark::State& state) {
  const QByteArray& text = configText();
  for (auto _ : state) {
    Json answer = json::parse(text);
    benchmark::DoNotOptimize(answer);
  }
  setCounters(state);
}
BENCHMARK(BM_DecodeSaleConfig)->Unit(benchmark::kMillisecond);

void BM_DecodeAndReadSaleConfig(benchmark::State& state) {
  const QByteArray& text = configText();
  qsizetype rows = 0;
  for (auto _ : state) {
    const Json answer = json::parse(text);
    const QList<ProductRow> products = readProducts(answer);
    const Json data = envelope::payloadObject(answer);
    const auto customers = LookupItem::listFrom(data, "customers");
    const auto paymentTypes = LookupItem::listFrom(data, "payment_types");
    const auto vats = LookupItem::listFrom(data, "vats");
    rows = products.size() + customers.size() + paymentTypes.size() + vats.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows));
  setCounters(state);
}
BENCHMARK(BM_DecodeAndReadSaleConfig)->Unit(benchmark::kMillisecond);

void BM_ReadProductRows(benchmark::State& state) {
  const Json answer = json::parse(configText());
  for (auto _ : state) {
    const QList<ProductRow> products = readProducts(answer);
    benchmark::DoNotOptimize(products.constData());
  }
  setCounters(state);
}
BENCHMARK(BM_ReadProductRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
