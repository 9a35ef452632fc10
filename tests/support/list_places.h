#pragma once
// Where a kit list's view stands, for tests of its place: the record at the top of the view and
// how far into it the view's top lies, whatever the body (painted rows or cards).

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kit {
class ListPage;
}

namespace testutil {

struct TopOfView {
  qint64 id = 0;  // 0: the top of the list is in view, or no row has a readable id
  int into = 0;
  bool operator==(const TopOfView&) const = default;
};
TopOfView topOfView(kit::ListPage* page);
// Scrolls so that the row `index` of the rows shown stands at the top of the view, `into` pixels
// into it, and waits for the view to settle there; false when it did not.
[[nodiscard]] bool putAtTop(kit::ListPage* page, int index, int into);
// The requests of `log` (as DemoBackend::requests() gives them) that begin with `prefix`.
int countStarting(const QStringList& log, const QString& prefix);

}  // namespace testutil
