// Receipt rendering and raster conversion: one 40-item counter-sale receipt drawn to PNG, and
// that PNG converted into a 576-dot printer job.

#include "bench_ratios.h"
#include "core/json.h"
#include "services/escpos_raster.h"
#include "services/invoice_image_builder.h"
#include "services/receipt_renderer.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {
// Times the steps that turn a 40-item sale into a PNG or a 576-dot printer job, singly and
// chained, so that their costs can be compared. demoSale and demoBusiness feed
// InvoiceImageBuilder, whose document ReceiptRenderer draws as an image or a PNG, and EscPosRaster
// converts either into the job. Each benchmark prepares its input before the loop and times only
// the steps it is about. main prints two of the comparisons as ratios.
Json demoSale(int items) {
  Json sale = Json::object();
  sale["invoiceNumber"] = "INV-004217";
  sale["saleDate"] = "2024-05-14";
  Json list = Json::array();
  double total = 0;
  for (int i = 0; i < items; ++i) {
    Json item = Json::object();
    item["name"] = "منتج تجريبي رقم " + std::to_string(i + 1) + " — عبوة متوسطة";
    // Quantities cycle through 1 to 4 while the price rises by 1 per item: item 0 is 1 x 12.5 =
    // 12.5, item 5 is 2 x 17.5 = 35.
    item["qty"] = 1 + i % 4;
    item["price"] = 12.5 + i;
    item["total"] = (1 + i % 4) * (12.5 + i);
    total += (1 + i % 4) * (12.5 + i);
    list.push_back(item);
  }
  sale["items"] = list;
  // The sum of the line totals, so the receipt adds up: 3250 for 40 items.
  sale["totalAmount"] = total;
  return sale;
}

Json demoBusiness() { return Json{{"name", "متجر كستروفا"}}; }

void BM_RenderReceipt40(benchmark::State& state) {
  const Json sale = demoSale(40);
  const Json business = demoBusiness();
  for (auto _ : state) {
    // Building the document is timed here along with drawing and encoding, unlike in
    // BM_DrawReceipt40, which builds it beforehand.
    const QByteArray png = ReceiptRenderer::renderPng(InvoiceImageBuilder::document(sale, business));
    benchmark::DoNotOptimize(png.constData());
  }
}
BENCHMARK(BM_RenderReceipt40)->Unit(benchmark::kMillisecond);

void BM_ConvertReceipt40At576(benchmark::State& state) {
  const QByteArray png = ReceiptRenderer::renderPng(InvoiceImageBuilder::document(demoSale(40), demoBusiness()));
  // Decoded only to learn the picture's size; the loop hands over the PNG bytes, so each iteration
  // decodes them anew.
  QImage decoded;
  decoded.loadFromData(png);
  // Millions of dots in one job: a scaled height of 2,000 rows would give 576 x 2000 / 1e6 =
  // 1.152.
  const double megapixelsOut = 576.0 * EscPosRaster::scaledHeight(decoded.width(), decoded.height(), 576) / 1e6;
  for (auto _ : state) {
    const QByteArray job = EscPosRaster::fromPng(png, 576);
    benchmark::DoNotOptimize(job.constData());
  }
  // A rate counter is divided by the elapsed time, so it needs the total over all iterations,
  // which is known only after the loop.
  state.counters["out_megapixels_per_s"] =
      benchmark::Counter(megapixelsOut * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["rows"] = EscPosRaster::scaledHeight(decoded.width(), decoded.height(), 576);
}
BENCHMARK(BM_ConvertReceipt40At576)->Unit(benchmark::kMillisecond);
// The same conversion from an already decoded picture: the share of the PNG decoding.
void BM_ConvertDecodedAt576(benchmark::State& state) {
  const QByteArray png = ReceiptRenderer::renderPng(InvoiceImageBuilder::document(demoSale(40), demoBusiness()));
  QImage decoded;
  decoded.loadFromData(png);
  for (auto _ : state) {
    // Takes the picture as the PNG loader returned it; BM_ConvertDrawnAt576 takes the page
    // straight from the renderer, so the two inputs may differ in pixel format.
    const QByteArray job = EscPosRaster::fromImage(decoded, 576);
    benchmark::DoNotOptimize(job.constData());
  }
}
BENCHMARK(BM_ConvertDecodedAt576)->Unit(benchmark::kMillisecond);

// What the silent paths do now: draw, then convert the picture; no PNG at all.
void BM_SilentReceipt40At576(benchmark::State& state) {
  // Built once, so the loop starts from a ready document, as in BM_PngRoundTripReceipt40At576; the
  // ratio between the two then reflects the PNG detour alone.
  const ReceiptDocument doc = InvoiceImageBuilder::document(demoSale(40), demoBusiness());
  for (auto _ : state) {
    const QByteArray job = EscPosRaster::fromImage(ReceiptRenderer::render(doc), 576);
    benchmark::DoNotOptimize(job.constData());
  }
}
BENCHMARK(BM_SilentReceipt40At576)->Unit(benchmark::kMillisecond);

// Its two halves: drawing the page, and converting the page as drawn.
void BM_DrawReceipt40(benchmark::State& state) {
  const ReceiptDocument doc = InvoiceImageBuilder::document(demoSale(40), demoBusiness());
  for (auto _ : state) {
    const QImage page = ReceiptRenderer::render(doc);
    benchmark::DoNotOptimize(page.constBits());
  }
}
BENCHMARK(BM_DrawReceipt40)->Unit(benchmark::kMillisecond);

void BM_ConvertDrawnAt576(benchmark::State& state) {
  const QImage page = ReceiptRenderer::render(InvoiceImageBuilder::document(demoSale(40), demoBusiness()));
  for (auto _ : state) {
    const QByteArray job = EscPosRaster::fromImage(page, 576);
    benchmark::DoNotOptimize(job.constData());
  }
}
BENCHMARK(BM_ConvertDrawnAt576)->Unit(benchmark::kMillisecond);

// What they did before: draw, encode PNG at the default level, decode it, convert.
void BM_PngRoundTripReceipt40At576(benchmark::State& state) {
  const ReceiptDocument doc = InvoiceImageBuilder::document(demoSale(40), demoBusiness());
  for (auto _ : state) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // No quality is given, so Qt uses its default compression. QBuffer writes straight into png,
    // which is therefore complete for fromPng although the buffer is still open.
    ReceiptRenderer::render(doc).save(&buffer, "PNG");
    const QByteArray job = EscPosRaster::fromPng(png, 576);
    benchmark::DoNotOptimize(job.constData());
  }
}
BENCHMARK(BM_PngRoundTripReceipt40At576)->Unit(benchmark::kMillisecond);

void BM_EncodePngDefaultLevel(benchmark::State& state) {
  // Drawn before the loop, as in BM_EncodePngFast, so that both time encoding alone.
  const QImage image = ReceiptRenderer::render(InvoiceImageBuilder::document(demoSale(40), demoBusiness()));
  for (auto _ : state) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    benchmark::DoNotOptimize(png.constData());
  }
}
BENCHMARK(BM_EncodePngDefaultLevel)->Unit(benchmark::kMillisecond);

void BM_EncodePngFast(benchmark::State& state) {
  const QImage image = ReceiptRenderer::render(InvoiceImageBuilder::document(demoSale(40), demoBusiness()));
  for (auto _ : state) {
    const QByteArray png = ReceiptRenderer::encodePng(image);
    benchmark::DoNotOptimize(png.constData());
  }
  // Encodes once more outside the timed loop just to report the size, since speed is bought with
  // larger or smaller output: 51,200 bytes show as 50.
  state.counters["png_KiB"] = double(ReceiptRenderer::encodePng(image).size()) / 1024;
}
BENCHMARK(BM_EncodePngFast)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  // An unset or empty variable becomes "offscreen" and a chosen platform is kept. It must be set
  // before the QApplication, which reads it on construction.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  // A goal of 0 prints the ratio without a verdict. A value below 1 means the first benchmark of
  // the pair took less processor time.
  return benchratio::runAndReport(
      argc, argv,
      {{"BM_SilentReceipt40At576", "BM_PngRoundTripReceipt40At576", 0, "silent receipt now / with the PNG round trip"},
       {"BM_EncodePngFast", "BM_EncodePngDefaultLevel", 0, "PNG encoding, fast level / default level"}});
}
