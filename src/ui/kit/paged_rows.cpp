/*
 * Keeps the fetched records in one JSON array and presents them as a flat item model, with at most
 * one end row and optional trailing rows after them. Pages go in at the bottom or the top, matched
 * by id against what is listed, while the loading and failed switches both go through setEnd, so
 * the two states exclude each other. The free functions work on a view over that model: they hold
 * the scroll position through a change, put a retry button on the failed end row and build the
 * widgets around the list.
 */
#include "ui/kit/paged_rows.h"

#include "ui/icons.h"
#include "ui/kit/remote_list.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

// With 20 records, a failed page and one trailing row this gives 22; the end row is row 20, right
// after the records.
int PagedRowsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return recordCount() + (m_end != End::None ? 1 : 0) + m_trailingRows;
}

void PagedRowsModel::clear() {
  beginResetModel();
  m_rows = Json::array();
  m_end = End::None;
  endResetModel();
}

int PagedRowsModel::append(const Json& rows) {
  if (!rows.is_array() || rows.empty()) return 0;
  const Json fresh = kit::rowsNotListed(m_rows, rows);
  if (fresh.empty()) return 0;
  const int first = recordCount();
  // With 20 records and 5 fresh ones this announces rows 20 to 24, so an end row moves from 20 to
  // 25.
  beginInsertRows({}, first, first + int(fresh.size()) - 1);
  for (const Json& r : fresh) m_rows.push_back(r);
  endInsertRows();
  return int(fresh.size());
}

int PagedRowsModel::putFirst(const Json& rows) {
  if (!rows.is_array()) return 0;
  Json fresh = Json::array();
  for (const Json& row : rows) {
    const std::optional<qint64> id = lenient::idOrNone(json::at(row, "id"));
    // Replacing happens before the insert below, while the positions found by indexOfId still
    // hold.
    if (const std::optional<int> at = id ? indexOfId(*id) : std::nullopt) replaceRecord(*at, row);
    else fresh.push_back(row);
  }
  if (fresh.empty()) return 0;
  beginInsertRows({}, 0, int(fresh.size()) - 1);
  m_rows.insert(m_rows.begin(), fresh.begin(), fresh.end());
  endInsertRows();
  return int(fresh.size());
}

std::optional<int> PagedRowsModel::indexOfId(qint64 id) const {
  for (int i = 0; i < recordCount(); ++i)
    if (lenient::idOrNone(json::at(m_rows[std::size_t(i)], "id")) == id) return i;
  return std::nullopt;
}

void PagedRowsModel::replaceRecord(int i, const Json& row) {
  if (i < 0 || i >= recordCount()) return;
  m_rows[std::size_t(i)] = row;
  Q_EMIT dataChanged(index(i), index(i));
}

void PagedRowsModel::removeRecord(int i) {
  if (i < 0 || i >= recordCount()) return;
  beginRemoveRows({}, i, i);
  m_rows.erase(m_rows.begin() + i);
  endRemoveRows();
}

void PagedRowsModel::setLoadingMore(bool on) {
  // Switching off clears only its own state: a retry row already set by setMoreFailed(true)
  // survives a later setLoadingMore(false).
  if (on) setEnd(End::Loading);
  else if (m_end == End::Loading) setEnd(End::None);
}

void PagedRowsModel::setMoreFailed(bool on) {
  if (on) setEnd(End::Failed);
  else if (m_end == End::Failed) setEnd(End::None);
}

void PagedRowsModel::setEnd(End end) {
  if (end == m_end) return;
  // A new row of its own, so the view drops the widget the old one carried.
  const int row = recordCount();
  if (m_end != End::None) {
    // m_end changes between the begin and end calls, so rowCount agrees with what the view has
    // been told at each step.
    beginRemoveRows({}, row, row);
    m_end = End::None;
    endRemoveRows();
  }
  if (end != End::None) {
    beginInsertRows({}, row, row);
    m_end = end;
    endInsertRows();
  }
}

namespace pagedrows {

void keepingPlace(QListView* list, PagedRowsModel* model, const std::function<void()>& change) {
  QScrollBar* bar = list->verticalScrollBar();
  // At scroll value 0 no anchor is taken, so the function returns right after the change.
  const QModelIndex top = bar->value() > 0 ? list->indexAt(QPoint(list->viewport()->width() / 2, 0)) : QModelIndex();
  // The anchor is kept by id, since its row number may shift during the change; the end row and
  // trailing rows have no record to read.
  const std::optional<qint64> id =
      top.isValid() && top.row() < model->recordCount() ? lenient::idOrNone(json::at(model->record(top.row()), "id")) : std::nullopt;
  const int offset = top.isValid() ? list->visualRect(top).top() : 0;
  change();
  if (!id) return;
  const std::optional<int> at = model->indexOfId(*id);
  if (!at) return;
  list->scrollTo(model->index(*at), QAbstractItemView::PositionAtTop);
  // A card cut off by 30 pixels had offset -30; scrollTo puts its top at 0, and adding 30 to the
  // bar restores the cut.
  bar->setValue(bar->value() - offset);
}

void showMoreRetry(QListView* list, PagedRowsModel* model, std::function<void()> retry) {
  if (!model->moreFailed()) return;
  const QModelIndex end = model->index(model->recordCount());
  // Repeated calls keep the button already there.
  if (list->indexWidget(end)) return;
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 8, 0, 8);
  auto* button = new QPushButton(appIcon(QStringLiteral("refresh"), Palette::primary), QStringLiteral("إعادة المحاولة"));
  button->setObjectName(QStringLiteral("moreRetry"));
  button->setProperty("kind", "outlined");
  button->setCursor(Qt::PointingHandCursor);
  column->addWidget(button, 0, Qt::AlignCenter);
  // Queued: asking again takes this row, and with it the button, away.
  QObject::connect(button, &QPushButton::clicked, list, [retry = std::move(retry)] { retry(); }, Qt::QueuedConnection);
  list->setIndexWidget(end, holder);
}

BodyPage bodyPage(bool loading, bool failed, int recordCount) {
  if (loading) return BodyPage::Spinner;
  // A failure with 12 records gives Rows, with none Error; an empty list without a failure also
  // gives Rows.
  return !failed || recordCount > 0 ? BodyPage::Rows : BodyPage::Error;
}

QStackedWidget* bodyWithSpinner() {
  auto* body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  auto* column = new QVBoxLayout(spinnerPage);
  column->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  // The spinner takes index 0, so the caller must add the rows, then the error, to match BodyPage.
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
  // Items are laid out again when the view is resized.
  list->setResizeMode(QListView::Adjust);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; } QListView::item { border: none; }"));
  list->viewport()->setAutoFillBackground(false);
  list->viewport()->setCursor(Qt::PointingHandCursor);
  return list;
}

QVBoxLayout* screenColumn(QWidget* screen) {
  // Without this a child widget would not paint its Window colour.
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
