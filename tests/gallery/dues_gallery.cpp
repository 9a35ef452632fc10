// Dues: the list of parties with their balances, one party's due details (one with many invoices),
// the print sheet, a collection being typed and a collection being changed, against the demo backend.

#include "gallery/gallery.h"

#include "features/dues/collect_due_screen.h"
#include "features/dues/due_details_screen.h"
#include "features/dues/dues_list_screen.h"
#include "features/dues/edit_collect_screen.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"

#include <QCheckBox>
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
  testutil::waitUntil([&] { return (c = g.window->findChild<CollectDueScreen*>()) && c->loaded(); }, 2000);
  if (!c || c->ticks().size() < 2) return;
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
  testutil::waitUntil([&] { return g.window->findChild<EditCollectScreen*>() != nullptr; }, 2000);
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
       testutil::waitUntil([] { return false; }, 400);
     }},
    {QStringLiteral("due_collect"), openDetails(106, QStringLiteral("سجاد الربيعي")), {1280, 900, 400}, detailsReady,
     typeCollection},
    {QStringLiteral("due_edit_collection"), openDetails(100, QStringLiteral("أحمد الساعدي")), {1280, 900, 400},
     detailsReady, editFirstCollection},
});
