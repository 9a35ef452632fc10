#pragma once
// A view of a web page. The web engine lives in a module of its own, loaded the first time a page
// opens: the engine and the graphics stack it pulls in weigh tens of megabytes that most runs of
// the app never use.

#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace webpage {
// A view child of `parent` loading `url`; `onLoaded` gets whether the page loaded. nullptr when the
// engine cannot start here or its module cannot be loaded (the caller says so to the user).
QWidget* open(QWidget* parent, const QUrl& url, std::function<void(bool)> onLoaded);
// Prints the page of a view that `open` made; the view reports the end with its
// printFinished(bool) signal and keeps `printer` until then. False when the view is no page of
// the engine or is printing already.
bool print(QWidget* view, std::shared_ptr<QPrinter> printer);
// Whether a print of the view is under way.
bool printing(const QWidget* view);
// Lets go of a view whose page is closing: a view still printing leaves its parent, hidden, and
// is deleted once its print ends (the engine paints into the printer until then); any other is
// deleted now.
void release(QWidget* view);
// Whether the engine may start in this process. Run as root on Linux, the engine ends the whole
// process unless its sandbox was switched off for the run (QTWEBENGINE_DISABLE_SANDBOX, or
// --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS); the app never switches it off.
bool engineCanStart();
// Tests stand in for the user the process runs as (nullopt: the real one).
void setRunningAsRootForTests(std::optional<bool> root);
}  // namespace webpage
