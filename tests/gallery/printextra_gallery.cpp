/*
 * Registers gallery shots of the list of saved sales, with and without its filter sheet, and of
 * the printed statement of dues. The list shots share a predicate that wants at least one sale.
 * The statement shot installs a fake printer link and stores its address and name before it opens
 * the screen.
 */
#include "gallery/gallery.h"

#include "ui/navigator.h"
#include "core/preferences.h"
#include "features/dues/due_statement_print_screen.h"
#include "features/pos/pos_sales_index_screen.h"
#include "services/print_settings.h"
#include "support/fake_printer_link.h"

namespace {
void installStatementPrinter() {
  // One link serves each call, since the static is initialised once.
  static FakePrinterLink* link = new FakePrinterLink;
  PrinterLink::setInstance(link);
  Preferences::instance().setText(printkeys::kPrinterMac, QStringLiteral("00:11:22:33:44:55"));
  Preferences::instance().setText(printkeys::kPrinterName, QStringLiteral("طابعة الكاشير XP-58"));
}

bool salesReady(QWidget* w) {
  auto* s = w->findChild<PosSalesIndexScreen*>();
  return s && !s->loading() && s->model()->saleCount() > 0;
}
}  // namespace

static GalleryRegistrar printExtraShots({
    {"pos_sales_index",
     [](GalleryContext& g) {
       g.navigator->replaceAll(new PosSalesIndexScreen);
       return nullptr;
     },
     {1280, 900, 400},
     salesReady},
    {"pos_sales_index_filter",
     [](GalleryContext& g) {
       g.navigator->replaceAll(new PosSalesIndexScreen);
       return nullptr;
     },
     {900, 400},
     salesReady,
     [](GalleryContext& g) {
       if (auto* s = g.window->findChild<PosSalesIndexScreen*>()) {
         // The filter is set before the sheet opens, so the sheet is opened with a payment type
         // already chosen.
         s->setPaymentFilter(QStringLiteral("نقد"));
         s->_openFilterSheet();
       }
     }},
    {"due_statement_print",
     [](GalleryContext& g) {
       installStatementPrinter();
       g.navigator->replaceAll(new DueStatementPrintScreen(100));
       return nullptr;
     },
     {1280, 900, 400},
     [](QWidget* w) {
       auto* p = w->findChild<DueStatementPrintScreen*>();
       // The end of loading alone is not enough: without a preview there is no statement to show.
       return p && !p->loading() && p->hasPreview();
     }},
});
