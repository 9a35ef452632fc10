// The web engine's side of the web page view, built as a module the app loads on first use.

#include <QPrinter>
#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <memory>

extern "C" Q_DECL_EXPORT QWidget* kestrovaOpenWebPage(QWidget* parent, const QUrl& url,
                                                      std::function<void(bool)> onLoaded) {
  auto* view = new QWebEngineView(parent);
  QObject::connect(view, &QWebEngineView::loadFinished, view, std::move(onLoaded));
  view->load(url);
  return view;
}

extern "C" Q_DECL_EXPORT bool kestrovaPrintWebPage(QWidget* view, std::shared_ptr<QPrinter> printer) {
  auto* page = qobject_cast<QWebEngineView*>(view);
  if (!page || !printer || page->property("kestrovaPrinting").toBool()) return false;
  // The engine paints into the printer on a thread of its own until it reports the end: the view
  // keeps the printer until then, whoever else lets go of it.
  page->setProperty("kestrovaPrinting", true);
  auto done = std::make_shared<QMetaObject::Connection>();
  *done = QObject::connect(page, &QWebEngineView::printFinished, page, [page, printer, done](bool) mutable {
    QObject::disconnect(*done);
    printer.reset();
    page->setProperty("kestrovaPrinting", false);
  });
  page->print(printer.get());
  return true;
}
