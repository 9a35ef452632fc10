#pragma once
// A recording stand-in for the desktop's link handling: nothing is launched.

#include "platform/url_launcher.h"

#include <QList>
#include <QUrl>

class FakeUrlLauncher final : public UrlLauncher {
 public:
  static FakeUrlLauncher* install();
  bool answer = true;
  QList<QUrl> opened;
  bool openExternal(const QUrl& url) override;
};
