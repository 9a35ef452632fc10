/*
 * Registers gallery shots of the order list, one order's details, its print preview and the driver
 * assignment. Each opener replaces the navigator's pages with a new screen, and a predicate polls
 * the window until that screen has what the picture needs. The shots of a single order share one
 * order number, so they depend on that order being in the demo data.
 */
#include "gallery/gallery.h"

#include "ui/navigator.h"
#include "features/orders/assign_driver_screen.h"
#include "features/orders/order_details_screen.h"
#include "features/orders/order_print_screen.h"
#include "features/orders/orders_list_model.h"
#include "features/orders/orders_screen.h"

#include <QScrollArea>
#include <QScrollBar>

// A seeded order with a driver, four lines, a shipping company and a note.
static constexpr qint64 kShownOrder = 1016;

static GalleryRegistrar ordersShots({
    {QStringLiteral("orders_list"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new OrdersScreen, false);
       return nullptr;
     },
     {1280, 900, 400},
     [](QWidget* w) {
       auto* s = w->findChild<OrdersScreen*>();
       // Counting orders as well as the loading flag keeps a list without orders from passing as
       // ready.
       return s && !s->loading() && s->model()->orderCount() > 0;
     }},
    {QStringLiteral("order_details"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new OrderDetailsScreen(kShownOrder), false);
       return nullptr;
     },
     {1280, 900, 400},
     [](QWidget* w) {
       auto* s = w->findChild<OrderDetailsScreen*>();
       // The order is an optional, so a load that ends without one leaves the shot not ready.
       return s && !s->loading() && s->order().has_value();
     }},
    {QStringLiteral("order_details_end"),
     [](GalleryContext& g) {
       // The same screen is opened afresh for its lower half; the step after readiness scrolls
       // each visible area to its maximum, which is known only once the order is laid out.
       g.navigator->replaceAll(new OrderDetailsScreen(kShownOrder), false);
       return nullptr;
     },
     {1280, 400},
     [](QWidget* w) {
       auto* s = w->findChild<OrderDetailsScreen*>();
       return s && !s->loading() && s->order().has_value();
     },
     [](GalleryContext& g) {
       // The items, totals and actions below the fold.
       for (auto* area : g.window->findChildren<QScrollArea*>())
         if (area->isVisible()) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
     }},
    {QStringLiteral("order_print"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new OrderPrintScreen(kShownOrder), false);
       return nullptr;
     },
     {1280, 900, 400},
     [](QWidget* w) {
       auto* s = w->findChild<OrderPrintScreen*>();
       // The preview is tested apart from loading, since a blank preview would give an empty
       // picture.
       return s && !s->loading() && !s->preview().isEmpty();
     }},
    {QStringLiteral("order_assign_driver"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new AssignDriverScreen(kShownOrder), false);
       return nullptr;
     },
     {1280, 900, 400},
     [](QWidget* w) {
       auto* s = w->findChild<AssignDriverScreen*>();
       return s && !s->loading();
     }},
});
