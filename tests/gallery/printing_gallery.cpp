#include "gallery/gallery.h"

#include "ui/navigator.h"
#include "core/preferences.h"
#include "features/shared/pos_print_settings_screen.h"
#include "services/invoice_image_builder.h"
#include "services/print_settings.h"
#include "services/store_profile.h"
#include "support/fake_printer_link.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

namespace {
// The gallery machine has no Bluetooth: two paired printers stand in.
void installPrinters() {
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

const char* kDemoSale = R"({
  "id": 118, "invoiceNumber": "INV-00118", "saleDate": "2024-05-14",
  "customer_name": null, "payment_type": "نقدي",
  "items": [
    {"name": "قهوة عربية فاخرة 250 غ", "qty": 2, "price": 35.5, "total": 71.0},
    {"name": "تمر سكري مفتل — علبة 1 كغ", "qty": 1, "price": 48, "total": 48},
    {"name": "ماء معدني", "qty": 12, "price": "1.50", "total": "18.00"}
  ],
  "subtotal": 137.0, "vat_amount": 0, "discountAmount": 0, "totalAmount": 137.0,
  "paidAmount": 150, "dueAmount": 0, "change_amount": 13.0
})";

QCoro::Task<> drawReceipt(QPointer<QLabel> label) {
  Json business;
  try {
    business = co_await StoreProfile::fetch();
  } catch (const std::exception&) {
  }
  const RenderedReceipt receipt = co_await InvoiceImageBuilder::build(json::parse(QByteArray(kDemoSale)), business);
  if (!label) co_return;
  const QPixmap pixmap = QPixmap::fromImage(receipt.image);
  label->setPixmap(pixmap);
  label->setFixedSize(pixmap.size());
  label->setProperty("ready", true);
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
       if (auto* b = testutil::findButton(g.window, QStringLiteral("اختيار الطابعة"))) b->click();
     }},
    {QStringLiteral("receipt_silent_sale"),
     [](GalleryContext& g) -> QWidget* {
       // The receipt exactly as the printer gets it, before the raster conversion.
       auto* label = new QLabel;
       label->setObjectName(QStringLiteral("receipt"));
       label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
       g.navigator->replaceAll(label);
       drawReceipt(label);
       return label;
     },
     {1280},
     [](QWidget* window) {
       auto* l = window->findChild<QLabel*>(QStringLiteral("receipt"));
       return l && l->property("ready").toBool();
     }},
});
