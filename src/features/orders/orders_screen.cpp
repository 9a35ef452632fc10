#include "features/orders/orders_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/orders/order_details_screen.h"
#include "features/orders/order_record.h"
#include "features/orders/orders_list_model.h"
#include "features/shell/shell_registry.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

KESTROVA_REGISTER_SCREEN("orders", [] { return new OrdersScreen; });

namespace {
constexpr int kLoadMoreDistance = 220;
const QString kConnectionError = QStringLiteral("خطأ في الاتصال بالسيرفر");
const QString kOrdersLoadFailed = QStringLiteral("فشل التحميل");

QToolButton* ordersIconButton(const QString& icon, const QString& tooltip, const QColor& color, int size = 22) {
  auto* b = new QToolButton;
  b->setIcon(appIcon(icon, color));
  b->setIconSize(QSize(size, size));
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoRaise(true);
  return b;
}
}  // namespace

OrdersScreen::OrdersScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("OrdersScreen"));
  setLayoutDirection(Qt::RightToLeft);
  auto* root = pagedrows::screenColumn(this);

  m_bar = new AppBar(this, QStringLiteral("الطلبات"));
  auto* filter = ordersIconButton(QStringLiteral("filter_list"), QStringLiteral("فلترة"), Palette::text);
  connect(filter, &QToolButton::clicked, this, [this] { _openFilterSheet(); });
  m_bar->addAction(filter);
  m_bar->addRefreshAction();
  connect(m_bar, &AppBar::refreshRequested, this, [this] { _loadOrders(true); });
  root->addWidget(m_bar);

  // Search bar.
  auto* searchRow = new QHBoxLayout;
  searchRow->setSpacing(8);
  auto* searchIcon = new QLabel;
  searchIcon->setPixmap(appIconPixmap(QStringLiteral("search"), 22, Palette::muted));
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("ordersSearch"));
  m_search->setPlaceholderText(QStringLiteral("بحث برقم الطلب / اسم العميل..."));
  m_search->setFrame(false);
  m_search->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; font-size: 14px; }"));
  m_clearSearch = ordersIconButton(QStringLiteral("close"), QStringLiteral("مسح"), Palette::muted, 20);
  m_clearSearch->hide();
  searchRow->addWidget(searchIcon);
  searchRow->addWidget(m_search, 1);
  searchRow->addWidget(m_clearSearch);
  root->addWidget(glassCard(searchRow, QMargins(14, 12, 14, 6), QMargins(12, 6, 8, 6)));
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Every keystroke starts a refresh at once.
    m_searchText = text;
    _loadOrders(true);
  });
  connect(m_clearSearch, &QToolButton::clicked, this, [this] { m_search->clear(); });

  // Filter bar: the active status pill, or a small gap.
  m_filterBar = new QWidget;
  auto* fb = new QHBoxLayout(m_filterBar);
  fb->setContentsMargins(14, 4, 14, 6);
  auto* pill = new QFrame;
  pill->setObjectName(QStringLiteral("statusPill"));
  pill->setStyleSheet(QStringLiteral("QFrame#statusPill { background: %1; border-radius: 15px; }"
                                     "QLabel { color: white; font-weight: 700; }")
                          .arg(Palette::css(Palette::primary)));
  auto* pl = new QHBoxLayout(pill);
  pl->setContentsMargins(12, 3, 4, 3);
  pl->setSpacing(4);
  m_filterPillText = plainLabel();
  auto* pillClose = ordersIconButton(QStringLiteral("close"), QStringLiteral("إزالة الفلتر"), Qt::white, 16);
  pillClose->setObjectName(QStringLiteral("statusPillClose"));
  connect(pillClose, &QToolButton::clicked, this, [this] { clearFilter(); });
  pl->addWidget(m_filterPillText);
  pl->addWidget(pillClose);
  fb->addWidget(pill);
  fb->addStretch(1);
  root->addWidget(m_filterBar);
  m_filterSpacer = new QWidget;
  m_filterSpacer->setFixedHeight(4);
  root->addWidget(m_filterSpacer);
  // An order entered with no answer back: marked until a load of the list (or the memory's own
  // read of a row it lists) finds it stored.
  auto* held = new QWidget;
  auto* heldRow = new QVBoxLayout(held);
  heldRow->setContentsMargins(14, 0, 14, 6);
  auto* heldNote = new kit::UnknownNote(held, kit::unknown::createNote());
  heldNote->setObjectName(QStringLiteral("ordersUnknownNote"));
  heldNote->show();
  heldRow->addWidget(heldNote);
  kit::showWhile(held, [] { return kit::unknownCreateIn(collections::orders()); });
  root->addWidget(held);

  // Body: spinner, list, error state.
  m_body = pagedrows::bodyWithSpinner();

  m_model = new OrdersListModel(this);
  m_list = pagedrows::cardList(QStringLiteral("ordersList"), m_model);
  // A mark comes or goes with what the app learns of an order's last change.
  connect(&kit::OutcomeEvents::instance(), &kit::OutcomeEvents::changed, this, [this] { m_list->viewport()->update(); });
  // What a read not of this screen decided: the rows show the server's.
  kit::followDecisions(
      this, [](const kit::Decision& d) { return d.in(collections::orders()); },
      [this](const QList<kit::Decision>& decided) { followDecided(decided); });
  m_list->setItemDelegate(new OrderCardDelegate(m_list));
  connect(m_list, &QListView::clicked, this, [this](const QModelIndex& i) { openOrder(i.row()); });
  connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (value >= m_list->verticalScrollBar()->maximum() - kLoadMoreDistance) _onScrollLoadMore();
  });
  m_body->addWidget(m_list);

  auto* errorPage = new QWidget;
  auto* ep = new QVBoxLayout(errorPage);
  m_error = new ErrorPanel(kOrdersLoadFailed);
  connect(m_error, &ErrorPanel::retry, this, [this] { _loadOrders(true); });
  ep->addStretch(1);
  ep->addWidget(glassCard(m_error, QMargins(24, 0, 24, 0), QMargins(24, 24, 24, 24)), 0, Qt::AlignHCenter);
  ep->addStretch(2);
  m_body->addWidget(errorPage);
  root->addWidget(m_body, 1);

  redraw();
  _loadOrders(true);
}

OrdersScreen::~OrdersScreen() = default;

QString OrdersScreen::_statusLabel(const QString& key) { return OrderStatus::label(key).value_or(QStringLiteral("-")); }

QColor OrdersScreen::_statusColor(const QString& key) { return OrderStatus::color(key); }

void OrdersScreen::redraw() {
  m_clearSearch->setVisible(!m_search->text().trimmed().isEmpty());
  m_filterBar->setVisible(m_statusFilter.has_value());
  m_filterSpacer->setVisible(!m_statusFilter.has_value());
  if (m_statusFilter) m_filterPillText->setText(QStringLiteral("الحالة: ") + _statusLabel(*m_statusFilter));
  m_model->setLoadingMore(m_state.loadingMore);
  m_model->setMoreFailed(!m_state.loadingMore && m_state.moreFailed && m_model->orderCount() > 0);
  pagedrows::showMoreRetry(m_list, m_model, [this] { _loadOrders(false); });
  if (m_state.loadingMore) {
    const QModelIndex footer = m_model->index(m_model->orderCount());
    if (!m_list->indexWidget(footer)) {
      auto* holder = new QWidget;
      auto* hl = new QHBoxLayout(holder);
      hl->addWidget(new Spinner(holder, 26), 0, Qt::AlignCenter);
      m_list->setIndexWidget(footer, holder);
    }
  }
  const auto page = pagedrows::bodyPage(m_state.loading, m_state.message.has_value(), m_model->orderCount());
  if (page == pagedrows::BodyPage::Error) m_error->setMessage(m_state.message->isEmpty() ? kOrdersLoadFailed : *m_state.message);
  m_body->setCurrentIndex(int(page));
}

QCoro::Task<> OrdersScreen::_loadOrders(bool refresh) {
  QPointer<OrdersScreen> self(this);
  if (refresh) {
    m_state.restart(m_model);
    // New rows start at the top, not at the place the old ones were scrolled to.
    m_list->scrollToTop();
    redraw();
  } else {
    if (m_state.loadingMore || !m_state.hasMore) co_return;
    m_state.loadingMore = true;
    m_state.moreFailed = false;
    redraw();
  }
  const int generation = m_state.generation;
  const int asked = m_state.page;
  QueryItems query{{QStringLiteral("page"), QString::number(asked)}};
  const QString search = m_searchText.trimmed();
  if (!search.isEmpty()) query.append({QStringLiteral("search"), search});
  if (m_statusFilter) query.append({QStringLiteral("status"), *m_statusFilter});

  const ApiResult r = co_await ApiClient::getClient()->get(collections::orders(), query);
  // A newer refresh owns the list now; this answer belongs to a list that is gone.
  if (!self || generation != m_state.generation) co_return;

  bool appended = false;
  if (!r.ok()) {
    m_state.message = kConnectionError;
  } else if (!envelope::statusTrue(r.body())) {
    m_state.message = envelope::messageOr(r.body(), kOrdersLoadFailed);
    // A refused first page ends the paging until a refresh; a refused further page is offered
    // again at the end of the rows, as one that failed is, rather than passing for the last.
    if (refresh) m_state.hasMore = false;
  } else {
    const Json& data = json::at(r.body(), "data");
    bool ok = data.is_null() || data.is_array();
    PagedList paging;
    paging.page = m_state.page;
    paging.hasMore = m_state.hasMore;
    Json rows = Json::array();
    if (ok) rows = paging.applyEnvelope(r.body(), asked, PagedList::LastPageDefault::CurrentPage, false, &ok);
    if (ok) {
      m_model->append(rows);
      // What the rows show settles a status or driver sent without an answer.
      {
        const kit::OwnRead own(this);
        kit::sawRows(collections::orders(), m_model->records(), false);
      }
      // A row gives no driver: an order of this page marked for its driver is read alone.
      for (const Json& row : rows)
        if (const std::optional<qint64> id = OrderRecord::rowId(row)) {
          const QString key = kit::recordKey(collections::orders(), *id, QStringLiteral("driver"));
          if (kit::unknownAt(key)) kit::readTarget(key);
        }
      m_state.page = paging.page;
      m_state.hasMore = paging.hasMore;
      m_state.message.reset();
      appended = true;
    } else {
      // Page and has-more stay: the next scroll to the end asks for the same page again.
      m_state.message = kConnectionError;
    }
  }
  // A further page that failed is offered again at the end of the rows.
  m_state.moreFailed = !refresh && !appended && m_state.hasMore;
  m_state.loading = false;
  m_state.loadingMore = false;
  redraw();
  // A page that does not fill the list leaves its end in view: that counts as scrolled there.
  if (appended) QTimer::singleShot(0, this, [this] { checkListEnd(); });
}

QCoro::Task<> OrdersScreen::followDecided(QList<kit::Decision> decided) {
  bool create = false;
  QSet<qint64> ids;
  for (const kit::Decision& d : decided) {
    if (!d.id) create = true;
    else if (!d.key.endsWith(QStringLiteral("#driver"))) ids.insert(*d.id);  // a driver shows on no row
  }
  // A first page on its way may have been asked before the landing: it is asked again.
  if (m_state.loading) {
    _loadOrders(true);
    co_return;
  }
  QPointer<OrdersScreen> self(this);
  const int generation = m_state.generation;
  bool failed = false;
  if (create) {
    QueryItems query{{QStringLiteral("page"), QStringLiteral("1")}};
    if (const QString search = m_searchText.trimmed(); !search.isEmpty()) query.append({QStringLiteral("search"), search});
    if (m_statusFilter) query.append({QStringLiteral("status"), *m_statusFilter});
    const ApiResult r = co_await ApiClient::getClient()->get(collections::orders(), query);
    if (!self || generation != m_state.generation) co_return;  // a refresh since owns the list
    const Json& data = json::at(r.body(), "data");
    if (r.ok() && envelope::statusTrue(r.body()) && data.is_array()) {
      {
        const kit::OwnRead own(this);
        kit::sawRows(collections::orders(), data, false);
      }
      // The pages after it now start earlier by as many rows: the next one repeats those, which
      // are listed once.
      pagedrows::keepingPlace(m_list, m_model, [&] { m_model->putFirst(data); });
    } else {
      failed = true;
    }
  }
  for (const qint64 id : ids) {
    if (!m_model->indexOfId(id)) {
      // Not among the rows loaded: a later page shows it as it is when it loads, but under a
      // status filter it may belong among them now.
      if (m_statusFilter) {
        _loadOrders(true);
        co_return;
      }
      continue;
    }
    const QString path = collections::orders() + QLatin1Char('/') + QString::number(id);
    const ApiResult r = co_await ApiClient::getClient()->get(path);
    if (!self || generation != m_state.generation) co_return;
    const std::optional<int> at = m_model->indexOfId(id);
    if (!at) continue;
    const Json& record = json::at(r.body(), "data");
    if (!r.ok() && r.error().hasAnswer() && r.error().status == 404) {
      {
        const kit::OwnRead own(this);
        kit::sawRecord(path, nullptr);
      }
      pagedrows::keepingPlace(m_list, m_model, [&] { m_model->removeRecord(*at); });
      continue;
    }
    if (!r.ok() || !envelope::statusTrue(r.body()) || !record.is_object()) {
      failed = true;
      continue;
    }
    {
      const kit::OwnRead own(this);
      kit::sawRecord(path, &record);
    }
    // The row keeps its own form: each value it shows takes the record's where the record has it.
    Json row = m_model->order(*at);
    for (auto it = row.begin(); it != row.end(); ++it)
      if (json::has(record, it.key().c_str())) it.value() = json::at(record, it.key().c_str());
    if (m_statusFilter && OrderRecord::valueText(json::at(row, "status")) != *m_statusFilter)
      pagedrows::keepingPlace(m_list, m_model, [&] { m_model->removeRecord(*at); });
    else
      m_model->replaceRecord(*at, row);
  }
  // The rows stay as they were; a refresh shows what the server holds.
  if (failed) showToast(this, kConnectionError, false);
  redraw();
}

void OrdersScreen::checkListEnd() {
  if (!m_state.asksAtEnd() || m_body->currentIndex() != 1 || !m_list->isVisible()) return;
  m_list->doItemsLayout();
  QScrollBar* bar = m_list->verticalScrollBar();
  if (bar->value() >= bar->maximum() - kLoadMoreDistance) _onScrollLoadMore();
}

void OrdersScreen::_onScrollLoadMore() {
  if (m_state.asksAtEnd()) _loadOrders(false);
}

void OrdersScreen::openOrder(int row) {
  if (row < 0 || row >= m_model->orderCount()) return;
  const auto id = OrderRecord::rowId(m_model->order(row));
  if (!id) return;  // a row without an integer id cannot open the details
  showOrder(*id);
}

QCoro::Task<> OrdersScreen::showOrder(qint64 id) {
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  QPointer<OrdersScreen> self(this);
  const QVariant changed = co_await nav->push(new OrderDetailsScreen(id));
  // A status changed or a driver assigned there: the rows here are read again.
  if (self && changed.toBool()) _loadOrders(true);
}

void OrdersScreen::clearFilter() {
  m_statusFilter.reset();
  _loadOrders(true);
}

QCoro::Task<> OrdersScreen::_openFilterSheet() {
  QPointer<OrdersScreen> self(this);
  auto* content = new QWidget;
  content->setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(4, 0, 4, 8);
  col->setSpacing(10);
  auto* label = plainLabel(QStringLiteral("حالة الطلب"));
  label->setFont(TextStyle::font(13.5, 700));
  label->setStyleSheet(QStringLiteral("color: #6B7280;"));
  auto* combo = new QComboBox;
  combo->setObjectName(QStringLiteral("statusFilterBox"));
  combo->setPlaceholderText(QStringLiteral("حالة الطلب"));
  for (const auto& s : OrderStatus::all()) combo->addItem(s.label, s.key);
  combo->setCurrentIndex(m_statusFilter ? combo->findData(*m_statusFilter) : -1);
  col->addWidget(label);
  col->addWidget(combo);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* clear = new QPushButton(QStringLiteral("مسح الفلتر"));
  clear->setProperty("kind", "outlined");
  auto* apply = new QPushButton(QStringLiteral("تطبيق"));
  buttons->addWidget(clear, 1);
  buttons->addWidget(apply, 1);
  col->addLayout(buttons);

  auto* sheet = new BottomSheet(this, content, QStringLiteral("الفلترة"));
  // The sheet edits a draft: the rows, their further pages and the pill keep the filter they were
  // loaded with until the sheet closes. However it closes, a changed pick is applied and loaded
  // from the first page, so the pill never names a filter the rows were not asked with.
  auto draft = std::make_shared<std::optional<QString>>(m_statusFilter);
  connect(combo, &QComboBox::activated, this, [draft, combo](int i) {
    if (i >= 0) *draft = combo->itemData(i).toString();
  });
  connect(clear, &QPushButton::clicked, this, [draft, combo] {
    draft->reset();
    combo->setCurrentIndex(-1);
  });
  connect(apply, &QPushButton::clicked, sheet, [sheet] { sheet->close(true); });
  const QVariant result = co_await sheet->exec();
  if (!self) co_return;
  if (!result.toBool() && *draft == m_statusFilter) co_return;
  m_statusFilter = *draft;
  _loadOrders(true);
}
