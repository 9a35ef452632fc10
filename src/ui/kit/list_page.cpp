#include "ui/kit/list_page.h"

#include "core/api_client.h"
#include "ui/kit/card_column.h"
#include "ui/kit/form_host.h"
#include "ui/icons.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/load_stack.h"
#include "ui/navigator.h"
#include "ui/painted_parts.h"
#include "ui/result_relay.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QComboBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScroller>
#include <QScrollerProperties>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

namespace kit {

namespace {
// How far a list must be pulled past its top before letting go refreshes it.
constexpr double kPullDistance = 60;
// The add button's distance from the page's edges.
constexpr int kAddButtonMargin = 18;
// How many further pages the fresh read of a record looks on past the page in view (the row was
// in view when it was pressed).
constexpr int kEditPagesPast = 2;
enum Page { LoadingPage, EmptyPage, ErrorPage, RowsPage };

// The index of the row of `id` among `rows`, or -1.
int indexOfId(const Json& rows, qint64 id) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (idOf(rows[i]) == id) return int(i);
  return -1;
}

// Kinetic finger scrolling that may be pulled past the top (the pull-to-refresh gesture).
void enableFingerScrolling(QWidget* viewport) {
  QScroller::grabGesture(viewport, QScroller::TouchGesture);
  QScroller* scroller = QScroller::scroller(viewport);
  QScrollerProperties props = scroller->scrollerProperties();
  props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOn);
  props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
  props.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, 0.5);
  props.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.5);
  scroller->setScrollerProperties(props);
}

// The card of a row whose last change has an unknown outcome says so under its content.
void markUnknown(QWidget* card) {
  auto* note = new UnknownNote(card);
  note->show();
  if (auto* box = qobject_cast<QBoxLayout*>(card->layout())) {
    box->addWidget(note);
  } else {
    note->setToolTip(unknown::changeNote());
    note->adjustSize();
    note->move(8, 8);
    note->raise();
  }
}

// Lets the rows scroll up clear of the floating add button: the view's rows end above a strip
// of `room` pixels.
class RoomyListView final : public QListView {
 public:
  void setBottomRoom(int room) { setViewportMargins(0, 0, 0, room); }
};
}  // namespace

// ----- model and delegate ------------------------------------------------------------------------

RowsModel::RowsModel(RemoteList* list, QObject* parent) : QAbstractListModel(parent), m_list(list) {
  connect(list, &RemoteList::rowsReset, this, [this] {
    Q_EMIT aboutToReset();
    beginResetModel();
    endResetModel();
  });
  connect(list, &RemoteList::rowsAppended, this, [this](int first, int count) {
    // The rows are already in the list; tell the view which ones are new.
    beginInsertRows({}, first, first + count - 1);
    endInsertRows();
  });
}

int RowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_list->count(); }

QVariant RowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return index.row();
}

const Json& RowsModel::row(int index) const { return json::at(m_list->rows(), index); }

RowDelegate::RowDelegate(int rowHeight, Paint paint, Click click, QObject* parent)
    : QStyledItemDelegate(parent), m_height(rowHeight), m_paint(std::move(paint)), m_click(std::move(click)) {}

void RowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const RowsModel*>(index.model());
  if (!model || !m_paint) return;
  p->save();
  painted::Box row(p, option.rect);
  m_paint(p, option.rect, model->row(index.row()), option.state & QStyle::State_MouseOver);
  p->restore();
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (m_heightFor) {
    if (const auto* model = qobject_cast<const RowsModel*>(index.model()))
      return {option.rect.width(), m_heightFor(model->row(index.row()))};
  }
  return {option.rect.width(), m_height};
}

bool RowDelegate::editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                              const QModelIndex& index) {
  if (e->type() != QEvent::MouseButtonRelease || !m_click) return false;
  auto* me = static_cast<QMouseEvent*>(e);
  const auto* rows = qobject_cast<const RowsModel*>(model);
  if (me->button() != Qt::LeftButton || !rows || !option.rect.contains(me->position().toPoint())) return false;
  m_click(rows->row(index.row()), index.row(), me->position().toPoint() - option.rect.topLeft(), option.rect);
  return true;
}

// ----- page --------------------------------------------------------------------------------------

ListPage::ListPage(ListConfig config, QWidget* parent) : QWidget(parent) {
  const QString title = config.texts.title;
  const QString empty = config.texts.empty;
  m_list = new RemoteList(std::move(config), this);
  // A reload of the rows shown begins at the page in view and keeps the place it began at.
  m_list->setReloadPage([this] { return pageInView(); });
  connect(m_list, &RemoteList::reloadStarted, this, [this](int page) {
    // A reload that overtakes one out (or a row still sought) takes over its place: the view has
    // not moved since, or it moved by the user's hand and the place is the user's new one.
    m_seek.reset();
    m_target.reset();
    if (m_asked && m_asked->page == page) {
      m_target = m_asked;
      m_target->generation = m_list->generation();
    }
    m_asked.reset();
  });
  connect(m_list, &RemoteList::loadingEarlierChanged, this, [this](bool on) {
    // An earlier page that brought nothing new leaves the top where it was: the next is asked
    // when the user scrolls up again, not by the view standing there.
    if (on) m_countBeforeEarlier = m_list->count();
    else m_waitForScrollUp = m_list->count() == m_countBeforeEarlier;
    updateEarlier();
  });
  setAttribute(Qt::WA_StyledBackground, true);
  setObjectName(QStringLiteral("listPage"));
  setStyleSheet(QStringLiteral("QWidget#listPage { background: %1; }").arg(Palette::css(Palette::page)));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The app bar closes the screen that holds this page (the page itself when it is pushed).
  m_bar = new AppBar(parent ? parent : this, title, this);
  m_bar->addRefreshAction();
  connect(m_bar, &AppBar::refreshRequested, this, [this] {
    Q_EMIT refreshRequested();
    m_list->reload();
  });
  outer->addWidget(m_bar);

  m_barsHolder = new QWidget;
  m_bars = new QVBoxLayout(m_barsHolder);
  m_bars->setContentsMargins(12, 12, 12, 0);
  m_bars->setSpacing(10);
  m_barsHolder->hide();
  outer->addWidget(m_barsHolder);

  // Rows kept after a failed load of the same query say so, with the way to try again.
  m_staleNotice = new StaleNotice;
  m_staleHolder = new QWidget;
  auto* staleRow = new QVBoxLayout(m_staleHolder);
  staleRow->setContentsMargins(12, 10, 12, 0);
  staleRow->addWidget(m_staleNotice);
  m_staleHolder->hide();
  outer->addWidget(m_staleHolder);

  // A create in this list whose answer never came: the rows may still gain it.
  auto* createNote = new UnknownNote(nullptr, unknown::createNote());
  m_createNote = new QWidget;
  m_createNote->setObjectName(QStringLiteral("createUnknownNote"));
  auto* createRow = new QVBoxLayout(m_createNote);
  createRow->setContentsMargins(12, 10, 12, 0);
  createRow->addWidget(createNote);
  createNote->show();
  outer->addWidget(m_createNote);
  showWhile(m_createNote, [path = m_list->config().path] { return unknownCreateIn(path); });
  connect(&OutcomeEvents::instance(), &OutcomeEvents::changed, this, &ListPage::outcomesChanged);
  // A write to this list decided by a read not of this page (another screen's, the memory's own):
  // the rows here are older than what decided it, whatever page holds its row, and the list reads
  // again, as after an answered write. A first page on its way may have been asked before the
  // landing and is asked again too (the reload does not take it for its own).
  followDecisions(
      this, [this](const Decision& d) { return d.in(m_list->config().path); },
      [this] {
        m_list->reload();
        m_readAfterWrite = ReadAfterWrite{ApiClient::writesEnded(), kit::landedSerial(), m_list->generation()};
      });

  m_stack = new QStackedWidget;
  outer->addWidget(m_stack, 1);
  auto* loading = new QWidget;
  (new QVBoxLayout(loading))->addWidget(new Spinner(nullptr, 30, 2.8, Palette::primary), 0, Qt::AlignCenter);
  m_stack->addWidget(loading);
  auto* emptyPage = new QWidget;
  auto* emptyLayout = new QVBoxLayout(emptyPage);
  m_empty = plainLabel(empty);
  m_empty->setObjectName(QStringLiteral("emptyText"));
  m_empty->setAlignment(Qt::AlignCenter);
  m_empty->setWordWrap(true);
  m_empty->setStyleSheet(QStringLiteral("color: %1; padding: 40px;").arg(Palette::css(Palette::muted)));
  emptyLayout->addWidget(m_empty);
  emptyLayout->addStretch(1);
  m_stack->addWidget(emptyPage);
  m_error = new ErrorPanel(QString());
  connect(m_error, &ErrorPanel::retry, m_list, &RemoteList::reload);
  connect(m_staleNotice, &StaleNotice::retry, m_list, &RemoteList::reload);
  m_stack->addWidget(m_error);

  connect(m_list, &RemoteList::stateChanged, this, &ListPage::updateState);
  connect(m_list, &RemoteList::notice, this, [this](const QString& text, bool ok) { showToast(this, text, ok); });
  connect(m_list, &RemoteList::finished, this, [this] { setPulling(false); });
  // Rows that do not fill the viewport leave nothing to scroll, and an unchanged (empty) scroll
  // range reports no change: once the new rows are laid out, ask for the next page ourselves when
  // the server said there is one (a paginator's end is only known from an empty page, and a short
  // page almost always is its last). Checked after the slots that add the rows, which run later.
  auto fillCheck = [this] {
    const Paging paging = m_list->config().paging;
    if (paging != Paging::Envelope && paging != Paging::LastPage) return;
    m_fillCheckDue = true;
    QMetaObject::invokeMethod(this, &ListPage::checkFill, Qt::QueuedConnection);
  };
  connect(m_list, &RemoteList::rowsAppended, this, [this, fillCheck] {
    m_moreAppended = true;
    fillCheck();
  });
  connect(m_list, &RemoteList::rowsReset, this, [this, fillCheck] {
    m_waitForScroll = false;
    // Rows of a new filter or search start at the top; a refresh or a changed row keeps the place.
    QueryItems shown = m_list->rowsQuery();
    if (m_list->config().search == Search::Local) shown.append({QStringLiteral("local"), m_list->searchTerm()});
    m_queryChanged = shown != m_shownQuery;
    if (m_queryChanged) {
      m_shownQuery = std::move(shown);
      if (m_scroll) {
        QScroller::scroller(m_scroll->viewport())->stop();
        m_scroll->verticalScrollBar()->setValue(0);
      }
    }
    fillCheck();
  });
  connect(m_list, &RemoteList::loadingMoreChanged, this, [this](bool on) {
    // A further page that brought no rows leaves the end where it was: the next one is asked only
    // when the user scrolls on, not by the layout settling, over and over. (One that failed is
    // asked again by its retry alone.)
    if (on) m_moreAppended = false;
    else m_waitForScroll = !m_moreAppended;
    if (m_moreSpinner) m_moreSpinner->setVisible(on);
    updateMore();
  });
  setCard([](const Json&, int) { return new QWidget; });
  updateState();
}

void ListPage::buildBody() {
  // Replaces the rows page with the body of the kind chosen.
  if (m_stack->count() > RowsPage) {
    QWidget* old = m_stack->widget(RowsPage);
    m_stack->removeWidget(old);
    delete old;
  }
  m_bodyColumn = nullptr;
  m_column = nullptr;
  m_view = nullptr;
  m_model = nullptr;
  m_moreSpinner = nullptr;
  m_moreButton = nullptr;
  m_moreRetry = nullptr;
  m_earlierSpinner = nullptr;
  m_earlierRetry = nullptr;

  auto makeMore = [this](QVBoxLayout* column) {
    m_moreSpinner = new Spinner(nullptr, 24, 2.5, Palette::primary);
    m_moreSpinner->hide();
    column->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    m_moreButton = new QPushButton(QStringLiteral("تحميل المزيد"));
    m_moreButton->setObjectName(QStringLiteral("moreButton"));
    m_moreButton->setProperty("kind", "outlined");
    m_moreButton->hide();
    connect(m_moreButton, &QPushButton::clicked, m_list, &RemoteList::loadMore);
    column->addWidget(m_moreButton, 0, Qt::AlignHCenter);
    // At the end of the rows there is nothing further to scroll to: a failed page is asked again here.
    m_moreRetry = new QPushButton(appIcon(QStringLiteral("refresh"), Palette::primary), QStringLiteral("إعادة المحاولة"));
    m_moreRetry->setObjectName(QStringLiteral("moreRetry"));
    m_moreRetry->setProperty("kind", "outlined");
    m_moreRetry->setCursor(Qt::PointingHandCursor);
    m_moreRetry->hide();
    connect(m_moreRetry, &QPushButton::clicked, m_list, &RemoteList::loadMore);
    column->addWidget(m_moreRetry, 0, Qt::AlignHCenter);
  };

  QWidget* body = nullptr;
  if (!m_build) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_view = new RoomyListView;
    m_view->setObjectName(QStringLiteral("rowsView"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setUniformItemSizes(true);
    m_view->setMouseTracking(true);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_model = new RowsModel(m_list, m_view);
    m_view->setModel(m_model);
    connect(m_model, &RowsModel::aboutToReset, this, [this] {
      m_placeAtReset = m_keepDue ? std::optional<Place>(m_keepDue->place) : m_viewPlace;
    });
    column->addWidget(m_view, 1);
    makeMore(column);
    m_scroll = m_view;
    body = holder;
  } else {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("rowsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("rowsContent"));
    m_bodyColumn = new QVBoxLayout(content);
    m_bodyColumn->setSpacing(12);
    m_column = new CardColumn(
        [this](int index) -> QWidget* {
          const Json& row = json::at(m_list->rows(), index);
          QWidget* card = m_build(row, index);
          if (const std::optional<qint64> id = idOf(row); card && id && m_marked.contains(*id)) markUnknown(card);
          return card;
        },
        [this](int index) { return idOf(json::at(m_list->rows(), index)); });
    m_column->setObjectName(QStringLiteral("rowsContainer"));
    m_column->setScrollArea(scroll);
    applyCardForm();
    m_bodyColumn->addWidget(m_column);
    makeMore(m_bodyColumn);
    m_bodyColumn->addStretch(1);
    scroll->setWidget(content);
    m_scroll = scroll;
    body = scroll;
  }
  m_stack->addWidget(body);
  applyBodyMargins();

  QScrollBar* bar = m_scroll->verticalScrollBar();
  // Only a move towards the end counts as the user asking on: a range that shrinks (the
  // further-page spinner hiding) pulls the value back, and must not ask at once.
  auto lastValue = std::make_shared<int>(bar->value());
  connect(bar, &QScrollBar::valueChanged, this, [this, lastValue](int value) {
    if (value > *lastValue) m_waitForScroll = false;
    *lastValue = value;
    // Moved otherwise than by a range too short for it: the place kept is no longer the view's.
    if (m_keepDue && value != m_keepDue->value && !(value < m_keepDue->value && value == m_scroll->verticalScrollBar()->maximum()))
      m_keepDue.reset();
    if (m_view) m_viewPlace = placeInView();
    if (!m_waitForScroll) nearEnd();
  });
  connect(bar, &QScrollBar::rangeChanged, this, [this] {
    keepAgain();
    if (!m_waitForScroll) nearEnd();
  });
  // Rows that begin past page 1: the user scrolling up towards their top (wheel, keys, the bar)
  // reads the page before them. Only the user's moves count: the view set to a kept place does not
  // read above it.
  connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
    if (action == QAbstractSlider::SliderNoAction) return;
    m_keepDue.reset();  // the user moved the view
    if (action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd ||
        action == QAbstractSlider::SliderToMaximum)
      return;
    if (bar->sliderPosition() > bar->value()) return;
    m_waitForScrollUp = false;
    QMetaObject::invokeMethod(this, &ListPage::nearStart, Qt::QueuedConnection);
  });
  enableFingerScrolling(m_scroll->viewport());
  m_viewport = m_scroll->viewport();
  m_viewport->installEventFilter(this);
  connect(QScroller::scroller(m_scroll->viewport()), &QScroller::stateChanged, this, [this](QScroller::State s) {
    if (s == QScroller::Inactive && m_pullArmed) startPull();
  });
  m_pullIndicator = new Spinner(m_scroll, 26, 2.5, Palette::primary);
  m_pullIndicator->setObjectName(QStringLiteral("pullIndicator"));
  m_pullIndicator->hide();
  // Over the top of the view, as the pull's: the rows under them do not move when they show.
  m_earlierSpinner = new Spinner(m_scroll, 26, 2.5, Palette::primary);
  m_earlierSpinner->setObjectName(QStringLiteral("earlierSpinner"));
  m_earlierSpinner->hide();
  m_earlierRetry = new QPushButton(appIcon(QStringLiteral("refresh"), Palette::primary), QStringLiteral("إعادة المحاولة"), m_scroll);
  m_earlierRetry->setObjectName(QStringLiteral("earlierRetry"));
  m_earlierRetry->setProperty("kind", "outlined");
  m_earlierRetry->setCursor(Qt::PointingHandCursor);
  m_earlierRetry->hide();
  connect(m_earlierRetry, &QPushButton::clicked, m_list, &RemoteList::loadEarlier);

  connect(m_list, &RemoteList::rowsReset, body, [this] {
    // What the rows now show settles the changes whose answers never came.
    sawRows();
    m_marked = markedRows();
    resetCards();
  });
  connect(m_list, &RemoteList::rowsAppended, body, [this](int, int count) {
    sawRows();
    if (m_column) {
      // The new rows' cards are built with the marks now; a mark that changed on a row built before
      // builds every card again.
      const QList<qint64> marked = markedRows();
      const bool remarked = marked != m_marked;
      m_marked = marked;
      m_column->append(count, remarked);
      updateMore();
    }
    keepAgain();
    seekOn();
  });
  resetCards();
  updateState();
}

void ListPage::setCard(CardBuilder build, int spacing) {
  m_gridOrColumn = false;
  m_build = std::move(build);
  m_columns = {};
  m_aspect = {};
  m_spacing = spacing;
  buildBody();
}

void ListPage::setGrid(CardBuilder build, std::function<int(int)> columns, std::function<double(int)> aspect,
                       int spacing) {
  m_gridOrColumn = false;
  m_build = std::move(build);
  m_columns = std::move(columns);
  m_aspect = std::move(aspect);
  m_spacing = spacing;
  buildBody();
}

void ListPage::setGridOrColumn(CardBuilder build, std::function<int(int)> columns, std::function<double(int)> aspect,
                               int gridSpacing, int columnSpacing) {
  m_gridOrColumn = true;
  m_build = std::move(build);
  m_columns = std::move(columns);
  m_aspect = std::move(aspect);
  m_spacing = gridSpacing;
  m_columnSpacing = columnSpacing;
  buildBody();
}

bool ListPage::gridFits() const {
  // The page's width decides (the rows area spans it), so the form does not flip with the scroll
  // bar, and a rows area not shown yet, whose size is stale, does not mislead it.
  return m_columns(width()) > 0;
}

void ListPage::setDelegate(RowDelegate* delegate) {
  m_gridOrColumn = false;
  m_build = {};
  m_columns = {};
  buildBody();
  delegate->setParent(m_view);
  m_view->setItemDelegate(delegate);
}

void ListPage::applyCardForm() {
  if (!m_column) return;
  const bool grid = m_columns && (!m_gridOrColumn || gridFits());
  if (m_gridOrColumn) m_gridNow = grid;
  if (grid == m_column->grid()) return;
  if (!grid) {
    m_column->setColumn(m_gridOrColumn ? m_columnSpacing : m_spacing);
  } else if (m_gridOrColumn) {
    // The page's width picks the columns, as it picks the form.
    m_column->setGrid([this](int) { return std::max(1, m_columns(width())); }, m_aspect, m_spacing);
  } else {
    m_column->setGrid(m_columns, m_aspect, m_spacing);
  }
}

void ListPage::rebuildCards() {
  if (!m_column) return;  // a model body: the model resets the view itself
  applyCardForm();
  m_column->rebuild();
}

void ListPage::resetCards() {
  // A refresh of the same rows keeps the row in view where it was (a save reads the list again);
  // rows of a new query start at the top.
  std::optional<Place> place;
  if (m_column) {
    applyCardForm();
    if (!m_queryChanged) {
      if (const std::optional<CardColumn::Place> shown = m_column->place())
        place = Place{shown->row, shown->key, shown->into};
    }
  } else if (m_view) {
    place = std::exchange(m_placeAtReset, std::nullopt);
    if (m_queryChanged) place.reset();
    m_keepDue.reset();
  } else {
    return;
  }
  // The answer of a reload of the rows shown: the place the reload began at, which its page holds.
  std::optional<Target> target;
  if (m_target && m_target->generation == m_list->rowsGeneration()) target = std::exchange(m_target, std::nullopt);
  if (target && m_queryChanged) target.reset();
  if (target) place = target->place;
  // The top of rows that begin past page 1 stood in view: it stays as earlier rows come before it.
  if (!place && !m_queryChanged && m_shownFirstPage > 1 && m_shownTopKey) place = Place{0, m_shownTopKey, 0};
  m_seek.reset();
  const int count = m_list->count();
  m_shownFirstPage = m_list->firstPage();
  m_shownTopKey = count > 0 ? idOf(json::at(m_list->rows(), 0)) : std::nullopt;
  if (!place || count == 0) {
    if (m_column) m_column->reset(count);
    if (m_view) m_viewPlace = placeInView();
    return;
  }
  int row = place->key ? rowOf(*place->key) : -1;
  if (row < 0 && target) {
    // Rows came or went above it since: as far into the page read as it stood in its own, and
    // the next page is read for it (no further: the place is kept as well as a page or two can).
    // (A list that no longer reaches that page answered its last one: its end stands in view.)
    const int first = m_list->firstPage();
    row = first == target->page ? target->offset : first < target->page ? count - 1 : 0;
    if (place->key && m_list->hasMore()) m_seek = Seek{*target, count + 1};
  }
  if (row < 0) row = place->row;
  row = std::clamp(row, 0, count - 1);
  if (m_column) m_column->reset(count, row, place->into);
  else keepInView(row, place->into);
  // Once the answer is taken: the list asks for no further page while its first is being applied.
  if (m_seek) QMetaObject::invokeMethod(this, &ListPage::seekOn, Qt::QueuedConnection);
  // A place kept low in the rows read may leave the end of them in view: the next page follows,
  // as when the user scrolls there.
  // (Rows that leave no room to scroll are the fill check's.)
  QMetaObject::invokeMethod(this, [this] {
    if (!m_waitForScroll && m_scroll && m_scroll->verticalScrollBar()->maximum() > 0) nearEnd();
  }, Qt::QueuedConnection);
}

std::optional<ListPage::Place> ListPage::placeInView() const {
  if (!m_view || !m_model) return std::nullopt;
  if (m_view->verticalScrollBar()->value() <= 0) {
    // The top of the rows: the list's own, unless they begin past its first page.
    if (!m_list->hasEarlier() || m_model->rowCount() == 0) return std::nullopt;
    return Place{0, idOf(m_model->row(0)), 0};
  }
  const QModelIndex top = m_view->indexAt(QPoint(m_view->viewport()->width() / 2, 0));
  if (!top.isValid()) return std::nullopt;
  return Place{top.row(), idOf(m_model->row(top.row())), -m_view->visualRect(top).top()};
}

void ListPage::keepInView(int row, int into) {
  if (m_column) {
    m_column->keep(row, into);
    return;
  }
  if (!m_view || !m_model || row < 0 || row >= m_model->rowCount()) return;
  // Laid out now, so that the range takes the new rows before the view is moved.
  m_view->doItemsLayout();
  QScrollBar* bar = m_view->verticalScrollBar();
  const int wanted = bar->value() + m_view->visualRect(m_model->index(row)).top() + into;
  // Kept while nothing but a shorter range moves the view: a place the rows do not reach yet (the
  // page below is on its way, the view grows as its spinner goes) is taken again once they do.
  m_keepDue = KeepDue{Place{row, idOf(m_model->row(row)), into}, wanted};
  bar->setValue(wanted);
  m_viewPlace = placeInView();
}

void ListPage::keepAgain() {
  if (!m_view || !m_keepDue || m_keeping) return;
  QScrollBar* bar = m_view->verticalScrollBar();
  if (bar->value() == m_keepDue->value || bar->maximum() < m_keepDue->value) return;
  const Place due = m_keepDue->place;
  const int row = due.key ? rowOf(*due.key) : due.row;
  if (row < 0) return;
  const QScopedValueRollback<bool> keeping(m_keeping, true);
  keepInView(row, due.into);
}

int ListPage::rowOf(qint64 id) const { return indexOfId(m_list->rows(), id); }

std::optional<ListPage::Place> ListPage::currentPlace() {
  std::optional<Place> place;
  if (m_column) {
    if (const std::optional<CardColumn::Place> shown = m_column->place()) place = Place{shown->row, shown->key, shown->into};
  } else if (m_view) {
    place = m_keepDue ? std::optional<Place>(m_keepDue->place) : placeInView();
  }
  if (!place && m_list->hasEarlier() && m_list->count() > 0) place = Place{0, idOf(json::at(m_list->rows(), 0)), 0};
  return place;
}

int ListPage::pageInView() {
  m_asked.reset();
  // A row still sought after a reload is the place: the view stands where its page left it.
  if (m_seek) {
    m_asked = m_seek->target;
    return m_asked->page;
  }
  const std::optional<Place> place = currentPlace();
  if (!place) return 1;  // the top of the list in view
  // Pages count every loaded row; a local search shows some of them.
  int index = place->key ? indexOfId(m_list->allRows(), *place->key) : -1;
  if (index < 0) index = &m_list->rows() == &m_list->allRows() ? place->row : 0;
  const int page = m_list->pageOf(index);
  const int size = m_list->pageSize();
  m_asked = Target{*place, page, size > 0 ? index - (page - m_list->firstPage()) * size : index, 0};
  return page;
}

void ListPage::seekOn() {
  if (!m_seek || (!m_column && !m_view)) return;
  const Place sought = m_seek->target.place;
  const int row = sought.key ? rowOf(*sought.key) : -1;
  if (row >= 0) {
    m_seek.reset();
    keepInView(row, sought.into);
    return;
  }
  if (!m_list->hasMore() || m_list->moreFailed() || m_list->count() >= m_seek->until) {
    m_seek.reset();
    return;
  }
  m_list->loadMore();
}

QWidget* ListPage::rowsContainer() const { return m_column; }

QWidget* ListPage::cardAt(int index) const { return m_column ? m_column->cardAt(index) : nullptr; }

void ListPage::sawRows() {
  // The caller builds the cards once the memory has judged the rows: no rebuild meanwhile.
  const bool settling = std::exchange(m_settling, true);
  const OwnRead own(this);  // a write its rows decide is shown by them
  sawRowsNow();
  m_settling = settling;
}

void ListPage::sawRowsNow() {
  // Absence proves something (a delete, a create not there) only when nothing was left out: no
  // search or filter, and every page loaded. Rows move between pages as others come and go, so a
  // row missing from the pages loaded may well be on the next one; and pages whose answers never
  // said where the list ends cannot tell.
  bool complete = m_list->searchTerm().trimmed().isEmpty() && m_list->endReached();
  for (const auto& [key, value] : m_list->rowsQuery())
    if (!value.trimmed().isEmpty() && value != QLatin1String("all")) complete = false;
  kit::sawRows(m_list->config().path, m_list->allRows(), complete);
}

QList<qint64> ListPage::markedRows() const {
  QList<qint64> marked;
  for (const Json& row : m_list->rows())
    if (const std::optional<qint64> id = idOf(row); id && rowUnknown(this, *id)) marked.append(*id);
  return marked;
}

void ListPage::readAgainAfterWrite() {
  // A read that failed shows nothing newer: it is made again.
  const bool failed = m_list->state() == RemoteList::State::Failed || m_list->stale();
  if (!failed && m_readAfterWrite == ReadAfterWrite{ApiClient::writesEnded(), kit::landedSerial(), m_list->generation()}) return;
  m_list->reload();
  m_readAfterWrite = ReadAfterWrite{ApiClient::writesEnded(), kit::landedSerial(), m_list->generation()};
}

QCoro::Task<bool> ListPage::openForm(QWidget* opener, std::optional<Json> row, FormMaker make,
                                     std::function<void()> beforeRead) {
  QPointer<ListPage> self(this);
  QPointer<QWidget> from(opener);
  if (row) {
    QCoro::Task<std::optional<Json>> reading = rowToEdit(std::move(*row));
    row = co_await reading;
    if (!self || !from || !row) co_return false;
  }
  QCoro::Task<bool> opened = kit::openForm(opener, make(std::move(row)));  // named: GCC 12 mishandles await temporaries
  const bool saved = co_await opened;
  if (saved && self) {
    if (beforeRead) beforeRead();
    readAgainAfterWrite();
  }
  co_return saved;
}

QCoro::Task<bool> ListPage::openForm(QWidget* opener, FormHost* form) {
  QPointer<ListPage> self(this);
  QCoro::Task<bool> opened = kit::openForm(opener, form);  // named: GCC 12 mishandles await temporaries
  const bool saved = co_await opened;
  if (saved && self) readAgainAfterWrite();
  co_return saved;
}

void ListPage::outcomesChanged() {
  if (!m_settling) remark();
}

bool ListPage::remark() {
  const QList<qint64> marked = markedRows();
  if (marked == m_marked) return false;
  m_marked = marked;
  rebuildCards();
  return true;
}

QLineEdit* ListPage::addSearch(const QString& placeholder) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QStringLiteral("searchField"));
  edit->setPlaceholderText(placeholder);
  edit->setAccessibleName(placeholder);
  edit->setClearButtonEnabled(true);
  edit->setMinimumHeight(40);
  edit->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  connect(edit, &QLineEdit::textChanged, m_list, &RemoteList::setSearchTerm);
  connect(edit, &QLineEdit::returnPressed, m_list, &RemoteList::submitSearch);
  addBar(edit);
  return edit;
}

void ListPage::addBar(QWidget* bar) {
  m_bars->addWidget(bar);
  m_barsHolder->show();
  updateState();
}

void ListPage::addFigures(QWidget* figures) {
  if (m_figures.isEmpty()) {
    // The "not updated" strip goes over the first figures, so that it marks them with the rows.
    layout()->removeWidget(m_staleHolder);
    m_staleHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_bars->addWidget(m_staleHolder);
  }
  // Held in a frame of its own: the figures may hide parts of themselves.
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(figures);
  m_figures.append(holder);
  addBar(holder);
}

QCoro::Task<> ListPage::open(QWidget* page) {
  Navigator* nav = Navigator::of(this);
  if (!nav) {
    delete page;
    co_return;
  }
  QPointer<ListPage> self(this);
  const QVariant result = co_await nav->push(page);
  if (self && result.toBool()) readAgainAfterWrite();
}

QCoro::Task<std::optional<Json>> ListPage::rowToEdit(Json row) {
  const std::optional<qint64> id = idOf(row);
  // A second press while the record is read for the first opens nothing more.
  if (!id || m_refreshingRow) co_return std::nullopt;
  QPointer<ListPage> self(this);
  m_refreshingRow = true;
  const ListConfig& config = m_list->config();
  std::optional<Json> fresh;
  bool failed = false;
  bool gone = false;
  if (config.recordsAlone) {
    // The record's own read: the server's values as they are now, whatever the list showed.
    const QString path = config.path + QLatin1Char('/') + QString::number(*id);
    auto reading = ApiClient::getClient()->get(path);
    const ApiResult got = co_await reading;
    if (!self) co_return std::nullopt;
    if (got.ok() && succeeded(got.body(), config.success) && json::at(got.body(), "data").is_object()) {
      fresh = json::at(got.body(), "data");
      kit::sawRecord(path, &*fresh);
    } else if (!got.ok() && got.error().hasAnswer() && got.error().status == 404) {
      kit::sawRecord(path, nullptr);
    } else {
      failed = true;
    }
  } else if (config.searchFor) {
    // Searches by the row's own values (its name, its phone) find the record as the server holds
    // it now, and a paged list is sought by its id: a few small reads, however long the list and
    // however many records share the name.
    auto finding = findRecord(recordFind(row, false), *id);
    const FoundRecord found = co_await finding;
    if (!self) co_return std::nullopt;
    if (found.finding == Finding::Found) fresh = found.record;
    else if (found.finding == Finding::Failed) failed = true;
    else if (found.finding == Finding::Gone) gone = true;
  }
  if (!config.recordsAlone && !fresh && !failed && !gone) {
    // The list again where the row stood (also where a search by its values missed it: another
    // till renamed it): a row loaded a moment ago may be older than the server's record, and a
    // form filled from it would save the old values back over newer ones.
    m_list->reload();
    int further = 0;
    for (;;) {
      QCoro::Task<bool> ending = signalOrGone(m_list, &RemoteList::finished);  // named: GCC 12 mishandles await temporaries
      const bool ended = co_await ending;
      if (!ended || !self) co_return std::nullopt;
      // A load started meanwhile (a search, a further page) decides when it ends.
      if (m_list->loading() || m_list->loadingMore()) continue;
      if (m_list->state() == RemoteList::State::Failed || m_list->stale() || m_list->moreFailed()) {
        failed = true;
        break;
      }
      fresh = kit::rowWithId(m_list->allRows(), *id);
      // The reload reads the page in view, where the row was pressed, and a page or two past it.
      if (fresh || !m_list->hasMore()) break;
      if (further++ >= kEditPagesPast) break;
      m_list->loadMore();
      if (!m_list->loadingMore()) break;
    }
  }
  m_refreshingRow = false;
  if (!fresh)
    showToast(this, failed ? QStringLiteral("تعذر تحديث البيانات قبل التعديل") : QStringLiteral("لم يعد هذا السجل في القائمة"),
              false);
  co_return fresh;
}

RecordFind ListPage::recordFind(const Json& row, bool wholeList) const {
  const ListConfig& config = m_list->config();
  RecordFind find;
  find.collection = config.path;
  find.rows = config.rows;
  const std::optional<qint64> id = idOf(row);
  if (config.recordsAlone && id) find.alone = config.path + QLatin1Char('/') + QString::number(*id);
  if (config.searchFor) find.searches = config.searchFor(row);
  find.wholeList = wholeList || config.paging != Paging::None || !config.searchFor;
  return find;
}

QPushButton* ListPage::setAdd(const QString& label, std::function<void()> onAdd) {
  if (!m_add) {
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setIconSize(QSize(20, 20));
    m_add->setStyleSheet(QStringLiteral("QPushButton#addButton { background: %1; color: white; border: none;"
                                        " border-radius: 16px; padding: 12px 20px; font-weight: 800; }")
                             .arg(Palette::css(Palette::primary)));
    connect(m_add, &QPushButton::clicked, this, [this] {
      if (m_onAdd) m_onAdd();
    });
  }
  m_add->setIcon(appIcon(QStringLiteral("add"), Qt::white));
  m_add->setText(label);
  m_onAdd = std::move(onAdd);
  m_add->show();
  placeAddButton();
  applyBodyMargins();
  return m_add;
}

void ListPage::addFooter(QWidget* footer) {
  if (!m_bodyColumn || m_view) return;
  m_bodyColumn->insertWidget(m_bodyColumn->count() - 1, footer);  // before the closing stretch
}

void ListPage::setMoreButton(bool on) {
  m_useMoreButton = on;
  updateMore();
}

void ListPage::updateMore() {
  const bool idle = m_list->state() == RemoteList::State::Rows && !m_list->loadingMore() && m_list->hasMore();
  if (m_moreButton) m_moreButton->setVisible(m_useMoreButton && idle);
  if (m_moreRetry) m_moreRetry->setVisible(!m_useMoreButton && idle && m_list->moreFailed());
}

void ListPage::setBodyMargins(int left, int top, int right, int bottom) {
  m_bodyMargins = QMargins(left, top, right, bottom);
  applyBodyMargins();
}

void ListPage::applyBodyMargins() {
  // The add button floats over the body's end corner: the last row must be able to rise above it.
  const int room = m_add ? m_add->sizeHint().height() + 2 * kAddButtonMargin : 0;
  if (m_bodyColumn) {
    QMargins margins = m_bodyMargins;
    margins.setBottom(std::max(margins.bottom(), room));
    m_bodyColumn->setContentsMargins(margins);
  }
  if (m_view) static_cast<RoomyListView*>(m_view)->setBottomRoom(room);
}

void ListPage::updateState() {
  const RemoteList::State state = m_list->state();
  switch (state) {
    case RemoteList::State::Idle:
    case RemoteList::State::Loading:
      // A pull keeps the rows in view with its own indicator.
      if (!m_pulling) m_stack->setCurrentIndex(LoadingPage);
      break;
    case RemoteList::State::Empty: m_stack->setCurrentIndex(EmptyPage); break;
    case RemoteList::State::Failed:
      m_error->setMessage(m_list->failureText());
      m_stack->setCurrentIndex(ErrorPage);
      break;
    case RemoteList::State::Rows: m_stack->setCurrentIndex(RowsPage); break;
  }
  m_barsHolder->setVisible(m_bars->count() > 0 && !(m_hideBars && m_list->loading()));
  // A pull keeps the rows, and with them their figures and their mark, in view.
  const bool rowsInView = state == RemoteList::State::Rows || (m_list->loading() && m_pulling);
  const bool current = state == RemoteList::State::Empty || rowsInView;
  for (QWidget* figures : m_figures) figures->setVisible(current);
  m_staleNotice->setMessage(m_list->failureText());
  m_staleHolder->setVisible(rowsInView && m_list->stale());
  updateMore();
  updateEarlier();
}

void ListPage::checkFill() {
  // Decided on the view as laid out, not after a guessed delay: a view not shown waits for its
  // Show event; a shown one first lays out whatever still waits between the window and the rows.
  if (!m_fillCheckDue || !m_scroll || !m_scroll->isVisible()) return;
  m_fillCheckDue = false;
  QList<QWidget*> chain;
  for (QWidget* w = m_scroll; w; w = w->parentWidget()) chain.prepend(w);
  for (QWidget* w : chain) {
    if (QLayout* layout = w->layout()) layout->activate();
  }
  QScrollBar* bar = m_scroll->verticalScrollBar();
  // A range not yet updated for the new rows can only be too short (a longer one shrinks later,
  // and its change comes back through rangeChanged): settle it before believing it.
  if (bar->maximum() == 0) {
    if (m_view) {
      m_view->doItemsLayout();
    } else {
      QEvent request(QEvent::LayoutRequest);
      QCoreApplication::sendEvent(m_scroll, &request);
    }
  }
  if (!m_waitForScroll && bar->maximum() == 0) nearEnd();
  // Room left in view over rows that begin past page 1: the page before them fills it.
  if (bar->maximum() == 0) nearStart();
}

void ListPage::nearEnd() {
  if (!m_scroll || m_list->state() != RemoteList::State::Rows) return;
  const QScrollBar* bar = m_scroll->verticalScrollBar();
  if (bar->maximum() - bar->value() > m_endDistance) return;
  // After a further page failed only its retry asks again: at the end of the rows every scroll
  // or wheel step would send the page (and show its notice) once more.
  if (m_useMoreButton || m_list->moreFailed()) return;
  m_list->loadMore();
}

void ListPage::nearStart() {
  if (!m_scroll || m_list->state() != RemoteList::State::Rows || !m_list->hasEarlier()) return;
  if (m_list->loadingEarlier() || m_list->earlierFailed() || m_waitForScrollUp) return;
  if (m_scroll->verticalScrollBar()->value() > m_endDistance) return;
  m_list->loadEarlier();
}

void ListPage::updateEarlier() {
  if (!m_scroll || !m_earlierSpinner || !m_earlierRetry) return;
  const bool rows = m_list->state() == RemoteList::State::Rows;
  m_earlierSpinner->setVisible(m_list->loadingEarlier());
  m_earlierRetry->setVisible(rows && m_list->hasEarlier() && m_list->earlierFailed() && !m_list->loadingEarlier());
  for (QWidget* top : {m_earlierSpinner, static_cast<QWidget*>(m_earlierRetry)}) {
    if (top->isHidden()) continue;
    top->adjustSize();
    top->move((m_scroll->width() - top->width()) / 2, 8);
    top->raise();
  }
}

bool ListPage::eventFilter(QObject* o, QEvent* e) {
  // Compared with the viewport kept at setup: while the scroll area is being destroyed its
  // viewport still gets events, and asking the half-destroyed area for it is undefined.
  if (e->type() == QEvent::Show && m_fillCheckDue && m_viewport && o == m_viewport)
    QMetaObject::invokeMethod(this, &ListPage::checkFill, Qt::QueuedConnection);
  if (e->type() == QEvent::Scroll && m_viewport && o == m_viewport) {
    auto* se = static_cast<QScrollEvent*>(e);
    m_keepDue.reset();
    if (m_list->hasEarlier()) {
      // Rows that begin past page 1: a finger near their top reads the page before them, and a
      // pull past it is that, not a refresh.
      if (se->contentPos().y() <= m_endDistance) {
        m_waitForScrollUp = false;
        nearStart();
      }
      return QWidget::eventFilter(o, e);
    }
  }
  if (e->type() == QEvent::Scroll && m_pullEnabled && m_viewport && o == m_viewport) {
    auto* se = static_cast<QScrollEvent*>(e);
    // Pulled down past the top: the content sits below its resting place.
    const bool past = se->contentPos().y() <= 0 && -se->overshootDistance().y() >= kPullDistance;
    if (past && !m_pullArmed && !m_list->loading()) {
      m_pullArmed = true;
      m_pullIndicator->move((m_scroll->width() - m_pullIndicator->width()) / 2, 8);
      m_pullIndicator->show();
      m_pullIndicator->raise();
    }
  }
  return QWidget::eventFilter(o, e);
}

void ListPage::startPull() {
  m_pullArmed = false;
  setPulling(true);
  m_list->reload();
}

void ListPage::setPulling(bool on) {
  m_pulling = on;
  if (m_pullIndicator) m_pullIndicator->setVisible(on || m_pullArmed);
  if (!on) updateState();
}

void ListPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (m_gridOrColumn && gridFits() != m_gridNow) {
    // Built again once the resize is over: the rows are not rebuilt from inside a layout pass.
    QTimer::singleShot(0, this, [this] {
      if (m_gridOrColumn && gridFits() != m_gridNow) rebuildCards();
    });
  }
  placeAddButton();
  updateEarlier();
}

void ListPage::placeAddButton() {
  if (!m_add) return;
  m_add->adjustSize();
  const int margin = kAddButtonMargin;
  // The end corner: bottom left in a right-to-left page.
  const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - m_add->width() - margin;
  m_add->move(x, height() - m_add->height() - margin);
  m_add->raise();
}

// ----- card helpers ------------------------------------------------------------------------------

QWidget* optionsButton(QWidget* owner, const QList<MenuEntry>& entries) {
  auto* button = new QToolButton;
  button->setObjectName(QStringLiteral("optionsButton"));
  button->setToolTip(QStringLiteral("خيارات"));
  button->setAccessibleName(QStringLiteral("خيارات"));
  button->setIcon(appIcon(QStringLiteral("more_vert"), Palette::text));
  button->setIconSize(QSize(22, 22));
  button->setAutoRaise(true);
  button->setPopupMode(QToolButton::InstantPopup);
  button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  auto* menu = new QMenu(button);
  for (const MenuEntry& entry : entries) {
    QAction* action = menu->addAction(appIcon(entry.icon, entry.color), entry.text);
    QObject::connect(action, &QAction::triggered, owner, entry.run);
  }
  button->setMenu(menu);
  return button;
}

QWidget* iconSquare(const QString& icon) {
  auto* square = new QLabel;
  square->setFixedSize(44, 44);
  square->setAlignment(Qt::AlignCenter);
  square->setPixmap(appIconPixmap(icon, 24, Palette::primary));
  square->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 10px;").arg(Palette::css(Palette::tint(Palette::primary, 0.10))));
  return square;
}

QWidget* filterBox(const QString& caption, const QList<QPair<QString, QString>>& choices, QComboBox** box) {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* label = plainLabel(caption);
  label->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(Palette::css(Palette::muted)));
  column->addWidget(label);
  auto* combo = new QComboBox;
  combo->setAccessibleName(caption);
  combo->setObjectName(caption);
  for (const auto& [text, value] : choices) combo->addItem(text, value);
  combo->setMinimumHeight(36);
  column->addWidget(combo);
  *box = combo;
  return holder;
}

}  // namespace kit
