/*
 * Shows the products of the shared sale state as cards and turns clicks on them into row signals.
 * The model, the delegate and the view keep no product list of their own: they read the state
 * through a pointer, so whoever changes it must call reload() for a new list or refreshCards() for
 * new prices or quantities. Painting a card asks the picture cache for its image; a missing one is
 * fetched in the background and its arrival repaints the viewport. The view works out column count
 * and cell size on each resize and passes the size to the delegate.
 */
#include "features/pos/pos_product_grid.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "features/pos/pos_cart.h"
#include "features/pos/pos_sale_state.h"

#include <QCoro/QCoroTask>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextOption>
#include <cmath>

// ---- model

PosProductModel::PosProductModel(const PosSaleState* state, QObject* parent)
    : QAbstractListModel(parent), m_state(state) {}

// A flat list has no children, hence 0 under a valid parent. The count is read live from the
// state, so the view's layout is out of step between a change of the shown list and the call of
// reload().
int PosProductModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_state->shown.size());
}

// Supplies only text, for accessibility and tooltips; the delegate paints from the state itself.
// An index past the current end gives an empty value instead of reading beyond the list.
QVariant PosProductModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const SaleProductRow& p = m_state->shownProduct(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return p.name;
    case Qt::ToolTipRole:
      return p.name;
    default:
      return {};
  }
}

// The list has already changed when this is called, so nothing stands between begin and end. The
// reset makes the view drop its old indices, and in the growing layout it also leads to a new
// height.
void PosProductModel::reload() {
  beginResetModel();
  endResetModel();
}

// For changes that keep the number of rows. An empty list is skipped because there is no first or
// last index to name.
void PosProductModel::refreshCards() {
  if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

// ---- pictures

ProductImageCache::ProductImageCache(QObject* parent) : QObject(parent) { m_images.setMaxCost(600); }

// Never waits: a null image means empty, failed, or not here yet. It is called from paint(), so a
// card still in view asks again at each repaint.
QImage ProductImageCache::image(const QString& url) {
  // An address that failed once is not tried again as long as this cache lives.
  if (url.isEmpty() || m_failed.contains(url)) return {};
  if (const QImage* img = m_images.object(url)) return *img;
  if (!m_inFlight.contains(url)) {
    // Asking again moves the address to the newest end instead of queuing it twice. An address
    // dropped from the old end is not marked as failed, so it can come back when its card is
    // painted again.
    m_waiting.removeAll(url);
    m_waiting.append(url);
    // Pictures scrolled past long ago are not worth fetching any more.
    while (m_waiting.size() > 80) m_waiting.removeFirst();
    pump();
  }
  return {};
}

// Fills the free slots from the newest end of the queue. Each finished fetch frees its slot and
// calls this again, which keeps the queue moving without a timer.
void ProductImageCache::pump() {
  while (m_inFlight.size() < kMaxInFlight && !m_waiting.isEmpty()) {
    const QString url = m_waiting.takeLast();
    m_inFlight.insert(url);
    QPointer<ProductImageCache> self(this);
    // The lambda captures nothing and takes its values as parameters: a coroutine keeps parameters
    // in its own frame, while captures would vanish with the closure when this loop turn ends.
    auto fetch = [](QPointer<ProductImageCache> self, QString url) -> QCoro::Task<> {
      QImage img = co_await ImageLoader::load(QUrl(url));
      // The cache may have been destroyed during the download; no member may be touched before
      // this check.
      if (!self) co_return;
      self->m_inFlight.remove(url);
      if (img.isNull()) {
        self->m_failed.insert(url);
      } else {
        // The shorter side becomes 360 and the longer one keeps the proportion: 1200×800 becomes
        // 540×360. The cards crop the rest when painting.
        if (img.width() > 360 || img.height() > 360)
          img = img.scaled(360, 360, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // The cache owns the new image. Each entry has the default cost of 1, so the limit of 600
        // is a number of pictures, not of bytes.
        self->m_images.insert(url, new QImage(std::move(img)));
        Q_EMIT self->imageReady();
      }
      // Runs after a failure too, otherwise one bad picture would leave a slot unused.
      self->pump();
    };
    fetch(self, url);
  }
}

// ---- delegate

PosProductDelegate::PosProductDelegate(const PosSaleState* state, ProductImageCache* images, QObject* parent)
    : QStyledItemDelegate(parent), m_state(state), m_images(images) {}

QSize PosProductDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return m_cell; }

// Used by both paint() and editorEvent(), so a button is hit where it is drawn. A 200×322 cell at
// 0,0 gives a 190×312 card at 5,5, a picture 187 high, and a body from 15,200 of 170×109 whose
// last 30 rows are the quantity bar.
PosProductDelegate::Geometry PosProductDelegate::geometry(const QRect& cell, bool rtl) {
  Geometry g;
  g.card = cell.adjusted(kGap / 2, kGap / 2, -kGap / 2, -kGap / 2);
  const int pictureH = int(g.card.height() * 0.6);
  g.picture = QRect(g.card.left(), g.card.top(), g.card.width(), pictureH);
  g.body = QRect(g.card.left() + 10, g.card.top() + pictureH + 8, g.card.width() - 20,
                 g.card.height() - pictureH - 16);
  const int barH = 30;
  // QRect's bottom() is the last row inside the rectangle, hence the + 1 to end the bar exactly
  // with the body.
  g.qtyBar = QRect(g.body.left(), g.body.bottom() - barH + 1, g.body.width(), barH);
  const int icon = 24;
  const int y = g.qtyBar.top() + (barH - icon) / 2;
  // Right to left: the label at the right, then "-", the quantity and "+" at the far left.
  if (rtl) {
    g.plus = QRect(g.qtyBar.left() + 6, y, icon, icon);
    // The 8 + 26 + 8 leaves room for the quantity that paint() centres between the buttons; its
    // qtyW has to stay equal to this 26.
    g.minus = QRect(g.plus.right() + 1 + 8 + 26 + 8, y, icon, icon);
  } else {
    g.plus = QRect(g.qtyBar.right() - 6 - icon + 1, y, icon, icon);
    g.minus = QRect(g.plus.left() - 8 - 26 - 8 - icon, y, icon, icon);
  }
  return g;
}

void PosProductDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (index.row() >= int(m_state->shown.size())) return;
  const SaleProductRow& product = m_state->shownProduct(index.row());
  const bool rtl = option.direction == Qt::RightToLeft;
  const Geometry g = geometry(option.rect, rtl);
  const bool low = product.lowStock();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);

  QPainterPath cardPath;
  cardPath.addRoundedRect(QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p->fillPath(cardPath, Qt::white);

  // Picture area, top corners rounded with the card.
  p->save();
  p->setClipPath(cardPath);
  const QImage img = product.photo.isEmpty() ? QImage() : m_images->image(product.photo);
  if (!img.isNull()) {
    // Scales the image to cover the picture area, centres the overhang, then maps that crop back
    // to image pixels. For a 540×360 image in a 190×187 area the target is 280×187, the crop
    // starts at 45, and about 87 to 453 of the image's width is drawn at full height.
    const QSize target = img.size().scaled(g.picture.size(), Qt::KeepAspectRatioByExpanding);
    const QRect src((target.width() - g.picture.width()) / 2, (target.height() - g.picture.height()) / 2,
                    g.picture.width(), g.picture.height());
    const double sx = double(img.width()) / target.width();
    const double sy = double(img.height()) / target.height();
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->drawImage(QRectF(g.picture), img, QRectF(src.x() * sx, src.y() * sy, src.width() * sx, src.height() * sy));
  } else {
    p->fillRect(g.picture, Palette::page);
    const int s = 40;
    p->drawPixmap(QRect(g.picture.center() - QPoint(s / 2, s / 2), QSize(s, s)),
                  appIconPixmap(QStringLiteral("inventory_2"), s, Palette::muted));
  }
  // Ends the rounded clip, so the border below is drawn at its full width.
  p->restore();

  p->setPen(QPen(low ? Palette::tint(Palette::danger, 0.55) : Palette::border, 1));
  p->drawPath(cardPath);

  const Qt::Alignment start = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
  int y = g.body.top();
  // Name: bold, at most two lines, cut with an ellipsis.
  {
    QFont f = TextStyle::font(10.5, 800);
    p->setFont(f);
    p->setPen(Palette::text);
    const QFontMetrics fm(f);
    const int lineH = fm.height();
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    opt.setTextDirection(option.direction);
    opt.setAlignment(Qt::AlignLeft);  // the start: the option carries the reading direction
    QString text = product.name;
    const QRect box(g.body.left(), y, g.body.width(), lineH * 2);
    if (fm.boundingRect(box, Qt::TextWordWrap, text).height() > lineH * 2) {
      // Shorten until two lines hold the text and the ellipsis.
      int lo = 0, hi = int(text.size());
      // Finds the longest prefix that fits with the ellipsis. The middle is rounded up on purpose:
      // with lo 4 and hi 5 it tries 5, whereas rounding down would give 4 again and never end. If
      // nothing fits, the ellipsis stands alone.
      while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fm.boundingRect(box, Qt::TextWordWrap, text.left(mid) + QStringLiteral("…")).height() <= lineH * 2)
          lo = mid;
        else
          hi = mid - 1;
      }
      text = text.left(lo) + QStringLiteral("…");
    }
    p->drawText(QRectF(box), text, opt);
    // Moves on by two lines even when the name takes one, so prices line up across a row of cards.
    y += lineH * 2 + 2;
  }
  // Price of the current mode, shrunk to fit.
  {
    const QString price = numtext::money2(productPriceForMode(product, m_state->priceMode)) + QStringLiteral(" IQD");
    double size = 11;
    QFont f = TextStyle::font(size, 800);
    // Goes from 11 down in half steps and stops at 7, even if the price is still too wide there.
    while (size > 7 && QFontMetrics(f).horizontalAdvance(price) > g.body.width()) {
      size -= 0.5;
      f = TextStyle::font(size, 800);
    }
    p->setFont(f);
    p->setPen(Palette::primary);
    const int h = QFontMetrics(f).height();
    p->drawText(QRect(g.body.left(), y, g.body.width(), h), start, price);
    y += h + 1;
  }
  // Stock, red when low.
  {
    QFont f = TextStyle::font(9, 700);
    p->setFont(f);
    p->setPen(low ? Palette::danger : Palette::muted);
    const QFontMetrics fm(f);
    // Shown as a whole number, while the colour follows the exact stock: 0.4 reads "0" in red, 5.4
    // reads "5" in the muted colour. A stock of exactly 0 is not low either.
    const QString stock = QStringLiteral("المتوفر: ") + QString::number(std::llround(product.stock));
    p->drawText(QRect(g.body.left(), y, g.body.width(), fm.height()), start,
                fm.elidedText(stock, Qt::ElideRight, g.body.width()));
  }
  // Quantity bar.
  {
    QPainterPath bar;
    bar.addRoundedRect(QRectF(g.qtyBar).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p->fillPath(bar, Palette::page);
    p->setPen(QPen(Palette::border, 1));
    p->drawPath(bar);
    const double qty = m_state->cart.qtyForProduct(product.idValue());
    QFont f = TextStyle::font(9, 700);
    p->setFont(f);
    p->setPen(Palette::muted);
    const int qtyW = 26;
    QRect label = rtl ? QRect(g.minus.right() + 8, g.qtyBar.top(), g.qtyBar.right() - 8 - g.minus.right() - 8,
                              g.qtyBar.height())
                      : QRect(g.qtyBar.left() + 8, g.qtyBar.top(), g.minus.left() - 8 - g.qtyBar.left() - 8,
                              g.qtyBar.height());
    // A narrow card drops the caption rather than cutting it: the buttons speak for themselves.
    const QString caption = QStringLiteral("الكمية");
    if (QFontMetrics(f).horizontalAdvance(caption) <= label.width()) p->drawText(label, start, caption);
    p->drawPixmap(g.minus, appIconPixmap(QStringLiteral("remove"), g.minus.width(), Palette::muted));
    p->drawPixmap(g.plus, appIconPixmap(QStringLiteral("add"), g.plus.width(), Palette::primary));
    // right() is the last pixel inside the button, so + 9 leaves a gap of 8.
    const QRect qtyRect = rtl ? QRect(g.plus.right() + 9, g.qtyBar.top(), qtyW, g.qtyBar.height())
                              : QRect(g.minus.right() + 9, g.qtyBar.top(), qtyW, g.qtyBar.height());
    p->setFont(TextStyle::font(10, 900));
    p->setPen(Palette::text);
    p->drawText(qtyRect, Qt::AlignCenter, QString::number(std::llround(qty)));
  }
  p->restore();
}

// Acts on the release of the left button. Clicks in the gap between cards are left unhandled.
bool PosProductDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  auto* me = static_cast<QMouseEvent*>(event);
  if (me->button() != Qt::LeftButton) return false;
  const Geometry g = geometry(option.rect, option.direction == Qt::RightToLeft);
  const QPoint pos = me->position().toPoint();
  if (!g.card.contains(pos)) return false;
  const int row = index.row();
  // The buttons lie inside the card, so they are tested first. Each accepts clicks 4 px beyond its
  // edge; with 42 px between them the two areas cannot overlap.
  if (g.minus.adjusted(-4, -4, 4, 4).contains(pos))
    Q_EMIT minusTapped(row);
  else if (g.plus.adjusted(-4, -4, 4, 4).contains(pos))
    Q_EMIT plusTapped(row);
  else
    Q_EMIT cardTapped(row);
  return true;
}

// ---- view

PosProductGrid::PosProductGrid(const PosSaleState* state, QWidget* parent) : QListView(parent) {
  m_model = new PosProductModel(state, this);
  m_images = new ProductImageCache(this);
  // The delegate keeps the cache pointer, so the cache has to be created first.
  m_delegate = new PosProductDelegate(state, m_images, this);
  setModel(m_model);
  setItemDelegate(m_delegate);
  setViewMode(QListView::IconMode);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  setWrapping(true);
  setFlow(QListView::LeftToRight);
  setSpacing(0);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalScrollBar()->setSingleStep(24);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that is always there keeps the viewport width, and with it the cell size, from changing
  // with the number of products.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  viewport()->setAutoFillBackground(false);
  // The signal does not say which picture arrived, so the whole viewport is repainted.
  connect(m_images, &ProductImageCache::imageReady, viewport(), qOverload<>(&QWidget::update));
  // Only the growing layout depends on the number of rows; a scrolling grid keeps its cell size
  // over a reset.
  connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
    if (m_grow) relayoutCells();
  });
}

// 1000 px give 4 columns, 300 px are raised to 2. maxColumns must be at least 2, as std::clamp
// requires ordered bounds.
int PosProductGrid::columnsFor(int width, int maxColumns) { return std::clamp(width / 240, 2, maxColumns); }

void PosProductGrid::setColumns(int fixed, int maxColumns) {
  m_fixedColumns = fixed;
  m_maxColumns = maxColumns;
  relayoutCells();
}

void PosProductGrid::setGrowToContent(bool grow) {
  m_grow = grow;
  setVerticalScrollBarPolicy(grow ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  // Growing pins the minimum and the maximum height; both have to be released before the view can
  // scroll again.
  if (!grow) {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  relayoutCells();
}

void PosProductGrid::resizeEvent(QResizeEvent* e) {
  QListView::resizeEvent(e);
  relayoutCells();
}

// With 985 px and 4 columns a cell is 984 / 4 = 246 wide, its card 236, and the height 381 + 10 =
// 391. The pixel taken off keeps a full row narrower than the viewport, so the last column does
// not wrap.
QSize PosProductGrid::cellSizeFor(int viewportWidth, int columns) {
  const int cellW = std::max(60, (viewportWidth - 1) / std::max(1, columns));
  const int cardW = cellW - PosProductDelegate::kGap;
  return {cellW, int(std::lround(cardW / 0.62)) + PosProductDelegate::kGap};
}

void PosProductGrid::relayoutCells() {
  const int areaW = width();
  const int viewportW = std::max(1, viewport()->width());
  m_columns = m_fixedColumns > 0 ? m_fixedColumns : columnsFor(areaW, m_maxColumns);
  // More columns make lower cards. At 985×600, starting from 4 columns, two rows need 782 px, with
  // 5 they need 620, with 6 only 516, so it stops at 6. This may go beyond m_maxColumns; the
  // minimum card width is what ends it.
  if (!m_grow && m_fixedColumns == 0) {
    const int viewportH = viewport()->height();
    while (cellSizeFor(viewportW, m_columns).height() * kRowsInView > viewportH &&
           cellSizeFor(viewportW, m_columns + 1).width() - PosProductDelegate::kGap >= kMinCardWidth)
      ++m_columns;
  }
  const QSize cell = cellSizeFor(viewportW, m_columns);
  // Setting the grid size makes the view lay out again, so an unchanged size is skipped. Delegate
  // and view must get the same value.
  if (cell != m_cellSize) {
    m_cellSize = cell;
    m_delegate->setCellSize(cell);
    setGridSize(cell);
  }
  // Outside the size check because the row count can change while the cell does not. Rows are
  // rounded up: 10 products in 4 columns take 3 rows. An empty list still gets 3 px.
  if (m_grow) {
    const int rows = (m_model->rowCount() + m_columns - 1) / m_columns;
    setFixedHeight(std::max(1, rows * cell.height()) + 2);
  }
}
