/*
 * Shows a cart as a column of rows rebuilt from scratch by each setRows() call, with texts and
 * quantities fetched through callbacks that are used during the call and not kept. The buttons
 * report taps as signals carrying the row's index at build time, so after lines are added or
 * removed the rows must be built again before an index can be relied on. The height is summed
 * along the way for rowsHeight().
 */
#include "ui/entry/entry_cart_view.h"

#include "ui/entry/entry_fields.h"
#include "ui/entry/entry_parts.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

EntryCartView::EntryCartView(CartRowLook look, QWidget* parent) : QWidget(parent), m_look(std::move(look)) {
  m_rows = new QVBoxLayout(this);
  m_rows->setContentsMargins(0, 0, 0, 0);
  m_rows->setSpacing(m_look.rowSpacing);
}

void EntryCartView::setRows(int count, const std::function<void(QVBoxLayout*, int)>& texts,
                            const std::function<QString(int)>& qty) {
  // Later: a row's own button may be the one whose click led here.
  entryui::discardLayout(m_rows);
  m_height = 0;
  // Without an emptyLabel function an empty cart shows nothing and its height stays 0.
  if (count == 0 && m_look.emptyLabel) {
    QLabel* empty = m_look.emptyLabel(m_look.emptyText);
    m_rows->addWidget(empty);
    m_height = empty->sizeHint().height();
  }
  for (int i = 0; i < count; ++i) {
    if (i > 0 && m_look.dividers && !m_look.boxed) {
      QFrame* d = entryui::divider();
      if (!m_look.dividerStyle.isEmpty()) d->setStyleSheet(m_look.dividerStyle);
      m_rows->addWidget(d);
      m_height += 1;
    }
    QWidget* row = buildRow(i, texts, qty(i));
    m_rows->addWidget(row);
    // Spacing counts between rows only: three boxed rows of 50 with a rowSpacing of 8 give 50 + 58
    // + 58 = 166.
    m_height += row->sizeHint().height() + (i > 0 ? m_look.rowSpacing : 0);
  }
}

QWidget* EntryCartView::buildRow(int i, const std::function<void(QVBoxLayout*, int)>& texts, const QString& qtyText) {
  QWidget* row = nullptr;
  // Editable is tested first, so a look that is also boxed gets the button and not the box.
  if (m_look.editable) {
    auto* button = new QPushButton;
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton#%1 { border: none; background: transparent; text-align: right; }").arg(m_look.rowName));
    connect(button, &QPushButton::clicked, this, [this, i] { Q_EMIT editTapped(i); });
    row = button;
  } else if (m_look.boxed) {
    row = entryui::rowBox(m_look.rowName);
  } else {
    row = new QWidget;
  }
  row->setObjectName(m_look.rowName);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(m_look.margins);
  // A negative spacing keeps the style's default.
  if (m_look.spacing >= 0) h->setSpacing(m_look.spacing);
  auto* column = new QVBoxLayout;
  column->setSpacing(m_look.textSpacing);
  texts(column, i);
  h->addLayout(column, 1);

  auto button = [this](const QString& icon, const QColor& color, const QString& tip, const QString& name) {
    QToolButton* b = entryui::iconButton(icon, color, tip, m_look.iconSize);
    if (!name.isEmpty()) b->setObjectName(name);
    return b;
  };
  QToolButton* minus = button(QStringLiteral("remove"), m_look.minusColor, QStringLiteral("إنقاص"), m_look.minusName);
  QToolButton* plus = button(QStringLiteral("add"), m_look.plusColor, QStringLiteral("زيادة"), m_look.plusName);
  QToolButton* del = button(QStringLiteral("delete"), Palette::danger, QStringLiteral("حذف"), m_look.deleteName);
  QLabel* q = plainLabel(qtyText);
  q->setObjectName(m_look.qtyName);
  q->setAlignment(Qt::AlignCenter);
  q->setMinimumWidth(m_look.qtyMinWidth);
  q->setStyleSheet(m_look.qtyStyle);
  connect(minus, &QToolButton::clicked, this, [this, i] { Q_EMIT minusTapped(i); });
  connect(plus, &QToolButton::clicked, this, [this, i] { Q_EMIT plusTapped(i); });
  connect(del, &QToolButton::clicked, this, [this, i] { Q_EMIT removeTapped(i); });
  if (m_look.stacked) {
    auto* controls = new QVBoxLayout;
    // The default of 2 applies only beside the quantity, with 0 above the delete button; another
    // value, say 6, is used both ways.
    controls->setSpacing(m_look.controlSpacing == 2 ? 0 : m_look.controlSpacing);
    auto* qtyRow = new QHBoxLayout;
    qtyRow->setSpacing(m_look.controlSpacing);
    for (QWidget* w : {static_cast<QWidget*>(minus), static_cast<QWidget*>(q), static_cast<QWidget*>(plus)}) qtyRow->addWidget(w);
    controls->addLayout(qtyRow);
    controls->addWidget(del, 0, Qt::AlignHCenter);
    h->addLayout(controls);
  } else {
    for (QWidget* w : {static_cast<QWidget*>(minus), static_cast<QWidget*>(q), static_cast<QWidget*>(plus)}) h->addWidget(w);
    // Sends the same signal as a click on the row itself; the stacked arrangement has no such
    // button.
    if (m_look.editable) {
      QToolButton* edit = button(QStringLiteral("edit"), Palette::information, QStringLiteral("تعديل"), {});
      connect(edit, &QToolButton::clicked, this, [this, i] { Q_EMIT editTapped(i); });
      h->addWidget(edit);
    }
    h->addWidget(del);
  }
  if (m_look.editable) {
    // QPushButton takes its size hint from its own text and icon, not from a layout inside it, so
    // the height the contents need is set here, once all of them are in the layout.
    row->setMinimumHeight(h->sizeHint().height());
    // A button keeps to its own height: a line of texts that wraps on a narrow row needs more.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  return row;
}
