// The counter sale's hot paths: decoding a 20,000-product configuration into the screen's
// model, and one filter keystroke over it.

#include "bench_products.h"
#include "bench_ratios.h"
#include "core/entry/pos_config.h"
#include "ui/entry/product_grid.h"
#include "features/pos/pos_sale_state.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <simdjson.h>

namespace {

QByteArray configBody(int n) {
  Json products = Json::array();
  for (int i = 1; i <= n; ++i) products.push_back(benchProduct(i));
  Json data = {{"customers", Json::array()}, {"payment_types", Json::array({{{"id", 1}, {"name", "نقد"}}})},
               {"products", std::move(products)}, {"invoice_no", "INV-1"}, {"today", "2024-05-01"}};
  return QByteArray::fromStdString(Json{{"status", true}, {"message", ""}, {"data", std::move(data)}}.dump());
}

const QByteArray& body20k() {
  static const QByteArray b = configBody(20000);
  return b;
}

// The limit: simdjson's DOM parse of the same bytes.
void BM_SimdjsonDomParse(benchmark::State& state) {
  const QByteArray& body = body20k();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    auto root = parser.parse(body.constData(), std::size_t(body.size()), true);
    benchmark::DoNotOptimize(root.error());
  }
}
BENCHMARK(BM_SimdjsonDomParse)->Unit(benchmark::kMillisecond);

// Answer bytes to the model the grid shows, as the counter does it: read every row straight from
// the bytes, apply, reset the model.
void BM_DecodeConfigIntoModel(benchmark::State& state) {
  const QByteArray& body = body20k();
  for (auto _ : state) {
    PosSaleState s;
    ProductGridModel model;
    model.setSource(&s.config.products, &s.shown);
    std::optional<PosConfig> config = PosConfig::fromAnswer(body);
    s.applyConfig(std::move(*config));
    model.reload();
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_DecodeConfigIntoModel)->Unit(benchmark::kMillisecond);

// The same through a parsed Json value of the whole answer, for comparison.
void BM_DecodeConfigThroughJson(benchmark::State& state) {
  const QByteArray& body = body20k();
  for (auto _ : state) {
    PosSaleState s;
    ProductGridModel model;
    model.setSource(&s.config.products, &s.shown);
    const Json answer = json::parse(body);
    s.applyConfig(PosConfig::fromData(json::at(answer, "data")));
    model.reload();
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_DecodeConfigThroughJson)->Unit(benchmark::kMillisecond);

// One keystroke in the search field: filter the whole list and reset the model.
void BM_FilterKeystroke(benchmark::State& state) {
  PosSaleState s;
  ProductGridModel model;
  model.setSource(&s.config.products, &s.shown);
  const Json answer = json::parse(body20k());
  s.applyConfig(PosConfig::fromData(json::at(answer, "data")));
  const QString texts[] = {QStringLiteral("ح"), QStringLiteral("حل"), QStringLiteral("حلي"), QStringLiteral("62100"),
                           QStringLiteral("  الواحة 19 ")};
  int i = 0;
  for (auto _ : state) {
    s.filterProducts(texts[i++ % 5]);
    model.reload();
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return benchratio::runAndReport(
      argc, argv,
      {{"BM_DecodeConfigIntoModel", "BM_SimdjsonDomParse", 12, "configuration bytes to the grid's model / simdjson DOM"},
       {"BM_DecodeConfigThroughJson", "BM_SimdjsonDomParse", 0, "the same through a parsed Json value / simdjson DOM"},
       {"BM_FilterKeystroke", "BM_SimdjsonDomParse", 0, "one filter keystroke / simdjson DOM"}});
}
