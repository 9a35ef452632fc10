// Writes whose answer never came, as the screens mark them until a read shows them: a switch's row,
// a list that may have gained a record, an order whose status may have changed, and the shell's
// branch chip after a switch that may still arrive. The demo backend holds each write past the
// client's time-out, and stores it only once the screen is marked (no read has shown it yet).

#include "gallery/gallery.h"

#include "core/api_client.h"
#include "features/orders/order_details_screen.h"
#include "features/orders/order_record.h"
#include "features/orders/orders_list_model.h"
#include "features/orders/orders_screen.h"
#include "features/shared/pos_details_screen.h"
#include "features/shell/store_shell_erp.h"
#include "features/stock/warehouses_screen.h"
#include "features/store/faqs_screen.h"
#include "support/demo_backend.h"
#include "support/widget_helpers.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/toggle_switch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

constexpr int kClientMs = 1500;
// A seeded order with a driver, four lines, a shipping company and a note.
constexpr qint64 kHeldOrder = 1016;

// Holds `write` past the client's time-out while `act` runs and until `marked` holds, then lets
// it be stored with the screen still showing what it read before.
void heldWhile(const QString& write, const std::function<void()>& act, const std::function<bool()>& marked) {
  DemoBackend* backend = galleryBackend();
  backend->setFaults({write + QStringLiteral(" hold")});
  ApiClient::setTimeouts(kClientMs);
  act();
  galleryStep(testutil::waitUntil(marked), "the screen marks the write");
  galleryStep(testutil::waitUntil([] { return ApiClient::requestsInFlight() == 0; }), "the reads after it end");
  backend->endFaults();
}

kit::ListPage* pageIn(QWidget* window) { return window->findChild<kit::ListPage*>(); }

bool listPageReady(QWidget* window) {
  kit::ListPage* page = pageIn(window);
  return page && !page->list()->loading() && page->list()->count() > 0;
}

}  // namespace

static GalleryRegistrar unknownOutcomeShots({
    {QStringLiteral("unknown_switch_row"),
     [](GalleryContext& g) -> QWidget* {
       g.navigator->replaceAll(new FaqsScreen);
       return nullptr;
     },
     {1280, 400}, listPageReady,
     [](GalleryContext& g) {
       kit::ListPage* page = pageIn(g.window);
       const std::optional<qint64> id = kit::idOf(page->list()->rows().front());
       auto* toggle = page->findChild<ToggleSwitch*>(QStringLiteral("activeSwitch"));
       heldWhile(QStringLiteral("PATCH /v1/store/faqs/%1").arg(id.value_or(0)), [toggle] { toggle->click(); },
                 [page, id] { return page && !page->list()->loading() && kit::rowUnknown(page, id.value_or(0)); });
     }},
    {QStringLiteral("unknown_create_list"),
     [](GalleryContext& g) -> QWidget* {
       g.navigator->replaceAll(new WarehousesScreen);
       return nullptr;
     },
     {1280, 400}, listPageReady,
     [](GalleryContext& g) {
       kit::ListPage* page = pageIn(g.window);
       heldWhile(QStringLiteral("POST /v1/store/warehouses"),
                 [g] {
                   testutil::click(g.window->findChild<QPushButton*>(QStringLiteral("addButton")));
                   kit::FormHost* form = nullptr;
                   if (!galleryStep(testutil::waitUntil([&] {
                                      return (form = g.navigator->findChild<kit::FormHost*>()) && form->loaded();
                                    }),
                                    "the form loads"))
                     return;
                   for (LabeledField* f : form->findChildren<LabeledField*>())
                     if (f->label() && f->label()->text().contains(QStringLiteral("اسم المخزن")))
                       testutil::typeText(f->edit(), QStringLiteral("مخزن الميناء"));
                   testutil::click(form->saveButton());
                   QPointer<kit::FormHost> held(form);
                   galleryStep(testutil::waitUntil([held] { return held && held->outcomeUnknown() && !held->saving(); }),
                               "the save is held");
                   if (held) held->finish(false);
                 },
                 [page] { return page && !page->list()->loading() && page->createNote()->isVisibleTo(page); });
     }},
    {QStringLiteral("unknown_order_row"),
     [](GalleryContext& g) -> QWidget* {
       g.navigator->replaceAll(new OrdersScreen);
       return nullptr;
     },
     {1280, 400},
     [](QWidget* window) {
       auto* orders = window->findChild<OrdersScreen*>();
       return orders && !orders->loading();
     },
     [](GalleryContext& g) {
       auto* orders = g.navigator->findChild<OrdersScreen*>();
       auto* model = orders ? orders->findChild<OrdersListModel*>() : nullptr;
       if (!model || model->orderCount() == 0) return;
       const qint64 id = OrderRecord::rowId(model->order(0)).value_or(0);
       heldWhile(QStringLiteral("POST /v1/store/orders/%1/status").arg(id),
                 [g, orders, id] {
                   auto* details = new OrderDetailsScreen(id);
                   g.navigator->pushPage(details);
                   QPointer<OrderDetailsScreen> alive(details);
                   if (!galleryStep(testutil::waitUntil([alive] { return alive && !alive->loading() && alive->order(); }),
                                    "the order loads"))
                     return;
                   alive->_saveStatus(QStringLiteral("cancelled"));
                   galleryStep(testutil::waitUntil([alive] {
                                 return alive && alive->statusNote()->isVisibleTo(alive) && !alive->loading();
                               }),
                               "the order marks its status");
                   g.navigator->pop();
                   if (orders) orders->_loadOrders(true);
                 },
                 [orders, id] { return orders && !orders->loading() && kit::unknownRow(QStringLiteral("/v1/store/orders"), id); });
     }},
    // The order itself while its status is not sure: the note over the page, and the actions,
    // pressed at the end of the page, still in the window of a laptop screen.
    {QStringLiteral("unknown_order_details"),
     [](GalleryContext& g) -> QWidget* {
       g.navigator->replaceAll(new OrderDetailsScreen(kHeldOrder), false);
       return nullptr;
     },
     {1280, 400},
     [](QWidget* window) {
       auto* details = window->findChild<OrderDetailsScreen*>();
       return details && !details->loading() && details->order();
     },
     [](GalleryContext& g) {
       QPointer<OrderDetailsScreen> details(g.navigator->findChild<OrderDetailsScreen*>());
       if (!details) return;
       for (auto* area : details->findChildren<QScrollArea*>())
         if (area->isVisible()) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
       heldWhile(QStringLiteral("POST /v1/store/orders/%1/status").arg(kHeldOrder),
                 [details] { if (details) details->_saveStatus(QStringLiteral("cancelled")); },
                 [details] { return details && details->statusNote()->isVisibleTo(details) && !details->loading(); });
     },
     true, kLaptopSizes},
    // A sale's details while a counter sale holding its number has no answer: the note over the page.
    {QStringLiteral("unknown_sale_details"),
     [](GalleryContext& g) -> QWidget* {
       g.navigator->replaceAll(new PosDetailsScreen(2), false);
       return nullptr;
     },
     {1280, 900, 400},
     [](QWidget* window) {
       auto* details = window->findChild<PosDetailsScreen*>();
       return details && !details->loading() && details->data();
     },
     [](GalleryContext& g) {
       QPointer<PosDetailsScreen> details(g.navigator->findChild<PosDetailsScreen*>());
       if (!details || !details->data()) return;
       const QString sales = QStringLiteral("/v1/store/pos/sales");
       const std::string number = json::text(json::at(*details->data(), "invoiceNumber")).toStdString();
       heldWhile(QStringLiteral("POST ") + sales,
                 [details, sales, number] {
                   if (!details) return;
                   // A stand-in for the counter's sale: no read ever proves it.
                   kit::send(details, kit::request("POST", sales, Json{{"invoiceNumber", number}}),
                             kit::Reread::createdJudged(sales, QStringLiteral("gallery"), [](const Json&) { return kit::Seen::NotYet; })
                                 .anyRow());
                 },
                 [details] {
                   const QWidget* note = details ? details->findChild<QWidget*>(QStringLiteral("saleUnknownNote")) : nullptr;
                   return note && note->isVisibleTo(details);
                 });
     }},
    {QStringLiteral("unknown_branch_chip"),
     [](GalleryContext& g) -> QWidget* {
       g.navigator->replaceAll(new StoreShellERP(0), false);
       return nullptr;
     },
     {1280}, nullptr,
     [](GalleryContext& g) {
       auto* shell = g.navigator->findChild<StoreShellERP*>();
       heldWhile(QStringLiteral("POST /v1/store/profile/switch"), [shell] { if (shell) shell->switchBranch(3); },
                 [shell] {
                   const QStringList told = testutil::toastTexts();
                   return shell && shell->branchSwitchUnknown() && !told.isEmpty() &&
                          told.last().startsWith(QStringLiteral("لم يصل رد الخادم على تبديل الفرع"));
                 });
     }},
});
