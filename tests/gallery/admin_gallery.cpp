// Store administration: payment types, VAT rates with the group form, currency and language,
// the product reviews.

#include "gallery/gallery.h"

#include "ui/navigator.h"
#include "features/reviews/reviews_screen.h"
#include "features/store/currencies_screen.h"
#include "features/store/languages_screen.h"
#include "features/store/payment_types_screen.h"
#include "features/store/vat_form_screen.h"
#include "features/store/vats_screen.h"

#include <QComboBox>

namespace {

// Lists the gallery's pictures of the store administration screens. For a plain screen, shot
// builds the whole entry from the screen's type: a function that puts a new screen in the
// navigator, and loaded, which looks the screen up in the window and waits for its loading to end.
// The VAT form entries are written out by hand because the form is pushed over the list.
template <typename Screen>
bool loaded(QWidget* window) {
  auto* screen = window->findChild<Screen*>();
  return screen && !screen->loading();
}

template <typename Screen>
GalleryShot shot(const char* name) {
  return {QString::fromLatin1(name),
          [](GalleryContext& g) {
            g.navigator->replaceAll(new Screen, false);
            return nullptr;
          },
          {1280, 900, 400}, loaded<Screen>, nullptr};
}

}  // namespace

// Built during static initialisation, so widgets may be created only inside the lambdas, once an
// application exists.
static GalleryRegistrar adminShots({
    shot<PaymentTypesScreen>("payment_types"),
    shot<VatsScreen>("vats"),
    shot<CurrenciesScreen>("currencies"),
    shot<LanguagesScreen>("languages"),
    shot<ReviewsScreen>("reviews"),
    {QStringLiteral("vat_form_group"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new VatsScreen, false);
       // A fixed group rate with members 1 and 3. Readiness is asked of the form, not of the list
       // beneath it.
       g.navigator->pushPage(new VatFormScreen(Json{{"id", 4},
                                                    {"name", "ضريبة المشروبات المجمعة"},
                                                    {"status", 1},
                                                    {"sub_vat", Json::array({{{"id", 1}}, {{"id", 3}}})}}));
       return nullptr;
     },
     {1280, 400}, loaded<VatFormScreen>, nullptr},
    {QStringLiteral("vat_form_new"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new VatsScreen, false);
       g.navigator->pushPage(new VatFormScreen);
       return nullptr;
     },
     {900}, loaded<VatFormScreen>, nullptr},
});
