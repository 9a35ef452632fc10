#pragma once
// Small parts the invoice entries draw with: text lines, dividers, boxes, scrolling columns and
// the emptying of layouts whose parts are placed again.

#include <QColor>
#include <QMargins>
#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QLayout;
class QScrollArea;
class QVBoxLayout;

#include <QList>
#include <QWidget>

class QBoxLayout;

namespace entryui {

// Parts in rows of as many `cell`-wide cells as the width holds (at least one), sharing each row's
// width, each at most `maxWidth` wide when given.
class WrapRow final : public QWidget {
 public:
  WrapRow(const QList<QWidget*>& parts, int cell, int maxWidth = 0, int spacing = 10);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void place(int perRow);
  QList<QWidget*> m_parts;
  QGridLayout* m_grid;
  int m_cell;
  int m_perRow = 0;
};

// Parts side by side while the row is at least `breakAt` wide, one above the other below that.
// A null part is a stretch; `share`: the parts share the width equally.
class BreakingRow final : public QWidget {
 public:
  BreakingRow(const QList<QWidget*>& parts, int breakAt, bool share = true, int spacing = 10);
  // When what the parts show changes (the entries of a drop-down).
  void setBreakAt(int breakAt);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QBoxLayout* m_row;
  int m_breakAt;
};

// A plain-text line in a colour, size and weight, at the reading start.
QLabel* line(const QString& text, const QColor& color, int px, int weight, bool wrap = true);
QFrame* divider();
// "لا توجد منتجات مطابقة" in the middle of a space at least `height` high, in place of the grid.
QLabel* noProductsLabel(int px, int weight, int height);
// A white box with a 1 px border and radius 12.
QFrame* rowBox(const QString& objectName);
// A vertical scrolling column without a sideways bar; `column` receives its layout. `finger`: a
// drag anywhere scrolls it (touch screens).
QScrollArea* scrollColumn(QVBoxLayout** column, const QMargins& margins, bool finger = false);
// Empties a layout of parts built for it; they go later (a row's own button may be the one whose
// click is being handled).
void discardLayout(QLayout* layout);

}  // namespace entryui
