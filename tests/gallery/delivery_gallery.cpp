#include "gallery/gallery.h"

#include "ui/navigator.h"
#include "features/drivers/driver_details_screen.h"
#include "features/drivers/drivers_screen.h"
#include "features/orders/create_order_screen.h"
#include "features/shell/store_shell_erp.h"
#include "features/shipping/shipping_companies_screen.h"

#include "support/demo_backend.h"
#include "support/earlier_write_panel.h"
#include "support/server_reads.h"
#include "support/widget_helpers.h"
#include "ui/kit/fields.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/unknown_outcome.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {
template <typename T>
bool deliveryGalleryLoaded(QWidget* window) {
  T* s = window->findChild<T*>();
  return s && !s->loading();
}

// Types a company and saves it while the server answers that save with a page of HTML, which
// stores nothing: the form is held with its unknown outcome.
void heldShippingSave(GalleryContext& g) {
  auto* s = g.window->findChild<ShippingCompaniesScreen*>();
  if (!s) return;
  s->addButton()->click();
  ShippingCompanyForm* form = nullptr;
  if (!galleryStep(testutil::waitUntil([&] { return (form = g.window->findChild<ShippingCompanyForm*>()) && form->loaded(); }),
                   "the company's form loads"))
    return;
  form->nameField()->setText(QStringLiteral("النقل السريع"));
  form->cityField()->setText(QStringLiteral("البصرة"));
  form->costField()->setText(QStringLiteral("5000"));
  form->daysField()->setText(QStringLiteral("2"));
  DemoBackend* backend = galleryBackend();
  if (!backend || !backend->setFaults({QStringLiteral("POST /v1/store/shipping-companies html")})) return;
  testutil::click(form->saveButton());
  QPointer<ShippingCompanyForm> alive(form);
  galleryStep(testutil::waitUntil([&] { return !alive || (alive->outcomeUnknown() && !alive->saving()); }), "the create is held");
  backend->setFaults({});
  // The held form as it stays, once the notice that came with it has gone.
  galleryStep(testutil::waitUntil([&] {
                auto* notice = g.window->findChild<QWidget*>(QStringLiteral("toastHost"));
                return !notice || !notice->isVisible();
              }),
              "the notice goes");
}

// The held company sent again at once: the first may still arrive, so the press waits for it,
// and the panel over the window says so with the seconds left and "إيقاف الانتظار".
QWidget* waitingShippingSave(GalleryContext& g) {
  auto* s = new ShippingCompaniesScreen;
  g.navigator->replaceAll(s);
  if (!galleryStep(testutil::waitUntil([&] { return !s->loading(); }), "the companies load")) return nullptr;
  heldShippingSave(g);
  auto* form = g.window->findChild<ShippingCompanyForm*>();
  QAbstractButton* again = form ? testutil::findButton(form, kit::unknown::sendAgain()) : nullptr;
  if (!galleryStep(again != nullptr, "the held form offers to send again")) return nullptr;
  testutil::click(again);
  QDialog* panel = testutil::waitEarlierWritePanel(10000);
  galleryStep(panel != nullptr, "the press waits for the first");
  return panel;
}

// The first company's edit: another till changes its cost after the form loaded, and the user
// changes it too. The save shows the server's value beside the user's; nothing goes until the user
// picks.
void conflictingShippingSave(GalleryContext& g) {
  auto* s = g.window->findChild<ShippingCompaniesScreen*>();
  if (!galleryStep(s && !s->rows().empty(), "the companies load")) return;
  const Json row = s->rows().front();
  s->_openForm(row);
  ShippingCompanyForm* form = nullptr;
  if (!galleryStep(testutil::waitUntil([&] { return (form = g.window->findChild<ShippingCompanyForm*>()) && form->loaded(); }),
                   "the company's form loads"))
    return;
  const double cost = lenient::number(json::at(row, "cost"));
  Json body{{"name", json::text(json::at(row, "name")).toStdString()}, {"city", json::text(json::at(row, "city")).toStdString()},
            {"cost", cost + 250}, {"days", lenient::number(json::at(row, "days"))}};
  const QString path = QStringLiteral("/v1/store/shipping-companies/%1").arg(kit::idOf(row).value_or(0));
  if (!galleryStep(testutil::writeOnServer("PUT", path, body), "another till's change")) return;
  form->costField()->setText(numtext::decimal(cost + 500));
  testutil::click(form->saveButton());
  QPointer<ShippingCompanyForm> alive(form);
  galleryStep(testutil::waitUntil([&] { return alive && alive->conflictNote()->isVisible() && !alive->saving(); }), "the conflict shows");
}

bool orderEntryLoaded(QWidget* window) {
  auto* s = window->findChild<CreateOrderScreen*>();
  return s && !s->state().loading;
}

// A little cart so the totals and rows show.
void smallOrderCart(GalleryContext& g) {
  if (auto* s = g.window->findChild<CreateOrderScreen*>()) {
    s->productPlus(0);
    s->productPlus(1);
    s->productPlus(1);
  }
}

const QList<QSize> kOrderEntrySizes = {{1024, 768}, {1280, 800}, {1366, 768}};

Json demoDriver() {
  return Json{{"id", 1}, {"name", "كاظم جواد"}, {"phone", "07711112222"}, {"vehicle_number", "بغداد 45821"},
              {"license_number", "LIC-٤٤"}, {"photo", ""}, {"is_verified", true}, {"rating_avg", 4.8}, {"rating_count", 57}};
}
}  // namespace

static GalleryRegistrar deliveryShots({
    {QStringLiteral("drivers"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new DriversScreen);
       return nullptr;
     },
     {1280, 900, 400}, [](QWidget* w) { return deliveryGalleryLoaded<DriversScreen>(w); }},
    {QStringLiteral("drivers_form"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new DriversScreen);
       return nullptr;
     },
     {1280, 400}, [](QWidget* w) { return deliveryGalleryLoaded<DriversScreen>(w); },
     [](GalleryContext& g) {
       if (auto* s = g.window->findChild<DriversScreen*>()) s->addButton()->click();
     },
     true, kLaptopSizes},
    {QStringLiteral("driver_details"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new DriverDetailsScreen(demoDriver()));
       return nullptr;
     },
     {1280, 400}, [](QWidget* w) { return deliveryGalleryLoaded<DriverDetailsScreen>(w); }},
    {QStringLiteral("shipping_companies"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new ShippingCompaniesScreen);
       return nullptr;
     },
     {1280, 900, 400}, [](QWidget* w) { return deliveryGalleryLoaded<ShippingCompaniesScreen>(w); }},
    {QStringLiteral("shipping_form"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new ShippingCompaniesScreen);
       return nullptr;
     },
     {900}, [](QWidget* w) { return deliveryGalleryLoaded<ShippingCompaniesScreen>(w); },
     [](GalleryContext& g) {
       if (auto* s = g.window->findChild<ShippingCompaniesScreen*>()) s->addButton()->click();
     },
     true, kLaptopSizes},
    // A save answered with a page that is no answer: its outcome is unknown, the note and "تحقق" show.
    {QStringLiteral("shipping_form_unknown"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new ShippingCompaniesScreen);
       return nullptr;
     },
     {1280}, [](QWidget* w) { return deliveryGalleryLoaded<ShippingCompaniesScreen>(w); }, heldShippingSave, true,
     kLaptopSizes},
    // The panel alone: it is as wide as its text, whatever the window.
    {QStringLiteral("shipping_form_waits"), waitingShippingSave, {}, nullptr, nullptr, true, {{1024, 768}}},
    // A field both the user and another till changed: shown beside the server's value.
    {QStringLiteral("shipping_form_conflict"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new ShippingCompaniesScreen);
       return nullptr;
     },
     {1280}, [](QWidget* w) { return deliveryGalleryLoaded<ShippingCompaniesScreen>(w); }, conflictingShippingSave, true,
     kLaptopSizes},
    {QStringLiteral("create_order"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new CreateOrderScreen);
       return nullptr;
     },
     {1280, 900, 400}, orderEntryLoaded, smallOrderCart, true, kOrderEntrySizes},
    // Beside the shell's sidebar, as the store meets it on a laptop: every drop-down and the cart's
    // buttons inside the window.
    {QStringLiteral("create_order_shell"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new StoreShellERP(3), false);
       return nullptr;
     },
     {}, orderEntryLoaded, smallOrderCart, true, kOrderEntrySizes},
    // The same column scrolled down to the cart: its rows' buttons and drop-downs whole.
    {QStringLiteral("create_order_shell_cart"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new StoreShellERP(3), false);
       return nullptr;
     },
     {}, orderEntryLoaded,
     [](GalleryContext& g) {
       smallOrderCart(g);
       testutil::settleLayouts();
       if (auto* s = g.window->findChild<CreateOrderScreen*>())
         for (auto* area : s->findChildren<QScrollArea*>())
           if (area->isVisible()) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
     },
     true, {{1024, 768}}},
});
