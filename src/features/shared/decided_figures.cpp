/*
 * Tells, from the collection a decided write was sent to, which derived figures it touches. The
 * tests keep no state, so a screen can combine them in its own filter.
 */
#include "features/shared/decided_figures.h"

#include "core/collections.h"
#include "ui/kit/write_road.h"

namespace figures {

bool changesDues(const kit::Decision& d) {
  return d.in(collections::posSales()) || d.in(collections::posPurchases()) || d.in(collections::installments());
}

bool changesStock(const kit::Decision& d) {
  return d.in(collections::posSales()) || d.in(collections::posPurchases()) || d.in(collections::installmentInvoices());
}

// Reuses changesDues, so a collection added there counts here as well.
bool changesStoreFigures(const kit::Decision& d) {
  return changesDues(d) || d.in(collections::dues()) || d.in(collections::stocks()) || d.in(collections::products()) ||
         d.in(collections::orders()) || d.in(collections::customers()) || d.in(collections::parties()) ||
         d.in(collections::incomes()) || d.in(collections::expenses()) || d.in(collections::branches()) ||
         d.in(collections::currencies()) || d.in(collections::business());
}

}  // namespace figures
