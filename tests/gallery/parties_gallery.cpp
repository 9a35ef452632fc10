// Store parties, the online shop's customers and one customer's details, with their sheets, and the
// details marking an update whose answer never came, against the demo backend.

#include "gallery/gallery.h"

#include "features/customers/customer_details_screen.h"
#include "features/customers/customer_form.h"
#include "features/customers/customers_screen.h"
#include "features/parties/store_parties_screen.h"
#include "core/api_client.h"
#include "support/demo_backend.h"
#include "support/widget_helpers.h"
#include "ui/kit/write_road.h"
#include "ui/kit/fields.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QPointer>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace {
// Gives nullptr when the window holds no such screen; the steps below return early then.
StorePartiesScreen* parties(QWidget* window) { return window->findChild<StorePartiesScreen*>(); }
CustomersScreen* customers(QWidget* window) { return window->findChild<CustomersScreen*>(); }

// As the shell shows a sidebar entry: inside its panel from 720 px, pushed as a page below.
void partiesGalleryShowEntry(GalleryContext& g, QWidget* screen) {
  // A width of 1280 or 900 takes this branch, while 400 falls through to the pushed page.
  if (g.width >= 720) {
    g.navigator->replaceAll(screen);
    return;
  }
  // The blank page underneath gives the pushed screen something to stand on, as a page opened from
  // another one has.
  g.navigator->replaceAll(new QWidget);
  g.navigator->pushPage(screen);
}

QWidget* openParties(GalleryContext& g) {
  partiesGalleryShowEntry(g, new StorePartiesScreen);
  return nullptr;
}
bool partiesReady(QWidget* window) {
  StorePartiesScreen* s = parties(window);
  // Used both for the first load and after a change of tab or search text. It asks for at least
  // one row, so a result without rows never satisfies it.
  return s && !s->loading() && !s->rows().empty();
}

QWidget* openCustomers(GalleryContext& g) {
  partiesGalleryShowEntry(g, new CustomersScreen);
  return nullptr;
}
bool customersReady(QWidget* window) {
  CustomersScreen* s = customers(window);
  return s && !s->loading() && !s->rows().empty();
}

// A demo customer as the list gives it: an account, a full address with a blank postcode.
Json demoCustomer() {
  // The postcode is two spaces, neither missing nor empty, so the details page has to deal with a
  // value made of blanks alone.
  Json address = {{"address", "حي الملقا، شارع أنس بن مالك"}, {"city", "الرياض"}, {"state", "الرياض"},
                  {"zip_code", "  "}, {"country", "السعودية"}};
  Json c = Json::object();
  c["id"] = 31;
  c["user_id"] = 101;
  c["name"] = "أحمد الشمري";
  c["phone"] = "0551112233";
  c["email"] = "ahmed.sh@example.com";
  c["shipping_address"] = address;
  return c;
}

QWidget* partiesGalleryOpenDetails(GalleryContext& g) {
  g.navigator->replaceAll(new QWidget);
  // The screen gets the whole customer object, not just an id, so it has data from the start. The
  // shots using this opener pass no readiness predicate.
  g.navigator->pushPage(new CustomerDetailsScreen(demoCustomer()));
  return nullptr;
}

void editFirstParty(GalleryContext& g) {
  StorePartiesScreen* s = parties(g.window);
  if (!s) return;
  // findChild returns one button, the first match in the tree, which picks the party. The menu is
  // not popped up: its action is found by its label and triggered directly, so a change of that
  // label must be made here too.
  if (auto* b = s->findChild<QToolButton*>(QStringLiteral("optionsButton")))
    for (QAction* a : b->menu()->actions())
      if (a->text() == QStringLiteral("تعديل")) a->trigger();
  galleryStep(testutil::waitUntil([&] { return g.window->findChild<PartyForm*>() != nullptr; }), "the party's form opens");
}

// An update of the customer that the server holds past the client's time-out; the sheet is left
// and the details say the update may still land (stored only after they read).
void heldCustomerUpdate(GalleryContext& g) {
  kit::forgetOutcomes();  // each window's shot starts as a fresh app, remembering no earlier write
  auto* details = g.window->findChild<CustomerDetailsScreen*>();
  if (!details) return;
  testutil::click(details->findChild<QAbstractButton*>(QStringLiteral("editAction")));
  // The waits below run the event loop, in which the sheet may be deleted. QPointer turns null
  // then, where a plain pointer would dangle.
  QPointer<CustomerForm> form;
  // The lambda assigns form as it polls, looking the sheet up again on each pass. It waits for
  // loaded() as well, because the steps below write into a field and save.
  if (!galleryStep(testutil::waitUntil([&] { return (form = g.window->findChild<CustomerForm*>()) && form->loaded(); }),
                   "the customer's form loads"))
    return;
  // Another city for each window's shot: the one before is stored by now.
  form->field(QStringLiteral("المدينة"))->setText(QStringLiteral("جدة %1").arg(g.width));
  // The fault has to be in place before the click on save, or the update would be answered as
  // usual. It names the method and path, so it is aimed at customer updates.
  galleryBackend()->setFaults({QStringLiteral("PUT /v1/store/customers/ hold")});
  // The shorter time-out is also set before the save, so the client gives up on the held update
  // soon enough for the wait below.
  ApiClient::setTimeouts(1500);
  testutil::click(form->saveButton());
  // Ends in one of two ways: the sheet has gone, or it has stopped saving without knowing the
  // outcome. Testing outcomeUnknown() alone would not show that saving is over.
  galleryStep(testutil::waitUntil([&] { return !form || (form->outcomeUnknown() && !form->saving()); }), "the update is held");
  // The sheet may have closed itself during the wait, hence the test before it is told to finish.
  if (form) form->finish(false);
  // Needs the note on screen and at most one request still open, so that the picture is not taken
  // while several requests are under way.
  galleryStep(testutil::waitUntil([&] {
                auto* note = details->findChild<QWidget*>(QStringLiteral("customerUnknownNote"));
                return note && note->isVisible() && ApiClient::requestsInFlight() <= 1;
              }),
              "the details mark the customer");
  // Lifts the hold so that later shots get normal answers. The early returns above come before
  // setFaults, so they leave no fault behind.
  galleryBackend()->endFaults();
}
}  // namespace

// Shots of the same screen share its opener and predicate and differ in the step that follows
// readiness. A nullptr stands where a shot has no predicate or no such step.
static GalleryRegistrar partiesShots({
    {QStringLiteral("parties_customers"), openParties, {1280, 900, 400}, partiesReady, nullptr},
    {QStringLiteral("parties_suppliers"), openParties, {1280, 900, 400}, partiesReady,
     [](GalleryContext& g) {
       StorePartiesScreen* s = parties(g.window);
       if (!s) return;
       testutil::click(s->findChild<QAbstractButton*>(QStringLiteral("suppliersTab")));
       // Polls the same predicate as the opening, now for the rows of the other tab.
       galleryStep(testutil::waitUntil([&] { return partiesReady(g.window); }), "the list loads again");
     }},
    {QStringLiteral("parties_search"), openParties, {1280, 900, 400}, partiesReady,
     [](GalleryContext& g) {
       StorePartiesScreen* s = parties(g.window);
       if (!s) return;
       // The text is set in code, so it reaches slots on textChanged but not those on textEdited.
       s->searchField()->setText(QStringLiteral("ال"));
       galleryStep(testutil::waitUntil([&] { return partiesReady(g.window); }), "the list loads again");
     }},
    {QStringLiteral("parties_new_sheet"), openParties, {1280, 900, 400}, partiesReady,
     [](GalleryContext& g) {
       StorePartiesScreen* s = parties(g.window);
       if (!s) return;
       testutil::click(s->findChild<QAbstractButton*>(QStringLiteral("addAction")));
       // Waits for the form to exist, not for anything inside it to load.
       galleryStep(testutil::waitUntil([&] { return g.window->findChild<PartyForm*>() != nullptr; }), "the party's form opens");
     },
     true, kLaptopSizes},
    {QStringLiteral("parties_edit_sheet"), openParties, {1280, 900, 400}, partiesReady, editFirstParty},
    {QStringLiteral("customers_list"), openCustomers, {1280, 900, 400}, customersReady, nullptr},
    {QStringLiteral("customers_new_sheet"), openCustomers, {1280, 900, 400}, customersReady,
     [](GalleryContext& g) {
       CustomersScreen* s = customers(g.window);
       if (!s) return;
       testutil::click(s->findChild<QAbstractButton*>(QStringLiteral("addButton")));
       galleryStep(testutil::waitUntil([&] { return g.window->findChild<CustomerForm*>() != nullptr; }), "the customer's form opens");
     },
     true, kLaptopSizes},
    {QStringLiteral("customers_edit_sheet"), openCustomers, {1280, 900, 400}, customersReady,
     [](GalleryContext& g) {
       CustomersScreen* s = customers(g.window);
       if (!s) return;
       // Each row may carry such a button; findChild takes the first it meets, so the sheet shows
       // that customer.
       testutil::click(s->findChild<QAbstractButton*>(QStringLiteral("editButton")));
       galleryStep(testutil::waitUntil([&] { return g.window->findChild<CustomerForm*>() != nullptr; }), "the customer's form opens");
     }},
    {QStringLiteral("customer_details"), partiesGalleryOpenDetails, {1280, 900, 400}, nullptr, nullptr},
    {QStringLiteral("customer_details_held_update"), partiesGalleryOpenDetails, {1280, 400}, nullptr, heldCustomerUpdate, true,
     kLaptopSizes},
    {QStringLiteral("customer_update_sheet"), partiesGalleryOpenDetails, {1280, 900, 400}, nullptr,
     [](GalleryContext& g) {
       auto* s = g.window->findChild<CustomerDetailsScreen*>();
       if (!s) return;
       testutil::click(s->findChild<QAbstractButton*>(QStringLiteral("editAction")));
       // Unlike heldCustomerUpdate, this step does not wait for loaded(), since it only shows the
       // sheet and enters nothing.
       galleryStep(testutil::waitUntil([&] { return g.window->findChild<CustomerForm*>() != nullptr; }), "the customer's form opens");
     }},
});
