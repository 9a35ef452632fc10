#pragma once
// The product grid of every invoice entry: one list model over the shown products and a delegate
// that paints each card, so tens of thousands of products cost only the cards in view. What a card
// shows (price line, stock, quantity bar, picture) and how cells are sized are settings of the
// entry; the card's parts are laid out from its width so that all of them fit at every size.

#include "core/sale_products.h"

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

// Product pictures, loaded without sign-in headers and kept scaled down.
class ProductImageCache final : public QObject {
  Q_OBJECT
 public:
  explicit ProductImageCache(QObject* parent = nullptr);
  // The picture when it is here; otherwise asks for it and gives a null image.
  QImage image(const QString& url);
  static constexpr int kMaxInFlight = 6;

 Q_SIGNALS:
  void imageReady();

 private:
  void pump();
  QCache<QString, QImage> m_images;
  QSet<QString> m_failed;
  QSet<QString> m_inFlight;
  QStringList m_waiting;  // newest last: the cards in view now go first
};

// What an entry's card shows. `index` is the product's index in the whole list.
struct ProductCardSettings {
  // A card with a picture, or a list row (name, a line under it and an add button).
  enum class Look { Card, Row };
  Look look = Look::Card;
  int nameLines = 2;         // the name wraps onto this many lines, the last cut with an ellipsis
  bool quantityBar = true;   // "الكمية", "-", the cart quantity and "+" along the card's bottom
  bool stockLine = true;     // "المتوفر: " and the stock, red when low
  bool lowStockBorder = true;
  std::function<QString(const SaleProductRow&, int index)> price;     // the price line
  std::function<QString(const SaleProductRow&, int index)> picture;   // URL; unset: the row's photo
  std::function<QString(const SaleProductRow&, int index)> subtitle;  // the row look's second line
  std::function<double(const SaleProductRow&)> quantity;              // in the cart
};

// How the grid sizes its cells.
struct ProductGridSizing {
  int fixedColumns = 0;  // 0: the area's width / 240 between 2 and maxColumns
  int maxColumns = 5;
  // 0: cards 0.62 as wide as high, taller when their texts need it. A scrolling grid of cards
  // shorter than this takes its own height, so that one row shows whole.
  int cellHeight = 0;
  // The view takes the height of its rows instead of scrolling them, up to maxRows rows (0: all).
  bool growToContent = false;
  int maxRows = 0;
  bool operator==(const ProductGridSizing&) const = default;
};

class ProductGridModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit ProductGridModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
  // The whole list and the shown rows as indices into it; both outlive the model's use.
  void setSource(const std::vector<SaleProductRow>* products, const std::vector<int>* shown);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const SaleProductRow& product(int row) const { return (*m_products)[size_t(productIndex(row))]; }
  int productIndex(int row) const { return (*m_shown)[size_t(row)]; }
  // The shown list changed (filter, reload, clear).
  void reload();
  // Prices or cart quantities changed: repaint the cards.
  void refreshCards();

 private:
  const std::vector<SaleProductRow>* m_products = nullptr;
  const std::vector<int>* m_shown = nullptr;
};

class ProductGrid final : public QListView {
  Q_OBJECT
 public:
  explicit ProductGrid(ProductCardSettings settings, QWidget* parent = nullptr);
  void setSource(const std::vector<SaleProductRow>* products, const std::vector<int>* shown);
  ProductGridModel* productModel() const { return m_model; }
  ProductImageCache* images() const { return m_images; }
  const ProductCardSettings& settings() const { return m_settings; }
  void reload();
  void refreshCards() { m_model->refreshCards(); }

  void setSizing(const ProductGridSizing& sizing);
  const ProductGridSizing& sizing() const { return m_sizing; }
  void setColumns(int fixed, int maxColumns);
  void setGrowToContent(bool grow, int maxRows = 0);
  int columns() const { return m_columns; }
  QSize cellSize() const { return m_cellSize; }
  int cellHeight() const { return m_cellSize.height(); }

  // Where the parts of a card sit.
  struct Geometry {
    QRect card, picture, name, price, stock, qtyBar, caption, minus, qty, plus;
  };
  Geometry geometry(const QRect& cell) const;
  // The card of shown row `row`, in viewport coordinates (tests tap its parts).
  Geometry cardGeometry(int row) const;

  static constexpr int kGap = 10;  // between cards, both ways
  // A scrolling grid shows at least this many full rows: a short viewport takes more, narrower
  // columns as long as the cards keep kMinCardWidth.
  static constexpr int kRowsInView = 2;
  static constexpr int kMinCardWidth = 96;
  // Column count for a product area of `width` px.
  static int columnsFor(int width, int maxColumns);
  // A cell of a grid whose viewport is `viewportWidth` px wide.
  QSize cellSizeFor(int viewportWidth, int columns) const;

 Q_SIGNALS:
  void cardTapped(int row);
  void plusTapped(int row);
  void minusTapped(int row);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  // From the keyboard: the arrows move between cards, Enter or Space adds the card's product as a
  // tap does; the card in reach is ringed while the grid has the focus.
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void relayoutCells();
  ProductCardSettings m_settings;
  ProductGridSizing m_sizing;
  ProductGridModel* m_model;
  ProductImageCache* m_images;
  int m_columns = 2;
  QSize m_cellSize;
};
