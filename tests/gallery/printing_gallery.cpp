/*
 * Registers gallery shots of the printer settings and of a receipt, drawn both as the builder
 * makes it and as a narrow printer would put it on paper. The settings shots use a fake link with
 * two paired printers. The receipt shots start a coroutine that builds the image and marks its
 * label as ready, and the window is polled for that mark. The printed variant goes through the
 * real raster conversion and is decoded back into pixels.
 */
#include "gallery/gallery.h"

#include "ui/navigator.h"
#include "core/preferences.h"
#include "features/shared/pos_print_settings_screen.h"
#include "services/escpos_raster.h"
#include "services/invoice_image_builder.h"
#include "services/print_settings.h"
#include "services/store_profile.h"
#include "support/fake_printer_link.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <cstring>

namespace {
// The gallery machine has no Bluetooth: two paired printers stand in.
void installPrinters() {
  // The lambda runs on the first call only, so the two printers are set up once and later calls
  // reuse the link.
  static FakePrinterLink* link = [] {
    auto* l = new FakePrinterLink;
    l->printers = {{QStringLiteral("طابعة الكاشير XP-58"), QStringLiteral("00:11:22:33:44:55")},
                   {QStringLiteral("Counter 80"), QStringLiteral("66:77:88:99:AA:BB")}};
    return l;
  }();
  PrinterLink::setInstance(link);
}

PosPrintSettingsScreen* settingsScreen(GalleryContext& g, bool withPrinter) {
  installPrinters();
  // The settings are written before the screen is constructed, so it finds them at its start. With
  // false, none of them is written here.
  if (withPrinter) {
    Preferences& p = Preferences::instance();
    p.setText(printkeys::kPrinterMac, QStringLiteral("00:11:22:33:44:55"));
    p.setText(printkeys::kPrinterName, QStringLiteral("طابعة الكاشير XP-58"));
    p.setText(printkeys::kPaperSize, QStringLiteral("80mm"));
    p.setText(printkeys::kAlign, QStringLiteral("center"));
  }
  auto* screen = new PosPrintSettingsScreen;
  g.navigator->replaceAll(screen);
  return screen;
}

// The amounts agree: 71 + 48 + 18 = 137, and 150 paid leaves 13 in change. The last item gives its
// price and total as strings and the customer is null, so the builder meets these forms as well.
const char* kDemoSale = R"json({
  "id": 118, "invoiceNumber": "INV-00118", "saleDate": "2024-05-14",
  "customer_name": null, "payment_type": "نقدي",
  "items": [
    {"name": "قهوة عربية فاخرة 250 غ", "qty": 2, "price": 35.5, "total": 71.0},
    {"name": "تمر سكري مفتل — علبة 1 كغ", "qty": 1, "price": 48, "total": 48},
    {"name": "ماء معدني", "qty": 12, "price": "1.50", "total": "18.00"}
  ],
  "subtotal": 137.0, "vat_amount": 0, "discountAmount": 0, "totalAmount": 137.0,
  "paidAmount": 150, "dueAmount": 0, "change_amount": 13.0
})json";

// The dots of a job of one raster image, black on white.
QImage dotsOf(const QByteArray& job) {
  // Width in bytes and height in rows are stored low byte first: 48 and 0 mean 48 bytes, or 384
  // dots. The uchar casts keep bytes above 127 from turning negative where char is signed. The job
  // must hold the eight header bytes and all the rows.
  const int rowBytes = uchar(job[4]) + 256 * uchar(job[5]);
  const int rows = uchar(job[6]) + 256 * uchar(job[7]);
  QImage dots(rowBytes * 8, rows, QImage::Format_Mono);
  // A 0 bit becomes white and a 1 bit black, as a printed dot is.
  dots.setColorTable({0xFFFFFFFFu, 0xFF000000u});
  // Copied row by row because QImage pads its lines to four bytes while the job's rows are packed.
  // With 48 bytes a row, row 2 starts at 8 + 96 = 104.
  for (int y = 0; y < rows; ++y) std::memcpy(dots.scanLine(y), job.constData() + 8 + qsizetype(y) * rowBytes, size_t(rowBytes));
  return dots;
}

// The receipt as drawn, or as the 58 mm printer gets it: its 384-dot raster, dot for pixel (with
// two more lines: a Latin-first name and a line of decimals).
QCoro::Task<> drawReceipt(QPointer<QLabel> label, bool asPrinted) {
  Json business;
  // If the profile cannot be fetched, business keeps its default value and the receipt is still
  // drawn.
  try {
    business = co_await StoreProfile::fetch();
  } catch (const std::exception&) {
  }
  Json sale = json::parse(QByteArray(kDemoSale));
  // The added lines are right in themselves, 4 × 125 = 500 and 2.5 × 1500.5 = 3751.25, but the
  // sale's totals stay at 137.
  if (asPrinted) {
    Json& items = sale["items"];
    items.push_back(json::parse(QByteArrayLiteral(R"json({"name": "Nova نوفا 200g (3 علب)", "qty": 4, "price": 125, "total": 500})json")));
    items.push_back(json::parse(QByteArrayLiteral(R"json({"name": "عسل طبيعي ١ كغ", "qty": 2.5, "price": 1500.5, "total": 3751.25})json")));
  }
  const RenderedReceipt receipt = co_await InvoiceImageBuilder::build(sale, business);
  // The label may have been deleted while the coroutine was suspended; the QPointer is null then
  // and there is nothing to draw on.
  if (!label) co_return;
  const QPixmap pixmap = QPixmap::fromImage(
      asPrinted ? dotsOf(EscPosRaster::fromImage(receipt.image, EscPosRaster::kDots58)) : receipt.image);
  label->setPixmap(pixmap);
  // The label takes the pixmap's exact size, so a layout neither stretches nor cuts it.
  label->setFixedSize(pixmap.size());
  // Set last, since the shot's predicate takes it to mean that the picture is in place.
  label->setProperty("ready", true);
}
// The silent receipt exactly as the printer gets it, before the raster conversion, or as a 58 mm
// printer prints it.
GalleryShot receiptShot(const QString& name, bool asPrinted) {
  // The task is not awaited: a QCoro coroutine starts at the call and goes on from the event loop
  // after its task object is gone.
  return {name,
          [asPrinted](GalleryContext& g) -> QWidget* {
            auto* label = new QLabel;
            label->setObjectName(QStringLiteral("receipt"));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            g.navigator->replaceAll(label);
            drawReceipt(label, asPrinted);
            return label;
          },
          {1280},
          [](QWidget* window) {
            auto* l = window->findChild<QLabel*>(QStringLiteral("receipt"));
            // Until the property is set it reads as an invalid QVariant, which converts to false.
            return l && l->property("ready").toBool();
          }};
}
}  // namespace

static GalleryRegistrar printingShots({
    {QStringLiteral("print_settings"),
     [](GalleryContext& g) {
       settingsScreen(g, true);
       return nullptr;
     }},
    {QStringLiteral("print_settings_empty"),
     [](GalleryContext& g) {
       settingsScreen(g, false);
       return nullptr;
     },
     {900}},
    {QStringLiteral("print_settings_sheet"),
     [](GalleryContext& g) {
       settingsScreen(g, true);
       return nullptr;
     },
     {1280, 400}, nullptr,
     [](GalleryContext& g) {
       // Opens the printer choice from the screen itself, through the button found by its text.
       if (auto* b = testutil::findButton(g.window, QStringLiteral("اختيار الطابعة"))) b->click();
     }},
    receiptShot(QStringLiteral("receipt_silent_sale"), false),
    receiptShot(QStringLiteral("receipt_silent_sale_384"), true),
});
