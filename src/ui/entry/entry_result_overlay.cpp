/*
 * Covers the window with a dimmed layer and keeps a card centred on it until an action, a press
 * beside the card or Escape ends it. The static open() fills the card and then shows the overlay;
 * each of those endings goes through done(), which reports the action's number and closes the
 * overlay, and closing deletes it. place() sets the geometry at opening and again whenever the
 * window is resized.
 */
#include "ui/entry/entry_result_overlay.h"

#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

EntryResultOverlay::EntryResultOverlay(QWidget* context, const QString& name, QFrame* card, int maxWidth)
    : QWidget(context->window()), m_card(card), m_maxWidth(maxWidth) {
  setObjectName(name);
  setAttribute(Qt::WA_DeleteOnClose);
  setLayoutDirection(Qt::RightToLeft);
  setFocusPolicy(Qt::StrongFocus);
  m_card->setParent(this);
  // No layout of the window holds the overlay, so it watches the window's resizes to keep covering
  // it.
  parentWidget()->installEventFilter(this);
}

EntryResultOverlay* EntryResultOverlay::open(QWidget* context, const QString& name, QFrame* card, int maxWidth,
                                             const QMargins& padding, int spacing, const QList<QWidget*>& lines,
                                             const QList<QPushButton*>& actions, bool actionsAtEnd) {
  auto* dialog = new EntryResultOverlay(context, name, card, maxWidth);
  QBoxLayout* row = nullptr;
  fill(card, padding, spacing, lines, actions, actionsAtEnd, [dialog](int i) { dialog->done(i); }, &row);
  if (!actionsAtEnd) dialog->setActions(row);
  dialog->open();
  return dialog;
}

void EntryResultOverlay::fill(QWidget* card, const QMargins& padding, int spacing, const QList<QWidget*>& lines,
                              const QList<QPushButton*>& actions, bool actionsAtEnd, const std::function<void(int)>& pressed,
                              QBoxLayout** rowOut) {
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(padding);
  col->setSpacing(spacing);
  for (QWidget* l : lines) col->addWidget(l);
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
  row->setSpacing(8);
  if (actionsAtEnd) row->addStretch(1);
  for (int i = 0; i < actions.size(); ++i) {
    row->addWidget(actions[i]);
    // With `card` as context the connection ends with the card, so `pressed` cannot run after it
    // is gone.
    QObject::connect(actions[i], &QPushButton::clicked, card, [pressed, i] { pressed(i); });
  }
  col->addLayout(row);
  if (rowOut) *rowOut = row;
}

void EntryResultOverlay::open() {
  place();
  show();
  raise();
  setFocus();
}

void EntryResultOverlay::done(int action) {
  // Another press or key may come before the overlay is deleted; it must not report a second
  // action.
  if (m_done) return;
  m_done = true;
  hide();
  if (onFinished) onFinished(action);
  close();
}

void EntryResultOverlay::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 110)); }

void EntryResultOverlay::mousePressEvent(QMouseEvent* e) {
  // Presses that the card's own widgets leave unhandled arrive here too, hence the test against
  // its area.
  if (!m_card->geometry().contains(e->position().toPoint())) done(0);
}

void EntryResultOverlay::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape)
    done(0);
  else
    QWidget::keyPressEvent(e);
}

bool EntryResultOverlay::eventFilter(QObject* o, QEvent* e) {
  if (o == parentWidget() && e->type() == QEvent::Resize) place();
  return QWidget::eventFilter(o, e);
}

void EntryResultOverlay::place() {
  setGeometry(parentWidget()->rect());
  const int w = std::min(width() - 32, m_maxWidth);
  m_card->setFixedWidth(w);
  if (m_actions) {
    // Gaps plus preferred button widths: three 100 px buttons 8 px apart need 316 px. In a 368 px
    // card with 20 px padding each side, 328 px are free and they stay side by side; a fourth
    // needs 424 px, so they stack.
    int needed = m_actions->spacing() * (m_actions->count() - 1);
    for (int i = 0; i < m_actions->count(); ++i)
      if (QWidget* b = m_actions->itemAt(i)->widget()) needed += b->sizeHint().width();
    const QMargins pad = m_card->layout() ? m_card->layout()->contentsMargins() : QMargins();
    m_actions->setDirection(needed <= w - pad.left() - pad.right() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  }
  // The layout must take in the new width and direction before adjustSize() reads a height from
  // it, or the card is centred by a stale height.
  if (m_card->layout()) m_card->layout()->activate();
  m_card->adjustSize();
  m_card->move((width() - w) / 2, (height() - m_card->height()) / 2);
}
