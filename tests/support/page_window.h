#pragma once
// Windows holding a page stack, the way the shell holds its screens, for driving screens in tests.

#include "support/test_server.h"
#include "ui/navigator.h"

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <memory>

class DemoBackend;
namespace kit { class ListPage; }

namespace testutil {

// A list screen shown on a page stack against the demo backend, and its list page.
struct ListScene {
  Navigator* nav = nullptr;
  DemoBackend* backend = nullptr;
  QPointer<QWidget> screen;
  kit::ListPage* page() const;
  bool idle() const;  // the page stands and no load of it is out
  const Json& rows() const;
};

struct PageWindow {
  std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
  Navigator* nav = nullptr;
  // Shown at `size`; with Qt::LayoutDirectionAuto the window takes the application's direction.
  explicit PageWindow(QSize size = {900, 800}, Qt::LayoutDirection direction = Qt::LayoutDirectionAuto);
};

// A page stack shown as a window of its own at `size`.
std::unique_ptr<Navigator> shownNavigator(QSize size);

// A loopback server the app talks to (fresh settings) and a page stack shown at `size`.
struct ServedNavigator {
  TestServer server;
  std::unique_ptr<Navigator> window;
  explicit ServedNavigator(QSize size);
  QWidget* root() const { return window.get(); }
};

// Shows `page` as the only page of `nav`, a window of its own at `size`; returns the page.
template <typename Page>
Page* showPage(Navigator& nav, QSize size, Page* page) {
  nav.resize(size);
  nav.replaceAll(page);
  nav.QWidget::show();
  return page;
}

}  // namespace testutil
