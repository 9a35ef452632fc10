#pragma once
// The page of an entry's parts, built again for each arrangement (one scrolling column on narrow
// windows, columns side by side on wide ones): the parts move from one arrangement to the next
// and stay alive; the panels delete the parts no arrangement holds when they go.

#include <QList>
#include <QMargins>
#include <QWidget>

class EntryPanels final : public QWidget {
 public:
  struct Column {
    QList<QWidget*> parts;
    int stretch = 1;
    bool scroll = true;   // the column scrolls; else `grow` takes the spare height
    QMargins margins;
    int trailing = 0;     // space under the last part
    int grow = -1;
    int spacing = 10;
    bool card = false;         // the column sits in a card
    QList<QWidget*> pinned;    // under the scrolling parts, always in view
    bool finger = false;       // a drag anywhere scrolls it
  };
  explicit EntryPanels(QList<QWidget*> parts, QWidget* parent = nullptr);
  ~EntryPanels() override;
  // `top` parts over the columns, which sit side by side `spacing` apart; `below` parts under
  // them, always in view.
  void place(const QList<Column>& columns, const QList<QWidget*>& top = {}, const QMargins& margins = {},
             int spacing = 0, const QMargins& topMargins = {}, const QList<QWidget*>& below = {});

 private:
  QList<QWidget*> m_parts;
  QWidget* m_page = nullptr;
};

namespace entryui {
// Tab goes through the controls under `root` in the order the screen reads: along its layouts,
// start to end and top to bottom, into scroll areas. Parts moved between arrangements (and the
// widgets made after them) would otherwise sit at the end of the window's chain.
void tabInReadingOrder(QWidget* root);
}  // namespace entryui
