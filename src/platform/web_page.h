#pragma once
// A view of a web page. The web engine lives in a module of its own, loaded the first time a page
// opens: the engine and the graphics stack it pulls in weigh tens of megabytes that most runs of
// the app never use.

#include <QUrl>
#include <functional>

class QWidget;

namespace webpage {
// A view child of `parent` loading `url`; `onLoaded` gets whether the page loaded. nullptr when the
// engine module cannot be loaded (the caller says so to the user).
QWidget* open(QWidget* parent, const QUrl& url, std::function<void(bool)> onLoaded);
// Whether the engine module has been loaded in this run.
bool engineLoaded();
}  // namespace webpage
