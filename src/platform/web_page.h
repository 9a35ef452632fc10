#pragma once
// A view of a web page. The web engine lives in a module of its own, loaded the first time a page
// opens: the engine and the graphics stack it pulls in weigh tens of megabytes that most runs of
// the app never use.

#include <QUrl>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace webpage {
// A view child of `parent` loading `url`; `onLoaded` gets whether the page loaded. nullptr when the
// engine cannot start here or its module cannot be loaded (the caller says so to the user).
QWidget* open(QWidget* parent, const QUrl& url, std::function<void(bool)> onLoaded);
// Prints the page of a view that `open` made; the view reports the end with its
// printFinished(bool) signal. False when the view is no page of the engine.
bool print(QWidget* view, QPrinter* printer);
// Whether the engine module has been loaded in this run.
bool engineLoaded();
// Whether the engine may start in this process. Run as root on Linux, the engine ends the whole
// process unless its sandbox was switched off for the run (QTWEBENGINE_DISABLE_SANDBOX, or
// --no-sandbox in QTWEBENGINE_CHROMIUM_FLAGS); the app never switches it off.
bool engineCanStart();
// Tests stand in for the user the process runs as (nullopt: the real one).
void setRunningAsRootForTests(std::optional<bool> root);
}  // namespace webpage
