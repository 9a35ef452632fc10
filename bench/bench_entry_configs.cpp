// The four invoice entries' configurations of 20,000 products, each from the answer's bytes to
// the model their product grid shows, beside simdjson's DOM parse of the same bytes.

#include "bench_products.h"
#include "bench_ratios.h"
#include "features/instalments/installment_entry.h"
#include "features/orders/create_order_state.h"
#include "features/pos/pos_sale_state.h"
#include "features/purchasing/purchase_entry.h"
#include "ui/entry/product_grid.h"

#include <QDateTime>
#include <benchmark/benchmark.h>
#include <simdjson.h>

namespace {

// Times the way from a server answer's bytes to a filled product grid for four invoice entries,
// with simdjson's DOM parse of the same bytes as the yardstick. answerFor writes one answer per
// entry and bytesOf keeps them for the whole run, so both sides of a ratio read identical text.
// bytesToGrid holds the shared timed loop, and each entry's benchmark supplies a lambda that
// reads, applies and connects its own state. The entry's integer value is also the parse
// benchmark's argument, and main joins the two sides by the names that result.
constexpr int kProducts = 20000;

// The order matters: the values 0 to 3 become the suffixes "/0" to "/3" that main spells out as
// text. Reordering would compile, yet set an entry against another entry's parse.
enum class Entry { Counter, Order, Purchase, Instalment };

// Ids run from 1 to n and the phone is built from the same number: i = 1 gives "07701000001".
Json records(const char* prefix, int n) {
  Json list = Json::array();
  for (int i = 1; i <= n; ++i)
    list.push_back({{"id", i}, {"name", std::string(prefix) + " " + std::to_string(i)}, {"phone", "0770" + std::to_string(1000000 + i)}});
  return list;
}

// The products are the same for each entry; the side lists differ, and so do their keys: the order
// entry has its payment list under "payment_methods", the others under "payment_types", and a
// purchase carries suppliers in place of customers.
QByteArray answerFor(Entry entry) {
  Json products = Json::array();
  for (int i = 1; i <= kProducts; ++i) products.push_back(benchProduct(i));
  Json data = {{"products", std::move(products)}, {"invoice_no", "INV-1"}, {"today", "2024-05-01"}};
  data["vats"] = Json::array({{{"id", 1}, {"name", "ضريبة"}, {"rate", "15"}}});
  data["categories"] = records("تصنيف", 8);
  data["brands"] = records("ماركة", 5);
  switch (entry) {
    case Entry::Counter:
    case Entry::Instalment:
      data["customers"] = records("عميل", 500);
      data["payment_types"] = records("دفع", 4);
      break;
    case Entry::Order:
      data["customers"] = records("عميل", 500);
      data["payment_methods"] = records("دفع", 4);
      data["shipping_companies"] = records("شحن", 5);
      data["drivers"] = records("سائق", 20);
      break;
    case Entry::Purchase:
      data["suppliers"] = records("مورد", 200);
      data["payment_types"] = records("دفع", 4);
      break;
  }
  // Moving data into the envelope spares a copy of the 20,000 products.
  return json::dump(Json{{"status", true}, {"message", ""}, {"data", std::move(data)}});
}

// The first call builds all four answers, whichever entry it asks for, so callers must take the
// reference before their timed loop. The references stay valid until the program ends.
const QByteArray& bytesOf(Entry entry) {
  static const QByteArray counter = answerFor(Entry::Counter), order = answerFor(Entry::Order),
                          purchase = answerFor(Entry::Purchase), instalment = answerFor(Entry::Instalment);
  switch (entry) {
    case Entry::Counter: return counter;
    case Entry::Order: return order;
    case Entry::Purchase: return purchase;
    case Entry::Instalment: return instalment;
  }
  return counter;
}

void BM_SimdjsonDomParse(benchmark::State& state) {
  const QByteArray& body = bytesOf(Entry(state.range(0)));
  // One parser serves all iterations, so its buffers are reused and mostly the first parse pays
  // for allocating them.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    // The last argument lets simdjson copy the text to a buffer with the padding it needs, which a
    // QByteArray does not promise; that copy is part of the measured time.
    auto root = parser.parse(body.constData(), std::size_t(body.size()), true);
    benchmark::DoNotOptimize(root.error());
  }
}
BENCHMARK(BM_SimdjsonDomParse)->Arg(int(Entry::Counter))->Arg(int(Entry::Order))->Arg(int(Entry::Purchase))
    ->Arg(int(Entry::Instalment))->Unit(benchmark::kMillisecond);

// Bytes to the grid's model, through each entry's own reading and state, as its screen does it
// (on a worker past the size limit; here on this thread). `load` fills the state and hands the
// grid's model its rows.
template <typename State, typename Load>
void bytesToGrid(benchmark::State& state, Entry entry, Load load) {
  // Fetched before the loop, so that building the answers is not timed.
  const QByteArray& body = bytesOf(entry);
  for (auto _ : state) {
    // State and model are new in each iteration, so their construction and destruction count too.
    // The model is declared second and therefore destroyed first, while the rows it points to
    // still exist.
    State s;
    ProductGridModel model;
    load(s, body, model);
    // The lambdas give the model its source before the state is filled, so the reload has to come
    // after load.
    model.reload();
    benchmark::DoNotOptimize(model.rowCount());
  }
}

void BM_CounterBytesToGrid(benchmark::State& state) {
  bytesToGrid<PosSaleState>(state, Entry::Counter, [](PosSaleState& s, const QByteArray& body, ProductGridModel& model) {
    // The model gets the addresses of the state's own members; applying the configuration
    // afterwards fills what it already points to.
    model.setSource(&s.config.products, &s.shown);
    if (std::optional<PosConfig> config = PosConfig::fromAnswer(ProductAnswer::read(body))) s.applyConfig(std::move(*config));
  });
}
BENCHMARK(BM_CounterBytesToGrid)->Unit(benchmark::kMillisecond);

void BM_OrderBytesToGrid(benchmark::State& state) {
  bytesToGrid<CreateOrderState>(state, Entry::Order, [](CreateOrderState& s, const QByteArray& body, ProductGridModel& model) {
    model.setSource(&s.config.products, &s.shown);
    // The product rows come back in read.products, apart from the rest of the answer, and are
    // moved into the configuration rather than copied.
    ProductAnswer read = ProductAnswer::read(body, CheckoutConfig::kReading);
    if (envelope::statusTrue(read.answer)) s.applyConfig(CheckoutConfig::fromData(read.data(), std::move(read.products)));
  });
}
BENCHMARK(BM_OrderBytesToGrid)->Unit(benchmark::kMillisecond);

void BM_PurchaseBytesToGrid(benchmark::State& state) {
  bytesToGrid<PurchaseEntryState>(state, Entry::Purchase, [](PurchaseEntryState& s, const QByteArray& body, ProductGridModel& model) {
    model.setSource(&s.config.products, &s.shown);
    ProductAnswer read = ProductAnswer::read(body);
    if (envelope::statusTrue(read.answer)) s.applyConfig(PurchaseConfig::fromData(read.data(), std::move(read.products)));
  });
}
BENCHMARK(BM_PurchaseBytesToGrid)->Unit(benchmark::kMillisecond);

// The picker keeps its own shown rows: every product until a search is typed.
struct InstalmentPicking {
  InstallmentEntryState entry;
  std::vector<int> shown;
};

void BM_InstalmentBytesToGrid(benchmark::State& state) {
  // A fixed moment, so that each iteration applies the configuration under the same date and time.
  // The lambda holds it by reference, which is sound because bytesToGrid returns before it goes
  // out of scope.
  const QDateTime now(QDate(2025, 3, 14), QTime(9, 41));
  bytesToGrid<InstalmentPicking>(state, Entry::Instalment, [&now](InstalmentPicking& s, const QByteArray& body, ProductGridModel& model) {
    model.setSource(&s.entry.products, &s.shown);
    ProductAnswer read = ProductAnswer::read(body, InstallmentConfig::kReading);
    if (!envelope::statusTrue(read.answer)) return;
    if (std::optional<InstallmentConfig> config = InstallmentConfig::fromAnswer(std::move(read)))
      s.entry.applyConfig(std::move(*config), now);
    // Must follow applyConfig, which supplies the products being filtered. This pass is inside the
    // timed part.
    s.shown = filterProducts(s.entry.products, QString(), std::nullopt, std::nullopt);
  });
}
BENCHMARK(BM_InstalmentBytesToGrid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The third value is the highest ratio that meets the goal: 70 ms against a 20 ms parse gives
  // 3.5, which the counter still meets. A missed goal is only printed; the exit code stays 0.
  return benchratio::runAndReport(
      argc, argv,
      {{"BM_CounterBytesToGrid", "BM_SimdjsonDomParse/0", 3.5, "counter: bytes to grid / simdjson DOM parse"},
       {"BM_OrderBytesToGrid", "BM_SimdjsonDomParse/1", 4.0, "order entry: bytes to grid / simdjson DOM parse"},
       {"BM_PurchaseBytesToGrid", "BM_SimdjsonDomParse/2", 4.0, "purchase entry: bytes to grid / simdjson DOM parse"},
       {"BM_InstalmentBytesToGrid", "BM_SimdjsonDomParse/3", 4.0, "instalment entry: bytes to grid / simdjson DOM parse"}});
}
