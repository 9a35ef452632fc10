#pragma once
// What a decided write (see kit::followDecisions) changes beyond the list it was sent to: the
// figures that screens make of several lists. A screen that shows such figures reads again on
// these as well as on its own list (which a list page follows by itself).

namespace kit { struct Decision; }

namespace figures {

// A sale, a purchase, an instalment invoice or payment: what a party owes or is owed (its dues,
// its balance on the parties list, the dues report). A collection is the dues' own list.
bool changesDues(const kit::Decision& d);
// A sale, a purchase or an instalment invoice: what the products they carry hold in stock. A batch
// is the stock's own list.
bool changesStock(const kit::Decision& d);
// Anything the store's figures are made of (the main dashboard): dues and collections, stock,
// products, orders, customers and parties, incomes and expenses, branches, the store's currency
// and settings.
bool changesStoreFigures(const kit::Decision& d);

}  // namespace figures
