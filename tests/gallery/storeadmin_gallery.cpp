// Store administration: business settings, plans and subscriptions, branches and their form,
// staff users with their sheet, advertisements, store pages and questions with their forms.

#include "gallery/gallery.h"

#include "ui/kit/form_host.h"
#include "ui/navigator.h"
#include "features/store/advertisements_screen.h"
#include "features/store/branch_form_screen.h"
#include "features/store/branches_screen.h"
#include "features/store/business_settings_screen.h"
#include "features/store/faqs_screen.h"
#include "features/store/plans_screen.h"
#include "features/store/staff_users_screen.h"
#include "features/store/store_pages_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Rows are not asked for, unlike in the stock shots, since a settings page has none to count.
template <typename Screen>
bool storeadminGalleryLoaded(QWidget* window) {
  auto* screen = window->findChild<Screen*>();
  return screen && !screen->loading();
}

// Builds the whole shot from a screen type and a name. Screen needs a default constructor and
// loading(), and the name must be plain Latin-1 text, as fromLatin1 reads it.
template <typename Screen>
GalleryShot storeadminGalleryShot(const char* name) {
  return {QString::fromLatin1(name),
          [](GalleryContext& g) {
            g.navigator->replaceAll(new Screen, false);
            return nullptr;
          },
          {1280, 900, 400}, storeadminGalleryLoaded<Screen>, nullptr};
}

// Searches for the base type, and findChild also matches derived classes, so one check serves both
// the branch form and the question form.
bool storeadminGalleryFormReady(QWidget* window) {
  auto* form = window->findChild<kit::FormHost*>();
  return form && form->loaded();
}

// A sheet opened from its list once the list has loaded: `open` gets the screen.
template <typename Screen>
GalleryShot sheetShot(const char* name, std::function<void(Screen*)> open) {
  return {QString::fromLatin1(name),
          [](GalleryContext& g) {
            // A new list is made each time the shot opens, so no sheet from an earlier opening is
            // left on it.
            g.navigator->replaceAll(new Screen, false);
            return nullptr;
          },
          {1280, 900, 400}, storeadminGalleryLoaded<Screen>, [open](GalleryContext& g) {
            // The screen is found again in the window, because the opener keeps no pointer to it.
            // The callback is held by value and may run once for each grab.
            if (auto* screen = g.window->findChild<Screen*>()) open(screen);
          }};
}

// A complete record, given to the page form in place of a row from the list. Its content mixes a
// heading, bold text, a bulleted list and a link, so the form has several kinds of formatting to
// show. The flags are the numbers 1 and 0, not booleans.
const Json kPage = {{"id", 1},
                    {"title", "من نحن"},
                    {"slug", "about-us"},
                    {"content",
                     "<h2>من نحن</h2><p>متجر كستروفا يقدّم <b>أجود المنتجات</b> منذ 2015.</p>"
                     "<ul><li>جودة مضمونة</li><li>توصيل سريع</li></ul>"
                     "<p>تواصل معنا عبر <a href=\"https://kestrova.test/contact\">صفحة التواصل</a>.</p>"},
                    {"is_active", 1},
                    {"show_in_product", 0}};

}  // namespace

static GalleryRegistrar storeAdminShots({
    storeadminGalleryShot<BusinessSettingsScreen>("storeadmin_business"),
    storeadminGalleryShot<PlansScreen>("storeadmin_plans"),
    storeadminGalleryShot<SubscribesScreen>("storeadmin_subscribes"),
    storeadminGalleryShot<BranchesScreen>("storeadmin_branches"),
    {QStringLiteral("storeadmin_branch_form"),
     [](GalleryContext& g) {
       // The branches list lies under the form, as the page the form was opened from; the ready
       // check still waits for the form, not for the list.
       g.navigator->replaceAll(new BranchesScreen, false);
       g.navigator->pushPage(new BranchFormScreen(2));
       return nullptr;
     },
     {1280, 900, 400}, storeadminGalleryFormReady, nullptr},
    storeadminGalleryShot<StaffUsersScreen>("storeadmin_staff"),
    sheetShot<StaffUsersScreen>("storeadmin_staff_form",
                                [](StaffUsersScreen* s) { s->_openUserForm(json::at(s->rows(), 0)); }),
    storeadminGalleryShot<AdvertisementsScreen>("storeadmin_ads"),
    sheetShot<AdvertisementsScreen>("storeadmin_ad_form",
                                    [](AdvertisementsScreen* s) { s->_openAdForm(json::at(s->rows(), 0)); }),
    storeadminGalleryShot<StorePagesScreen>("storeadmin_pages"),
    sheetShot<StorePagesScreen>("storeadmin_page_form", [](StorePagesScreen* s) { s->_openForm(kPage); }),
    storeadminGalleryShot<FaqsScreen>("storeadmin_faqs"),
    // The dialog, shown in place on a page so the grab holds it.
    {QStringLiteral("storeadmin_faq_form"),
     [](GalleryContext& g) {
       // The form gets a plain page around it, as the navigator takes a page. The layout is
       // installed on the holder, so adding the form makes the holder its parent and owner.
       auto* holder = new QWidget;
       auto* row = new QHBoxLayout(holder);
       // The answer combines bold text, a list and a picture whose address is on the local
       // machine, so the shot needs no outside server.
       auto* form = new FaqForm(Json{{"id", 2},
                                     {"question", "كم تستغرق مدة التوصيل؟"},
                                     {"answer", "<p>من يومين إلى <b>خمسة أيام</b> عمل.</p><ul><li>داخل المدينة: نفس اليوم</li>"
                                                "<li>خارجها: حتى 5 أيام</li></ul><img src=\"http://127.0.0.1:9/x.png\">"},
                                     {"status", 1}});
       // A cap, not a fixed width: in a 1280 pixel window the form stops at 560, while in one of
       // 400 it can shrink to fit.
       form->setMaximumWidth(560);
       row->addWidget(form);
       g.navigator->replaceAll(holder, false);
       return nullptr;
     },
     {1280, 900, 400}, storeadminGalleryFormReady, nullptr},
});
