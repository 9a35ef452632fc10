#pragma once
// The product tiles of the purchase entry: two columns whatever the width, painted by a
// delegate over the shown products, the view as tall as its content so the card grows with it.

#include <QAbstractListModel>
#include <QListView>

struct PurchaseEntryState;
class ProductImageCache;

class PurchaseProductModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit PurchaseProductModel(const PurchaseEntryState* state, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void reload();

 private:
  const PurchaseEntryState* m_state;
};

class PurchaseProductGrid final : public QListView {
  Q_OBJECT
 public:
  explicit PurchaseProductGrid(const PurchaseEntryState* state, QWidget* parent = nullptr);
  void reload();
  // The tile of shown row `row`, in view coordinates (tests tap it).
  QRect tileRect(int row) const { return visualRect(m_model->index(row)); }
  static constexpr int kTileHeight = 214;

 Q_SIGNALS:
  void tileTapped(int row);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void relayout();
  PurchaseProductModel* m_model;
  ProductImageCache* m_images;
};
