// Decoding the sale configuration (20,000 products) and reading every product row leniently,
// beside the two parsers it is measured against.

#include "bench_ratios.h"
#include "core/json.h"
#include "core/entry/pos_config.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <QFile>
#include <QList>
#include <optional>

namespace {

// Compares ways of decoding one large sale configuration: nlohmann's parser, simdjson's DOM,
// json::parse, and the two routes to a PosConfig, from bytes or from parsed Json. saleConfigText
// builds the answer and configText keeps it, so all of them work on the same text. Each benchmark
// ends by calling setCounters for the text size and the peak memory. main then relates their
// processor times to each other.
constexpr int kProducts = 20000;

const char* const kNames[] = {"قهوة عربية محمصة", "شاي أخضر بالنعناع", "زيت زيتون بكر ممتاز", "أرز بسمتي طويل الحبة",
                              "حليب كامل الدسم", "تمر مجدول فاخر", "عسل سدر طبيعي", "معكرونة قمح كامل"};

// The configuration answer as the server sends it: prices sometimes as numbers, sometimes as text.
QByteArray saleConfigText() {
  Json products = Json::array();
  for (int i = 1; i <= kProducts; ++i) {
    Json p = Json::object();
    p["id"] = i;
    // Mixed types make the lenient reading work for its result: every seventh stock id is text,
    // every thirteenth brand is null, and the prices below switch between text and number on
    // cycles of their own.
    p["stock_id"] = i % 7 == 0 ? Json(std::to_string(100000 + i)) : Json(100000 + i);
    p["productName"] = std::string(kNames[i % 8]) + " " + std::to_string(i);
    p["productCode"] = "P" + std::to_string(600000 + i);
    p["category_id"] = i % 40 + 1;
    p["brand_id"] = i % 13 == 0 ? Json() : Json(i % 25 + 1);
    // Runs from 5.00 to 254.00 in steps of 0.25 and starts over after 997 products. For i = 3 it
    // is 5.75, sent as the text "5.750000" because i is divisible by 3.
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
  // The id is worked out before the element is added, so the four types get 1 to 4.
  for (const char* name : {"نقدي", "بطاقة", "تحويل بنكي", "آجل"}) paymentTypes.push_back({{"id", paymentTypes.size() + 1}, {"name", name}});
  // One rate is text and the other a number, so both forms occur here too.
  Json vats = Json::array({{{"id", 1}, {"name", "ضريبة القيمة المضافة"}, {"rate", "15"}}, {{"id", 2}, {"name", "معفى"}, {"rate", 0}}});

  Json data = Json::object();
  // The lists are moved into the answer, so the 20,000 products are not held twice while it is put
  // together.
  data["products"] = std::move(products);
  data["customers"] = std::move(customers);
  data["payment_types"] = std::move(paymentTypes);
  data["vats"] = std::move(vats);
  Json answer = Json::object();
  answer["status"] = true;
  answer["data"] = std::move(data);
  return json::dump(answer);
}

// Built on the first call and kept until the program ends. The benchmarks call it before their
// loops, so the building is not timed, though its memory does count towards the process's peak.
const QByteArray& configText() {
  static const QByteArray text = saleConfigText();
  return text;
}

// Peak resident memory of the whole process so far, in MiB.
double peakMemoryMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // The kernel gives this value in kB: "VmHWM: 204800 kB" loses its six-character label, is
    // trimmed and split, and 204800 / 1024 gives 200. Without such a line the result is 0.
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

// The peak belongs to the process and does not fall again, so a benchmark's figure includes
// whatever ran before it. To compare memory, run each benchmark in a process of its own.
void setCounters(benchmark::State& state) {
  state.counters["text_MiB"] = benchmark::Counter(configText().size() / (1024.0 * 1024.0));
  state.counters["peak_MiB"] = benchmark::Counter(peakMemoryMiB());
}

// The parsers on the same bytes: nlohmann's own, simdjson's DOM (the limit), and ours.
void BM_NlohmannParse(benchmark::State& state) {
  const QByteArray& text = configText();
  for (auto _ : state) {
    // The null is the unused callback; false makes a syntax error yield a discarded value instead
    // of an exception.
    Json answer = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    benchmark::DoNotOptimize(answer);
  }
  setCounters(state);
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_SimdjsonDomParse(benchmark::State& state) {
  const QByteArray& text = configText();
  // Kept across iterations so that its buffers are reused; the other parsers here build and free a
  // whole Json value each time.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    auto root = parser.parse(text.constData(), std::size_t(text.size()), true);
    benchmark::DoNotOptimize(root.error());
  }
  setCounters(state);
}
BENCHMARK(BM_SimdjsonDomParse)->Unit(benchmark::kMillisecond);

void BM_DecodeSaleConfig(benchmark::State& state) {
  const QByteArray& text = configText();
  for (auto _ : state) {
    Json answer = json::parse(text);
    benchmark::DoNotOptimize(answer);
  }
  setCounters(state);
}
BENCHMARK(BM_DecodeSaleConfig)->Unit(benchmark::kMillisecond);

// Bytes to the counter's configuration, through the screen's own code.
void BM_DecodeAndReadSaleConfig(benchmark::State& state) {
  const QByteArray& text = configText();
  // Declared outside the loop so that the last iteration's count can be reported: 20,500 when all
  // 20,000 products and 500 customers are read, 0 when the answer yields no configuration.
  std::size_t rows = 0;
  for (auto _ : state) {
    const std::optional<PosConfig> config = PosConfig::fromAnswer(text);
    rows = config ? config->products.size() + std::size_t(config->customers.size()) : 0;
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows));
  setCounters(state);
}
BENCHMARK(BM_DecodeAndReadSaleConfig)->Unit(benchmark::kMillisecond);

void BM_ReadProductRows(benchmark::State& state) {
  // Parsed before the loop, so only the step from Json to PosConfig is timed, whereas
  // BM_DecodeAndReadSaleConfig starts from the bytes.
  const Json answer = json::parse(configText());
  for (auto _ : state) {
    const PosConfig config = PosConfig::fromData(json::at(answer, "data"));
    benchmark::DoNotOptimize(config.products.data());
  }
  setCounters(state);
}
BENCHMARK(BM_ReadProductRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Only the first ratio has a goal: 60 ms against 200 ms for nlohmann gives 0.30, within 0.4. The
  // others are shown without a verdict.
  return benchratio::runAndReport(
      argc, argv,
      {{"BM_DecodeSaleConfig", "BM_NlohmannParse", 0.4, "json::parse / nlohmann parse"},
       {"BM_DecodeSaleConfig", "BM_SimdjsonDomParse", 0, "json::parse / simdjson DOM parse (the limit)"},
       {"BM_DecodeAndReadSaleConfig", "BM_SimdjsonDomParse", 0, "bytes to configuration / simdjson DOM parse"}});
}
