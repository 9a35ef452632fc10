#pragma once
// The cards of a long list, built as widgets only for the rows in view and near it. Every other row
// stands as room of its height (its own once its card was built at this width, else the mean of
// those built), so the scroll range covers every row from the start: the scroll bar reaches the last
// row in one drag, and a list of thousands of rows holds a few dozen widgets however far it is
// scrolled. Cards in a column take their own heights; tiles in a grid all take one from the width.
//
// The column sits in the content of a scroll area (with whatever else that content holds). When
// rows above the view change height (a card built where only an estimate stood), the view moves
// with them, so the rows in view stay where they are.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QScrollBar;

namespace kit {

class CardColumn final : public QWidget {
  Q_OBJECT
 public:
  // The card of row `index`; nullptr leaves the row out (no room, no spacing).
  using Build = std::function<QWidget*(int index)>;
  // What names a row across loads (its record's id); nullopt when nothing does.
  using KeyOf = std::function<std::optional<qint64>(int index)>;

  CardColumn(Build build, KeyOf keyOf, QWidget* parent = nullptr);

  // The scroll area whose content holds this column: its view says which rows get cards.
  void setScrollArea(QScrollArea* area);
  // Cards at their own heights, `spacing` apart.
  void setColumn(int spacing);
  // Tiles, `columns(width)` to a line, as wide ÷ high as `aspect(columns)`, `spacing` apart.
  void setGrid(std::function<int(int width)> columns, std::function<double(int columns)> aspect, int spacing);
  bool grid() const { return bool(m_columns); }

  // Where the view stands: the row at its top, that row's key, and how far below the row's top
  // the view's top lies. nullopt while the column's top is in view.
  struct Place {
    int row;
    std::optional<qint64> key;
    int into;
  };
  std::optional<Place> place();
  // New rows: every card goes (heights measured stay with their rows' keys). With `keepRow` the
  // view shows that row at its top, `into` pixels into it; else it stays where it is.
  void reset(int count, int keepRow = -1, int into = 0);
  // The view shows `row` at its top, `into` pixels into it.
  void keep(int row, int into);
  // Rows added at the end; with `rebuildAll` every card is built again too (marks changed).
  void append(int count, bool rebuildAll = false);
  // Every card built again over the same rows (what a card shows changed), the place kept.
  void rebuild();
  int count() const { return m_count; }
  // The card of `row` while it is built, else nullptr.
  QWidget* cardAt(int row) const;
  // Where `row` starts in the column (an estimate until its card was built).
  int rowTop(int row);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  struct Anchor {
    int row;
    int into;
  };
  struct Row {
    int height = -1;  // measured at m_width; -1 not yet
    bool empty = false;  // its builder gave no card
    std::optional<qint64> key;  // kept with a measured height, to find it again after a reset
    QPointer<QWidget> card;
  };

  // Builds the cards after the events of the moment: a flood of scroll steps builds once.
  void schedule();
  void pass();
  void build(int row);
  int measure(QWidget* card) const;
  void dropCard(int row);
  void dropAllCards();
  void dropCardsKeepingPlace();
  void forgetHeights();
  void setHeight(int row, int height);
  void placeCards();
  // The column's layout in rows: the start of each, the room of those not built, the total.
  void refreshTops();
  int estimate() const;
  int extentOf(int row) const;
  int totalHeight();
  int rowAtY(int y);
  std::optional<Anchor> anchorAt(int viewTop);
  int tileWidth() const;
  int tileHeight() const;
  int columnsNow() const;
  int viewHeight() const;
  // Lets the scroll area take the column's new height at once.
  void settleArea();

  Build m_build;
  KeyOf m_keyOf;
  // The area holds the column, so it outlives it; while the area is destroyed its viewport still
  // has events for the column, which looks at the viewport alone then.
  QScrollArea* m_area = nullptr;
  QPointer<QWidget> m_viewport;
  QPointer<QScrollBar> m_bar;
  int m_spacing = 12;
  std::function<int(int)> m_columns;  // set: a grid
  std::function<double(int)> m_aspect;

  int m_count = 0;
  std::vector<Row> m_rows;
  std::vector<int> m_built;  // rows with a card, in no order
  std::vector<int> m_tops;   // m_tops[i]: where row i starts; m_tops[count]: the end
  bool m_topsDirty = true;
  qint64 m_measuredSum = 0;
  int m_measured = 0;
  int m_width = -1;  // the width the heights were measured at
  int m_minWidth = 0;
  int m_total = 0;   // the height the column last asked for

  bool m_due = false;
  bool m_inPass = false;
  bool m_atEnd = false;  // the user scrolled to the very end: it stays in view as heights settle
  std::optional<Anchor> m_keep;  // a place to keep over a reset or a rebuild
};

}  // namespace kit
