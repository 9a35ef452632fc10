#pragma once
// Hands a link to the desktop (the dialler for "tel:", the browser for web links). Callers build
// the link themselves from checked parts; the launcher opens exactly what it is given. Tests
// install a stand-in that records the links.

#include <QUrl>
#include <memory>

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Opens the link in an outside application; false when the desktop has nothing to open it with.
  virtual bool openExternal(const QUrl& url) = 0;
  // Whether the link is worth handing over: the desktop takes any valid link with a scheme.
  virtual bool canOpen(const QUrl& url) const { return url.isValid() && !url.scheme().isEmpty(); }

  static UrlLauncher& instance();
  static void setInstance(std::unique_ptr<UrlLauncher> launcher);  // nullptr restores the desktop one
};

class DesktopUrlLauncher final : public UrlLauncher {
 public:
  bool openExternal(const QUrl& url) override;
};
