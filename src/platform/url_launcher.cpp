/*
 * Passes links to the desktop's handler through one replaceable instance, built on first use.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace {
std::unique_ptr<UrlLauncher>& launcherSlot() {
  static std::unique_ptr<UrlLauncher> launcher;
  return launcher;
}
}  // namespace

UrlLauncher& UrlLauncher::instance() {
  if (!launcherSlot()) launcherSlot() = std::make_unique<DesktopUrlLauncher>();
  return *launcherSlot();
}

void UrlLauncher::setInstance(std::unique_ptr<UrlLauncher> launcher) { launcherSlot() = std::move(launcher); }

bool DesktopUrlLauncher::openExternal(const QUrl& url) {
  if (!url.isValid()) return false;
  // True means the desktop accepted the request, not that the page opened.
  return QDesktopServices::openUrl(url);
}
