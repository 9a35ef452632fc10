#pragma once
// A recording stand-in for the desktop's link handling: nothing is launched.

#include "platform/url_launcher.h"

#include <QList>
#include <QUrl>
#include <functional>

class FakeUrlLauncher final : public UrlLauncher {
 public:
  static FakeUrlLauncher* install();
  bool answer = true;
  // Which links the desktop would take; every one unless a test says otherwise.
  std::function<bool(const QUrl&)> openable;
  QList<QUrl> opened;
  bool openExternal(const QUrl& url) override;
  bool canOpen(const QUrl& url) const override { return !openable || openable(url); }
};
