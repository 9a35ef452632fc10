#include "ui/entry/entry_panels.h"

#include "ui/entry/entry_parts.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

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
    for (QWidget* w : c.pinned) holder->addWidget(w);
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
