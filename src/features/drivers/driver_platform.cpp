/*
 * Opens links through one shared, replaceable pair of functions; each one left empty falls back to
 * Qt on its own.
 */
#include "features/drivers/driver_platform.h"

#include <QDesktopServices>

namespace driver_platform {
namespace {
LinkOpener& opener() {
  static LinkOpener o;
  return o;
}

}  // namespace

bool canOpenLink(const QUrl& url) {
  if (opener().canOpen) return opener().canOpen(url);
  // Text such as "wa.me/1" has no scheme and is refused.
  return url.isValid() && !url.scheme().isEmpty();
}

void openLink(const QUrl& url) {
  if (opener().open) {
    opener().open(url);
    return;
  }
  QDesktopServices::openUrl(url);
}

void setLinkOpener(LinkOpener o) { opener() = std::move(o); }

}  // namespace driver_platform
