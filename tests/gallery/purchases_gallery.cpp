/*
 * Brings the purchase entry, list and details pages into the states the gallery grabs. An opener
 * replaces the navigator's pages with a blank one and pushes the page, a ready check finds that
 * page from the window and reads its loading state, and an optional last step drives it further.
 * The full cart, the line sheet and the saved result all build on one cart filler, which needs
 * products already shown. The steps that open a sheet or dialog wait for it to be visible, since
 * it may not be there when the call returns.
 */
#include "gallery/gallery.h"

#include "features/purchasing/pos_purchase_create_screen.h"
#include "features/purchasing/pos_purchase_details_screen.h"
#include "features/purchasing/pos_purchases_list_screen.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"
#include "ui/ui_components.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace {

PosPurchaseCreateScreen* entry(QWidget* window) { return window->findChild<PosPurchaseCreateScreen*>(); }

// Products must have arrived as well, because the cart steps pick them by row number.
bool purchasesGalleryEntryReady(QWidget* window) {
  PosPurchaseCreateScreen* s = entry(window);
  return s && !s->state().loading && !s->state().config.products.empty();
}

QWidget* purchasesGalleryOpenEntry(GalleryContext& g) {
  g.navigator->replaceAll(new QWidget);
  g.navigator->pushPage(new PosPurchaseCreateScreen);
  return nullptr;
}

// Three products, one of them twice, VAT, a discount and part of the total paid.
void purchasesGalleryFillCart(GalleryContext& g) {
  PosPurchaseCreateScreen* s = entry(g.window);
  if (!s) return;
  // Row 0 comes round again last, so a product already in the cart is added a second time. At
  // least three products must be shown.
  for (int row : {0, 1, 2, 0}) s->_addToCart(s->state().shownProduct(row));
  if (s->vatBox()->count() > 1) {
    s->vatBox()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is
    // emitted by hand for whatever listens to it.
    Q_EMIT s->vatBox()->activated(1);
  }
  s->discountField()->setText(QStringLiteral("1000"));
  s->shippingField()->setText(QStringLiteral("2500"));
  s->paidField()->setText(QStringLiteral("50000"));
}

// A delivery of eight products, the whole page at a laptop's size.
void purchasesGalleryFillFullCart(GalleryContext& g) {
  PosPurchaseCreateScreen* s = entry(g.window);
  if (!s) return;
  // Stops at the shown count: 5 shown products give 5 adds, 20 give 8. The filler below then adds
  // rows 0, 1, 2 and 0 again, so a full page ends with 12 adds over eight products.
  for (int row = 0; row < std::min(8, int(s->state().shown.size())); ++row) s->_addToCart(s->state().shownProduct(row));
  purchasesGalleryFillCart(g);
}

void openLineSheet(GalleryContext& g) {
  purchasesGalleryFillCart(g);
  PosPurchaseCreateScreen* s = entry(g.window);
  if (!s) return;
  // Item 0 exists because the cart was filled first.
  s->_editItem(0);
  // The sheet pointer is tested on each poll, and a failed wait returns here, so the lookup below
  // never goes through a null sheet.
  if (!galleryStep(testutil::waitUntil([s] { return s->lineSheet() && s->lineSheet()->isVisible(); }), "the line sheet opens"))
    return;
  if (auto* batch = s->lineSheet()->findChild<QLineEdit*>(QStringLiteral("رقم الدفعة (Batch)"))) batch->setText("S-2027-01");
}

void saveAndShowResult(GalleryContext& g) {
  purchasesGalleryFillCart(g);
  PosPurchaseCreateScreen* s = entry(g.window);
  if (!s) return;
  s->_savePurchase();
  // Waiting for loading to end as well keeps the grab from catching the page while it is still
  // busy behind the dialog.
  galleryStep(testutil::waitUntil([s] { return s->resultDialog() && s->resultDialog()->isVisible() && !s->state().loading; }),
              "the saved purchase's dialog");
}

bool purchasesGalleryListReady(QWidget* window) {
  auto* l = window->findChild<PosPurchasesListScreen*>();
  return l && !l->loading() && !l->rows().empty();
}

QWidget* purchasesGalleryOpenList(GalleryContext& g) {
  g.navigator->replaceAll(new QWidget);
  g.navigator->pushPage(new PosPurchasesListScreen);
  return nullptr;
}

}  // namespace

static GalleryRegistrar purchaseShots({
    {QStringLiteral("purchases_list"), purchasesGalleryOpenList, {1280, 900, 400}, purchasesGalleryListReady},
    {QStringLiteral("purchases_filter_sheet"), purchasesGalleryOpenList, {1280, 900, 400}, purchasesGalleryListReady,
     [](GalleryContext& g) {
       auto* l = g.window->findChild<PosPurchasesListScreen*>();
       if (!l) return;
       l->_openFilters();
       galleryStep(testutil::waitUntil([l] { return l->filterSheet() && l->filterSheet()->isVisible(); }), "the filter sheet opens");
     }},
    {QStringLiteral("purchase_create"), purchasesGalleryOpenEntry, {1280, 900, 400}, purchasesGalleryEntryReady, purchasesGalleryFillCart,
     true, {{1024, 768}, {1280, 800}, {1366, 768}}},
    {QStringLiteral("purchase_create_full"), purchasesGalleryOpenEntry, {1280}, purchasesGalleryEntryReady,
     purchasesGalleryFillFullCart, true, {{1280, 800}, {1366, 768}, {1024, 768}}},
    {QStringLiteral("purchase_line_sheet"), purchasesGalleryOpenEntry, {1280, 900, 400}, purchasesGalleryEntryReady, openLineSheet},
    {QStringLiteral("purchase_result_dialog"), purchasesGalleryOpenEntry, {1280, 900, 400}, purchasesGalleryEntryReady, saveAndShowResult},
    {QStringLiteral("purchase_details"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new QWidget);
       g.navigator->pushPage(new PosPurchaseDetailsScreen(1));
       return nullptr;
     },
     {1280, 900, 400},
     [](QWidget* w) {
       // Details have no row count to test, so the end of loading is what marks them ready.
       auto* d = w->findChild<PosPurchaseDetailsScreen*>();
       return d && !d->loading();
     }},
});
