#pragma once
// ListPage: the frame of every list screen over a RemoteList. App bar (title, "تحديث", F5), bars
// above the body (search, filters, tabs, chips), a body of cards, tiles or a model with a painting
// delegate, the loading / empty / error-with-retry states, a floating add button, paging by the
// end of the list (or a "تحميل المزيد" button), finger scrolling and pull-to-refresh.
// A failed load never shows as data: the failure panel stands in for the rows (never the empty
// text), rows of the same query kept from an earlier answer carry a "not updated" strip, and the
// figure bars hide with rows that are not the answer's.
//
//   kit::ListConfig config;                      // see remote_list.h
//   config.path = "/v1/store/units"; ...
//   auto* page = new kit::ListPage(std::move(config), this);
//   page->setCard([this](const Json& row, int) { return unitCard(row); });
//   page->setAdd("إضافة", [this] { openForm(); });
//   page->reload();

#include "core/json.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/remote_list.h"

#include <QAbstractListModel>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

class AppBar;
class QAbstractScrollArea;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ErrorPanel;
class StaleNotice;

namespace kit {

class CardColumn;
class FormHost;

// The rows of a RemoteList as an item model (Qt::DisplayRole is the row index; views read rows
// through row()). Appends arrive as inserted rows, so a long list repaints only what is new.
class RowsModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit RowsModel(RemoteList* list, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const Json& row(int index) const;

 Q_SIGNALS:
  // The list's rows were replaced and the view is about to be told: what it shows is still the
  // rows from before.
  void aboutToReset();

 private:
  RemoteList* m_list;
};

// A delegate that paints a row with a function and reports clicks with the point inside the row,
// so buttons and badges drawn by `paint` are hit-tested by the same screen code.
class RowDelegate final : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using Paint = std::function<void(QPainter*, const QRect& rect, const Json& row, bool hovered)>;
  using Click = std::function<void(const Json& row, int index, const QPoint& inRow, const QRect& rect)>;
  RowDelegate(int rowHeight, Paint paint, Click click = {}, QObject* parent = nullptr);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Rows of differing heights (turn the view's uniform item sizes off too).
  void setHeightFor(std::function<int(const Json& row)> heightFor) { m_heightFor = std::move(heightFor); }
  bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  int m_height;
  std::function<int(const Json& row)> m_heightFor;
  Paint m_paint;
  Click m_click;
};

class ListPage final : public QWidget {
  Q_OBJECT
 public:
  explicit ListPage(ListConfig config, QWidget* parent = nullptr);

  RemoteList* list() const { return m_list; }
  AppBar* appBar() const { return m_bar; }
  // Reads the rows again: a new filter or search from the top, the rows shown from the page that
  // holds the row at the top of the view, which stays where it stands (see RemoteList::reload).
  void reload() { m_list->reload(); }
  // Reads the list again after a write (a form of this page saved, a mark cleared), unless it read
  // again after a write already with no write ended, no landing learned and no other load since:
  // a confirmation both clears a mark and closes the form that sent it.
  void readAgainAfterWrite();
  // How a list screen opens the form of one of its records. `make` builds the form from the
  // record: read again first (rowToEdit) when `row` is given, nullopt for a new record. The form
  // opens over `opener` (kit::openForm); once it saved, `beforeRead` runs (a screen takes its
  // search box as typed) and the list is read again (readAgainAfterWrite). Whether it saved; false
  // with nothing opened when the record could not be read (rowToEdit said why).
  using FormMaker = std::function<FormHost*(std::optional<Json> record)>;
  QCoro::Task<bool> openForm(QWidget* opener, std::optional<Json> row, FormMaker make,
                             std::function<void()> beforeRead = {});
  // The same for a form that reads its own record by the id it was given: its load is the fresh read.
  QCoro::Task<bool> openForm(QWidget* opener, FormHost* form);

  // The body: one of the three. Cards and tiles are built for the rows in view and near it only
  // (see CardColumn): a list of thousands scrolls to its end in one drag.
  using CardBuilder = std::function<QWidget*(const Json& row, int index)>;
  void setCard(CardBuilder build, int spacing = 12);
  // Tiles in columns by width, all of one shape.
  void setGrid(CardBuilder build, std::function<int(int width)> columns, std::function<double(int columns)> aspect,
               int spacing = 12);
  void setDelegate(RowDelegate* delegate);  // takes ownership
  // Rows laid out by the width of the list area: tiles in `columns(width)` columns while that is
  // above 0, else a column of cards at their own height, `columnSpacing` apart. `build` asks
  // gridShown() which of the two to make; the rows are built again when the form changes.
  void setGridOrColumn(CardBuilder build, std::function<int(int width)> columns,
                       std::function<double(int columns)> aspect, int gridSpacing = 12, int columnSpacing = 12);
  bool gridShown() const { return m_gridOrColumn ? m_gridNow : bool(m_columns); }

  // A search box above the body wired to the list's search mode.
  QLineEdit* addSearch(const QString& placeholder);
  // Any bar above the body (filters, tabs, chips), in the order added.
  void addBar(QWidget* bar);
  // A bar of figures read from the answers (totals, counts), in the order of the bars. It shows
  // only while the rows on screen are those its figures belong to: hidden while a load replaces
  // the body and when a load failed, so no figure outlives its answer unmarked.
  void addFigures(QWidget* figures);
  // Pushes `page` over the screen; when it comes back having changed a record (it closed with, or
  // was given, the result true; see Navigator::setResult) the list loads again.
  QCoro::Task<> open(QWidget* page);
  // The record an edit form is filled from, given its row: always read again, since a row loaded a
  // moment ago may be older than the server's record and a form filled from it would save the old
  // values back over newer ones. The record's own read where the server has one
  // (ListConfig::recordsAlone), else the list loaded again (at the page in view, where the row was
  // pressed, and a page or two past it) and the record taken from that answer. nullopt, with a notice saying why, when the read fails or the
  // record is gone; nullopt too when the page goes meanwhile.
  QCoro::Task<std::optional<Json>> rowToEdit(Json row);
  // How the record of `row` is found with a few small reads: its own read where the server has one,
  // else the list's searches by the row's own values, else the list without filters (sought by id
  // where it pages, read whole where it does not). A list searched for its records that answers
  // whole is too large to read whole for one record, unless `wholeList` asks for it (a delete).
  RecordFind recordFind(const Json& row, bool wholeList) const;
  // Hides the bars while a load replaces the body: for screens whose spinner stands in for the
  // whole page, search and filters included.
  void setBarsHiddenWhileLoading(bool hidden) { m_hideBars = hidden; updateState(); }
  // The floating add button at the end corner.
  QPushButton* setAdd(const QString& label, std::function<void()> onAdd);
  // "تحميل المزيد" under the rows instead of loading when the end comes near.
  void setMoreButton(bool on);
  void setEndDistance(int px) { m_endDistance = px; }
  void setPullToRefresh(bool on) { m_pullEnabled = on; }
  // Body margins (default 12 all round). With an add button the bottom is never less than the
  // room it needs, so the last row's controls stay clear of it.
  void setBodyMargins(int left, int top, int right, int bottom);
  // A widget under the rows of a card body (after setCard), e.g. a pager of the screen's own.
  void addFooter(QWidget* footer);
  QPushButton* moreButton() const { return m_moreButton; }
  // "إعادة المحاولة" at the end of the rows after a further page failed (lists paged by scrolling).
  QPushButton* moreRetryButton() const { return m_moreRetry; }
  // The same over the top of the rows after an earlier page failed (rows that begin past page 1).
  QPushButton* earlierRetryButton() const { return m_earlierRetry; }
  // The widget that holds the cards (style it to frame the rows, e.g. one white bordered card).
  QWidget* rowsContainer() const;
  // The card of the row at `index` of the rows shown while it is built (in view or near it).
  QWidget* cardAt(int index) const;

  QLabel* emptyLabel() const { return m_empty; }
  // The strip over rows kept from an earlier answer after a failed load of the same query.
  StaleNotice* staleNotice() const { return m_staleNotice; }
  bool staleShown() const { return !m_staleHolder->isHidden(); }
  QAbstractScrollArea* scrollArea() const { return m_scroll; }
  bool pulling() const { return m_pulling; }
  QListView* view() const { return m_view; }
  // The note over the rows while a create in this list has an unknown outcome.
  QWidget* createNote() const { return m_createNote; }

 Q_SIGNALS:
  void refreshRequested();

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void buildBody();
  void updateState();
  void rebuildCards();
  // New rows in the body: at the top for a new query, else the row in view kept in view.
  void resetCards();
  // Where the view stands: the row at its top, that row's record, and how far below the row's top
  // the view's top lies. nullopt while the top of the rows is in view.
  struct Place {
    int row;
    std::optional<qint64> key;
    int into;
  };
  std::optional<Place> placeInView() const;
  // Where the view stands now, whatever the body; the first row when rows that begin past page 1
  // show their top.
  std::optional<Place> currentPlace();
  // The page a reload of the rows shown begins at: the one that holds the row at the top of the
  // view (or the row a reload still seeks), with that place noted for the answer.
  int pageInView();
  // The view shows `row` at its top, `into` pixels into it.
  void keepInView(int row, int into);
  // Sets the card body to a grid or a column as the width asks.
  void applyCardForm();
  void nearEnd();
  // Rows begin past page 1 and their top is near: the page before them is read.
  void nearStart();
  void updateEarlier();
  void checkFill();
  void placeAddButton();
  void updateMore();
  void applyBodyMargins();
  void startPull();
  // Tells the memory of unknown outcomes what the rows now show, and marks the rows it holds.
  void sawRows();
  void sawRowsNow();
  void outcomesChanged();
  QList<qint64> markedRows() const;
  // Rebuilds the cards when the rows marked differ from those they were built with; whether it did.
  bool remark();
  void setPulling(bool on);
  bool gridFits() const;

  RemoteList* m_list;
  AppBar* m_bar;
  QVBoxLayout* m_bars;
  QVBoxLayout* m_bodyColumn = nullptr;
  QWidget* m_barsHolder;
  QStackedWidget* m_stack;
  QWidget* m_createNote = nullptr;
  QList<qint64> m_marked;  // the rows marked when the cards were last built
  struct ReadAfterWrite {
    quint64 writes, landings, generation;
    bool operator==(const ReadAfterWrite&) const = default;
  };
  std::optional<ReadAfterWrite> m_readAfterWrite;  // see readAgainAfterWrite()
  bool m_queryChanged = false;  // the rows reset answer another query than those shown before
  // What a reload of the rows shown keeps in view: the place when it began, the page that held it
  // (which the reload reads first), how far into that page its row stood, and the generation whose
  // answer takes it.
  struct Target {
    Place place;
    int page = 1;
    int offset = 0;
    quint64 generation = 0;
  };
  std::optional<Target> m_asked;   // worked out for the reload about to go
  std::optional<Target> m_target;  // the reload out
  // A row kept in view that its page no longer held (rows came or went above it): the next page is
  // read for it, and no further.
  struct Seek {
    Target target;
    int until;
  };
  std::optional<Seek> m_seek;
  void seekOn();
  // The first page and the record of the first row of the rows last laid out: when the top of
  // rows that begin past page 1 stood in view, it stays there as earlier rows come before it.
  int m_shownFirstPage = 1;
  std::optional<qint64> m_shownTopKey;
  // A model body's place, followed as the view scrolls: when the rows are replaced, the view can no
  // longer say which record stood at its top.
  std::optional<Place> m_viewPlace;
  std::optional<Place> m_placeAtReset;  // the place as the rows were replaced
  // A model body's place as it was last kept, and the scroll value that shows it: the rows may not
  // reach it yet (the page below is on its way), and it is taken when they do, unless the view is
  // moved otherwise first.
  struct KeepDue {
    Place place;
    int value;
  };
  std::optional<KeepDue> m_keepDue;
  bool m_keeping = false;
  void keepAgain();
  // The index of the record `id` among the rows shown, or -1.
  int rowOf(qint64 id) const;
  QLabel* m_empty;
  ErrorPanel* m_error;
  StaleNotice* m_staleNotice;
  QWidget* m_staleHolder;
  QList<QWidget*> m_figures;
  QAbstractScrollArea* m_scroll = nullptr;
  QPointer<QWidget> m_viewport;
  QWidget* m_pullIndicator = nullptr;
  QWidget* m_moreSpinner = nullptr;
  QPushButton* m_moreButton = nullptr;
  QPushButton* m_moreRetry = nullptr;
  QWidget* m_earlierSpinner = nullptr;
  QPushButton* m_earlierRetry = nullptr;
  QPushButton* m_add = nullptr;
  std::function<void()> m_onAdd;
  QMargins m_bodyMargins{12, 12, 12, 12};

  // bodies
  CardBuilder m_build;
  CardColumn* m_column = nullptr;
  std::function<int(int)> m_columns;
  std::function<double(int)> m_aspect;
  int m_spacing = 12;
  bool m_gridOrColumn = false;  // setGridOrColumn: both bodies, one shown
  bool m_gridNow = false;
  int m_columnSpacing = 12;
  QListView* m_view = nullptr;
  RowsModel* m_model = nullptr;

  bool m_hideBars = false;
  bool m_refreshingRow = false;  // rowToEdit is reading the record again
  bool m_settling = false;       // the memory is judging rows just read: their cards come after
  bool m_useMoreButton = false;
  bool m_moreAppended = false;
  bool m_waitForScroll = false;
  bool m_waitForScrollUp = false;  // an earlier page brought nothing new: the next waits for the user
  int m_countBeforeEarlier = 0;
  bool m_fillCheckDue = false;  // new rows not yet measured against the view
  QueryItems m_shownQuery;       // the query the rows in view answer, local search term included
  bool m_pullEnabled = true;
  bool m_pulling = false;
  bool m_pullArmed = false;
  int m_endDistance = 200;
};

// Card helpers shared by list screens.
struct MenuEntry {
  QString text;
  QString icon;
  QColor color;
  std::function<void()> run;
};
// The "خيارات" button with its menu.
QWidget* optionsButton(QWidget* owner, const QList<MenuEntry>& entries);
// The icon on a light square at the start of a card.
QWidget* iconSquare(const QString& icon);
// A drop-down of (label, value) choices under a caption; reacts on `activated`.
QWidget* filterBox(const QString& caption, const QList<QPair<QString, QString>>& choices, QComboBox** box);

}  // namespace kit
