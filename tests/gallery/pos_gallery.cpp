/*
 * Registers gallery shots of the point of sale: the sale screen alone and inside the shell, its
 * batch sheet and result dialog, and the details and print pages of saved sales. The sale shots
 * share a readiness predicate and then fill the cart through the screen's own handlers, waiting
 * for the cart's state between steps. Shots that involve printing first install a fake printer
 * link and store a printer in the preferences.
 */
#include "gallery/gallery.h"

#include "ui/navigator.h"
#include "core/preferences.h"
#include "features/shared/pos_details_screen.h"
#include "features/pos/pos_print_screen.h"
#include "features/pos/pos_sale_screen.h"
#include "features/shell/store_shell_erp.h"
#include "services/print_settings.h"
#include "support/fake_printer_link.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

PosSaleScreen* saleScreen(QWidget* window) { return window->findChild<PosSaleScreen*>(); }

bool saleReady(QWidget* window) {
  PosSaleScreen* s = saleScreen(window);
  return s && !s->state().loading && !s->state().config.products.empty();
}

// Products whose batch step adds at once (none or one batch) or opens the sheet (several).
int shownRowWith(PosSaleScreen* s, bool severalBatches, int skip = 0) {
  // A product counts as having several batches when its id leaves 2 on division by 3: id 5 does,
  // id 6 does not. skip drops only on matching rows, because && stops before it elsewhere. With
  // ids 1, 2, 3, severalBatches false and skip 1, row 0 is passed over, row 1 does not match, and
  // row 2 is returned.
  for (int row = 0; row < int(s->state().shown.size()); ++row) {
    const auto& id = s->state().shownProduct(row).id;
    if (id && ((*id % 3 == 2) == severalBatches) && skip-- == 0) return row;
  }
  // Reached when fewer than skip + 1 rows match; callers test for a negative row before using it.
  return -1;
}

void fillCart(GalleryContext& g) {
  PosSaleScreen* s = saleScreen(g.window);
  if (!s) return;
  for (int i = 0; i < 3; ++i) {
    const int row = shownRowWith(s, false, i);
    if (row >= 0) s->_changeQtyForProductCard(row, +1);
  }
  // The handler's effect may come later, so the cart is polled before the next tap.
  galleryStep(testutil::waitUntil([s] { return s->state().cart.lineCount() >= 3; }), "three lines in the cart");
  const int first = shownRowWith(s, false, 0);
  if (first >= 0) s->_changeQtyForProductCard(first, +1);
  // From an empty cart, three lines of one and a second tap on the first make 2 + 1 + 1 = 4.
  galleryStep(testutil::waitUntil([s] { return s->state().cart.totalQty() >= 4; }), "a line of two");
  s->_setCustomerFromSelection(1);
  if (auto* d = testutil::findField(g.window, QStringLiteral("الخصم"))) d->setText(QStringLiteral("500"));
  // Pressed last, when the lines, the customer and the discount are in place.
  if (auto* pay = testutil::findButton(g.window, QStringLiteral("دفع كامل المبلغ"))) pay->click();
}

// A cashier's full basket: eight lines, one of them raised to two.
void fillFullCart(GalleryContext& g) {
  PosSaleScreen* s = saleScreen(g.window);
  if (!s) return;
  // One at a time, so the lines stand in the order of the taps in every run.
  for (int i = 0; i < 8; ++i) {
    const int row = shownRowWith(s, false, i);
    if (row >= 0) s->_changeQtyForProductCard(row, +1);
    galleryStep(testutil::waitUntil([s, i] { return s->state().cart.lineCount() >= i + 1; }), "one more line in the cart");
  }
  // fillCart taps the first three rows again and the first once more. If each tap adds one, the
  // lines hold 3, 2, 2 and five times 1, 12 in all, and its two waits are met already.
  fillCart(g);
}

void installPrinter() {
  // The static keeps one link for the whole run, however often this is called; setInstance is
  // repeated on each call.
  static FakePrinterLink* link = new FakePrinterLink;
  PrinterLink::setInstance(link);
  Preferences::instance().setText(printkeys::kPrinterMac, QStringLiteral("00:11:22:33:44:55"));
  Preferences::instance().setText(printkeys::kPrinterName, QStringLiteral("طابعة الكاشير XP-58"));
}

QWidget* openSale(GalleryContext& g) {
  g.navigator->replaceAll(new PosSaleScreen);
  return nullptr;
}

}  // namespace

static GalleryRegistrar posShots({
    {QStringLiteral("pos_sale"), openSale, {1280, 900, 400}, saleReady, fillCart, true, {{1024, 768}, {1280, 800}, {1366, 768}}},
    // Beside the shell's sidebar, as a cashier meets it on a laptop.
    {QStringLiteral("pos_sale_shell"),
     [](GalleryContext& g) {
       // saleReady looks for a sale screen in the window, so this shot depends on the shell
       // showing one for index 2.
       g.navigator->replaceAll(new StoreShellERP(2), false);
       return nullptr;
     },
     {}, saleReady, fillCart, true, {{1024, 768}, {1280, 800}, {1366, 768}}},
    {QStringLiteral("pos_sale_empty"), openSale, {1280}, saleReady},
    // Laptop screens with a full basket: every card whole, the cart and the save in reach.
    {QStringLiteral("pos_sale_full"), openSale, {}, saleReady, fillFullCart, true, {{1024, 768}, {1280, 800}, {1366, 768}}},
    {QStringLiteral("pos_sale_shell_full"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new StoreShellERP(2), false);
       return nullptr;
     },
     {}, saleReady, fillFullCart, true, {{1024, 768}, {1280, 800}, {1366, 768}}},
    {QStringLiteral("pos_batch_sheet"), openSale, {1280, 400}, saleReady,
     [](GalleryContext& g) {
       PosSaleScreen* s = saleScreen(g.window);
       // Takes a product of the other kind than fillCart does, so that the tap opens the sheet
       // instead of adding a line.
       const int row = s ? shownRowWith(s, true) : -1;
       if (row >= 0) s->_changeQtyForProductCard(row, +1);
     }},
    {QStringLiteral("pos_result_dialog"), openSale, {1280, 400}, saleReady,
     [](GalleryContext& g) {
       // Comes before the save, so the printer is already known when the result dialog appears.
       installPrinter();
       fillCart(g);
       PosSaleScreen* s = saleScreen(g.window);
       if (auto* save = testutil::findButton(g.window, QStringLiteral("حفظ الفاتورة"))) save->click();
       // s is tested inside the wait because fillCart merely returns when there is no sale screen.
       galleryStep(testutil::waitUntil([s] { return s && s->resultDialog() && s->resultDialog()->isVisible(); }),
                   "the saved sale's dialog");
     }},
    {QStringLiteral("pos_details"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new QWidget);
       g.navigator->pushPage(new PosDetailsScreen(2));
       return nullptr;
     },
     {1280, 900, 400},
     [](QWidget* w) {
       auto* d = w->findChild<PosDetailsScreen*>();
       return d && !d->loading();
     }},
    {QStringLiteral("pos_print"),
     [](GalleryContext& g) {
       // The printer has to be in place before the screen is constructed, as it may read the
       // settings from then on.
       installPrinter();
       g.navigator->replaceAll(new QWidget);
       g.navigator->pushPage(new PosPrintScreen(1));
       return nullptr;
     },
     {1280, 900, 400},
     [](QWidget* w) {
       auto* p = w->findChild<PosPrintScreen*>();
       return p && !p->loading() && !p->preview().isEmpty();
     }},
});
