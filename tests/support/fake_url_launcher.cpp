/*
 * Logs each link in `opened` and returns the scripted `answer`, without asking `openable` first.
 */
#include "fake_url_launcher.h"

FakeUrlLauncher* FakeUrlLauncher::install() {
  auto launcher = std::make_unique<FakeUrlLauncher>();
  FakeUrlLauncher* raw = launcher.get();
  UrlLauncher::setInstance(std::move(launcher));
  return raw;
}

bool FakeUrlLauncher::openExternal(const QUrl& url) {
  opened.append(url);
  return answer;
}
