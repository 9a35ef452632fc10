#include "ui/entry/entry_panels.h"

#include "ui/entry/entry_parts.h"
#include "ui/ui_components.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
void collectInLayout(QLayout* layout, QList<QWidget*>& out);

// The controls of `w` in reading order: a control itself, else what its layout holds (then any
// child widget the layout does not hold, in the order they were made). Hidden ones are kept in
// their place: Tab passes over them until they show.
void collectControls(QWidget* w, QList<QWidget*>& out) {
  if (!w) return;
  if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
    collectControls(scroll->widget(), out);
    return;
  }
  if (w->focusPolicy() & Qt::TabFocus) {
    if (!w->focusProxy()) out.append(w);
    return;
  }
  if (qobject_cast<QAbstractScrollArea*>(w)) return;
  const qsizetype before = out.size();
  QList<QWidget*> held;
  if (w->layout()) {
    collectInLayout(w->layout(), out);
    for (qsizetype i = before; i < out.size(); ++i) held.append(out[i]);
  }
  for (QObject* o : w->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child || child->isWindow() || (w->layout() && w->layout()->indexOf(child) >= 0)) continue;
    bool inside = false;
    for (QWidget* h : held) inside = inside || h == child || child->isAncestorOf(h);
    if (!inside) collectControls(child, out);
  }
}

void collectInLayout(QLayout* layout, QList<QWidget*>& out) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (!item) continue;
    if (QWidget* w = item->widget())
      collectControls(w, out);
    else if (QLayout* l = item->layout())
      collectInLayout(l, out);
  }
}
}  // namespace

namespace entryui {
void tabInReadingOrder(QWidget* root) {
  QList<QWidget*> controls;
  collectControls(root, controls);
  for (qsizetype i = 1; i < controls.size(); ++i) QWidget::setTabOrder(controls[i - 1], controls[i]);
}
}  // namespace entryui

EntryPanels::EntryPanels(QList<QWidget*> parts, QWidget* parent) : QWidget(parent), m_parts(std::move(parts)) {
  auto* holder = new QVBoxLayout(this);
  holder->setContentsMargins(0, 0, 0, 0);
}

EntryPanels::~EntryPanels() {
  for (QWidget* w : m_parts)
    if (w && !w->parent()) delete w;
}

void EntryPanels::place(const QList<Column>& columns, const QList<QWidget*>& top, const QMargins& margins, int spacing,
                        const QMargins& topMargins, const QList<QWidget*>& below) {
  // The parts leave the old page before it goes.
  for (QWidget* w : m_parts) w->setParent(nullptr);
  delete m_page;
  m_page = new QWidget;
  auto* page = new QVBoxLayout(m_page);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  if (!top.isEmpty()) {
    auto* above = new QVBoxLayout;
    above->setContentsMargins(topMargins);
    above->setSpacing(10);
    for (QWidget* w : top) above->addWidget(w);
    page->addLayout(above);
  }
  auto* row = new QHBoxLayout;
  row->setContentsMargins(margins);
  row->setSpacing(spacing);
  for (const Column& c : columns) {
    QVBoxLayout* col = nullptr;
    auto* holder = new QVBoxLayout;
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(10);
    if (c.scroll) {
      holder->addWidget(entryui::scrollColumn(&col, c.margins, c.finger), 1);
    } else {
      col = new QVBoxLayout;
      col->setContentsMargins(c.margins);
      holder->addLayout(col, 1);
    }
    col->setSpacing(c.spacing);
    if (!c.pinned.isEmpty()) {
      // Outside a card the pinned parts keep the column's sides and foot.
      auto* pinned = new QVBoxLayout;
      pinned->setSpacing(10);
      if (!c.card) pinned->setContentsMargins(c.margins.left(), 0, c.margins.right(), c.margins.bottom());
      for (QWidget* w : c.pinned) pinned->addWidget(w);
      holder->addLayout(pinned);
    }
    if (c.card)
      row->addWidget(glassCard(holder, QMargins(), QMargins(12, 12, 12, 12), 12), c.stretch);
    else
      row->addLayout(holder, c.stretch);
    for (int i = 0; i < c.parts.size(); ++i) col->addWidget(c.parts[i], i == c.grow ? 1 : 0);
    if (c.trailing) col->addSpacing(c.trailing);
    if (c.grow < 0) col->addStretch(1);
  }
  page->addLayout(row, 1);
  for (QWidget* w : below) {
    page->addSpacing(10);
    page->addWidget(w);
  }
  layout()->addWidget(m_page);
  // Parts moved into the new page come back visible; the others stay out of sight.
  for (QWidget* w : m_parts)
    if (w->parent()) w->show();
}
