// The long-list body of the kit: appending one page of 50 rows to a model + delegate list that
// already holds 5,000, and repainting the view.

#include "ui/kit/list_page.h"
#include "ui/kit/remote_list.h"
#include "ui/theme.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// Times a list page taking 50 more rows on top of 5,000 and repainting at once. rows makes both
// batches with consecutive ids, 1 to 5000 and 5001 to 5050, and paintRow draws each visible row
// for the delegate. Only the append and the repaint are timed; the list is put back with the clock
// stopped.
Json rows(int from, int count) {
  Json out = Json::array();
  for (int i = from; i < from + count; ++i) {
    Json r = Json::object();
    r["id"] = i;
    r["name"] = "منتج تجريبي رقم " + std::to_string(i);
    r["price"] = 250 * (1 + i % 40);
    out.push_back(std::move(r));
  }
  return out;
}

void paintRow(QPainter* p, const QRect& rect, const Json& row, bool) {
  p->setPen(QColor(0xE6, 0xE8, 0xEC));
  p->drawLine(rect.bottomLeft(), rect.bottomRight());
  p->setPen(QColor(0x1F, 0x29, 0x37));
  p->drawText(rect.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignRight, json::text(json::at(row, "name")));
  p->drawText(rect.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, json::text(json::at(row, "price")));
}

void BM_AppendPageTo5000(benchmark::State& state) {
  kit::ListConfig config;
  config.path = QStringLiteral("/v1/bench");
  kit::ListPage page(config);
  page.setDelegate(new kit::RowDelegate(56, paintRow));
  page.resize(900, 700);
  page.show();
  // Handles the events of showing the page here, outside the measurement.
  QCoreApplication::processEvents();
  const Json base = rows(1, 5000);
  const Json more = rows(5001, 50);
  for (auto _ : state) {
    state.PauseTiming();
    // Without this reset the list would grow by 50 rows per iteration and later iterations would
    // measure a longer list.
    page.list()->setRows(base);
    page.view()->scrollToBottom();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    page.list()->appendRows(more);
    // repaint() paints before it returns; update() would only schedule the painting, outside the
    // timed part.
    page.view()->viewport()->repaint();
  }
}
BENCHMARK(BM_AppendPageTo5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt chooses its platform plugin when the QApplication is constructed, so this must come first.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  applyAppTheme(app);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
