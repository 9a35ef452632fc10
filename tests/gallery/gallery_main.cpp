// Writes PNGs of the screens, rendered against the demo backend.
//   kestrova_gallery [--out DIR] [--only NAME] [--part K/N]
// --part renders every N-th shot starting at K, so CTest can run the parts side by side.
// Every shot is also checked for layout faults, which fail the run; with the environment variable
// KESTROVA_GALLERY_LAYOUT_REPORT set they are only listed.

#include "gallery/gallery.h"

#include "core/api_client.h"
#include "ui/navigator.h"
#include "core/preferences.h"
#include "ui/ui_components.h"
#include "features/startup/store_manager_app.h"
#include "support/demo_backend.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>
#include <QCoro/QCoroTask>

namespace {
QList<GalleryShot>& shots() {
  static QList<GalleryShot> s;
  return s;
}

void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // No event loop runs here, so widgets handed to deleteLater() would linger on screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(2);
  }
}
}  // namespace

GalleryRegistrar::GalleryRegistrar(QList<GalleryShot> list) { shots().append(std::move(list)); }

int main(int argc, char** argv) {
  qputenv("KESTROVA_NO_KEYCHAIN", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("KestrovaGallery"));
  StoreManagerApp::configureApplication();

  QString outDir = QStringLiteral("gallery");
  QString only;
  int part = 0, parts = 1;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--out") && i + 1 < args.size()) outDir = args[++i];
    if (args[i] == QLatin1String("--only") && i + 1 < args.size()) only = args[++i];
    if (args[i] == QLatin1String("--part") && i + 1 < args.size()) {
      const QStringList kn = args[++i].split(QLatin1Char('/'));
      if (kn.size() == 2) {
        part = kn[0].toInt();
        parts = std::max(1, kn[1].toInt());
      }
    }
  }
  QDir().mkpath(outDir);
  QTextStream out(stdout);

  DemoBackend backend;
  if (!backend.start()) {
    out << "gallery: the demo backend did not start\n";
    return 1;
  }
  QTemporaryDir prefsDir;
  Preferences::instance().useFileForTests(prefsDir.filePath(QStringLiteral("prefs.ini")));
  ApiClient::setBaseUrl(backend.apiUrl());

  int written = 0;
  int layoutFaults = 0;
  int index = -1;
  for (const GalleryShot& shot : shots()) {
    if (!only.isEmpty() && !shot.name.startsWith(only)) continue;
    if (++index % parts != part) continue;
    QList<QSize> windows;
    for (int width : shot.widths) windows.append(QSize(width, width <= 480 ? 860 : 820));
    windows.append(shot.sizes);
    for (int i = 0; i < windows.size(); ++i) {
      const int width = windows[i].width();
      const bool sized = i >= shot.widths.size();
      Preferences::instance().clear();
      if (shot.signedIn && !backend.signIn()) {
        out << "gallery: sign-in to the demo backend failed\n";
        return 1;
      }
      auto* window = new QWidget;
      window->setLayoutDirection(Qt::RightToLeft);
      window->setAttribute(Qt::WA_DontShowOnScreen, false);
      auto* layout = new QVBoxLayout(window);
      layout->setContentsMargins(0, 0, 0, 0);
      auto* nav = new Navigator(window);
      layout->addWidget(nav);
      GalleryContext g;
      g.width = width;
      g.height = windows[i].height();
      g.window = window;
      g.navigator = nav;
      window->resize(g.width, g.height);
      window->show();
      QWidget* target = shot.build(g);
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < 4000) {
        settle(50);
        if (shot.ready && shot.ready(window)) break;
        if (!shot.ready && t.elapsed() > 1200) break;
      }
      settle(1200);  // pictures, fades and entrance animations
      if (shot.after) {
        shot.after(g);
        settle(700);
      }
      const QString path = sized ? QStringLiteral("%1/%2-%3x%4.png").arg(outDir, shot.name).arg(width).arg(g.height)
                                 : QStringLiteral("%1/%2-%3.png").arg(outDir, shot.name).arg(width);
      // What the picture shows is also checked: text that does not fit, widgets reaching out of
      // their parent, pages that scroll sideways. A finding is looked at again after a pause (and the
      // picture taken after it), so a count-up or a fade still running is not taken for a fault.
      QList<QWidget*> roots{window};
      if (target && target->window() != window) roots << target->window();
      auto findFaults = [&roots] {
        QStringList found;
        for (QWidget* root : roots) found << testutil::clippedWidgets(root) + testutil::sidewaysScrollBars(root);
        return found;
      };
      QStringList faults = findFaults();
      if (!faults.isEmpty()) {
        settle(1500);
        faults = findFaults();
      }
      for (const QString& fault : faults)
        out << "gallery: layout fault in " << QFileInfo(path).completeBaseName() << ": " << fault << "\n";
      layoutFaults += int(faults.size());
      if (testutil::grabToPng(target ? target : window, path)) {
        ++written;
        out << "gallery: " << path << "\n";
      }
      out.flush();
      delete window;
      clearToastHistory();
      settle(50);
    }
  }
  out << "gallery: " << written << " pictures\n";
  if (layoutFaults > 0) {
    out << "gallery: " << layoutFaults << " layout faults\n";
    return qEnvironmentVariableIsSet("KESTROVA_GALLERY_LAYOUT_REPORT") ? 0 : 1;
  }
  return 0;
}
