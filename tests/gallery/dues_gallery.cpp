// Dues: the list of parties with their balances, one party's due details (one with many invoices),
// the print sheet, a collection being typed and a collection being changed, and the details marking
// a change of a collection whose answer never came, against the demo backend.

#include "gallery/gallery.h"

#include "features/dues/collect_due_screen.h"
#include "features/dues/due_details_screen.h"
#include "features/dues/dues_list_screen.h"
#include "features/dues/edit_collect_screen.h"
#include "core/api_client.h"
#include "support/demo_backend.h"
#include "support/widget_helpers.h"
#include "ui/kit/write_road.h"
#include "ui/kit/fields.h"
#include "ui/navigator.h"

#include <QCheckBox>
#include <QPointer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// As the shell shows a sidebar entry: inside its panel from 720 px, pushed as a page below.
void showEntry(GalleryContext& g, QWidget* screen) {
  if (g.width >= 720) {
    g.navigator->replaceAll(screen);
    return;
  }
  g.navigator->replaceAll(new QWidget);
  g.navigator->pushPage(screen);
}

DueDetailsScreen* details(QWidget* window) { return window->findChild<DueDetailsScreen*>(); }
bool detailsReady(QWidget* window) {
  DueDetailsScreen* d = details(window);
  return d && !d->loading() && d->party();
}

std::function<QWidget*(GalleryContext&)> openDetails(qint64 id, const QString& name) {
  return [id, name](GalleryContext& g) -> QWidget* {
    g.navigator->replaceAll(new QWidget);
    g.navigator->pushPage(new DueDetailsScreen(id, name));
    return nullptr;
  };
}

void typeCollection(GalleryContext& g) {
  DueDetailsScreen* d = details(g.window);
  if (!d || !d->collectButton()) return;
  testutil::click(d->collectButton());
  CollectDueScreen* c = nullptr;
  if (!galleryStep(testutil::waitUntil([&] { return (c = g.window->findChild<CollectDueScreen*>()) && c->loaded(); }),
                   "the collection form loads") ||
      !galleryStep(c->ticks().size() >= 2, "two invoices to tick"))
    return;
  testutil::click(c->ticks()[0]);
  testutil::click(c->ticks()[1]);
  c->amountFields()[0]->setText(QStringLiteral("10000"));
  c->noteFields()[0]->setPlainText(QStringLiteral("دفعة نقدية"));
  c->amountFields()[1]->setText(QStringLiteral("5000"));
}

void editFirstCollection(GalleryContext& g) {
  DueDetailsScreen* d = details(g.window);
  if (!d) return;
  if (auto* chip = d->findChild<QPushButton*>(QStringLiteral("editCollection"))) testutil::click(chip);
  galleryStep(testutil::waitUntil([&] { return g.window->findChild<EditCollectScreen*>() != nullptr; }), "the collection's form opens");
}

// A change of the first collection that the server holds past the client's time-out; the form is
// left, and the details mark the collection (stored only after they read).
void heldCollectionChange(GalleryContext& g) {
  kit::forgetOutcomes();  // each window's shot starts as a fresh app, remembering no earlier write
  editFirstCollection(g);
  QPointer<EditCollectScreen> edit = g.window->findChild<EditCollectScreen*>();
  if (!galleryStep(edit && testutil::waitUntil([&] { return edit && edit->loaded(); }), "the collection's form loads")) return;
  // Less than it is (each window's shot changes it again), so the server always takes it.
  edit->amountField()->setText(QString::number(edit->amountField()->value().value_or(1000) - 100, 'f', 0));
  galleryBackend()->setFaults({QStringLiteral("PUT /v1/store/dues/collect/ hold")});
  ApiClient::setTimeouts(1500);
  testutil::click(edit->saveButton());
  galleryStep(testutil::waitUntil([&] { return !edit || (edit->outcomeUnknown() && !edit->saving()); }), "the change is held");
  if (edit) edit->finish(false);
  // The details read again when the form is gone, before the held change is stored.
  galleryStep(testutil::waitUntil([&] { return edit.isNull(); }), "the form closes");
  galleryStep(testutil::waitUntil([&] {
    DueDetailsScreen* d = details(g.window);
    if (!detailsReady(g.window) || g.navigator->top() != d) return false;
    for (QWidget* note : d->findChildren<QWidget*>(QStringLiteral("collectionUnknownNote")))
      if (note->isVisible()) return true;
    return false;
  }), "the details mark the collection");
  galleryBackend()->endFaults();
}
}  // namespace

static GalleryRegistrar duesShots({
    {QStringLiteral("dues_list"),
     [](GalleryContext& g) -> QWidget* {
       showEntry(g, new DuesListScreen);
       return nullptr;
     },
     {1280, 900, 400},
     [](QWidget* w) {
       auto* s = w->findChild<DuesListScreen*>();
       return s && !s->loading() && !s->rows().empty();
     }},
    {QStringLiteral("due_details"), openDetails(100, QStringLiteral("أحمد الساعدي")), {1280, 900, 400}, detailsReady},
    {QStringLiteral("due_details_many"), openDetails(106, QStringLiteral("سجاد الربيعي")), {1280, 900, 400}, detailsReady},
    {QStringLiteral("due_print_sheet"), openDetails(100, QStringLiteral("أحمد الساعدي")), {1280, 400}, detailsReady,
     [](GalleryContext& g) {
       if (DueDetailsScreen* d = details(g.window)) d->_openPrintPanel();
       galleryStep(testutil::waitUntil([&] {
                     auto* panel = g.window->findChild<QWidget*>(QStringLiteral("printPanel"));
                     return panel && panel->isVisible();
                   }),
                   "the print panel opens");
     }},
    {QStringLiteral("due_collect"), openDetails(106, QStringLiteral("سجاد الربيعي")), {1280, 900, 400}, detailsReady,
     typeCollection},
    {QStringLiteral("due_edit_collection"), openDetails(100, QStringLiteral("أحمد الساعدي")), {1280, 900, 400},
     detailsReady, editFirstCollection},
    {QStringLiteral("due_details_held_collection"), openDetails(100, QStringLiteral("أحمد الساعدي")), {1280, 400},
     detailsReady, heldCollectionChange, true, kLaptopSizes},
});
