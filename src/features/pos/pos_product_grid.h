#pragma once
// The product grid of the counter sale: one list model over the shown products and a delegate
// that paints each card, so tens of thousands of products cost only the cards in view.

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>

struct PosSaleState;

class PosProductModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit PosProductModel(const PosSaleState* state, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // The shown list changed (filter, reload, clear).
  void reload();
  // Prices or cart quantities changed: repaint the cards.
  void refreshCards();

 private:
  const PosSaleState* m_state;
};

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

class PosProductDelegate final : public QStyledItemDelegate {
  Q_OBJECT
 public:
  PosProductDelegate(const PosSaleState* state, ProductImageCache* images, QObject* parent = nullptr);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  void setCellSize(QSize size) { m_cell = size; }
  static constexpr int kGap = 10;

  // Where the parts of a card sit inside a cell (tests click them).
  struct Geometry {
    QRect card, picture, body, qtyBar, minus, plus;
  };
  static Geometry geometry(const QRect& cell, bool rightToLeft);

 Q_SIGNALS:
  void cardTapped(int row);
  void plusTapped(int row);
  void minusTapped(int row);

 private:
  const PosSaleState* m_state;
  ProductImageCache* m_images;
  QSize m_cell{200, 322};
};

// The list view set up as a grid of a given number of columns, cells 0.62 as wide as high.
class PosProductGrid final : public QListView {
  Q_OBJECT
 public:
  PosProductGrid(const PosSaleState* state, QWidget* parent = nullptr);
  PosProductModel* productModel() const { return m_model; }
  PosProductDelegate* productDelegate() const { return m_delegate; }
  ProductImageCache* images() const { return m_images; }

  // Fixed columns (the one-scroll layout), or 0 to take width / 240 between 2 and `maxColumns`.
  void setColumns(int fixed, int maxColumns);
  int columns() const { return m_columns; }
  // The one-scroll layout grows the view to its whole content instead of scrolling it.
  void setGrowToContent(bool grow);
  QSize cellSize() const { return m_cellSize; }
  // Column count for a product area of `width` px.
  static int columnsFor(int width, int maxColumns);
  // A cell of a grid whose viewport is `viewportWidth` px wide, cards 0.62 as wide as high.
  static QSize cellSizeFor(int viewportWidth, int columns);
  // A scrolling grid shows at least this many full rows: a short viewport takes more, narrower
  // columns as long as the cards keep kMinCardWidth.
  static constexpr int kRowsInView = 2;
  static constexpr int kMinCardWidth = 96;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void relayoutCells();
  PosProductModel* m_model;
  PosProductDelegate* m_delegate;
  ProductImageCache* m_images;
  int m_fixedColumns = 0;
  int m_maxColumns = 5;
  int m_columns = 2;
  bool m_grow = false;
  QSize m_cellSize;
};
