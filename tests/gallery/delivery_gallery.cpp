#include "gallery/gallery.h"

#include "ui/navigator.h"
#include "features/drivers/driver_details_screen.h"
#include "features/drivers/drivers_screen.h"
#include "features/orders/create_order_screen.h"
#include "features/shipping/shipping_companies_screen.h"

#include <QPushButton>

namespace {
template <typename T>
bool deliveryGalleryLoaded(QWidget* window) {
  T* s = window->findChild<T*>();
  return s && !s->loading();
}

Json demoDriver() {
  return Json{{"id", 1}, {"name", "كاظم جواد"}, {"phone", "07711112222"}, {"vehicle_number", "بغداد 45821"},
              {"license_number", "DL-77120"}, {"photo", ""}, {"is_verified", true}, {"rating_avg", 4.8}, {"rating_count", 57}};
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
     }},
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
     }},
    {QStringLiteral("create_order"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new CreateOrderScreen);
       return nullptr;
     },
     {1280, 900, 400}, [](QWidget* w) {
       auto* s = w->findChild<CreateOrderScreen*>();
       return s && !s->state().loading;
     },
     [](GalleryContext& g) {
       // A little cart so the totals and rows show.
       if (auto* s = g.window->findChild<CreateOrderScreen*>()) {
         s->productPlus(0);
         s->productPlus(1);
         s->productPlus(1);
       }
     },
     true, {{1280, 800}, {1366, 768}}},
});
