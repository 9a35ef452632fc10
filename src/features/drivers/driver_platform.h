#pragma once
// Opening a link in another application (the phone and messaging links of a driver); replaceable
// so tests can stand in.

#include <QString>
#include <QUrl>
#include <functional>

namespace driver_platform {

struct LinkOpener {
  std::function<bool(const QUrl&)> canOpen;
  std::function<void(const QUrl&)> open;
};
bool canOpenLink(const QUrl& url);
void openLink(const QUrl& url);
void setLinkOpener(LinkOpener opener);  // empty functions: the desktop's handlers

}  // namespace driver_platform
