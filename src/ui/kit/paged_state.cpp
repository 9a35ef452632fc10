/*
 * Resets a list's load flags together with its model, whose clear() drops the end row.
 */
#include "ui/kit/paged_state.h"

#include "ui/kit/paged_rows.h"

namespace pagedrows {

void LoadState::restart(PagedRowsModel* model) {
  ++generation;
  loading = true;
  loadingMore = false;
  model->clear();
  page = 1;
  hasMore = true;
  moreFailed = false;
  message.reset();
}

}  // namespace pagedrows
