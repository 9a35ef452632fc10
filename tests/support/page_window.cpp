#include "support/page_window.h"

#include "support/widget_helpers.h"

#include <QVBoxLayout>

namespace testutil {

PageWindow::PageWindow(QSize size, Qt::LayoutDirection direction) {
  if (direction != Qt::LayoutDirectionAuto) widget->setLayoutDirection(direction);
  auto* layout = new QVBoxLayout(widget.get());
  layout->setContentsMargins(0, 0, 0, 0);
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
