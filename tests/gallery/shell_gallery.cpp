/*
 * Shows the login page and the store shell, each set as the navigator's sole page. The login shots
 * have no ready check, while the shell shots wait for the user's name. Further steps then try a
 * wrong password, open a form sheet over a shell screen or pull out the drawer.
 */
#include "gallery/gallery.h"

#include "ui/navigator.h"
#include "features/auth/login_screen.h"
#include "features/shell/store_shell_erp.h"
#include "features/shipping/shipping_companies_screen.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace {

QWidget* showLogin(GalleryContext& g) {
  g.navigator->replaceAll(new LoginScreen, false);
  return nullptr;
}

QWidget* showShell(GalleryContext& g) {
  g.navigator->replaceAll(new StoreShellERP(0), false);
  return nullptr;
}

// The header shows the demo user's name once the profile has loaded.
bool profileLoaded(QWidget* window) {
  // The compared text is the placeholder "user name", so one label showing anything else proves
  // the profile arrived. With no such label the answer is false.
  for (QLabel* l : window->findChildren<QLabel*>(QStringLiteral("sidebarUserName")))
    if (l->text() != QStringLiteral("اسم المستخدم")) return true;
  return false;
}

// A form sheet open over a screen of the shell: the sidebar beside it stays as it is, live.
void openShippingSheet(GalleryContext& g) {
  auto* shell = g.navigator->findChild<StoreShellERP*>();
  if (!shell) return;
  // Searches all sections by key, so the entry may move within the sidebar without breaking the
  // shot.
  for (const ShellSection& section : shell->sections())
    for (const ShellItem& item : section.items)
      if (item.key == QLatin1String("shipping")) shell->openSecondary(item, g.width);
  ShippingCompaniesScreen* screen = nullptr;
  // The poll assigns screen itself, since the page may not exist yet when openSecondary returns;
  // capturing by reference carries the pointer out to the click below.
  galleryStep(testutil::waitUntil([&] { return (screen = g.window->findChild<ShippingCompaniesScreen*>()) && !screen->loading(); }, 8000),
              "the shipping companies listed");
  if (screen) screen->addButton()->click();
}

}  // namespace

static GalleryRegistrar shellShots({
    {QStringLiteral("login"), showLogin, {1280, 900, 400}, nullptr, nullptr, false},
    {QStringLiteral("login_error"), showLogin, {1280, 400}, nullptr,
     [](GalleryContext& g) {
       auto* screen = g.navigator->findChild<LoginScreen*>();
       if (!screen) return;
       screen->findChild<QLineEdit*>(QStringLiteral("email"))->setText(QStringLiteral("manager@store.iq"));
       screen->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("wrong-password"));
       // Both fields must be filled before this call, as it is the attempt whose failure the shot
       // shows.
       screen->login();
     },
     false},
    {QStringLiteral("shell"), showShell, {1280, 900, 400}, profileLoaded},
    {QStringLiteral("shell_sheet"), showShell, {1280}, profileLoaded, openShippingSheet, true, {{1024, 768}, {1366, 768}}},
    {QStringLiteral("shell_drawer"), showShell, {400}, profileLoaded,
     [](GalleryContext& g) {
       if (auto* shell = g.navigator->findChild<StoreShellERP*>()) shell->openDrawer();
     }},
});
