// Report bodies: 5,000 rows of a report answer decoded, put in the report's list and painted
// (the rows in view, as the virtualised body does), and the cost of building every row's view.

#include "core/json.h"
#include "features/reports/report_frame.h"
#include "features/reports/sale_report_screen.h"
#include "ui/kit/list_page.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

QByteArray saleAnswer(int rows) {
  Json data = Json::array();
  for (int i = 0; i < rows; ++i)
    data.push_back({{"id", i + 1}, {"invoiceNumber", "INV-" + std::to_string(10000 + i)}, {"party_name", "زبون رقم " + std::to_string(i)},
                    {"party_phone", "0770123" + std::to_string(1000 + i % 9000)}, {"date", "2026-12-14"},
                    {"totalAmount", 1500.5 + i}, {"paidAmount", i % 3 ? Json(1000) : Json("1000.25")}, {"dueAmount", 500.25}});
  return json::dump(Json{{"status", true}, {"data", data}, {"total_sale", 123456.75}});
}

// Decoding the answer and filling the report's list and view, then painting the rows in view.
void BM_SaleReport5000(benchmark::State& state) {
  const QByteArray body = saleAnswer(int(state.range(0)));
  SaleReportScreen screen;  // its own first request goes nowhere: no server is set
  screen.resize(1280, 860);
  screen.show();
  QApplication::processEvents();
  reports::ReportFrame* frame = screen.frame();
  QListView* view = frame->view();
  QImage canvas(1280, 860, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    Json answer = json::parse(body);
    Json rows = json::at(answer, "data");
    frame->list()->setRows(std::move(rows));
    view->doItemsLayout();
    QPainter p(&canvas);
    view->viewport()->render(&p);
    benchmark::DoNotOptimize(view->model()->rowCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaleReport5000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Building the display values of every row (what the delegate reads per painted row).
void BM_SaleRowViews(benchmark::State& state) {
  const Json answer = json::parse(saleAnswer(int(state.range(0))));
  const Json& rows = json::at(answer, "data");
  for (auto _ : state) {
    for (const Json& row : rows) benchmark::DoNotOptimize(SaleReportScreen::rowView(row));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaleRowViews)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
