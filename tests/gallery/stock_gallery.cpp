/*
 * Opens the stock, warehouse, rack and shelf pages and forms, and puts some of them into failure
 * states through the demo backend. Factories build a fresh page for each opening, templated checks
 * wait until it has rows or its form has loaded, and a last step may fill, filter, save or refresh
 * it. The shots share one backend, so faults set for one must be lifted before the next. Their
 * timing matters: lookup faults are set before the form is built, but the refresh fault comes
 * after a first load, when there are figures to keep.
 */
#include "gallery/gallery.h"

#include "features/shell/store_shell_erp.h"
#include "features/stock/add_stock_batch_screen.h"
#include "features/stock/racks_screen.h"
#include "features/stock/shelves_screen.h"
#include "features/stock/stock_analytics_screen.h"
#include "features/stock/stock_details_screen.h"
#include "features/stock/stock_screen.h"
#include "features/stock/warehouses_screen.h"
#include "core/api_client.h"
#include "features/stock/stock_records.h"
#include "support/demo_backend.h"
#include "ui/kit/form_host.h"
#include "ui/kit/write_road.h"
#include "support/widget_helpers.h"
#include "ui/kit/fields.h"
#include "ui/navigator.h"
#include "ui/toggle_switch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Takes a factory and not a screen, because the opener may run more than once and each run needs a
// new page. Callers name Screen themselves, as it cannot be deduced from a lambda passed for a
// std::function.
template <typename Screen>
std::function<QWidget*(GalleryContext&)> pushed(std::function<Screen*()> build) {
  return [build](GalleryContext& g) -> QWidget* {
    g.navigator->replaceAll(new QWidget);
    g.navigator->pushPage(build());
    return nullptr;
  };
}

// Serves the screens that offer loading() and rows(). An empty result never counts as ready.
template <typename Screen>
bool loadedWithRows(QWidget* window) {
  auto* s = window->findChild<Screen*>();
  return s && !s->loading() && !s->rows().empty();
}

template <typename Form>
bool formLoaded(QWidget* window) {
  auto* f = window->findChild<Form*>();
  return f && f->loaded();
}

// Waits for the top-value data too, so the grab does not catch an analytics page without figures.
bool analyticsReady(QWidget* window) {
  auto* s = window->findChild<StockAnalyticsScreen*>();
  return s && !s->loading() && !s->topValue().empty();
}

// The stock list inside the shell's panel, as the sidebar opens it.
QWidget* stockInShell(GalleryContext& g) {
  auto* shell = new StoreShellERP(0);
  g.navigator->replaceAll(shell, false);
  // The shell must already be on the navigator here, as the stock page is opened inside it. The
  // entry is found by key, not by position.
  for (const ShellSection& section : shell->sections())
    for (const ShellItem& item : section.items)
      if (item.key == QStringLiteral("stock")) shell->openSecondary(item, g.width);
  return nullptr;
}

void fillBatch(GalleryContext& g) {
  auto* form = g.window->findChild<AddStockBatchScreen*>();
  if (!form) return;
  // Index 1 takes the second entry of the warehouse box, so the lookup must have filled it; the
  // form's loaded check comes first for that reason.
  testutil::choose(form->warehouseField()->box(), 1);
  // Fields are found by their visible label and used without a null check, so these texts must
  // match the form's labels.
  testutil::findField(form, QStringLiteral("رقم الدفعة"))->setText(QStringLiteral("B-2026-014"));
  testutil::findField(form, QStringLiteral("الكمية"))->setText(QStringLiteral("24"));
  testutil::findField(form, QStringLiteral("سعر الشراء"))->setText(QStringLiteral("3250"));
  testutil::findField(form, QStringLiteral("تاريخ الإنتاج"))->setText(QStringLiteral("2026-01-10"));
  testutil::findField(form, QStringLiteral("تاريخ الانتهاء"))->setText(QStringLiteral("2027-01-10"));
  // Turned on before the sale and wholesale prices are typed, as those two belong to the part this
  // switch governs.
  form->pricesSwitch()->setOn(true);
  testutil::findField(form, QStringLiteral("سعر البيع"))->setText(QStringLiteral("4500"));
  testutil::findField(form, QStringLiteral("سعر الجملة"))->setText(QStringLiteral("4200"));
}

// A form opened while the demo backend fails its lookups; the faults end before the grab.
template <typename Form>
std::function<QWidget*(GalleryContext&)> lookupsFailing(QStringList faults, std::function<Form*()> build) {
  // Both arguments are captured by value, because the opener runs long after this call has
  // returned.
  return [faults, build](GalleryContext& g) -> QWidget* {
    // Set before build(), so even requests sent from the form's constructor meet the faults. They
    // stay on until pressHeldSave clears them.
    if (DemoBackend* backend = galleryBackend()) backend->setFaults(faults);
    g.navigator->replaceAll(new QWidget);
    g.navigator->pushPage(build());
    return nullptr;
  };
}

// The save pressed while the lookups have not loaded: held, with the reason under each.
template <typename Form>
void pressHeldSave(GalleryContext& g) {
  // Cleared before the click: the form already holds its failed lookups, and the shared backend
  // must answer normally for the shots that follow.
  if (DemoBackend* backend = galleryBackend()) backend->setFaults({});
  if (auto* form = g.window->findChild<Form*>()) testutil::click(form->saveButton());
}

// A batch added to the first product while the demo backend holds it past the client's time-out,
// the form left as sent: the list read again and marks the product until a load reads its batches.
void heldBatchAdd(GalleryContext& g) {
  auto* list = g.window->findChild<StockScreen*>();
  DemoBackend* backend = galleryBackend();
  // Leaves before any fault is set, so there is nothing to undo on this path.
  if (!list || !backend || list->rows().empty()) return;
  // A product that holds several batches already: the counter's shots share this backend and tap
  // products of one batch, which must not come to ask for a batch.
  Json product = list->rows().front();
  // Takes the first row whose id leaves 2 when divided by 3, such as 2, 5 or 8. If there is none,
  // the first row chosen above stands.
  for (const Json& row : list->rows())
    if (lenient::integerOrZero(json::at(row, "id")) % 3 == 2) {
      product = row;
      break;
    }
  const qint64 id = lenient::integerOrZero(json::at(product, "id"));
  // Names the add-batch request alone, so the form's own lookups are still answered and it can
  // load.
  backend->setFaults({QStringLiteral("POST /v1/store/stocks/add-batch hold")});
  // Set before the batch is sent, so the held request runs into this limit.
  ApiClient::setTimeouts(1500);
  list->openAddBatch(product);
  AddStockBatchScreen* form = nullptr;
  // The form is looked up anew on each poll, because openAddBatch may return before it is in the
  // window. The steps inside need it loaded, so a failed wait skips them.
  if (galleryStep(testutil::waitUntil([&] { return (form = g.window->findChild<AddStockBatchScreen*>()) && form->loaded(); }),
                  "the batch form loads")) {
    fillBatch(g);
    // A batch of its own each time: the same values again would be asked about as already stored.
    static int shot = 0;
    // Must follow fillBatch, whose fixed batch number it replaces. The counter is padded to two
    // digits: the first shot gives B-2026-101, the second B-2026-102.
    testutil::findField(form, QStringLiteral("رقم الدفعة"))->setText(QStringLiteral("B-2026-1%1").arg(++shot, 2, 10, QLatin1Char('0')));
    testutil::click(form->saveButton());
    // Becomes null if the form is destroyed, so neither the wait nor finish() touches a deleted
    // form.
    QPointer<AddStockBatchScreen> held(form);
    // Both conditions count: the outcome must be marked unknown and the save must be over before
    // the form is closed.
    galleryStep(testutil::waitUntil([held] { return held && held->outcomeUnknown() && !held->saving(); }), "the batch is held");
    if (held) held->finish(false);
  }
  // The mark is looked up under the key of the chosen product's batches, so a mark on another
  // product does not end the wait.
  galleryStep(testutil::waitUntil([list, id] { return !list->loading() && kit::unknownCreateIn(stock::batchesKey(id)); }),
              "the list marks the product");
  // The faults end once no request is running, so the backend's behaviour does not change in the
  // middle of a read.
  galleryStep(testutil::waitUntil([] { return ApiClient::requestsInFlight() == 0; }), "the reads after it end");
  backend->endFaults();
}

}  // namespace

static GalleryRegistrar stockShots({
    {QStringLiteral("stock_list_batch_unknown"), pushed<StockScreen>([] { return new StockScreen; }), {1280, 400},
     loadedWithRows<StockScreen>, heldBatchAdd, true, kLaptopSizes},
    {QStringLiteral("stock_list"), pushed<StockScreen>([] { return new StockScreen; }), {1280, 900, 400},
     loadedWithRows<StockScreen>},
    {QStringLiteral("stock_list_low"), pushed<StockScreen>([] { return new StockScreen; }), {900, 400},
     loadedWithRows<StockScreen>,
     [](GalleryContext& g) {
       auto* s = g.window->findChild<StockScreen*>();
       if (!s) return;
       testutil::click(s->findChild<QAbstractButton*>(QStringLiteral("lowStockChip")));
       // The chip starts a new load, and the grab has to wait for its rows in place of the full
       // list.
       galleryStep(testutil::waitUntil([s] { return !s->loading(); }), "the low-stock list loads");
     }},
    {QStringLiteral("stock_in_shell"), stockInShell, {1280, 900}, loadedWithRows<StockScreen>},
    {QStringLiteral("stock_details"), pushed<StockDetailsScreen>([] { return new StockDetailsScreen(2); }),
     {1280, 900, 400},
     [](QWidget* w) {
       auto* s = w->findChild<StockDetailsScreen*>();
       return s && !s->loading();
     }},
    {QStringLiteral("stock_details_stale"), pushed<StockDetailsScreen>([] { return new StockDetailsScreen(2); }),
     {400},
     [](QWidget* w) {
       auto* s = w->findChild<StockDetailsScreen*>();
       return s && !s->loading();
     },
     // A refresh that fails keeps the figures under the note that they are not updated.
     [](GalleryContext& g) {
       auto* s = g.window->findChild<StockDetailsScreen*>();
       DemoBackend* backend = galleryBackend();
       if (!s || !backend) return;
       // The first load has ended by now, so the page has figures that the failing refresh can
       // leave standing.
       backend->setFaults({QStringLiteral("GET /v1/store/stocks 500")});
       s->loadDetails();
       // A failed load also ends loading, so this wait finishes without a successful answer; only
       // then are the faults lifted.
       galleryStep(testutil::waitUntil([s] { return !s->loading(); }), "the refresh fails");
       backend->endFaults();
     },
     true, kLaptopSizes},
    {QStringLiteral("stock_add_batch"), pushed<AddStockBatchScreen>([] { return new AddStockBatchScreen(2); }),
     {1280, 900, 400}, formLoaded<AddStockBatchScreen>, fillBatch, true, {QSize(1280, 800), QSize(1366, 768)}},
    {QStringLiteral("stock_analytics"), pushed<StockAnalyticsScreen>([] { return new StockAnalyticsScreen; }),
     {1280, 900, 400}, analyticsReady},
    {QStringLiteral("stock_analytics_empty"), pushed<StockAnalyticsScreen>([] { return new StockAnalyticsScreen; }),
     {1280, 900, 400}, analyticsReady,
     [](GalleryContext& g) {
       // The page loads real figures first, as its ready check demands, and is then handed an
       // empty object. The empty look thus needs no backend without stock.
       if (auto* s = g.window->findChild<StockAnalyticsScreen*>()) s->showAnalytics(Json::object());
     }},
    {QStringLiteral("stock_warehouses"), pushed<WarehousesScreen>([] { return new WarehousesScreen; }),
     {1280, 900, 400}, loadedWithRows<WarehousesScreen>},
    {QStringLiteral("stock_warehouse_form"), pushed<WarehouseFormScreen>([] { return new WarehouseFormScreen(1); }),
     {1280, 900, 400}, formLoaded<WarehouseFormScreen>},
    {QStringLiteral("stock_racks"), pushed<RacksScreen>([] { return new RacksScreen; }), {1280, 900, 400},
     loadedWithRows<RacksScreen>},
    {QStringLiteral("stock_racks_one_warehouse"), pushed<RacksScreen>([] { return new RacksScreen(1); }), {900},
     loadedWithRows<RacksScreen>},
    {QStringLiteral("stock_rack_form"), pushed<RackFormScreen>([] { return new RackFormScreen(1); }), {1280, 900, 400},
     formLoaded<RackFormScreen>},
    {QStringLiteral("stock_shelves"), pushed<ShelvesScreen>([] { return new ShelvesScreen; }), {1280, 900, 400},
     loadedWithRows<ShelvesScreen>},
    {QStringLiteral("stock_shelf_form"), pushed<ShelfFormScreen>([] { return new ShelfFormScreen(1); }),
     {1280, 900, 400}, formLoaded<ShelfFormScreen>},
    {QStringLiteral("stock_shelf_form_lookups_failed"),
     lookupsFailing<ShelfFormScreen>({QStringLiteral("GET /v1/store/warehouses 500"), QStringLiteral("GET /v1/store/racks 500")},
                                     [] { return new ShelfFormScreen(1); }),
     {1280, 400}, formLoaded<ShelfFormScreen>, pressHeldSave<ShelfFormScreen>},
    {QStringLiteral("stock_warehouse_form_branches_failed"),
     lookupsFailing<WarehouseFormScreen>({QStringLiteral("GET /v1/store/branches 500")},
                                         [] { return new WarehouseFormScreen(1); }),
     {1280, 400}, formLoaded<WarehouseFormScreen>, pressHeldSave<WarehouseFormScreen>},
});
