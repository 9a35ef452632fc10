#include "ui/kit/paged_rows.h"

#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

int PagedRowsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return recordCount() + (m_loadingMore ? 1 : 0) + m_trailingRows;
}

void PagedRowsModel::clear() {
  beginResetModel();
  m_rows = Json::array();
  m_loadingMore = false;
  endResetModel();
}

void PagedRowsModel::append(const Json& rows) {
  if (!rows.is_array() || rows.empty()) return;
  const int first = recordCount();
  beginInsertRows({}, first, first + int(rows.size()) - 1);
  for (const Json& r : rows) m_rows.push_back(r);
  endInsertRows();
}

void PagedRowsModel::setLoadingMore(bool on) {
  if (on == m_loadingMore) return;
  const int row = recordCount();
  if (on) {
    beginInsertRows({}, row, row);
    m_loadingMore = true;
    endInsertRows();
  } else {
    beginRemoveRows({}, row, row);
    m_loadingMore = false;
    endRemoveRows();
  }
}

namespace pagedrows {

BodyPage bodyPage(bool loading, bool failed, int recordCount) {
  if (loading) return BodyPage::Spinner;
  return !failed || recordCount > 0 ? BodyPage::Rows : BodyPage::Error;
}

QStackedWidget* bodyWithSpinner() {
  auto* body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  auto* column = new QVBoxLayout(spinnerPage);
  column->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  body->addWidget(spinnerPage);
  return body;
}

QListView* cardList(const QString& name, QAbstractListModel* model) {
  auto* list = new QListView;
  list->setObjectName(name);
  list->setModel(model);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->verticalScrollBar()->setSingleStep(24);
  list->setFrameShape(QFrame::NoFrame);
  list->setMouseTracking(true);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setUniformItemSizes(false);
  list->setResizeMode(QListView::Adjust);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; } QListView::item { border: none; }"));
  list->viewport()->setAutoFillBackground(false);
  list->viewport()->setCursor(Qt::PointingHandCursor);
  return list;
}

QVBoxLayout* screenColumn(QWidget* screen) {
  screen->setAutoFillBackground(true);
  QPalette pal = screen->palette();
  pal.setColor(QPalette::Window, Palette::page);
  screen->setPalette(pal);
  auto* root = new QVBoxLayout(screen);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  return root;
}

}  // namespace pagedrows
