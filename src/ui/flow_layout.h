/*
 * A layout that owns its items and trades width for height: it can narrow to its widest item,
 * growing taller as rows wrap.
 */
#pragma once

#include <QLayout>
#include <QList>

// A flow of widgets that wraps onto further rows in the reading direction.
class FlowLayout final : public QLayout {
 public:
  FlowLayout(QWidget* parent, int spacing);
  ~FlowLayout() override;
  void addItem(QLayoutItem* item) override;
  int count() const override { return int(m_items.size()); }
  // value() gives null past the end, which ends a walk over the items.
  QLayoutItem* itemAt(int i) const override { return m_items.value(i); }
  QLayoutItem* takeAt(int i) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Returns the height needed, margins included; moves items only when `apply` is set.
  int place(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> m_items;
  int m_gap;
};
