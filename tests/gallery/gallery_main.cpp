// Writes PNGs of the screens, rendered against the demo backend.
//   kestrova_gallery [--out DIR] [--only NAME] [--part K/N] [--sizes WxH,...]
// --part renders every N-th shot starting at K, so CTest can run the parts side by side.
// --sizes adds windows of those sizes to every shot (a look at laptop screens while working).
// Every shot is also checked for layout faults, which fail the run; with the environment variable
// KESTROVA_GALLERY_LAYOUT_REPORT set they are only listed.

#include "gallery/gallery.h"

#include "core/api_client.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "core/preferences.h"
#include "ui/ui_components.h"
#include "features/startup/store_manager_app.h"
#include "support/bundled_fonts.h"
#include "support/demo_backend.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QAbstractAnimation>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QCoro/QCoroTask>

namespace {
QList<GalleryShot>& shots() {
  static QList<GalleryShot> s;
  return s;
}

// Runs the event loop for `ms` without spinning (the parts share two cores), then the deleteLater()s:
// no event loop runs between the gallery's steps, so deleted widgets would linger on screen.
void settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Animations under the windows that run to an end (fades, count-ups, slides, scrolls) are taken
// to it at once: the picture shows where they end, and waiting for them only costs time. One that
// loops for ever is left to the grabs. True when there was one.
bool finishAnimations(const QList<QPointer<QWidget>>& roots) {
  QList<QPointer<QAbstractAnimation>> running;
  for (const QPointer<QWidget>& root : roots) {
    if (!root) continue;
    for (QAbstractAnimation* a : root->findChildren<QAbstractAnimation*>())
      if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0 && a->totalDuration() >= 0 && !a->group())
        running << a;
  }
  for (const QPointer<QAbstractAnimation>& a : running)
    if (a && a->state() == QAbstractAnimation::Running)
      a->setCurrentTime(a->direction() == QAbstractAnimation::Forward ? a->totalDuration() : 0);
  return !running.isEmpty();
}

// Work that will change the picture: a request or a picture load out, a job on the thread pool,
// an animation that was still running.
bool busy(const QList<QPointer<QWidget>>& roots) {
  if (finishAnimations(roots)) return true;
  if (ApiClient::requestsInFlight() > 0) return true;
  return QThreadPool::globalInstance()->activeThreadCount() > 0;
}

// The windows as they look now, drawn as QWidget::grab() draws them. A visible spinner turns for as
// long as it is shown, so its square is blanked: a screen that shows one for good (the splash) is
// quiet once the rest stands still. The pictures are drawn into `into`, whose images are kept from
// grab to grab: a new window-sized image each time costs the sanitizer's allocator a fresh mapping
// whose every page faults in and is filled, a fifth of the gallery's processor time.
void grabAll(const QList<QPointer<QWidget>>& roots, QList<QImage>& into) {
  int n = 0;
  for (const QPointer<QWidget>& root : roots) {
    if (!root) continue;
    const qreal dpr = root->devicePixelRatioF();
    const QSize size = (QSizeF(root->size()) * dpr).toSize();
    if (into.size() <= n) into.append(QImage());
    QImage& image = into[n++];
    if (image.size() != size || image.devicePixelRatio() != dpr) {
      image = QImage(size, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(dpr);
    }
    image.fill(Qt::transparent);
    root->render(&image, QPoint(), QRegion(),
                 QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    QPainter p(&image);  // in the widgets' own coordinates, whatever the pixel ratio
    for (Spinner* spinner : root->findChildren<Spinner*>()) {
      if (!spinner->isVisibleTo(root)) continue;
      p.fillRect(QRect(spinner->mapTo(root.data(), QPoint(0, 0)), spinner->size()), Qt::magenta);
    }
  }
  into.resize(n);
}

// Grabs taken this far apart while waiting for the window to be quiet.
constexpr int kGrabEveryMs = 40;
// How often `ready` is asked, and for how long at most.
constexpr int kPollMs = 15;
constexpr int kReadyCapMs = 4000;
// How long the picture must stay the same with nothing busy, with and without a `ready` predicate:
// longer than the short delays screens take before they move on their own (a list asks for its
// next page 60 ms after rows that do not fill it, a conversation scrolls down after 120 ms).
constexpr int kStableMs = 160;
constexpr int kStableWithoutReadyMs = 400;
// A spinner that never stops must not hold a shot up for ever.
constexpr int kQuietCapMs = 2500;
// A layout fault is looked at again once the window was quiet for this long, and no sooner than
// the pause.
constexpr int kFaultStableMs = 400;
constexpr int kFaultCapMs = 2500;
constexpr int kFaultPauseMs = 1500;

// Waits until the windows are quiet: nothing busy, and the same picture in every grab for
// `stableMs` (a spinner, a blinking caret's first blink or a timer-driven change shows as a
// different grab). False when `capMs` ran out first: something keeps moving, like a spinner that
// never stops.
bool waitQuiet(const QList<QPointer<QWidget>>& roots, int stableMs, int capMs) {
  QElapsedTimer t;
  t.start();
  // Two sets of pictures, the last grab's and this one's, kept for the whole run (see grabAll).
  static QList<QImage> last, now;
  qint64 stableSince = -1;
  while (t.elapsed() < capMs) {
    settle(kGrabEveryMs);
    if (busy(roots)) {
      stableSince = -1;
      continue;
    }
    grabAll(roots, now);
    if (stableSince >= 0 && now == last) {
      if (t.elapsed() - stableSince >= stableMs) return true;
    } else {
      std::swap(last, now);
      stableSince = t.elapsed();
    }
  }
  return false;
}
}  // namespace

GalleryRegistrar::GalleryRegistrar(QList<GalleryShot> list) { shots().append(std::move(list)); }

namespace {
DemoBackend*& backendSlot() {
  static DemoBackend* backend = nullptr;
  return backend;
}
}  // namespace

DemoBackend* galleryBackend() { return backendSlot(); }

namespace {
QString& currentShot() {
  static QString name;
  return name;
}
int& missedSteps() {
  static int n = 0;
  return n;
}
}  // namespace

bool galleryStep(bool happened, const char* what) {
  if (!happened) {
    ++missedSteps();
    QTextStream(stdout) << "gallery: step missed in " << currentShot() << ": " << what << "\n";
  }
  return happened;
}

int main(int argc, char** argv) {
  qputenv("KESTROVA_NO_KEYCHAIN", "1");
  testutil::useBundledFontsOnly();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("KestrovaGallery"));
  StoreManagerApp::configureApplication();

  QString outDir = QStringLiteral("gallery");
  QString only;
  QList<QSize> extraSizes;
  int part = 0, parts = 1;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--out") && i + 1 < args.size()) outDir = args[++i];
    if (args[i] == QLatin1String("--only") && i + 1 < args.size()) only = args[++i];
    if (args[i] == QLatin1String("--sizes") && i + 1 < args.size()) {
      for (const QString& size : args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList wh = size.split(QLatin1Char('x'));
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0) extraSizes << QSize(wh[0].toInt(), wh[1].toInt());
      }
    }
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
  backendSlot() = &backend;
  QTemporaryDir prefsDir;
  Preferences::instance().useFileForTests(prefsDir.filePath(QStringLiteral("prefs.ini")));
  ApiClient::setBaseUrl(backend.apiUrl());

  // One sign-in serves every shot: each starts from the same signed-in preferences (a sign-in costs
  // the backend a password hash). A shot that left another token behind makes the next one sign in
  // afresh.
  struct Session {
    QString token, business, user;
  } session;
  const QString tokenKey = QStringLiteral("token"), businessKey = QStringLiteral("business_id"),
                userKey = QStringLiteral("user_id");

  // KESTROVA_GALLERY_TIMING set: where each shot spent its time.
  const bool timing = qEnvironmentVariableIsSet("KESTROVA_GALLERY_TIMING");
  int written = 0;
  int layoutFaults = 0;
  int index = -1;
  for (const GalleryShot& shot : shots()) {
    if (!only.isEmpty() && !shot.name.startsWith(only)) continue;
    if (++index % parts != part) continue;
    QList<QSize> windows;
    for (int width : shot.widths) windows.append(QSize(width, width <= 480 ? 860 : 820));
    windows.append(shot.sizes);
    for (const QSize& size : std::as_const(extraSizes))
      if (!windows.contains(size)) windows.append(size);
    for (int i = 0; i < windows.size(); ++i) {
      const int width = windows[i].width();
      const bool sized = i >= shot.widths.size();
      QElapsedTimer shotClock;
      shotClock.start();
      Preferences::instance().clear();
      // Each shot is a session of its own: nothing a shot left unanswered marks the next one, and
      // no shot's shortened time-out carries over.
      kit::forgetOutcomes();
      ApiClient::setTimeouts(0);
      if (shot.signedIn && session.token.isEmpty()) {
        if (!backend.signIn()) {
          out << "gallery: sign-in to the demo backend failed\n";
          return 1;
        }
        Preferences& prefs = Preferences::instance();
        session = {prefs.text(tokenKey), prefs.text(businessKey), prefs.text(userKey)};
      } else if (shot.signedIn) {
        Preferences& prefs = Preferences::instance();
        prefs.setText(tokenKey, session.token);
        if (!session.business.isEmpty()) prefs.setText(businessKey, session.business);
        if (!session.user.isEmpty()) prefs.setText(userKey, session.user);
        ApiClient::getClient(true);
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
      const QString name = QStringLiteral("%1-%2").arg(shot.name).arg(width);
      currentShot() = name;
      QWidget* target = shot.build(g);
      QList<QPointer<QWidget>> roots{window};
      if (target && target->window() != window) roots << target->window();
      const qint64 setupMs = shotClock.elapsed();
      QElapsedTimer t;
      t.start();
      if (shot.ready) {
        do settle(kPollMs);
        while (!shot.ready(window) && t.elapsed() < kReadyCapMs);
      }
      const qint64 readyMs = t.elapsed();
      // Without a predicate, the quiet window is longer: it must outlast a request that starts
      // from a timer once the screen is up.
      bool quiet = waitQuiet(roots, shot.ready ? kStableMs : kStableWithoutReadyMs, kQuietCapMs);
      if (shot.after) {
        shot.after(g);
        if (target && target->window() != window && !roots.contains(target->window())) roots << target->window();
        quiet = waitQuiet(roots, kStableMs, kQuietCapMs) && quiet;
      }
      if (!quiet) out << "gallery: " << name << " was still moving when taken\n";
      const qint64 takenMs = t.elapsed();
      const QString path = sized ? QStringLiteral("%1/%2-%3x%4.png").arg(outDir, shot.name).arg(width).arg(g.height)
                                 : QStringLiteral("%1/%2-%3.png").arg(outDir, shot.name).arg(width);
      // What the picture shows is also checked: text that does not fit, widgets reaching out of
      // their parent, pages that scroll sideways, and inside painted cards and rows the texts and
      // controls they report (cut, outside their card, drawn over each other). A finding is looked at again after a pause (and the
      // picture taken after it), so anything still settling is not taken for a fault.
      auto findFaults = [&roots] {
        QStringList found;
        for (QWidget* root : roots)
          if (root)
            found << testutil::clippedWidgets(root) + testutil::sidewaysScrollBars(root) + testutil::paintedFaults(root);
        return found;
      };
      QStringList faults = findFaults();
      if (!faults.isEmpty()) {
        // Looked at again once quiet for longer, and at least after the pause it always had.
        QElapsedTimer again;
        again.start();
        waitQuiet(roots, kFaultStableMs, kFaultCapMs);
        if (again.elapsed() < kFaultPauseMs) settle(int(kFaultPauseMs - again.elapsed()));
        faults = findFaults();
      }
      for (const QString& fault : faults)
        out << "gallery: layout fault in " << QFileInfo(path).completeBaseName() << ": " << fault << "\n";
      layoutFaults += int(faults.size());
      const qint64 checkedMs = t.elapsed();
      if (testutil::grabToPng(target ? target : window, path)) {
        ++written;
        out << "gallery: " << path << "\n";
      }
      const qint64 writtenMs = t.elapsed();
      delete window;
      clearToastHistory();
      settle(10);
      if (shot.signedIn && Preferences::instance().text(tokenKey) != session.token) session = {};
      if (timing)
        out << "gallery: timing " << name << " setup " << setupMs << " ms, ready " << readyMs << " ms, quiet "
            << takenMs - readyMs << " ms, checks " << checkedMs - takenMs << " ms, png " << writtenMs - checkedMs
            << " ms, all " << shotClock.elapsed() << " ms\n";
      out.flush();
    }
  }
  out << "gallery: " << written << " pictures\n";
  if (missedSteps() > 0) {
    out << "gallery: " << missedSteps() << " steps missed\n";
    return 1;
  }
  if (layoutFaults > 0) {
    out << "gallery: " << layoutFaults << " layout faults\n";
    return qEnvironmentVariableIsSet("KESTROVA_GALLERY_LAYOUT_REPORT") ? 0 : 1;
  }
  return 0;
}
