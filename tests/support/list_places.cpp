/*
 * Reads and sets the place of a list whose body is either a QListView or a column of cards. Both
 * reduce to the same pair, a record id and the pixels into it, so putAtTop can scroll either body
 * and then compare with what topOfView reads back.
 */
#include "support/list_places.h"

#include "support/widget_helpers.h"
#include "ui/kit/card_column.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/remote_list.h"

#include <QAbstractScrollArea>
#include <QListView>
#include <QScrollBar>
#include <QStringList>

namespace testutil {

TopOfView topOfView(kit::ListPage* page) {
  // The top of rows that begin past the list's first page is a place like any other.
  const auto firstRow = [page]() -> TopOfView {
    // With no earlier rows to load, the top reads as {0, 0}; otherwise it is named by the first
    // row held.
    if (!page->list()->hasEarlier() || page->list()->count() == 0) return {};
    return {kit::idOf(json::at(page->list()->rows(), 0)).value_or(0), 0};
  };
  if (QListView* view = page->view()) {
    if (view->verticalScrollBar()->value() <= 0) return firstRow();
    const QModelIndex top = view->indexAt(QPoint(view->viewport()->width() / 2, 0));
    if (!top.isValid()) return {};
    // visualRect is in viewport coordinates, so a row cut by the upper edge has a negative top:
    // -30 gives an `into` of 30.
    return {kit::idOf(json::at(page->list()->rows(), std::size_t(top.row()))).value_or(0), -view->visualRect(top).top()};
  }
  auto* column = qobject_cast<kit::CardColumn*>(page->rowsContainer());
  const std::optional<kit::CardColumn::Place> place = column ? column->place() : std::nullopt;
  if (!place) return firstRow();
  if (!place->key) return {};
  return {*place->key, place->into};
}

bool putAtTop(kit::ListPage* page, int index, int into) {
  const std::optional<qint64> id = kit::idOf(json::at(page->list()->rows(), std::size_t(index)));
  if (!id) return false;
  QScrollBar* bar = page->scrollArea()->verticalScrollBar();
  if (QListView* view = page->view()) {
    view->scrollTo(view->model()->index(index, 0), QAbstractItemView::PositionAtTop);
    // The row's top is on the edge after scrollTo; adding `into` counts on a bar that moves in
    // pixels.
    bar->setValue(bar->value() + into);
  } else {
    auto* column = qobject_cast<kit::CardColumn*>(page->rowsContainer());
    if (!column) return false;
    // Rows above it stand as guesses until their cards are built: set again until it holds.
    if (!waitUntil([&] {
          bar->setValue(column->y() + column->rowTop(index) + into);
          QCoreApplication::processEvents();
          return topOfView(page) == TopOfView{*id, into};
        }))
      return false;
  }
  // The bar clamps its value, so a row too near the end of the list cannot reach the top and this
  // ends false.
  return waitUntil([&] { return topOfView(page) == TopOfView{*id, into}; });
}

int countStarting(const QStringList& log, const QString& prefix) {
  int n = 0;
  for (const QString& line : log)
    if (line.startsWith(prefix)) ++n;
  return n;
}

}  // namespace testutil
