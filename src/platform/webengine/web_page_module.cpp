// The web engine's side of the web page view, built as a module the app loads on first use.

#include <QUrl>
#include <QWebEngineView>
#include <functional>

extern "C" Q_DECL_EXPORT QWidget* kestrovaOpenWebPage(QWidget* parent, const QUrl& url,
                                                      std::function<void(bool)> onLoaded) {
  auto* view = new QWebEngineView(parent);
  QObject::connect(view, &QWebEngineView::loadFinished, view, std::move(onLoaded));
  view->load(url);
  return view;
}
