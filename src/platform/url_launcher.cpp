#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace {
std::unique_ptr<UrlLauncher>& slot() {
  static std::unique_ptr<UrlLauncher> launcher;
  return launcher;
}
}  // namespace

UrlLauncher& UrlLauncher::instance() {
  if (!slot()) slot() = std::make_unique<DesktopUrlLauncher>();
  return *slot();
}

void UrlLauncher::setInstance(std::unique_ptr<UrlLauncher> launcher) { slot() = std::move(launcher); }

bool DesktopUrlLauncher::openExternal(const QUrl& url) {
  if (!url.isValid()) return false;
  return QDesktopServices::openUrl(url);
}
