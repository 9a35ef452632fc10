// Categories, brands (with the edit sheet) and units against the demo backend.

#include "gallery/gallery.h"

#include "ui/navigator.h"
#include "features/brands/brands_screen.h"
#include "ui/picture_disc.h"
#include "features/categories/categories_screen.h"
#include "features/units/units_screen.h"

#include <QAbstractButton>
#include <QToolButton>

namespace {

// Lists the gallery's pictures of categories, brands and units. show puts a fresh screen in the
// navigator, a readiness function then looks it up in the window, and the sheet entries open their
// dialog through a further function. Categories and brands share one readiness test, because both
// are found as a ClassificationScreen.
template <typename S>
QWidget* show(GalleryContext& g) {
  g.navigator->replaceAll(new S, false);
  return nullptr;
}

// Loaded, and every card picture with a URL has arrived.
bool classificationReady(QWidget* window) {
  auto* screen = window->findChild<ClassificationScreen*>();
  if (!screen || screen->loading()) return false;
  // Discs without a source are passed over, as they have nothing to load; one pending picture
  // keeps the whole screen unready.
  for (PictureDisc* disc : screen->findChildren<PictureDisc*>())
    if (!disc->shownSource().isEmpty() && !disc->pictureLoaded()) return false;
  return true;
}

bool unitsReady(QWidget* window) {
  auto* screen = window->findChild<UnitsScreen*>();
  return screen && !screen->loading();
}

void openFirstEditSheet(GalleryContext& g) {
  auto* screen = g.navigator->findChild<ClassificationScreen*>();
  // front() on an empty list is undefined, so without rows no sheet opens.
  if (!screen || screen->rows().empty()) return;
  screen->_openDialog(screen->rows().front());
}

}  // namespace

static GalleryRegistrar catalogueShots({
    {QStringLiteral("categories"), show<CategoriesScreen>, {1280, 900, 400}, classificationReady, nullptr},
    {QStringLiteral("categories_sheet"), show<CategoriesScreen>, {1280, 400}, classificationReady, openFirstEditSheet, true,
     kLaptopSizes},
    {QStringLiteral("brands"), show<BrandsScreen>, {1280, 900, 400}, classificationReady, nullptr},
    {QStringLiteral("brands_new_sheet"), show<BrandsScreen>, {900}, classificationReady,
     [](GalleryContext& g) {
       // Called without a row, unlike the edit sheet, which passes the first one.
       if (auto* screen = g.navigator->findChild<ClassificationScreen*>()) screen->_openDialog();
     }},
    {QStringLiteral("units"), show<UnitsScreen>, {1280, 900, 400}, unitsReady, nullptr},
});
