#pragma once
// Where a list that its screen loads page by page stands: the page asked next, whether more are
// left, the load out and the failure shown. A refresh starts a new generation: the answer to a
// load started before it is dropped.

#include <QString>
#include <optional>

class PagedRowsModel;

namespace pagedrows {

struct LoadState {
  bool loading = true;
  bool loadingMore = false;
  bool hasMore = true;
  bool moreFailed = false;  // the last further page failed: the end of the rows offers a retry
  int page = 1;
  std::optional<QString> message;
  int generation = 0;

  // A refresh: a new generation from the first page, no rows left in `model`, no failure; loading.
  void restart(PagedRowsModel* model);
  // Whether coming to the end of the rows asks for the next page. Not after a further page
  // failed: only its retry asks again, or every wheel step at the end would send the page again.
  bool asksAtEnd() const { return !loading && !loadingMore && hasMore && !moreFailed; }
};

}  // namespace pagedrows
