#pragma once
// A list loaded page by page: the rows as the server sent them in an item model with an end row
// after them (a spinner while the next page is out, a retry once it failed), the list view that
// shows them as painted cards, and which page of the body (spinner, rows, error) stands.

#include "core/json.h"

#include <QAbstractListModel>
#include <functional>
#include <optional>

class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

class PagedRowsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;

  void clear();
  // Appends a page's rows but those listed already (see kit::rowsNotListed); how many went in.
  int append(const Json& rows);
  // A first page read again (a list newest first): its rows listed already take their new values
  // in place, the others go before the first record, in the page's order; how many went in. The
  // rows below are not read again.
  int putFirst(const Json& rows);
  // The record listed with `id`, by its position; none when no row has it.
  std::optional<int> indexOfId(qint64 id) const;
  void replaceRecord(int i, const Json& row);
  void removeRecord(int i);
  void setLoadingMore(bool on);
  bool loadingMore() const { return m_end == End::Loading; }
  // The next page failed: the end row offers to ask again (see pagedrows::showMoreRetry).
  void setMoreFailed(bool on);
  bool moreFailed() const { return m_end == End::Failed; }
  int recordCount() const { return int(m_rows.size()); }
  const Json& record(int i) const { return m_rows[std::size_t(i)]; }
  const Json& records() const { return m_rows; }

 protected:
  // Rows after the records and the loading row, always there (free room under the last card).
  void setTrailingRows(int rows) { m_trailingRows = rows; }

 private:
  enum class End { None, Loading, Failed };
  void setEnd(End end);

  Json m_rows = Json::array();
  End m_end = End::None;
  int m_trailingRows = 0;
};

namespace pagedrows {
// Runs `change` (rows going in or out above the view) keeping the record at the top of `list`
// where it stands on screen. A list at its top stays there, new rows in view.
void keepingPlace(QListView* list, PagedRowsModel* model, const std::function<void()>& change);
// Puts "إعادة المحاولة" on the end row of `model` while its next page has failed; `retry` asks again.
void showMoreRetry(QListView* list, PagedRowsModel* model, std::function<void()> retry);
// The pages of a list screen's body, in the order they are added to its stack.
enum class BodyPage { Spinner = 0, Rows = 1, Error = 2 };
// Rows stay in view after a failed next page; the error page only stands in for an empty list.
BodyPage bodyPage(bool loading, bool failed, int recordCount);
// The body's stack with its first page, a centred spinner; the screen adds the rows and the error.
QStackedWidget* bodyWithSpinner();
// A list view of variable-height painted cards: no frame, no selection, scrolled by the pixel,
// on the page's background, named `name`.
QListView* cardList(const QString& name, QAbstractListModel* model);
// A list screen's frame: the page colour behind it and a column without margins.
QVBoxLayout* screenColumn(QWidget* screen);
}  // namespace pagedrows
