/*
 * Fills a screen with one ListPage; `screen` must have no layout yet and, as parent, deletes the
 * page.
 */
#include "ui/kit/list_screen.h"

#include "ui/kit/list_page.h"

#include <QVBoxLayout>

namespace kit {

ListPage* fillWithListPage(QWidget* screen, ListConfig config) {
  auto* outer = new QVBoxLayout(screen);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* page = new ListPage(std::move(config), screen);
  outer->addWidget(page);
  return page;
}

}  // namespace kit
