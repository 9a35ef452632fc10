#include "platform/web_page.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcWebPage, "kestrova.webpage")

namespace {
using OpenFn = QWidget* (*)(QWidget*, const QUrl&, std::function<void(bool)>);

QLibrary* engineModule = nullptr;

OpenFn resolveOpen() {
  static OpenFn fn = [] () -> OpenFn {
    // Beside the executable when installed, else where the build wrote it.
    const QStringList places = {QCoreApplication::applicationDirPath(), QStringLiteral(KESTROVA_MODULE_DIR)};
    for (const QString& dir : places) {
      auto* lib = new QLibrary(dir + QStringLiteral("/kestrova_webengine"));
      if (auto f = reinterpret_cast<OpenFn>(lib->resolve("kestrovaOpenWebPage"))) {
        engineModule = lib;
        return f;
      }
      qCInfo(lcWebPage).noquote() << "web engine module not loaded:" << lib->errorString();
      delete lib;
    }
    return nullptr;
  }();
  return fn;
}
}  // namespace

namespace webpage {

QWidget* open(QWidget* parent, const QUrl& url, std::function<void(bool)> onLoaded) {
  const OpenFn fn = resolveOpen();
  return fn ? fn(parent, url, std::move(onLoaded)) : nullptr;
}

bool engineLoaded() { return engineModule != nullptr; }

}  // namespace webpage
