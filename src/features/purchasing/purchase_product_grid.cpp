/*
 * Shows the purchasable products as painted tiles in a list view that is as tall as its rows. The
 * model and the delegate keep no products: both read the entry state through a pointer, which must
 * outlive the grid, and map a row to a product through its shown indices. The state sends no
 * signal, so reload() has to be called after those indices or the products change. A reload or a
 * change of width leads to relayout(), which sets the cell size and the fixed height together.
 */
#include "features/purchasing/purchase_product_grid.h"

#include "features/pos/pos_product_grid.h"
#include "features/purchasing/purchase_entry.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyledItemDelegate>

namespace {

class TileDelegate final : public QStyledItemDelegate {
 public:
  TileDelegate(const PurchaseEntryState* state, ProductImageCache* images, QObject* parent)
      : QStyledItemDelegate(parent), m_state(state), m_images(images) {}
  // Rewritten by relayout(); sizeHint returns it for every row, which is what the view's uniform
  // item sizes expect.
  QSize cell{180, PurchaseProductGrid::kTileHeight};

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return cell; }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const SaleProductRow& prod = m_state->shownProduct(index.row());
    const QRect card = option.rect.adjusted(5, 5, -5, -5);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // The half-pixel inset centres the one-pixel border on whole pixels, so antialiasing does not
    // smear it over two.
    frame.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p->fillPath(frame, Qt::white);
    p->setPen(QPen(Palette::border, 1));
    p->drawPath(frame);

    // The lowest 76 pixels are kept for the name and price. A 214 pixel tile leaves a 204 pixel
    // card after the margins, so the picture is 128 high.
    const QRect picture(card.left(), card.top(), card.width(), card.height() - 76);
    p->save();
    // Makes the picture follow the card's rounded corners. The inner save and restore lift the
    // clip again before the text is drawn.
    p->setClipPath(frame);
    const QImage img = prod.photo.trimmed().isEmpty() ? QImage() : m_images->image(prod.photo);
    if (!img.isNull()) {
      // Scales to cover the picture area without distortion: a 100x50 image in a 170x128 area
      // becomes 256x128, and being centred it loses 43 pixels on either side to the clip.
      const QSize s = img.size().scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
      p->drawImage(QRect(picture.center().x() - s.width() / 2, picture.center().y() - s.height() / 2, s.width(), s.height()), img);
    } else {
      p->fillRect(picture, QColor(0xF3, 0xF4, 0xF6));
      const int s = 40;
      // The icon is rendered at 80 pixels and drawn at 40, which keeps it sharp on high-density
      // screens.
      p->drawPixmap(QRect(picture.center().x() - s / 2, picture.center().y() - s / 2, s, s),
                    appIconPixmap(QStringLiteral("inventory_2"), s * 2, QColor(0x9C, 0xA3, 0xAF)));
    }
    p->restore();

    const int x = card.left() + 10, w = card.width() - 20;
    const QFont nameFont = TextStyle::font(12.5, 800);
    p->setFont(nameFont);
    p->setPen(Palette::text);
    const QFontMetrics fm(nameFont);
    const QRect nameBox(x, picture.bottom() + 6, w, fm.height() * 2 + 2);
    const QString name = prod.name.trimmed().isEmpty() ? QStringLiteral("-") : prod.name;
    // Two lines at most: the second one ends in an ellipsis when the name is longer.
    const QString wrapped = fm.elidedText(name, Qt::ElideRight, w * 2 - fm.averageCharWidth() * 2);
    p->drawText(nameBox, Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, wrapped);
    const QFont priceFont = TextStyle::font(12, 700);
    p->setFont(priceFont);
    p->setPen(Palette::primary);
    const double price = prod.purchasePrice;
    p->drawText(QRect(x, nameBox.bottom() + 2, w, QFontMetrics(priceFont).height()), Qt::AlignRight | Qt::AlignVCenter,
                QStringLiteral("سعر الشراء: ") + numtext::money2(price));
    p->restore();
  }

 private:
  const PurchaseEntryState* m_state;
  ProductImageCache* m_images;
};

}  // namespace

PurchaseProductModel::PurchaseProductModel(const PurchaseEntryState* state, QObject* parent)
    : QAbstractListModel(parent), m_state(state) {}

int PurchaseProductModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent is an item, and items have no children.
  return parent.isValid() ? 0 : int(m_state->shown.size());
}

QVariant PurchaseProductModel::data(const QModelIndex& index, int role) const {
  // The shown list can shrink before the view is told, and shownProduct does not check bounds, so
  // a stale row has to stop here.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return m_state->shownProduct(index.row()).name;
  return {};
}

// There is nothing to copy between the two calls; the reset makes the view drop its indexes and
// ask for the row count again.
void PurchaseProductModel::reload() {
  beginResetModel();
  endResetModel();
}

PurchaseProductGrid::PurchaseProductGrid(const PurchaseEntryState* state, QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("purchase_products"));
  m_model = new PurchaseProductModel(state, this);
  m_images = new ProductImageCache(this);
  setModel(m_model);
  setItemDelegate(new TileDelegate(state, m_images, this));
  setViewMode(QListView::IconMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The view is always sized to its full content, so the scrolling is left to whatever contains
  // it.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  // Pictures can arrive after the tiles were painted. A repaint is enough, because the tile size
  // does not depend on the image.
  connect(m_images, &ProductImageCache::imageReady, viewport(), [this] { viewport()->update(); });
  // The number sent is the shown row, not an index into the products; shownProduct turns it into
  // the product.
  connect(this, &QListView::clicked, this, [this](const QModelIndex& i) { Q_EMIT tileTapped(i.row()); });
}

void PurchaseProductGrid::reload() {
  m_model->reload();
  relayout();
}

void PurchaseProductGrid::resizeEvent(QResizeEvent* e) {
  QListView::resizeEvent(e);
  // relayout() sets the height, which causes another resize event; comparing widths keeps that
  // from running the layout again.
  if (e->oldSize().width() != e->size().width()) relayout();
}

void PurchaseProductGrid::relayout() {
  // Two cells must fit inside the viewport's last pixel, or the view wraps after one.
  const int cellW = std::max(100, (viewport()->width() - 1) / 2);
  // The cast is unchecked and holds because the constructor installs a TileDelegate; another
  // delegate would break it.
  auto* d = static_cast<TileDelegate*>(itemDelegate());
  d->cell = QSize(cellW, kTileHeight);
  setGridSize(d->cell);
  // Rounds up so that an odd last tile gets its own row: five products make 3 rows and a height of
  // 3 * 214 + 2 = 644.
  const int rows = (m_model->rowCount() + 1) / 2;
  setFixedHeight(rows * kTileHeight + 2);
  doItemsLayout();
}
