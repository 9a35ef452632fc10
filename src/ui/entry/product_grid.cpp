/*
 * Shows products in a list view as picture cards or plain rows, painted by a delegate, and reports
 * taps as signals carrying the row. geometry() computes where the parts of a cell lie, and
 * painting, mouse hits and the focus ring all go through it, so what is drawn and what reacts stay
 * together. The model points at the caller's product and shown lists without copying them, so
 * changes made in place need a reload or refresh. Painting asks the picture cache for images,
 * which load in the background and trigger a repaint. relayoutCells() chooses columns and cell
 * size again after a change of source, sizing or width.
 */
#include "ui/entry/product_grid.h"

#include "ui/bidi_text.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/painted_parts.h"
#include "ui/theme.h"

#include <QCoro/QCoroTask>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

// ---- pictures

ProductImageCache::ProductImageCache(QObject* parent) : QObject(parent) { m_images.setMaxCost(600); }

// Answers at once and does not wait for the network: the cached picture, or a null image while the
// address is queued or loading. An empty address, or one recorded as failed, gives null without a
// request.
QImage ProductImageCache::image(const QString& url) {
  if (url.isEmpty() || m_failed.contains(url)) return {};
  // Returned by value, since a later insert may evict and delete the cached object.
  if (const QImage* img = m_images.object(url)) return *img;
  if (!m_inFlight.contains(url)) {
    // Asking again moves the address to the end of the queue, where pump() takes from, so the
    // cards painted last are fetched first and no address waits twice.
    m_waiting.removeAll(url);
    m_waiting.append(url);
    // Pictures scrolled past long ago are not worth fetching any more.
    while (m_waiting.size() > 80) m_waiting.removeFirst();
    pump();
  }
  return {};
}

// Fills the free download slots. Each finished load calls it again, so the queue drains without a
// timer.
void ProductImageCache::pump() {
  while (m_inFlight.size() < kMaxInFlight && !m_waiting.isEmpty()) {
    const QString url = m_waiting.takeLast();
    m_inFlight.insert(url);
    QPointer<ProductImageCache> self(this);
    // The lambda captures nothing on purpose: a coroutine keeps its parameters alive across
    // co_await, but captures would live in the lambda object, which is gone once this loop turn
    // ends.
    auto fetch = [](QPointer<ProductImageCache> self, QString url) -> QCoro::Task<> {
      QImage img = co_await ImageLoader::load(QUrl(url));
      // The cache may have been destroyed during the wait, so no member is touched before this
      // check.
      if (!self) co_return;
      // Frees the slot before pump() runs below; otherwise the next waiting picture could not
      // start.
      self->m_inFlight.remove(url);
      if (img.isNull()) {
        self->m_failed.insert(url);
      } else {
        // Shrinks a large photo until it just covers 360 by 360: 1200 x 800 becomes 540 x 360.
        if (img.width() > 360 || img.height() > 360)
          img = img.scaled(360, 360, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // The cache takes ownership. With the default cost of 1 per entry, its maximum of 600 is a
        // number of pictures; an evicted one is fetched again when next painted.
        self->m_images.insert(url, new QImage(std::move(img)));
        Q_EMIT self->imageReady();
      }
      self->pump();
    };
    fetch(self, url);
  }
}

// ---- model

void ProductGridModel::setSource(const std::vector<SaleProductRow>* products, const std::vector<int>* shown) {
  // Both vectors stay the caller's and must outlive their use here.
  beginResetModel();
  m_products = products;
  m_shown = shown;
  endResetModel();
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
  // A flat list: no row has children, and there are no rows until both vectors are set.
  return parent.isValid() || !m_shown || !m_products ? 0 : int(m_shown->size());
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  // The delegate paints from the product itself; the name is given here for tooltips, screen
  // readers and other users of the model.
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) return product(index.row()).name;
  return {};
}

// For lists whose contents changed in place. A reset invalidates the view's indexes, so the
// current card is lost; refreshCards() keeps it.
void ProductGridModel::reload() {
  beginResetModel();
  endResetModel();
}

// Repaints the cards when just their figures changed, such as a quantity. The rows themselves must
// be the same as before.
void ProductGridModel::refreshCards() {
  if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

// ---- card layout

namespace {

constexpr int kRowHeight = 58;   // the row look
constexpr int kAddButton = 30;
constexpr int kMaxPicture = 200;

// The fonts of a card `width` px wide: a narrow card takes the smaller sizes.
struct CardFonts {
  QFont name, price, stock, caption, qty;
  int nameLine, priceLine, stockLine;
  explicit CardFonts(int width) {
    const bool narrow = width < 130;
    name = TextStyle::font(narrow ? 9.5 : 10.5, 800);
    price = TextStyle::font(narrow ? 10 : 11, 800);
    stock = TextStyle::font(narrow ? 8.5 : 9, 700);
    caption = TextStyle::font(9, 700);
    qty = TextStyle::font(10, 900);
    nameLine = QFontMetrics(name).height();
    priceLine = QFontMetrics(price).height();
    stockLine = QFontMetrics(stock).height();
  }
};

// Shares the 130 px limit of CardFonts, so padding, bar and fonts turn narrow together.
int padFor(int cardWidth) { return cardWidth < 130 ? 7 : 10; }
int barHeightFor(int cardWidth) { return cardWidth < 130 ? 28 : 30; }

// The height the texts and the quantity bar of a card take, padding included.
int bodyHeight(const ProductCardSettings& s, int cardWidth) {
  const CardFonts f(cardWidth);
  // Must add up the same gaps that geometry() lays out. With two name lines of 18, a price of 19
  // and a stock line of 15 on a wide card: 8 + 36 + 2 + 19 + 8 = 73, plus 16 for the stock and 36
  // for the bar, makes 125.
  int h = 8 + s.nameLines * f.nameLine + 2 + f.priceLine + 8;
  if (s.stockLine) h += 1 + f.stockLine;
  if (s.quantityBar) h += 6 + barHeightFor(cardWidth);
  return h;
}

// The same rectangle seen from the other side of `within`.
QRect mirrored(const QRect& r, const QRect& within) {
  // In a span from 0 to 99, a rectangle from 10 to 29 moves to 70 to 89: its 10 px distance from
  // the left becomes 10 px from the right.
  return QRect(within.left() + within.right() - r.right(), r.top(), r.width(), r.height());
}

// The name's lines: wrapped at words (or anywhere in a word longer than a line), the last one
// cut with an ellipsis when the name needs more.
QStringList nameLines(const QString& name, const QFont& font, int width, int maxLines) {
  QStringList out;
  if (name.isEmpty() || width <= 0 || maxLines <= 0) return out;
  const QFontMetrics fm(font);
  QTextLayout layout(name, font);
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(opt);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    // A short name runs out here and gives fewer lines than allowed.
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (out.size() == maxLines - 1) {
      // The last line takes the rest, cut to fit.
      // Shaped Arabic around the ellipsis can measure a few pixels wider than the width it was
      // cut for: cut again until the ink fits.
      const QString rest = name.mid(line.textStart()).simplified();
      const QFontMetricsF exact(font);
      QString cut = fm.elidedText(rest, Qt::ElideRight, width);
      // If a cut made for 100 px measures 103, it is made again for 99, 98 and so on until it
      // measures 100 or less, or no room is left.
      for (int room = width - 1; room > 0 && exact.boundingRect(cut).width() > width; --room)
        cut = fm.elidedText(rest, Qt::ElideRight, room);
      out << cut;
      break;
    }
    out << name.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return out;
}

// Text drawn at the line's start side by the mixed-text rule of every drawn line (a name that
// starts with a Latin word and goes on in Arabic keeps "200g" whole), reported to the layout check.
void drawStartText(QPainter* p, const QRect& r, const QString& text, bool rtl) {
  // The side comes from the view's direction, not the text's. AlignAbsolute keeps a right-to-left
  // text from swapping left and right.
  const Qt::Alignment align = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
  QTextOption opt(align);
  const Qt::LayoutDirection direction = lineDirection(text);
  const QString line = bidiLine(text);
  opt.setTextDirection(direction);
  opt.setWrapMode(QTextOption::NoWrap);
  p->drawText(QRectF(r), line, opt);
  // Measured in the direction it is drawn in: an ellipsis after Arabic sits in another run, and
  // takes another width, in a left-to-right line.
  const int forced = direction == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
  painted::text(p, QRectF(r), int(align) | Qt::TextSingleLine | forced, text);
}

void drawCover(QPainter* p, const QRect& area, const QImage& img) {
  // Scales the picture to cover the area and crops the overflow evenly. A 400 x 200 image in a 100
  // x 100 area scales to 200 x 100, so the source is the middle 200 x 200, starting at x = 100.
  const QSize target = img.size().scaled(area.size(), Qt::KeepAspectRatioByExpanding);
  if (target.isEmpty()) return;
  const double sx = double(img.width()) / target.width();
  const double sy = double(img.height()) / target.height();
  const QRectF src(((target.width() - area.width()) / 2.0) * sx, ((target.height() - area.height()) / 2.0) * sy,
                   area.width() * sx, area.height() * sy);
  p->setRenderHint(QPainter::SmoothPixmapTransform);
  p->drawImage(QRectF(area), img, src);
}

// Holds no drawing state of its own: settings, geometry and pictures are read from the grid at
// each paint, so a changed setting shows at the next repaint.
class ProductCardDelegate final : public QStyledItemDelegate {
 public:
  ProductCardDelegate(ProductGrid* grid, ProductGridModel* model) : QStyledItemDelegate(grid), m_grid(grid), m_model(model) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_grid->cellSize(); }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // rowCount() reads the shown list as it is now, so a row past its present end is skipped
    // instead of read out of range.
    if (index.row() >= m_model->rowCount()) return;
    const SaleProductRow& product = m_model->product(index.row());
    const int productIndex = m_model->productIndex(index.row());
    const ProductCardSettings& s = m_grid->settings();
    const bool rtl = option.direction == Qt::RightToLeft;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (s.look == ProductCardSettings::Look::Row)
      paintRow(p, option, product, productIndex, rtl);
    else
      paintCard(p, option, product, productIndex, rtl);
    p->restore();
  }

 private:
  void paintRow(QPainter* p, const QStyleOptionViewItem& option, const SaleProductRow& product, int productIndex,
                bool rtl) const {
    const ProductCardSettings& s = m_grid->settings();
    const ProductGrid::Geometry g = m_grid->geometry(option.rect);
    const QRect cell = option.rect;
    painted::Box row(p, cell);
    if (option.state & QStyle::State_MouseOver) p->fillRect(cell, Palette::tint(Palette::primary, 0.05));
    p->setPen(Palette::border);
    p->drawLine(cell.bottomLeft(), cell.bottomRight());
    appIcon(QStringLiteral("add"), Palette::primary).paint(p, g.plus.adjusted(3, 3, -3, -3));
    p->setPen(QPen(Palette::primary, 1.6));
    p->drawEllipse(QRectF(g.plus).adjusted(2, 2, -2, -2));
    painted::control(p, g.plus, QStringLiteral("+"));
    QFont f = option.font;
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    p->setFont(f);
    p->setPen(Palette::text);
    drawStartText(p, g.name, QFontMetrics(f).elidedText(product.name, Qt::ElideRight, g.name.width()), rtl);
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    p->setFont(f);
    p->setPen(Palette::muted);
    const QString sub = s.subtitle ? s.subtitle(product, productIndex) : QString();
    // The row look has no price line of its own; its subtitle uses that rectangle.
    drawStartText(p, g.price, QFontMetrics(f).elidedText(sub, Qt::ElideRight, g.price.width()), rtl);
  }

  void paintCard(QPainter* p, const QStyleOptionViewItem& option, const SaleProductRow& product, int productIndex,
                 bool rtl) const {
    const ProductCardSettings& s = m_grid->settings();
    const ProductGrid::Geometry g = m_grid->geometry(option.rect);
    const CardFonts fonts(g.card.width());
    const bool low = s.lowStockBorder && product.lowStock();
    painted::Box card(p, g.card);

    QPainterPath cardPath;
    // The half-pixel inset centres the 1 px border on whole pixels, which keeps it sharp and
    // inside the card.
    cardPath.addRoundedRect(QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p->fillPath(cardPath, Qt::white);

    // The picture, its top corners rounded with the card.
    p->save();
    p->setClipPath(cardPath);
    const QString url = s.picture ? s.picture(product, productIndex) : product.photo;
    // Asking during the paint means pictures are requested for cards that come into view; the icon
    // below stands in until imageReady repaints the viewport.
    const QImage img = url.trimmed().isEmpty() ? QImage() : m_grid->images()->image(url);
    if (!img.isNull()) {
      drawCover(p, g.picture, img);
    } else {
      p->fillRect(g.picture, Palette::page);
      // Half the picture's shorter side, kept between 12 and 40: a 150 x 60 area gives 30, a 150 x
      // 100 area gives 40.
      const int icon = std::clamp(std::min(g.picture.width(), g.picture.height()) / 2, 12, 40);
      p->drawPixmap(QRect(g.picture.center() - QPoint(icon / 2, icon / 2), QSize(icon, icon)),
                    appIconPixmap(QStringLiteral("inventory_2"), icon, Palette::muted));
    }
    p->restore();
    painted::control(p, g.picture, QStringLiteral("picture"));
    // Drawn after the picture, which would otherwise cover the border along the top.
    p->setPen(QPen(low ? Palette::tint(Palette::danger, 0.55) : Palette::border, 1));
    p->drawPath(cardPath);

    // The name, on its lines.
    p->setFont(fonts.name);
    p->setPen(Palette::text);
    const QStringList lines = nameLines(product.name.trimmed().isEmpty() ? QStringLiteral("-") : product.name, fonts.name,
                                        g.name.width(), s.nameLines);
    for (int i = 0; i < lines.size(); ++i)
      drawStartText(p, QRect(g.name.left(), g.name.top() + i * fonts.nameLine, g.name.width(), fonts.nameLine), lines[i], rtl);

    // The price, shrunk to fit.
    const QString price = s.price ? s.price(product, productIndex) : QString();
    if (!price.isEmpty()) {
      QFont f = fonts.price;
      double size = f.pointSizeF();
      // Goes down by half points to 7 at the least; a price still too wide is then cut with an
      // ellipsis below.
      while (size > 7 && QFontMetrics(f).horizontalAdvance(price) > g.price.width()) {
        size -= 0.5;
        f.setPointSizeF(size);
      }
      p->setFont(f);
      p->setPen(Palette::primary);
      drawStartText(p, g.price, QFontMetrics(f).elidedText(price, Qt::ElideRight, g.price.width()), rtl);
    }

    if (s.stockLine) {
      p->setFont(fonts.stock);
      // Low stock reddens this text even when the low-stock border is turned off.
      p->setPen(product.lowStock() ? Palette::danger : Palette::muted);
      // Rounded for display alone: a stock of 2.5 reads 3.
      const QString stock = QStringLiteral("المتوفر: ") + QString::number(std::llround(product.stock));
      drawStartText(p, g.stock, QFontMetrics(fonts.stock).elidedText(stock, Qt::ElideRight, g.stock.width()), rtl);
    }

    if (s.quantityBar) {
      QPainterPath bar;
      bar.addRoundedRect(QRectF(g.qtyBar).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
      p->fillPath(bar, Palette::page);
      p->setPen(QPen(Palette::border, 1));
      p->drawPath(bar);
      painted::control(p, g.qtyBar, QStringLiteral("quantity bar"));
      if (!g.caption.isEmpty()) {
        p->setFont(fonts.caption);
        p->setPen(Palette::muted);
        drawStartText(p, g.caption, QStringLiteral("الكمية"), rtl);
      }
      p->drawPixmap(g.minus, appIconPixmap(QStringLiteral("remove"), g.minus.width(), Palette::muted));
      painted::control(p, g.minus, QStringLiteral("-"));
      p->drawPixmap(g.plus, appIconPixmap(QStringLiteral("add"), g.plus.width(), Palette::primary));
      painted::control(p, g.plus, QStringLiteral("+"));
      const double qty = s.quantity ? s.quantity(product) : 0;
      p->setFont(fonts.qty);
      p->setPen(Palette::text);
      const QString qtyText = QString::number(std::llround(qty));
      p->drawText(g.qty, Qt::AlignCenter, qtyText);
      painted::text(p, QRectF(g.qty), Qt::AlignCenter, qtyText);
    }
  }

  ProductGrid* m_grid;
  ProductGridModel* m_model;
};

}  // namespace

// Returns rectangles in the coordinates of `cell`. Parts that the look or the settings leave out
// stay empty, and painting and mouse handling test for that. Positions are worked out left to
// right, then mirrored for a right-to-left layout.
ProductGrid::Geometry ProductGrid::geometry(const QRect& cell) const {
  Geometry g;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  if (m_settings.look == ProductCardSettings::Look::Row) {
    g.card = cell;
    // The add button at the row's end, the texts from its start.
    g.plus = QRect(cell.right() - 10 - kAddButton + 1, cell.center().y() - kAddButton / 2, kAddButton, kAddButton);
    QRect text = cell.adjusted(12, 6, -12, -6);
    // For a cell from 0 to 299 the button spans 260 to 289, so the texts end at 250.
    text.setRight(g.plus.left() - 10);
    if (rtl) {
      g.plus = mirrored(g.plus, cell);
      text = mirrored(text, cell);
    }
    g.name = QRect(text.left(), text.top(), text.width(), text.height() / 2);
    g.price = QRect(text.left(), text.top() + text.height() / 2, text.width(), text.height() - text.height() / 2);
    return g;
  }
  // Half the gap on each side of a cell makes a whole gap between neighbours, which is why the
  // view's own spacing is 0.
  g.card = cell.adjusted(kGap / 2, kGap / 2, -kGap / 2, -kGap / 2);
  const int w = g.card.width();
  const CardFonts f(w);
  const int pad = padFor(w);
  const int inner = w - 2 * pad;
  // The body keeps what its texts need; the picture has six tenths of the card or what is left.
  const int bodyTop = std::max(g.card.top() + 24, std::min(g.card.top() + int(g.card.height() * 0.6),
                                                           g.card.bottom() + 1 - bodyHeight(m_settings, w)));
  // In a 300 px card with a 125 px body, six tenths is 180 but just 175 is left, so the picture
  // gets 175; with a 100 px body it gets 180. It keeps at least 24.
  g.picture = QRect(g.card.left(), g.card.top(), w, bodyTop - g.card.top());
  int y = bodyTop + 8;
  g.name = QRect(g.card.left() + pad, y, inner, f.nameLine * m_settings.nameLines);
  y += g.name.height() + 2;
  g.price = QRect(g.card.left() + pad, y, inner, f.priceLine);
  y += f.priceLine;
  if (m_settings.stockLine) {
    g.stock = QRect(g.card.left() + pad, y + 1, inner, f.stockLine);
    y += 1 + f.stockLine;
  }
  if (!m_settings.quantityBar) return g;
  const int barH = barHeightFor(w);
  // Anchored to the card's bottom, not to the running y, so spare height falls between the texts
  // and the bar. QRect's bottom is the last pixel inside, hence the + 1.
  g.qtyBar = QRect(g.card.left() + pad, g.card.bottom() - 8 - barH + 1, inner, barH);
  // Left to right: the caption from the start, then "-", the quantity and "+" at the end; the
  // controls close up on a narrow card and the caption goes when it no longer fits whole.
  const QRect bar = g.qtyBar;
  const int caption = QFontMetrics(f.caption).horizontalAdvance(QStringLiteral("الكمية"));
  struct Spacing {
    int edge, icon, gap, qty;
  };
  const Spacing roomy{6, barH - 6, 8, 26}, close{4, barH - 8, 4, 22};
  auto controls = [](const Spacing& s) { return s.edge + s.icon + s.gap + s.qty + s.gap + s.icon; };
  // In a bar 30 px high the roomy controls take 6 + 24 + 8 + 26 + 8 + 24 = 96, so a 40 px caption
  // needs a bar of 152; a narrower one gets the close spacing.
  Spacing sp = controls(roomy) + 8 + caption + 8 <= bar.width() ? roomy : close;
  // In a bar 72 x 28 the close controls need 74 + 4 = 78, so the quantity shrinks to 72 - 8 - 40 -
  // 8 = 16 px. It does not go below 12.
  if (controls(sp) + sp.edge > bar.width()) sp.qty = std::max(12, bar.width() - 2 * sp.edge - 2 * sp.icon - 2 * sp.gap);
  const int iconY = bar.top() + (barH - sp.icon) / 2;
  // Placed from the end inwards: the quantity and the minus each take their position from the part
  // before.
  g.plus = QRect(bar.right() - sp.edge - sp.icon + 1, iconY, sp.icon, sp.icon);
  g.qty = QRect(g.plus.left() - sp.gap - sp.qty, bar.top(), sp.qty, barH);
  g.minus = QRect(g.qty.left() - sp.gap - sp.icon, iconY, sp.icon, sp.icon);
  const QRect captionRoom(bar.left() + 8, bar.top(), g.minus.left() - 8 - bar.left() - 8, barH);
  if (captionRoom.width() >= caption) g.caption = captionRoom;
  // Just the bar's parts are mirrored; the picture and texts sit evenly between the card's sides
  // and look the same both ways.
  if (rtl) {
    for (QRect* r : {&g.plus, &g.qty, &g.minus, &g.caption})
      if (!r->isEmpty()) *r = mirrored(*r, bar);
  }
  return g;
}

ProductGrid::Geometry ProductGrid::cardGeometry(int row) const { return geometry(visualRect(m_model->index(row, 0))); }

// ---- view

ProductGrid::ProductGrid(ProductCardSettings settings, QWidget* parent) : QListView(parent), m_settings(std::move(settings)) {
  m_model = new ProductGridModel(this);
  m_images = new ProductImageCache(this);
  setModel(m_model);
  setItemDelegate(new ProductCardDelegate(this, m_model));
  setViewMode(QListView::IconMode);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  // Lets the view reuse one size for every item, which holds because sizeHint() returns the common
  // cell size.
  setUniformItemSizes(true);
  setWrapping(true);
  setFlow(QListView::LeftToRight);
  setSpacing(0);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalScrollBar()->setSingleStep(24);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that came and went would change the viewport's width, and with it the cell size, as
  // products are filtered.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFrameShape(QFrame::NoFrame);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  viewport()->setAutoFillBackground(false);
  // Defaults for the row look; a later setSizing() replaces them as a whole.
  if (m_settings.look == ProductCardSettings::Look::Row) {
    m_sizing.fixedColumns = 1;
    m_sizing.cellHeight = kRowHeight;
    setMouseTracking(true);
  }
  connect(m_images, &ProductImageCache::imageReady, viewport(), qOverload<>(&QWidget::update));
  // A reset can change the number of rows, and a grid that grows with its content has to change
  // its height to match.
  connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
    if (m_sizing.growToContent) relayoutCells();
  });
}

void ProductGrid::setSource(const std::vector<SaleProductRow>* products, const std::vector<int>* shown) {
  m_model->setSource(products, shown);
  relayoutCells();
}

void ProductGrid::reload() {
  m_model->reload();
  relayoutCells();
}

// One column per 240 px, at least two: 800 px gives 3 and 300 px gives 2. The inner max keeps the
// clamp's upper bound from falling below its lower one.
int ProductGrid::columnsFor(int width, int maxColumns) { return std::clamp(width / 240, 2, std::max(2, maxColumns)); }

void ProductGrid::setSizing(const ProductGridSizing& sizing) {
  m_sizing = sizing;
  // The bar can go just when the grid grows to show every row; with a row limit the rest must
  // still be scrolled to.
  setVerticalScrollBarPolicy(sizing.growToContent && sizing.maxRows == 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  // Lifts the fixed height that an earlier growing mode may have left.
  if (!sizing.growToContent) {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  relayoutCells();
}

void ProductGrid::setColumns(int fixed, int maxColumns) {
  // Starts from the current sizing so that the cell height and the growth settings survive the
  // change.
  ProductGridSizing s = m_sizing;
  s.fixedColumns = fixed;
  s.maxColumns = maxColumns;
  setSizing(s);
}

void ProductGrid::setGrowToContent(bool grow, int maxRows) {
  ProductGridSizing s = m_sizing;
  s.growToContent = grow;
  s.maxRows = maxRows;
  setSizing(s);
}

void ProductGrid::resizeEvent(QResizeEvent* e) {
  QListView::resizeEvent(e);
  relayoutCells();
}

QSize ProductGrid::cellSizeFor(int viewportWidth, int columns) const {
  // The spare pixel keeps the last column from wrapping: 801 px in 4 columns gives cells of 200.
  const int cellW = std::max(60, (viewportWidth - 1) / std::max(1, columns));
  if (m_sizing.cellHeight > 0) {
    // A view shorter than a cell would never show one card whole, quantity bar and all: its
    // cards take its height, down to what their texts and a strip of picture need.
    if (m_sizing.growToContent || m_settings.look != ProductCardSettings::Look::Card) return {cellW, m_sizing.cellHeight};
    const int least = bodyHeight(m_settings, cellW - kGap) + 36 + kGap;
    // With a set height of 300 and a least of 190, a 240 px view gives cells of 240 and a 150 px
    // view gives 190.
    return {cellW, std::min(m_sizing.cellHeight, std::max(least, viewport()->height()))};
  }
  const int cardW = cellW - kGap;
  // With a 125 px body, a card 186 px wide gets 300 by ratio, under the 325 cap. One 310 px wide
  // would get 500 and is held to 325.
  const int byRatio = int(std::lround(cardW / 0.62));
  // The picture keeps at least four tenths of the card's width over the texts.
  const int body = bodyHeight(m_settings, cardW);
  const int needed = body + std::max(36, cardW * 2 / 5);
  // A wide card stops growing at a picture of kMaxPicture px: two columns on a laptop would
  // otherwise be taller than the window.
  return {cellW, std::max(std::min(byRatio, body + kMaxPicture), needed) + kGap};
}

// Settles the columns first, since the cell size depends on them, and then the grid's own height,
// which depends on both. Runs on each resize, so it must change nothing when the result is the
// same.
void ProductGrid::relayoutCells() {
  const int viewportW = std::max(1, viewport()->width());
  if (m_sizing.fixedColumns > 0) {
    m_columns = m_sizing.fixedColumns;
  } else {
    m_columns = columnsFor(width(), m_sizing.maxColumns);
    if (!m_sizing.growToContent) {
      const int viewportH = viewport()->height();
      // More columns make narrower and so lower cards. Adds them until kRowsInView rows fit or the
      // next column would make cards narrower than kMinCardWidth; maxColumns limits just the
      // starting count.
      while (cellSizeFor(viewportW, m_columns).height() * kRowsInView > viewportH &&
             cellSizeFor(viewportW, m_columns + 1).width() - kGap >= kMinCardWidth)
        ++m_columns;
    }
  }
  const QSize cell = cellSizeFor(viewportW, m_columns);
  if (cell != m_cellSize) {
    m_cellSize = cell;
    setGridSize(cell);
    doItemsLayout();
  }
  if (m_sizing.growToContent) {
    // Rounds up: 7 products in 3 columns give (7 + 2) / 3 = 3 rows.
    int rows = (m_model->rowCount() + m_columns - 1) / m_columns;
    if (m_sizing.maxRows > 0) rows = std::min(rows, m_sizing.maxRows);
    const int h = std::max(1, rows * cell.height()) + 2;
    // Setting the height causes a resize that leads back here; the comparison ends that circle.
    if (minimumHeight() != h || maximumHeight() != h) setFixedHeight(h);
  }
}

void ProductGrid::keyPressEvent(QKeyEvent* e) {
  const QModelIndex current = currentIndex();
  const bool add = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
  // Acts on the current card in both looks, although a click on a row answers just on its plus
  // button. With a modifier held, the key goes on to the list view.
  if (add && current.isValid() && e->modifiers() == Qt::NoModifier) {
    Q_EMIT cardTapped(current.row());
    e->accept();
    return;
  }
  QListView::keyPressEvent(e);
}

void ProductGrid::focusInEvent(QFocusEvent* e) {
  QListView::focusInEvent(e);
  // Gives the arrow keys a starting card and the focus ring a place to show.
  if (!currentIndex().isValid() && m_model->rowCount() > 0) setCurrentIndex(m_model->index(0, 0));
  viewport()->update();
}

void ProductGrid::focusOutEvent(QFocusEvent* e) {
  QListView::focusOutEvent(e);
  // The ring is drawn just while the grid has focus, so the viewport is repainted to remove it.
  viewport()->update();
}

void ProductGrid::paintEvent(QPaintEvent* e) {
  // The cards are painted first so that the ring lies on top of them.
  QListView::paintEvent(e);
  if (!hasFocus() || !currentIndex().isValid()) return;
  const QRect card = geometry(visualRect(currentIndex())).card;
  if (card.isEmpty()) return;
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Palette::primary, 2));
  p.setBrush(Qt::NoBrush);
  const qreal radius = m_settings.look == ProductCardSettings::Look::Card ? 14 : 6;
  // A 2 px pen on an outline moved in by 1 px stays within the card.
  p.drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), radius, radius);
}

void ProductGrid::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  const QModelIndex idx = indexAt(pt);
  if (idx.isValid() && e->button() == Qt::LeftButton) {
    const Geometry g = geometry(visualRect(idx));
    // Taken before any signal goes out, since a handler may reset the model and make the index
    // invalid.
    const int row = idx.row();
    const bool card = m_settings.look == ProductCardSettings::Look::Card;
    // The buttons come first and take 4 px around them, so a 24 px icon answers over 32 px. The
    // rest of the quantity bar is kept out of the card's area, so a near miss there does not count
    // as a tap on the card.
    if (!g.plus.isEmpty() && g.plus.adjusted(-4, -4, 4, 4).contains(pt))
      Q_EMIT plusTapped(row);
    else if (!g.minus.isEmpty() && g.minus.adjusted(-4, -4, 4, 4).contains(pt))
      Q_EMIT minusTapped(row);
    else if (card && g.card.contains(pt) && !g.qtyBar.contains(pt))
      Q_EMIT cardTapped(row);
  }
  QListView::mouseReleaseEvent(e);
}
