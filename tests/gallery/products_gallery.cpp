// The products list, the product form (new, and an edit with two batches) and the poster designer
// in each template, against the demo backend.

#include "gallery/gallery.h"

#include "core/api_client.h"
#include "ui/navigator.h"
#include "features/products/product_form_screen.h"
#include "features/products/product_poster_screen.h"
#include "features/products/products_screen.h"
#include "ui/toggle_switch.h"
#include "ui/kit/remote_list.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// A products-list row as the demo backend sends it, with its picture.
Json posterRow() {
  // The picture's address is built on the client's base URL at the moment of the call, so the row
  // must be made after ApiClient has been pointed at its server.
  const std::string photo = (ApiClient::baseUrl().toString() + QStringLiteral("/demo/pos-pictures/5.png")).toStdString();
  // The sale price is an object with the raw number and its formatted text, 12750 and "12,750",
  // while the wholesale and dealer prices are bare numbers.
  return {{"id", 5},
          {"productName", "عصير مانجو الواحة عائلي"},
          {"productCode", "6210039595016"},
          {"photo", photo},
          {"productStock", 40},
          {"productSalePrice", {{"raw", 12750}, {"formatted", "12,750"}}},
          {"productWholeSalePrice", 12500},
          {"productDealerPrice", 12250},
          {"brand", "الواحة"},
          {"category", "مشروبات"},
          {"is_offer", true},
          {"is_featured", false},
          {"is_popular", true}};
}

bool posterReady(QWidget* window) {
  auto* screen = window->findChild<ProductPosterScreen*>();
  return screen && screen->previewReady();
}

// Returns an opener that runs later, when its shot is taken, so the chip's text is captured by
// value. The poster is built from posterRow() and not fetched as a list row.
std::function<QWidget*(GalleryContext&)> poster(const QString& templateChip) {
  return [templateChip](GalleryContext& g) -> QWidget* {
    auto* screen = new ProductPosterScreen(posterRow());
    g.navigator->pushPage(screen);
    // The chip is looked up by its visible text once the screen is on the navigator. If no button
    // carries that text, the screen keeps the template it started with.
    if (QAbstractButton* chip = testutil::findButton(screen, templateChip)) chip->click();
    return nullptr;
  };
}

// An empty list never counts as ready, so this shot depends on the backend having at least one
// product.
bool productsReady(QWidget* window) {
  auto* screen = window->findChild<ProductsScreen*>();
  return screen && !screen->list()->loading() && screen->list()->count() > 0;
}

bool formReady(QWidget* window) {
  auto* form = window->findChild<ProductFormScreen*>();
  return form && form->loaded();
}

QWidget* productsList(GalleryContext& g) {
  g.navigator->replaceAll(new ProductsScreen, false);
  return nullptr;
}

// With no id the form starts a new product; with an id it edits that product.
std::function<QWidget*(GalleryContext&)> productForm(std::optional<qint64> id) {
  return [id](GalleryContext& g) -> QWidget* {
    // The blank page clears whatever an earlier shot left and gives the form a page to be pushed
    // over.
    g.navigator->replaceAll(new QWidget, false);
    g.navigator->pushPage(new ProductFormScreen(id));
    return nullptr;
  };
}

// Scrolls the form to its end, where the batch rows stand.
void scrollToBatches(GalleryContext& g) {
  auto* form = g.window->findChild<ProductFormScreen*>();
  if (!form) return;
  for (QScrollArea* area : form->findChildren<QScrollArea*>()) {
    // The picture strip is a scroll area inside the form too; skipping it leaves its own position
    // alone.
    if (area->objectName() == QLatin1String("pictureStrip")) continue;
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  }
}

// Scrolls the form to its flag switches, with the batch card's header under them.
void scrollToFlags(GalleryContext& g) {
  auto* form = g.window->findChild<ProductFormScreen*>();
  if (!form) return;
  for (QScrollArea* area : form->findChildren<QScrollArea*>()) {
    if (area->objectName() == QLatin1String("pictureStrip")) continue;
    QWidget* content = area->widget();
    // mapTo needs an ancestor, so the area is first checked to hold the switch. The 120 pixels
    // leave room above it: a switch at y 900 scrolls to 780, and one at y 50 gives -70, which the
    // scroll bar clamps to its minimum.
    if (content && content->isAncestorOf(form->flagSwitch(0)))
      area->verticalScrollBar()->setValue(form->flagSwitch(0)->mapTo(content, QPoint()).y() - 120);
  }
}

// Adds a batch row to a new product and scrolls down to it.
void addBatchRow(GalleryContext& g) {
  auto* form = g.window->findChild<ProductFormScreen*>();
  if (!form) return;
  if (auto* add = form->findChild<QAbstractButton*>(QStringLiteral("addStockRow"))) add->click();
  // Runs after the click, so the new row exists before the form is scrolled.
  scrollToBatches(g);
}

// Must stay above productShots: globals of one file are built in the order they are written, and
// the registrar's list copies these sizes.
const QList<QSize> kLaptops = {QSize(1280, 800), QSize(1366, 768)};

}  // namespace

static GalleryRegistrar productShots({
    {QStringLiteral("products"), productsList, {1280, 900, 400}, productsReady, nullptr},
    {QStringLiteral("product_form_new"), productForm(std::nullopt), {1280, 900, 400}, formReady, nullptr},
    // Product 2 of the demo backend has two batches.
    {QStringLiteral("product_form_edit"), productForm(2), {1280, 900, 400}, formReady, nullptr},
    {QStringLiteral("product_form_edit_batches"), productForm(2), {1280, 900, 400}, formReady, scrollToBatches},
    {QStringLiteral("product_form_flags"), productForm(std::nullopt), {900, 400}, formReady, scrollToFlags, true, kLaptops},
    {QStringLiteral("product_form_add_batch"), productForm(std::nullopt), {900, 400}, formReady, addBatchRow, true, kLaptops},
    {QStringLiteral("product_poster_t1"), poster(QStringLiteral("قالب 1")), {1280, 900, 400}, posterReady, nullptr},
    {QStringLiteral("product_poster_t2"), poster(QStringLiteral("قالب 2")), {1280, 900, 400}, posterReady, nullptr},
    {QStringLiteral("product_poster_t3"), poster(QStringLiteral("قالب 3")), {1280, 900, 400}, posterReady, nullptr},
});
