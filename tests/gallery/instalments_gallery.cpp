/*
 * Registers gallery shots of the instalment screens, from the entry form to the stats page. Each
 * shot pairs an opener, which hands a fresh screen to the navigator, with a predicate that looks
 * the screen up in the window and tells when its load is over. The openers return nullptr, so
 * later steps find the screen again by its type. The entry and pay sheet shots also drive the
 * loaded screen before the picture is wanted.
 */
#include "gallery/gallery.h"

#include "features/instalments/create_installment_invoice_screen.h"
#include "features/instalments/installment_dashboard_screen.h"
#include "features/instalments/installment_details_screen.h"
#include "features/instalments/installment_invoice_details_screen.h"
#include "features/instalments/installment_invoices_index_screen.h"
#include "features/instalments/installment_stats_screen.h"
#include "support/widget_helpers.h"
#include "ui/kit/remote_list.h"
#include "ui/navigator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

template <typename T>
T* find(QWidget* window) {
  // The search goes through the whole widget tree by type and gives nullptr when nothing matches,
  // so callers test the result before use.
  return window->findChild<T*>();
}

QWidget* openEntry(GalleryContext& g) {
  g.navigator->replaceAll(new CreateInstallmentInvoiceScreen);
  return nullptr;
}

bool entryReady(QWidget* window) {
  auto* s = find<CreateInstallmentInvoiceScreen>(window);
  // Waiting for products matters because fillEntry takes them by index from this same state.
  return s && !s->state().loading && !s->state().products.empty();
}

// Two products, one of them twice, a customer, a down payment and a monthly schedule of four.
void fillEntry(GalleryContext& g) {
  auto* s = find<CreateInstallmentInvoiceScreen>(g.window);
  if (!s) return;
  // Index 4 needs at least five products in the list. The repeated 0 adds the first product a
  // second time.
  for (int i : {0, 4, 0}) s->_addProductToCart(s->state().products[size_t(i)]);
  s->customerBox()->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
  // signal is sent by hand for slots that listen to it.
  Q_EMIT s->customerBox()->activated(1);
  s->downPaymentField()->setText(QStringLiteral("5000"));
  s->countBox()->setCurrentIndex(3);
  Q_EMIT s->countBox()->activated(3);
  s->noteField()->setPlainText(QStringLiteral("يسدد أول كل شهر"));
  // Show the cart, the totals and the schedule rather than the top of the form, once laid out.
  testutil::settleLayouts();
  // mapTo gives the cart's top in the coordinates of the scrolled content: a cart at y 600 scrolls
  // to 720. The scroll bar clamps a value past its end.
  if (auto* scroll = s->findChild<QScrollArea*>(QStringLiteral("installment_form_scroll")))
    scroll->verticalScrollBar()->setValue(s->cartRows()->mapTo(scroll->widget(), QPoint()).y() + 120);
}

QWidget* openList(GalleryContext& g) {
  g.navigator->replaceAll(new InstallmentInvoicesIndexScreen);
  return nullptr;
}

bool listReady(QWidget* window) {
  auto* l = find<InstallmentInvoicesIndexScreen>(window);
  // An empty list never counts as ready, even when its load is over.
  return l && !l->list()->loading() && l->list()->count() > 0;
}

QWidget* openInvoiceDetails(GalleryContext& g) {
  // The blank widget becomes the bottom page, so the details screen stands above another page as a
  // pushed one.
  g.navigator->replaceAll(new QWidget);
  g.navigator->pushPage(new InstallmentInvoiceDetailsScreen(2));
  return nullptr;
}

bool instalmentsGalleryDetailsReady(QWidget* window) {
  auto* d = find<InstallmentInvoiceDetailsScreen>(window);
  return d && !d->loading();
}

QWidget* openInstalment(GalleryContext& g) {
  g.navigator->replaceAll(new QWidget);
  // An overdue instalment with a part payment in the demo data.
  g.navigator->pushPage(new InstallmentDetailsScreen(9));
  return nullptr;
}

bool instalmentReady(QWidget* window) {
  auto* d = find<InstallmentDetailsScreen>(window);
  return d && !d->loading();
}

QWidget* openDashboard(GalleryContext& g) {
  g.navigator->replaceAll(new InstallmentDashboardScreen);
  return nullptr;
}

bool instalmentsGalleryDashboardReady(QWidget* window) {
  auto* d = find<InstallmentDashboardScreen>(window);
  return d && !d->loading();
}

QWidget* openStats(GalleryContext& g) {
  g.navigator->replaceAll(new InstallmentStatsScreen);
  return nullptr;
}

bool statsReady(QWidget* window) {
  auto* s = find<InstallmentStatsScreen>(window);
  return s && !s->controller()->loading();
}

}  // namespace

// The static registrar is built during static initialisation, so the shots are registered without
// a call from elsewhere.
static GalleryRegistrar instalmentShots({
    {QStringLiteral("instalments_entry"), openEntry, {1280, 900, 400}, entryReady, fillEntry, true, {{1280, 800}, {1366, 768}}},
    {QStringLiteral("instalments_list"), openList, {1280, 900, 400}, listReady},
    {QStringLiteral("instalments_invoice"), openInvoiceDetails, {1280, 900, 400}, instalmentsGalleryDetailsReady},
    {QStringLiteral("instalments_one"), openInstalment, {1280, 900, 400}, instalmentReady},
    {QStringLiteral("instalments_pay_sheet"), openInstalment, {1280, 900, 400}, instalmentReady,
     [](GalleryContext& g) {
       auto* d = find<InstallmentDetailsScreen>(g.window);
       if (!d) return;
       d->_openPaySheet();
       // The pointer is tested first because the sheet may not exist yet, and existing is not
       // enough: it must be visible too.
       galleryStep(testutil::waitUntil([d] { return d->paySheet() && d->paySheet()->isVisible(); }), "the pay sheet opens");
     }},
    {QStringLiteral("instalments_dashboard"), openDashboard, {1280, 900, 400}, instalmentsGalleryDashboardReady},
    {QStringLiteral("instalments_stats"), openStats, {1280, 900, 400}, statsReady},
});
