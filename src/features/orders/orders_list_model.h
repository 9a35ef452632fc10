#pragma once
// The rows of the orders list as an item model, and the card that paints one row.

#include "core/json.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

class OrdersListModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  enum class Kind { Order, LoadingMore, BottomSpace };
  enum Role { KindRole = Qt::UserRole + 1 };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void clear();
  void append(const Json& rows);
  void setLoadingMore(bool on);

  int orderCount() const { return int(m_rows.size()); }
  const Json& order(int i) const { return m_rows[std::size_t(i)]; }
  Kind kind(int row) const;

 private:
  Json m_rows = Json::array();
  bool m_loadingMore = false;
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
