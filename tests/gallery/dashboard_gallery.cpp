// The home dashboard (loaded, and with every load failed) and the profile screen.

#include "gallery/gallery.h"

#include "core/api_client.h"
#include "ui/navigator.h"
#include "features/account/edit_profile_screen.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/dashboard/dashboard_widgets.h"

namespace {

// Lists the gallery's pictures of the dashboard and the profile form. The failed dashboard points
// the shared ApiClient at a dead address, and g_apiUrl carries the real one from the entry's first
// function to its last, which restores it. Both dashboard entries share dashboardReady, so it has
// to accept failed loads as well as good ones.
QUrl g_apiUrl;

bool dashboardReady(QWidget* window) {
  auto* screen = window->findChild<DashboardScreen*>();
  if (!screen || screen->statsLoading() || screen->bannersLoading() || screen->entranceProgress() < 1) return false;
  auto* carousel = screen->findChild<dashboard::BannerCarousel*>();
  // Without banners there is no picture to wait for. Otherwise the first one must have settled,
  // and a failure counts, or a broken picture would keep the screen unready.
  return screen->banners().isEmpty() || (carousel && (carousel->isLoaded(0) || carousel->isFailed(0)));
}

// The whole page, not only what fits in the window.
QWidget* page(DashboardScreen* screen) { return screen->findChild<QWidget*>(QStringLiteral("dashboardContent")); }

}  // namespace

static GalleryRegistrar dashboardShots({
    {QStringLiteral("dashboard"),
     [](GalleryContext& g) {
       auto* screen = new DashboardScreen;
       g.navigator->replaceAll(screen, false);
       return page(screen);
     },
     {1280, 900, 400}, dashboardReady, nullptr},
    {QStringLiteral("dashboard_failed"),
     [](GalleryContext& g) {
       // Nothing listens on port 9: every load fails.
       g_apiUrl = ApiClient::baseUrl();
       // Set before the screen is created, so that its loads already use this address.
       ApiClient::setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9/api")));
       auto* screen = new DashboardScreen;
       g.navigator->replaceAll(screen, false);
       return page(screen);
     },
     {1280, 900, 400}, dashboardReady, [](GalleryContext&) { ApiClient::setBaseUrl(g_apiUrl); }},
    {QStringLiteral("edit_profile"),
     [](GalleryContext& g) {
       g.navigator->replaceAll(new EditProfileScreen, false);
       return nullptr;
     },
     {1280, 900, 400},
     [](QWidget* window) {
       auto* screen = window->findChild<EditProfileScreen*>();
       return screen && !screen->loading();
     },
     nullptr},
});
