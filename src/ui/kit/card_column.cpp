#include "ui/kit/card_column.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QWidgetItem>

#include <algorithm>
#include <utility>

namespace kit {

namespace {
// Cards are built this far past each edge of the view at least (a view's height when it is taller),
// so a scroll step finds them there; those three times as far go.
constexpr int kNearBy = 400;
// The room a row takes before any card was measured.
constexpr int kFirstGuess = 80;
}  // namespace

CardColumn::CardColumn(Build build, KeyOf keyOf, QWidget* parent)
    : QWidget(parent), m_build(std::move(build)), m_keyOf(std::move(keyOf)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CardColumn::setScrollArea(QScrollArea* area) {
  m_area = area;
  m_viewport = area->viewport();
  m_bar = area->verticalScrollBar();
  connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) {
    if (m_inPass) return;
    m_atEnd = m_bar->maximum() > 0 && value >= m_bar->maximum();
    m_keep.reset();
    schedule();
  });
  m_viewport->installEventFilter(this);
}

void CardColumn::setColumn(int spacing) {
  m_columns = {};
  m_aspect = {};
  m_spacing = spacing;
  forgetHeights();
  rebuild();
}

void CardColumn::setGrid(std::function<int(int)> columns, std::function<double(int)> aspect, int spacing) {
  m_columns = std::move(columns);
  m_aspect = std::move(aspect);
  m_spacing = spacing;
  forgetHeights();
  rebuild();
}

std::optional<CardColumn::Place> CardColumn::place() {
  if (!m_bar || m_count == 0) return std::nullopt;
  const std::optional<Anchor> at = anchorAt(m_bar->value() - y());
  if (!at) return std::nullopt;
  // The key stored when the card was built: the rows may already be new ones (a reset is on its
  // way), so they are not asked.
  return Place{at->row, m_rows[std::size_t(at->row)].key, at->into};
}

void CardColumn::reset(int count, int keepRow, int into) {
  // Heights measured at this width stay with the records they belong to: the rows come back
  // (a refresh) mostly the same, and the scroll range should not jump.
  QHash<qint64, int> known;
  for (const Row& row : m_rows)
    if (row.height >= 0 && row.key) known.insert(*row.key, row.height);
  dropAllCards();
  m_count = std::max(0, count);
  m_rows.assign(std::size_t(m_count), Row{});
  m_measuredSum = 0;
  m_measured = 0;
  m_minWidth = 0;
  m_topsDirty = true;
  m_atEnd = false;
  m_keep.reset();
  if (!known.isEmpty() && m_keyOf && !grid()) {
    for (int i = 0; i < m_count; ++i) {
      const std::optional<qint64> key = m_keyOf(i);
      if (!key) continue;
      const auto it = known.constFind(*key);
      if (it == known.constEnd()) continue;
      m_rows[std::size_t(i)].key = key;
      setHeight(i, *it);
    }
  }
  if (keepRow >= 0 && keepRow < m_count) m_keep = Anchor{keepRow, std::max(0, into)};
  pass();
}

void CardColumn::keep(int row, int into) {
  if (row < 0 || row >= m_count) return;
  m_keep = Anchor{row, std::max(0, into)};
  m_atEnd = false;
  pass();
}

void CardColumn::append(int count, bool rebuildAll) {
  if (count <= 0 && !rebuildAll) return;
  if (rebuildAll) dropCardsKeepingPlace();
  m_count += std::max(0, count);
  m_rows.resize(std::size_t(m_count));
  m_topsDirty = true;
  // What came is below the end the user reached: the view stays on the rows it shows.
  m_atEnd = false;
  pass();
}

void CardColumn::rebuild() {
  dropCardsKeepingPlace();
  pass();
}

void CardColumn::dropCardsKeepingPlace() {
  if (m_bar && !m_keep && !m_atEnd) {
    refreshTops();
    m_keep = anchorAt(m_bar->value() - y());
  }
  dropAllCards();
  for (Row& row : m_rows) row.empty = false;
  m_minWidth = 0;
  m_topsDirty = true;
}

QWidget* CardColumn::cardAt(int row) const {
  if (row < 0 || row >= m_count) return nullptr;
  return m_rows[std::size_t(row)].card;
}

int CardColumn::rowTop(int row) {
  refreshTops();
  return m_tops[std::size_t(std::clamp(row, 0, m_count))];
}

QSize CardColumn::sizeHint() const { return {std::max(m_minWidth, 100), m_total}; }

QSize CardColumn::minimumSizeHint() const { return {m_minWidth, m_total}; }

// ----- building ----------------------------------------------------------------------------------

void CardColumn::schedule() {
  if (m_due) return;
  m_due = true;
  QMetaObject::invokeMethod(this, &CardColumn::pass, Qt::QueuedConnection);
}

void CardColumn::pass() {
  m_due = false;
  if (m_inPass) return;
  const QScopedValueRollback<bool> inPass(m_inPass, true);
  if (width() != m_width) {
    // Heights belong to a width: those of the cards built are measured again, the rest guessed.
    forgetHeights();
    m_width = width();
    for (int row : m_built)
      if (QWidget* card = m_rows[std::size_t(row)].card) setHeight(row, measure(card));
  }
  if (!m_bar || !m_viewport || !parentWidget()) {
    placeCards();
    return;
  }
  QScrollBar* bar = m_bar;
  const int viewH = viewHeight();
  const int nearBy = std::max(viewH, kNearBy);
  const int trailing = std::max(0, parentWidget()->height() - y() - height());
  std::optional<Anchor> anchor = std::exchange(m_keep, std::nullopt);
  const bool asked = anchor.has_value();
  int viewTop = bar->value() - y();
  refreshTops();
  if (!anchor && !m_atEnd) anchor = anchorAt(viewTop);

  // Cards for the rows near the view; each built may move where the view's rows are, so again
  // until none is missing.
  for (int round = 0; round < 8 && m_count > 0; ++round) {
    refreshTops();
    if (m_atEnd) viewTop = totalHeight() + trailing - viewH;
    else if (anchor) viewTop = m_tops[std::size_t(anchor->row)] + anchor->into;
    const int first = rowAtY(viewTop - nearBy);
    const int last = rowAtY(viewTop + viewH + nearBy);
    bool built = false;
    for (int r = first; r <= last; ++r) {
      const Row& row = m_rows[std::size_t(r)];
      if (row.card || row.empty) continue;
      build(r);
      built = true;
    }
    if (!built) break;
  }
  refreshTops();

  // Cards far from the view go; one holding the focus stays.
  const int keepFrom = viewTop - 3 * nearBy;
  const int keepTo = viewTop + viewH + 3 * nearBy;
  QWidget* focus = QApplication::focusWidget();
  for (std::size_t i = 0; i < m_built.size();) {
    const int r = m_built[i];
    QWidget* card = m_rows[std::size_t(r)].card;
    const bool far = m_tops[std::size_t(r) + 1] < keepFrom || m_tops[std::size_t(r)] > keepTo;
    if (card && far && !(focus && card->isAncestorOf(focus))) {
      dropCard(r);  // takes it out of m_built
      continue;
    }
    ++i;
  }
  placeCards();

  const int total = totalHeight();
  if (total != m_total) {
    m_total = total;
    updateGeometry();
    settleArea();
  }
  if (m_atEnd) {
    bar->setValue(bar->maximum());
  } else if (anchor) {
    const int wanted = y() + viewTop;
    const int target = std::clamp(wanted, bar->minimum(), bar->maximum());
    if (bar->value() != target) bar->setValue(target);
    // A place asked for that the rows do not reach yet (the page below is on its way) is taken
    // once they do, unless the user scrolls first.
    if (asked && wanted > bar->maximum()) m_keep = anchor;
  }
}

void CardColumn::build(int r) {
  Row& row = m_rows[std::size_t(r)];
  QWidget* card = m_build ? m_build(r) : nullptr;
  if (!card) {
    row.empty = true;
    m_topsDirty = true;
    return;
  }
  card->setParent(this);
  card->show();
  row.card = card;
  if (!row.key && m_keyOf) row.key = m_keyOf(r);
  m_built.push_back(r);
  if (!grid()) m_minWidth = std::max(m_minWidth, QWidgetItem(card).minimumSize().width());
  setHeight(r, measure(card));
}

int CardColumn::measure(QWidget* card) const {
  if (grid()) return tileHeight();
  card->ensurePolished();  // a style sheet's margins and borders count
  QWidgetItem item(card);
  const int w = std::max(width(), m_minWidth);
  return item.hasHeightForWidth() ? item.heightForWidth(w) : item.sizeHint().height();
}

void CardColumn::dropCard(int r) {
  Row& row = m_rows[std::size_t(r)];
  delete row.card.data();
  row.card = nullptr;
  m_built.erase(std::remove(m_built.begin(), m_built.end(), r), m_built.end());
}

void CardColumn::dropAllCards() {
  for (int r : m_built)
    if (r < m_count) delete m_rows[std::size_t(r)].card.data();
  m_built.clear();
  for (Row& row : m_rows) row.card = nullptr;
}

void CardColumn::forgetHeights() {
  for (Row& row : m_rows) row.height = -1;
  m_measuredSum = 0;
  m_measured = 0;
  m_width = -1;
  m_topsDirty = true;
}

void CardColumn::setHeight(int r, int height) {
  Row& row = m_rows[std::size_t(r)];
  if (row.height == height) return;
  if (row.height >= 0) {
    m_measuredSum -= row.height;
    --m_measured;
  }
  row.height = height;
  if (height >= 0) {
    m_measuredSum += height;
    ++m_measured;
  }
  m_topsDirty = true;
}

void CardColumn::placeCards() {
  refreshTops();
  const int w = width();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int cols = columnsNow();
  const int tw = grid() ? tileWidth() : 0;
  for (int r : m_built) {
    QWidget* card = m_rows[std::size_t(r)].card;
    if (!card) continue;
    QRect rect;
    if (grid()) {
      const int c = r % cols;
      // Right to left: the first tile of a line sits at the right edge.
      const int x = rtl ? w - (c + 1) * tw - c * m_spacing : c * (tw + m_spacing);
      rect = QRect(x, m_tops[std::size_t(r)], tw, tileHeight());
    } else {
      rect = QRect(0, m_tops[std::size_t(r)], std::max(w, m_minWidth), std::max(0, extentOf(r) - m_spacing));
    }
    QWidgetItem item(card);
    item.setGeometry(rect);
  }
}

// ----- where rows are ----------------------------------------------------------------------------

int CardColumn::estimate() const {
  if (grid()) return tileHeight();
  return m_measured > 0 ? int(m_measuredSum / m_measured) : kFirstGuess;
}

int CardColumn::extentOf(int r) const {
  const Row& row = m_rows[std::size_t(r)];
  if (row.empty) return 0;
  return (row.height >= 0 ? row.height : estimate()) + m_spacing;
}

void CardColumn::refreshTops() {
  if (!m_topsDirty && m_tops.size() == std::size_t(m_count) + 1) return;
  m_tops.resize(std::size_t(m_count) + 1);
  if (grid()) {
    const int cols = columnsNow();
    const int line = tileHeight() + m_spacing;
    for (int r = 0; r <= m_count; ++r) m_tops[std::size_t(r)] = (r / cols) * line;
    // The end is that of the last line, however full it is.
    if (m_count > 0) m_tops[std::size_t(m_count)] = ((m_count + cols - 1) / cols) * line;
  } else {
    int top = 0;
    for (int r = 0; r < m_count; ++r) {
      m_tops[std::size_t(r)] = top;
      top += extentOf(r);
    }
    m_tops[std::size_t(m_count)] = top;
  }
  m_topsDirty = false;
}

int CardColumn::totalHeight() {
  refreshTops();
  // No spacing after the last row.
  return std::max(0, m_tops[std::size_t(m_count)] - (m_count > 0 ? m_spacing : 0));
}

int CardColumn::rowAtY(int y) {
  refreshTops();
  if (m_count == 0) return 0;
  // The first row whose end lies below y.
  const auto it = std::upper_bound(m_tops.begin() + 1, m_tops.end(), y);
  return std::clamp(int(it - m_tops.begin()) - 1, 0, m_count - 1);
}

std::optional<CardColumn::Anchor> CardColumn::anchorAt(int viewTop) {
  // While the column's top is in view the rows hang from it.
  if (viewTop <= 0 || m_count == 0) return std::nullopt;
  const int r = rowAtY(viewTop);
  return Anchor{r, viewTop - m_tops[std::size_t(r)]};
}

int CardColumn::columnsNow() const { return grid() ? std::max(1, m_columns(width())) : 1; }

int CardColumn::tileWidth() const {
  const int cols = columnsNow();
  return std::max(1, (width() - (cols - 1) * m_spacing) / cols);
}

int CardColumn::tileHeight() const {
  const double aspect = m_aspect ? m_aspect(columnsNow()) : 1.0;
  return std::max(1, int(tileWidth() / (aspect > 0 ? aspect : 1.0)));
}

int CardColumn::viewHeight() const {
  QWidget* viewport = m_viewport;
  if (!viewport) return window()->height();
  // A view not shown yet has no size of its own: the window bounds it.
  return viewport->isVisible() ? viewport->height() : std::max(viewport->height(), window()->height());
}

void CardColumn::settleArea() {
  // The scroll area sizes its content from the content's hints now, not after the events queued.
  QEvent request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(m_area, &request);
}

// ----- events ------------------------------------------------------------------------------------

bool CardColumn::event(QEvent* e) {
  if (e->type() == QEvent::LayoutRequest && !grid()) {
    // A card changed what it needs (a text, a mark): its row takes its new height.
    bool changed = false;
    for (int r : m_built)
      if (QWidget* card = m_rows[std::size_t(r)].card) {
        const int h = measure(card);
        if (h != m_rows[std::size_t(r)].height) {
          setHeight(r, h);
          changed = true;
        }
      }
    if (changed) schedule();
  }
  return QWidget::event(e);
}

bool CardColumn::eventFilter(QObject* o, QEvent* e) {
  if (m_viewport && o == m_viewport && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) schedule();
  return QWidget::eventFilter(o, e);
}

void CardColumn::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Its height is the column's own doing; a new width changes what every card needs.
  if (e->oldSize().width() != width()) schedule();
}

void CardColumn::paintEvent(QPaintEvent*) {
  // A style sheet may frame the rows (one white card holding them all).
  QStyleOption option;
  option.initFrom(this);
  QPainter p(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);
}

}  // namespace kit
