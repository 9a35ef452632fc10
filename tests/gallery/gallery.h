#pragma once
// The gallery renders screens to PNG against the demo backend so we can see what a store manager
// sees. Each area adds one file here that registers its shots:
//
//   static GalleryRegistrar shots({
//     {"pos_sale", [](GalleryContext& g) { return g.inShell("pos_tab"); }},
//     {"login_error", [](GalleryContext& g) { ... }, {1280}, [](QWidget* w) { return ready(w); }},
//   });
//
// The gallery starts the demo backend, signs the demo user in, builds each shot in a window of
// each width, waits until `ready` holds (or 4 s) and then until the window is quiet (no request or
// picture load out, no job on the thread pool, the same picture in grabs a short while apart; 2.5 s
// at most), runs `after` and waits for quiet again, and writes gallery/<name>-<width>.png.
// Animations that end (fades, count-ups) are taken straight to their end; spinners are left out of
// the comparison. A shot without `ready` must stand still for longer before it is taken.
//
// Every shot is checked for layout faults (testutil::clippedWidgets, sidewaysScrollBars and
// paintedFaults): widgets see their own size, and what self-painted cards and delegates draw is
// seen through what they report (ui/painted_parts.h): a painter that draws a text or a control
// must report it, or the check cannot tell a price hidden under a bar.

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

class Navigator;

struct GalleryContext {
  int width = 1280;
  int height = 820;
  QWidget* window = nullptr;  // the top-level window the shot lives in
  Navigator* navigator = nullptr;  // the window's page stack; push pages onto it
};

struct GalleryShot {
  QString name;
  // Builds the content and puts it on g.navigator (push or replaceAll). May return a widget to
  // grab instead of the whole window (nullptr: the window).
  std::function<QWidget*(GalleryContext& g)> build;
  QList<int> widths = {1280, 900, 400};
  std::function<bool(QWidget* window)> ready;  // optional
  // Optional step after `ready`: open a sheet, type, click... before the grab.
  std::function<void(GalleryContext& g)> after;
  bool signedIn = true;  // false: the preference store is cleared first
  // Further windows of a given height, written as <name>-<width>x<height>.png.
  QList<QSize> sizes = {};
};

// The sizes of a store's laptop screens, for sheets and forms that must fit them.
inline const QList<QSize> kLaptopSizes = {{1366, 768}, {1024, 768}};

// The demo backend the shots run against (to set a fault for one shot; clear it before the grab).
class DemoBackend;
DemoBackend* galleryBackend();

// A step of a shot that must happen for its picture to show what the shot is named after (a sheet
// opened, a save held, a page loaded): one that did not fails the run, naming the shot and `what`.
// Gives `happened` back, so the shot can stop there.
bool galleryStep(bool happened, const char* what);

struct GalleryRegistrar {
  explicit GalleryRegistrar(QList<GalleryShot> shots);
};
