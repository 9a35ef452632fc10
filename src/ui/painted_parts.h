#pragma once
// Self-painted widgets and delegates say what they drew, so the layout check can see inside them:
// a text cut by its room, a control drawn outside its card, a price under a quantity bar.
//
//   painted::Box card(p, rowRect);                    // the parts below belong to this row
//   drawBidiText(p, nameRect, flags, name);           // texts are reported by the drawing itself
//   painted::control(p, minusRect, "-");              // controls, bars and badges by their painter
//
// Nothing is kept unless a check records (painted::Recording); then every report is one append.

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;
class QRectF;

namespace painted {

struct Part {
  QPointer<QWidget> widget;  // what was painted on (a view's viewport for a delegate)
  QRect box;                 // the card or row it belongs to, in the widget's coordinates
  QRect rect;                // where it lies: a control's rectangle, a text's ink
  QRect room;                // texts: the rectangle the text was given
  QString name;              // a control's name, or the text
  bool text = false;
};

// While one lives, parts reported on `painter` belong to `box` (boxes nest; the innermost wins).
class Box {
 public:
  Box(QPainter* painter, const QRect& box);
  ~Box();
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

 private:
  bool m_open = false;
};

// A control, bar, badge or picture drawn at `rect`.
void control(QPainter* painter, const QRectF& rect, const QString& name);
// A text drawn into `room` with `flags` (drawBidiText reports its own).
void text(QPainter* painter, const QRectF& room, int flags, const QString& shown);

// Collects every part reported while it lives (the check paints the window meanwhile).
class Recording {
 public:
  Recording();
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  QList<Part> parts() const;
};

}  // namespace painted
