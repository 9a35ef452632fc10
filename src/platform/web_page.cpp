#include "platform/web_page.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QLoggingCategory>
#include <QWidget>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcWebPage, "kestrova.webpage")

namespace {
using OpenFn = QWidget* (*)(QWidget*, const QUrl&, std::function<void(bool)>);
using PrintFn = bool (*)(QWidget*, std::shared_ptr<QPrinter>);

QLibrary* engineModule = nullptr;
std::optional<bool> rootForTests;

bool runningAsRoot() {
  if (rootForTests) return *rootForTests;
#ifdef Q_OS_LINUX
  return geteuid() == 0;
#else
  return false;
#endif
}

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
  if (!engineCanStart()) {
    qCWarning(lcWebPage) << "web engine not started: run as root with its sandbox on";
    return nullptr;
  }
  const OpenFn fn = resolveOpen();
  return fn ? fn(parent, url, std::move(onLoaded)) : nullptr;
}

bool print(QWidget* view, std::shared_ptr<QPrinter> printer) {
  if (!engineModule || !view || !printer) return false;
  static const auto fn = reinterpret_cast<PrintFn>(engineModule->resolve("kestrovaPrintWebPage"));
  return fn && fn(view, std::move(printer));
}

bool printing(const QWidget* view) { return view && view->property("kestrovaPrinting").toBool(); }

void release(QWidget* view) {
  if (!view) return;
  if (!printing(view)) {
    delete view;
    return;
  }
  // Deleted with its page, the view would take the printer the engine's print thread still
  // paints into; it waits for the end on its own instead.
  view->hide();
  view->setParent(nullptr);
  QObject::connect(view, SIGNAL(printFinished(bool)), view, SLOT(deleteLater()));
}

bool engineCanStart() {
  if (!runningAsRoot()) return true;
  // The engine reads the same variable as set or not, whatever its value.
  if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return true;
  // The engine's own flags; the program's arguments do not reach it.
  return qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ', Qt::SkipEmptyParts).contains(QStringLiteral("--no-sandbox"));
}

void setRunningAsRootForTests(std::optional<bool> root) { rootForTests = root; }

}  // namespace webpage
