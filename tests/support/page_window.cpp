/*
 * Builds shown windows around a page stack and looks up the list page of a screen on one. `idle`
 * is false while no list page exists, but `rows` goes through the page unchecked, so call it only
 * once the page stands.
 */
#include "support/page_window.h"

#include "support/widget_helpers.h"
#include "ui/kit/list_page.h"

#include <QVBoxLayout>

namespace testutil {

kit::ListPage* ListScene::page() const { return screen ? screen->findChild<kit::ListPage*>() : nullptr; }
bool ListScene::idle() const { return page() && !page()->list()->loading(); }
const Json& ListScene::rows() const { return page()->list()->allRows(); }

PageWindow::PageWindow(QSize size, Qt::LayoutDirection direction) {
  if (direction != Qt::LayoutDirectionAuto) widget->setLayoutDirection(direction);
  auto* layout = new QVBoxLayout(widget.get());
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout gives it to `widget` as a child, so `nav` dangles once that window is gone.
  nav = new Navigator;
  layout->addWidget(nav);
  widget->resize(size);
  widget->show();
}

std::unique_ptr<Navigator> shownNavigator(QSize size) {
  auto nav = std::make_unique<Navigator>();
  nav->resize(size);
  nav->QWidget::show();
  return nav;
}

ServedNavigator::ServedNavigator(QSize size) {
  resetApp(&server);
  window = shownNavigator(size);
}

}  // namespace testutil
