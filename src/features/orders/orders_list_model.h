#pragma once
// The rows of the orders list as an item model, and the card that paints one row.

#include "core/json.h"
#include "ui/kit/paged_rows.h"

#include <QStyledItemDelegate>

class OrdersListModel final : public PagedRowsModel {
  Q_OBJECT
 public:
  enum class Kind { Order, LoadingMore, MoreFailed, BottomSpace };
  enum Role { KindRole = Qt::UserRole + 1 };

  explicit OrdersListModel(QObject* parent = nullptr) : PagedRowsModel(parent) { setTrailingRows(1); }
  QVariant data(const QModelIndex& index, int role) const override;

  int orderCount() const { return recordCount(); }
  const Json& order(int i) const { return record(i); }
  Kind kind(int row) const;
  // Whether the last change of the order at `row` (its status, its driver) has an unknown outcome.
  bool unsure(int row) const;
};

class OrderCardDelegate final : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static constexpr int kCardHeight = 116;
  static constexpr int kGap = 10;        // between cards
  static constexpr int kSide = 14;       // side margins
  static constexpr int kBottomSpace = 90;  // free below the last card

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
