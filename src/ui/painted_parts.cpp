/*
 * Keeps one log of what was painted, filled only while a Recording lives. A Box puts its card on a
 * stack, control() and text() append a Part tagged with the innermost box of their painter, and
 * Recording::parts() hands out the log. The state is shared by all painters and has no lock, so it
 * belongs to one thread.
 */
#include "ui/painted_parts.h"

#include <QFontMetricsF>
#include <QPainter>

namespace painted {

namespace {

struct OpenBox {
  QPainter* painter;
  QRect box;
};

struct State {
  int recordings = 0;
  QList<Part> parts;
  QList<OpenBox> boxes;
};

State& state() {
  static State s;
  return s;
}

// Painting on a pixmap or another device that is no widget gives nullptr, and such parts are not
// reported.
QWidget* widgetOf(QPainter* painter) { return painter ? dynamic_cast<QWidget*>(painter->device()) : nullptr; }

// The box the next part goes to: the innermost one open on this painter, else the whole widget.
QRect currentBox(QPainter* painter, const QWidget* widget) {
  const auto& boxes = state().boxes;
  for (auto it = boxes.crbegin(); it != boxes.crend(); ++it)
    if (it->painter == painter) return it->box;
  return widget->rect();
}

}  // namespace

Box::Box(QPainter* painter, const QRect& box) {
  if (state().recordings == 0 || !widgetOf(painter)) return;
  // Mapped now, because the painter may be moved again before the box's parts are reported.
  state().boxes.append({painter, painter->worldTransform().mapRect(box)});
  m_open = true;
}

Box::~Box() {
  // Only a box that was pushed pops one. This relies on boxes closing in reverse order; the list
  // is already empty if the last Recording ended first.
  if (m_open && !state().boxes.isEmpty()) state().boxes.removeLast();
}

void control(QPainter* painter, const QRectF& rect, const QString& name) {
  if (state().recordings == 0) return;
  QWidget* widget = widgetOf(painter);
  if (!widget) return;
  Part part;
  part.widget = widget;
  part.box = currentBox(painter, widget);
  part.rect = painter->worldTransform().mapRect(rect).toAlignedRect();
  part.name = name;
  state().parts.append(part);
}

void text(QPainter* painter, const QRectF& room, int flags, const QString& shown) {
  if (state().recordings == 0 || shown.trimmed().isEmpty()) return;
  QWidget* widget = widgetOf(painter);
  if (!widget) return;
  // Where the ink goes, laid out as drawText() lays it out; larger than the room when it is cut.
  const QRectF ink = QFontMetricsF(painter->font()).boundingRect(room, flags & ~int(Qt::TextDontClip), shown);
  Part part;
  part.widget = widget;
  part.box = currentBox(painter, widget);
  part.rect = painter->worldTransform().mapRect(ink).toAlignedRect();
  part.room = painter->worldTransform().mapRect(room).toAlignedRect();
  part.name = shown;
  part.text = true;
  state().parts.append(part);
}

// Recordings nest on one shared log: only the outermost starts it afresh, and only the last to go
// clears it.
Recording::Recording() {
  if (state().recordings++ == 0) state().parts.clear();
}

Recording::~Recording() {
  if (--state().recordings == 0) {
    state().parts.clear();
    state().boxes.clear();
  }
}

QList<Part> Recording::parts() const { return state().parts; }

}  // namespace painted
