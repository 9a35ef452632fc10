/*
 * Shows the store's banners, today's amounts, three strips of figures and three lists, filled by
 * loads that run side by side. The constructor builds the widgets once, renders them without data
 * and starts the loads. Each load waits for its answer, stores the result in members and calls a
 * render method, which works from those members alone. The currency arrives apart from the
 * statistics, so its load renders the figures again. buildUi has to run before any layout or
 * render call, because these use the widgets it creates, and code that touches a member after a
 * co_await must first check that the screen still exists.
 */
#include "features/dashboard/dashboard_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "ui/icons.h"
#include "ui/kit/write_road.h"
#include "ui/load_stack.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/dashboard/dashboard_scrolling.h"
#include "features/dashboard/dashboard_widgets.h"
#include "features/shared/decided_figures.h"
#include "features/shell/shell_registry.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>

Q_LOGGING_CATEGORY(lcDashboard, "kestrova.dashboard")

using namespace dashboard;

namespace {

KESTROVA_REGISTER_SCREEN("home", [] { return new DashboardScreen; });

// The toast, the failure panel and the stale notice share this text, so one failure reads the same
// in all three.
const QString kStatsFailed = QStringLiteral("⚠️ فشل تحميل الإحصائيات");
const QString kBannersFailed = QStringLiteral("⚠️ فشل تحميل البانرات");

// A member of a record, or the fallback only when the member is missing (an empty text stays).
QString textOrMissing(const Json& record, const char* key, const QString& fallback) {
  return json::has(record, key) ? json::text(json::at(record, key)) : fallback;
}

QFrame* softBox() {
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("softBox"));
  box->setAttribute(Qt::WA_StyledBackground, true);
  // The #softBox selector keeps the fill and border on this frame. A bare rule would pass down to
  // the labels inside, and a frame given another object name would lose the look.
  box->setStyleSheet(QStringLiteral("QFrame#softBox { background: %1; border: 1px solid %2; border-radius: 14px; }")
                         .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  return box;
}

QLabel* iconBox(const QString& icon, const QColor& color, int size, int radius) {
  auto* box = new QLabel;
  box->setObjectName(QStringLiteral("iconBox"));
  box->setFixedSize(size, size);
  box->setAlignment(Qt::AlignCenter);
  box->setPixmap(appIconPixmap(icon, 18, color));
  // The radius needs its own arg() call because the form with several arguments takes only
  // strings. The first call fills %1 and %2, the second the remaining %3.
  box->setStyleSheet(QStringLiteral("QLabel#iconBox { background: %1; border: 1px solid %2; border-radius: %3px; }")
                         .arg(Palette::css(Palette::tint(color, 0.10)), Palette::css(Palette::border))
                         .arg(radius));
  return box;
}

// A fully rounded chip: text in the colour over a soft fill of it.
QWidget* pill(const QString& text, const QColor& color, double fill, double border, double size) {
  auto* chip = new PillFrame(Palette::tint(color, fill), Palette::tint(color, border));
  chip->setObjectName(QStringLiteral("pill"));
  auto* layout = new QHBoxLayout(chip);
  layout->setContentsMargins(10, 6, 10, 6);
  auto* label = plainLabel(text);
  styleLabel(label, TextStyle::font(size, 900), color);
  layout->addWidget(label);
  // The fixed policy holds the chip at its size hint, so spare width in a row goes to the text
  // column and does not stretch the chip.
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return chip;
}

// Icon, a name over a caption, and a trailing element at the end side.
QWidget* compactRow(const QString& icon, const QColor& color, const QString& name, const QString& caption,
                    QWidget* trailing) {
  QFrame* row = softBox();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->addWidget(iconBox(icon, color, 38, 14));
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addWidget(new ElidedLabel(name, TextStyle::font(13.6, 900), Palette::text));
  column->addWidget(new ElidedLabel(caption, TextStyle::font(12.4, 800), Palette::muted));
  // Stretch 1 gives this column all the spare width, which pushes the trailing widget to the end
  // of the row.
  layout->addLayout(column, 1);
  layout->addWidget(trailing, 0, Qt::AlignVCenter);
  return row;
}

}  // namespace

DashboardScreen::DashboardScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DashboardScreen"));
  m_anim = new QVariantAnimation(this);
  m_anim->setStartValue(0.0);
  m_anim->setEndValue(1.0);
  m_anim->setDuration(520);
  // The lambda reads the tile lists on each tick, so it can be connected here although buildUi
  // fills the lists later. One animation from 0 to 1 over 520 ms drives the tiles of all three
  // sections together.
  connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double progress = v.toDouble();
    for (auto* list : {&m_orderTiles, &m_partyTiles, &m_stockTiles})
      for (KpiTile* tile : *list) tile->setProgress(progress);
  });

  m_refreshAction = new QAction(appIcon(QStringLiteral("refresh")), QStringLiteral("تحديث"), this);
  m_refreshAction->setShortcut(QKeySequence(Qt::Key_F5));
  // Any focus in the window: the dashboard only gets shortcuts while it is the visible tab.
  m_refreshAction->setShortcutContext(Qt::WindowShortcut);
  connect(m_refreshAction, &QAction::triggered, this, [this] { _refreshAll(); });
  addAction(m_refreshAction);

  // The refresh action must exist by now, because buildUi makes it the default action of the
  // refresh button.
  buildUi();
  // Before the first resize the width is only Qt's default. This call gives the widgets usable
  // sizes, and resizeEvent picks the class again once the real width is known.
  applyLayoutClass(layoutClassFor(width()));
  renderBanners();
  renderStats();
  // A write whose answer never came, decided by a read not of this screen, changes the figures:
  // they read again (the currency with the store's settings).
  kit::followDecisions(this, figures::changesStoreFigures, [this] { _loadStats(); });
  kit::followDecisions(
      this, [](const kit::Decision& d) { return d.in(collections::currencies()) || d.in(collections::business()); },
      [this] { _loadMeta(); });
  // The returned task is dropped on purpose: a QCoro task starts at once and goes on by itself, so
  // the constructor does not wait for the answers. The loads render before their first wait, which
  // is why this comes last.
  _initAll();
}

DashboardScreen::~DashboardScreen() = default;

double DashboardScreen::entranceProgress() const { return m_anim->currentValue().toDouble(); }

// --- loads -------------------------------------------------------------------------------------

QCoro::Task<> DashboardScreen::_initAll() {
  // Started in this order and left to run side by side.
  QCoro::Task<> stats = _loadStats();
  QCoro::Task<> banners = _loadBanners();
  QCoro::Task<> meta = _loadMeta();
  // All three loads have already run up to their first wait, so awaiting them in turn takes as
  // long as the slowest and not the sum. No member is used after these waits, so this method needs
  // no check that the screen still exists.
  co_await stats;
  co_await banners;
  co_await meta;
}

QCoro::Task<> DashboardScreen::_refreshAll() {
  // A refresh already running answers a second press, pull or F5.
  if (m_refreshing > 0) co_return;
  QPointer<DashboardScreen> self(this);
  // start() does nothing on a running animation, so it is stopped first to play again from 0.
  m_anim->stop();
  // Keeps showEvent from starting the entrance again if the screen is first shown after this
  // refresh.
  m_animStarted = true;
  m_anim->start();
  // Raised before the wait, so a call made meanwhile returns at the guard above. It goes from 0 to
  // 1 and back to 0 when all three loads have ended, whether they succeeded or not.
  ++m_refreshing;
  m_refreshSpinner->show();
  m_refreshAction->setEnabled(false);
  co_await _initAll();
  // The screen may have been destroyed during the wait; the counter, spinner and action are
  // members and must not be touched then.
  if (!self) co_return;
  if (--m_refreshing == 0) {
    m_refreshSpinner->hide();
    m_refreshAction->setEnabled(true);
  }
}

// Loads the statistics and renders twice: once to show that loading began, once with the outcome.
// m_stats is replaced only on success, so after a failed reload it still holds the earlier figures
// for renderStats to show under the stale notice.
QCoro::Task<> DashboardScreen::_loadStats() {
  // The coroutine outlives the call that started it and holds only a raw `this`. QPointer turns
  // null when the widget is destroyed, which is what the check after the wait relies on.
  QPointer<DashboardScreen> self(this);
  m_statsLoading = true;
  // Clearing the old failure takes the panel or the notice away as soon as a retry starts.
  m_statsFailed = false;
  renderStats();

  const auto client = ApiClient::getClient();
  const ApiResult result = co_await client->get(QStringLiteral("/v1/store-dashboard"));
  if (!self) co_return;

  // Stays empty both when the request fails and when its answer has no usable figures, so the two
  // cases share the failure branch below.
  std::optional<Json> stats;
  if (result.ok()) stats = statsFromAnswer(result.response().body);
  if (stats) {
    m_stats = std::move(*stats);
    // Nothing here sets this back to false: from the first success on, a failure is shown as old
    // figures and not as the full panel.
    m_statsLoaded = true;
  } else {
    qCWarning(lcDashboard) << "statistics load failed"
                           << (result.ok() ? QStringLiteral("data is not an object") : result.error().detail);
    m_statsFailed = true;
    showToast(this, kStatsFailed, false);
  }
  m_statsLoading = false;
  renderStats();
}

// Same course as _loadStats, but a failure puts the error state in place of banners that were
// shown before. m_banners and the carousel keep their earlier content behind it until a load
// succeeds.
QCoro::Task<> DashboardScreen::_loadBanners() {
  QPointer<DashboardScreen> self(this);
  m_bannersLoading = true;
  m_bannersFailed = false;
  renderBanners();

  const auto client = ApiClient::getClient();
  const ApiResult result = co_await client->get(QStringLiteral("/v1/banners"));
  if (!self) co_return;

  std::optional<QStringList> urls;
  if (result.ok()) urls = bannersFromAnswer(result.response().body);
  if (urls) {
    m_banners = *urls;
    m_carousel->setUrls(m_banners);
    // The dots are counted from the list the carousel has just received, so both must be updated
    // together.
    m_dots->setCount(int(m_banners.size()));
  } else {
    qCWarning(lcDashboard) << "banner load failed"
                           << (result.ok() ? QStringLiteral("data is not a list of objects") : result.error().detail);
    m_bannersFailed = true;
    showToast(this, kBannersFailed, false);
  }
  m_bannersLoading = false;
  renderBanners();
}

// Reads the business currency, then the current one, the second request starting only after the
// first has ended. Each result is stored as soon as it arrives, so a failure of one does not cost
// the other.
QCoro::Task<> DashboardScreen::_loadMeta() {
  QPointer<DashboardScreen> self(this);
  const auto client = ApiClient::getClient();

  // Each request fails on its own, silently; the currencies keep what they had.
  const ApiResult business = co_await client->get(collections::business());
  if (!self) co_return;
  if (business.ok()) m_businessCurrency = businessCurrencyFrom(business.response().body, m_businessCurrency);

  const ApiResult currencies = co_await client->get(collections::currencies());
  if (!self) co_return;
  if (currencies.ok()) m_currentCurrency = currentCurrencyFrom(currencies.response().body, m_currentCurrency);

  // Amounts already on screen were written with the currency known until now. Rendering once after
  // both requests rewrites them, and it runs even when both failed.
  renderStats();
}

// The currency is chosen anew for each amount and is not stored, so a change in any of its three
// sources shows at the next renderStats. If the statistics carry no currency object, for example,
// the amounts switch to the current currency once _loadMeta has brought it.
QString DashboardScreen::formatMoney(const Json& value) const {
  return dashboard::formatMoney(value, chooseCurrency(m_stats, m_currentCurrency, m_businessCurrency));
}

// --- building ------------------------------------------------------------------------------------

void DashboardScreen::buildUi() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  m_scroll = new QScrollArea;
  m_scroll->setObjectName(QStringLiteral("dashboardPage"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the width of the viewport, so the page scrolls only vertically; the
  // horizontal bar is off to match.
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(m_scroll);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("dashboardContent"));
  content->setAttribute(Qt::WA_StyledBackground, true);
  content->setStyleSheet(QStringLiteral("QWidget#dashboardContent { background: %1; }").arg(Palette::css(Palette::page)));
  m_column = new QVBoxLayout(content);
  m_column->setSpacing(10);

  // The page has no bar of its own: its refresh sits at the end of a thin first row.
  auto* head = new QHBoxLayout;
  head->setContentsMargins(0, 0, 0, 0);
  m_refreshSpinner = new Spinner(nullptr, 22, 2.5, Palette::primary);
  // Only _refreshAll shows this spinner. The first load and single retries are seen in the cards
  // themselves.
  m_refreshSpinner->hide();
  head->addStretch(1);
  head->addWidget(m_refreshSpinner, 0, Qt::AlignVCenter);
  m_refreshButton = new QToolButton;
  m_refreshButton->setObjectName(QStringLiteral("dashboardRefresh"));
  // The button takes its text, icon and enabled state from the action. Disabling the action in
  // _refreshAll therefore blocks the button and F5 at once.
  m_refreshButton->setDefaultAction(m_refreshAction);
  m_refreshButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_refreshButton->setAutoRaise(true);
  m_refreshButton->setCursor(Qt::PointingHandCursor);
  m_refreshButton->setIconSize(QSize(18, 18));
  m_refreshButton->setStyleSheet(QStringLiteral("QToolButton#dashboardRefresh { color: %1; font-weight: 800; padding: 4px 8px; }")
                                     .arg(Palette::css(Palette::primary)));
  head->addWidget(m_refreshButton);
  m_column->addLayout(head);

  m_column->addWidget(buildBannerCard());

  // The figures of the statistics: after a failed load either the failure panel in their place
  // (nothing loaded yet) or the figures of the earlier load under a notice that they are old.
  m_statsError = new ErrorPanel(kStatsFailed);
  m_statsError->setObjectName(QStringLiteral("statsError"));
  connect(m_statsError, &ErrorPanel::retry, this, [this] { _loadStats(); });
  m_column->addWidget(m_statsError);
  m_statsStale = new StaleNotice;
  m_statsStale->setObjectName(QStringLiteral("statsStale"));
  m_statsStale->setMessage(kStatsFailed);
  connect(m_statsStale, &StaleNotice::retry, this, [this] { _loadStats(); });
  m_column->addWidget(m_statsStale);
  // One container for today's strip and the three sections lets renderStats hide them together.
  // The three lists below stay outside it, because they have a failed state of their own.
  m_figures = new QWidget;
  m_figures->setObjectName(QStringLiteral("statsFigures"));
  auto* figures = new QVBoxLayout(m_figures);
  figures->setContentsMargins(0, 0, 0, 0);
  figures->setSpacing(10);
  m_column->addWidget(m_figures);
  figures->addWidget(buildTodayStrip());

  // The order of the tiles is a contract with renderStats, which pairs them by position with its
  // orderKeys. Moving or adding a tile here means changing that array as well.
  figures->addWidget(buildKpiSection(QStringLiteral("إحصائيات الطلبات"), m_orderTiles,
                                      {{QStringLiteral("إجمالي الطلبات"), QStringLiteral("list"), Palette::primary},
                                       {QStringLiteral("قيد المراجعة"), iconName("pending_actions", "receipt_long"), Palette::warning},
                                       {QStringLiteral("تم التأكيد"), iconName("verified", "check_circle"), Palette::information},
                                       {QStringLiteral("قيد التوصيل"), QStringLiteral("local_shipping"), Palette::secondary},
                                       {QStringLiteral("مكتملة"), iconName("done_all", "done"), Palette::success},
                                       {QStringLiteral("ملغاة"), QStringLiteral("cancel"), Palette::danger}}));
  // Paired by position with partyKeys in renderStats.
  figures->addWidget(buildKpiSection(QStringLiteral("إحصائيات الأطراف"), m_partyTiles,
                                      {{QStringLiteral("العملاء"), QStringLiteral("people"), Palette::information},
                                       {QStringLiteral("الموردين"), QStringLiteral("store"), Palette::primary},
                                       {QStringLiteral("الأطراف"), QStringLiteral("group"), Palette::secondary}}));
  // renderStats fills these three by fixed index: products, quantity, value. The last one is an
  // amount and goes through formatMoney; the other two are counts.
  figures->addWidget(buildKpiSection(QStringLiteral("إحصائيات المخزون"), m_stockTiles,
                                      {{QStringLiteral("المنتجات"), QStringLiteral("inventory_2"), Palette::primary},
                                       {QStringLiteral("كمية المخزون"), QStringLiteral("warehouse"), Palette::warning},
                                       {QStringLiteral("قيمة المخزون"), iconName("paid", "payments"), Palette::secondary}}));

  m_lowStock = new ListCard(QStringLiteral("المنتجات قليلة المخزون"), QStringLiteral("لا توجد منتجات قليلة المخزون"));
  m_lowStock->setObjectName(QStringLiteral("lowStockCard"));
  m_latestOrders = new ListCard(QStringLiteral("آخر الطلبات"), QStringLiteral("لا توجد طلبات حديثة"));
  m_latestOrders->setObjectName(QStringLiteral("latestOrdersCard"));
  m_topProducts = new ListCard(QStringLiteral("أعلى المنتجات قيمة"), QStringLiteral("لا توجد بيانات"));
  m_topProducts->setObjectName(QStringLiteral("topProductsCard"));
  // The three lists come from the same answer, so a retry on any of them loads the whole
  // statistics again.
  for (ListCard* card : {m_lowStock, m_latestOrders, m_topProducts})
    connect(card, &ListCard::retry, this, [this] { _loadStats(); });

  m_doubleRow = new QWidget;
  // A plain QBoxLayout can change its direction later, so applyLayoutClass turns the stacked pair
  // into columns without moving the cards to another layout.
  m_doubleLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_doubleRow);
  m_doubleLayout->setContentsMargins(0, 0, 0, 0);
  m_doubleLayout->addWidget(m_lowStock, 1);
  m_doubleLayout->addWidget(m_latestOrders, 1);
  m_column->addWidget(m_doubleRow);
  m_column->addWidget(m_topProducts);
  m_column->addSpacing(8);
  // Takes up the surplus height of a tall window, so the cards above are not stretched.
  m_column->addStretch(1);

  m_scroll->setWidget(content);
  auto* pull = new PullToRefresh(m_scroll);
  connect(pull, &PullToRefresh::refreshRequested, this, [this] { _refreshAll(); });
}

// Stacks the four states of the banner card, skeleton, error, empty and show, in one column. They
// all exist from the start, and renderBanners makes one of them visible at a time.
QWidget* DashboardScreen::buildBannerCard() {
  QFrame* card = surfaceCard();
  m_bannerCard = card;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // A first height only; applyLayoutClass sets 160 or 240 by layout class.
  m_bannerSkeleton = skeletonBox(240);
  column->addWidget(m_bannerSkeleton);

  m_bannerError = new ErrorState(QStringLiteral("تعذر تحميل البانرات"), QStringLiteral("اضغط لإعادة المحاولة"));
  m_bannerError->setObjectName(QStringLiteral("bannerError"));
  connect(m_bannerError, &ErrorState::retry, this, [this] { _loadBanners(); });
  column->addWidget(m_bannerError);

  auto* empty = new QLabel;
  empty->setObjectName(QStringLiteral("bannerEmpty"));
  empty->setAlignment(Qt::AlignCenter);
  empty->setPixmap(appIconPixmap(iconName("hide_image", "image"), 38, Palette::muted));
  m_bannerEmpty = empty;
  column->addWidget(m_bannerEmpty);

  m_bannerShow = new QWidget;
  auto* show = new QVBoxLayout(m_bannerShow);
  show->setContentsMargins(0, 0, 0, 10);
  show->setSpacing(10);
  m_carousel = new BannerCarousel;
  show->addWidget(m_carousel);
  m_dots = new PageDots;
  show->addWidget(m_dots);
  // The dots follow the carousel, and this connection is the only thing that moves their current
  // mark.
  connect(m_carousel, &BannerCarousel::pageChanged, this, [this](int index) {
    m_dots->setCurrent(index);
  });
  column->addWidget(m_bannerShow);
  return card;
}

// Builds the three chips of today's amounts and collects their value labels in m_todayValues.
// renderStats writes to positions 0, 1 and 2 as sales, income and expenses, so the order of the
// chips below must stay the same.
QWidget* DashboardScreen::buildTodayStrip() {
  QFrame* card = surfaceCard();
  auto* flow = new FlowLayout(card, 8);
  flow->setContentsMargins(12, 12, 12, 12);
  const QList<std::tuple<QString, QString, QColor>> chips = {
      {QStringLiteral("مبيعات اليوم"), QStringLiteral("trending_up"), Palette::information},
      {QStringLiteral("إيرادات اليوم"), QStringLiteral("payments"), Palette::success},
      {QStringLiteral("مصروفات اليوم"), QStringLiteral("money_off"), Palette::danger},
  };
  for (const auto& [title, icon, color] : chips) {
    auto* chip = new PillFrame(Palette::tint(color, 0.08), Palette::tint(color, 0.18));
    chip->setObjectName(QStringLiteral("miniChip"));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(0);
    auto* iconLabel = new QLabel;
    iconLabel->setPixmap(appIconPixmap(icon, 18, color));
    row->addWidget(iconLabel);
    row->addSpacing(6);
    auto* titleLabel = plainLabel(title);
    styleLabel(titleLabel, TextStyle::font(12.5, 800), Palette::muted);
    row->addWidget(titleLabel);
    row->addSpacing(8);
    // A placeholder until the first renderStats, which the constructor calls right after building.
    auto* value = plainLabel(QStringLiteral("0"));
    value->setObjectName(QStringLiteral("todayValue"));
    styleLabel(value, TextStyle::font(13, 900, QStringLiteral("Tajawal")), color);
    row->addWidget(value);
    m_todayValues << value;
    flow->addWidget(chip);
  }
  return card;
}

// Builds one titled card with a strip of tiles. The tiles are appended to `tiles`, the caller's
// member list, in the order of `tileLooks`; renderStats and the entrance animation reach them
// through that list.
QWidget* DashboardScreen::buildKpiSection(const QString& title, QList<KpiTile*>& tiles,
                                          const QList<std::tuple<QString, QString, QColor>>& tileLooks) {
  QFrame* card = surfaceCard();
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(0);
  column->addWidget(sectionTitle(title));
  column->addSpacing(10);

  auto* strip = new KpiStrip(82, 10);
  // Remembered so that applyLayoutClass can set the tile width and wrapping of each strip.
  m_strips << strip;
  int index = 0;
  for (const auto& [tileTitle, icon, color] : tileLooks) {
    // The index starts at 0 in each section, so tiles at the same place in different strips get
    // the same number.
    auto* tile = new KpiTile(tileTitle, icon, color, index++);
    tiles << tile;
    strip->addTile(tile);
  }
  column->addWidget(strip);
  return card;
}

// --- layout --------------------------------------------------------------------------------------

void DashboardScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Runs on each resize step, but applyLayoutClass returns at once unless the width has crossed
  // 700 or 1100.
  applyLayoutClass(layoutClassFor(e->size().width()));
}

void DashboardScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The entrance plays on the first show only. Coming back to the tab does not repeat it, while a
  // refresh does.
  if (!m_animStarted) {
    m_animStarted = true;
    m_anim->start();
  }
}

void DashboardScreen::applyLayoutClass(LayoutClass c) {
  // The flag lets the first call through even if m_layout already equals the class; without it the
  // initial heights and margins would never be set.
  if (m_layoutApplied && c == m_layout) return;
  m_layout = c;
  m_layoutApplied = true;
  const bool wide = c == LayoutClass::Wide;
  m_column->setContentsMargins(12, 10, 12, wide ? 12 : 90);

  const int bannerH = bannerHeight(c);
  // Equal heights keep the cards below in place when skeleton, error and empty take turns. The
  // show state is taller by its dots and margins.
  m_bannerSkeleton->setFixedHeight(bannerH);
  m_bannerError->setFixedHeight(bannerH);
  m_bannerEmpty->setFixedHeight(bannerH);
  m_carousel->setFixedHeight(bannerH);

  // Wider pages wrap a strip whose tiles do not fit into rows rather than hide tiles past the
  // edge; a phone-wide page drags its strips sideways.
  for (KpiStrip* strip : std::as_const(m_strips)) {
    strip->setTileWidth(tileWidth(c), tileWidth(LayoutClass::Narrow));
    strip->setWraps(c != LayoutClass::Narrow);
  }

  // Wide: low stock at the start side and latest orders at the end side, tops aligned.
  m_doubleLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  m_doubleLayout->setSpacing(wide ? 12 : 10);
  // An empty alignment removes the AlignTop of an earlier Wide layout, so the stacked cards fill
  // their cells again.
  m_doubleLayout->setAlignment(m_lowStock, wide ? Qt::AlignTop : Qt::Alignment());
  m_doubleLayout->setAlignment(m_latestOrders, wide ? Qt::AlignTop : Qt::Alignment());
  m_lowStock->setHeightLimit(wide ? 360 : 0);
  m_latestOrders->setHeightLimit(wide ? 360 : 0);
}

// --- rendering -----------------------------------------------------------------------------------

void DashboardScreen::renderBanners() {
  // Each state rules out the later ones, so exactly one of the four widgets is visible. With
  // loading set, only the skeleton shows, even if banners from an earlier load are still held;
  // after a failure the error wins over them in the same way.
  const bool loading = m_bannersLoading;
  const bool failed = !loading && m_bannersFailed;
  const bool empty = !loading && !failed && m_banners.isEmpty();
  m_bannerSkeleton->setVisible(loading);
  m_bannerError->setVisible(failed);
  m_bannerEmpty->setVisible(empty);
  m_bannerShow->setVisible(!loading && !failed && !empty);
}

void DashboardScreen::renderStats() {
  // These references point into m_stats, so it must not be replaced while this method runs. It
  // also runs before the first answer, when countText writes a missing count as 0.
  const Json& orders = json::at(m_stats, "orders");
  const Json& parties = json::at(m_stats, "parties");
  const Json& stock = json::at(m_stats, "stock");

  // Today's sales sit one level down, under "sales"; income and expenses are read from the top
  // level of the statistics.
  m_todayValues[0]->setText(formatMoney(json::at(json::at(m_stats, "sales"), "today_sales")));
  m_todayValues[1]->setText(formatMoney(json::at(m_stats, "today_income")));
  m_todayValues[2]->setText(formatMoney(json::at(m_stats, "today_expense")));

  // Keys in the order of the tiles built in buildUi: position 3, "assigned", fills the fourth
  // tile. The loops run over the tiles, so each array needs at least as many keys as its section
  // has tiles.
  const char* orderKeys[] = {"total_orders", "pending", "confirmed", "assigned", "delivered", "canceled"};
  for (int i = 0; i < m_orderTiles.size(); ++i) m_orderTiles[i]->setValue(countText(json::at(orders, orderKeys[i])));
  const char* partyKeys[] = {"customers", "suppliers", "total_parties"};
  for (int i = 0; i < m_partyTiles.size(); ++i) m_partyTiles[i]->setValue(countText(json::at(parties, partyKeys[i])));
  m_stockTiles[0]->setValue(countText(json::at(stock, "products")));
  m_stockTiles[1]->setValue(countText(json::at(stock, "stock_qty")));
  m_stockTiles[2]->setValue(formatMoney(json::at(stock, "stock_value")));
  // A failed load never shows zeros: the panel with its retry, or the earlier figures marked old.
  const bool failed = !m_statsLoading && m_statsFailed;
  // After a failure with nothing loaded, the panel shows and the figures are hidden. After a
  // failure with earlier data, the notice shows above those figures. During a load both are hidden
  // and the figures stay.
  m_statsError->setVisible(failed && !m_statsLoaded);
  m_statsStale->setVisible(failed && m_statsLoaded);
  m_figures->setVisible(!(failed && !m_statsLoaded));

  // The lists get rows only in the last branch. Earlier rows are not offered again after a
  // failure, although m_stats still holds them.
  if (m_statsLoading) {
    for (ListCard* card : {m_lowStock, m_latestOrders, m_topProducts}) card->showLoading();
  } else if (m_statsFailed) {
    for (ListCard* card : {m_lowStock, m_latestOrders, m_topProducts}) card->showFailed();
  } else {
    // Rows are built anew on each such call, which is how the totals inside them pick up a
    // currency that arrived after the statistics.
    m_lowStock->showRows(lowStockRows());
    m_latestOrders->showRows(latestOrderRows());
    m_topProducts->showRows(topProductRows());
  }
}

// Builds the rows without a parent; renderStats hands them straight to the list card. Server order
// is kept and the list ends at kMaxListRows, so of 80 products the first 50 are shown.
QList<QWidget*> DashboardScreen::lowStockRows() const {
  QList<QWidget*> rows;
  // statsList returns by value, so this local copy has to live as long as the `item` references
  // taken from it below.
  const Json list = statsList(m_stats, "low_stock");
  for (std::size_t i = 0; i < list.size() && rows.size() < kMaxListRows; ++i) {
    const Json& item = json::at(list, i);
    // A quantity that is there but neither a number nor text also becomes 0, through countText. A
    // quantity of 3 reads "3 قطعة".
    const QString qty = json::has(item, "qty") ? countText(json::at(item, "qty")) : QStringLiteral("0");
    rows << compactRow(QStringLiteral("warning"), Palette::danger, textOrMissing(item, "productName", QStringLiteral("---")),
                       QStringLiteral("الكمية المتبقية"),
                       pill(qty + QStringLiteral(" قطعة"), Palette::danger, 0.08, 0.20, 12.5));
  }
  return rows;
}

QList<QWidget*> DashboardScreen::topProductRows() const {
  QList<QWidget*> rows;
  const Json list = statsList(m_stats, "top_products");
  for (std::size_t i = 0; i < list.size() && rows.size() < kMaxListRows; ++i) {
    const Json& item = json::at(list, i);
    // The value takes the trailing place that the quantity chip has in lowStockRows, and uses the
    // same currency as the tiles.
    auto* value = plainLabel(formatMoney(json::at(item, "total_value")));
    styleLabel(value, TextStyle::font(13, 900), Palette::text);
    rows << compactRow(QStringLiteral("star"), Palette::information,
                       textOrMissing(item, "productName", QStringLiteral("---")), QStringLiteral("قيمة المنتج"), value);
  }
  return rows;
}

// Lays out its rows itself, because an order starts with a badge of its number where compactRow
// draws an icon. The limit and the server order are the same as in the other two lists.
QList<QWidget*> DashboardScreen::latestOrderRows() const {
  QList<QWidget*> rows;
  const Json list = statsList(m_stats, "latest_orders");
  for (std::size_t i = 0; i < list.size() && rows.size() < kMaxListRows; ++i) {
    const Json& item = json::at(list, i);
    QFrame* row = softBox();
    row->setObjectName(QStringLiteral("softBox"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    // An order with id 57 gets the badge "#57".
    auto* badge = plainLabel(QStringLiteral("#") + json::text(json::at(item, "id")));
    badge->setObjectName(QStringLiteral("orderBadge"));
    badge->setFixedSize(42, 42);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(TextStyle::font(12, 900));
    badge->setStyleSheet(QStringLiteral("QLabel#orderBadge { background: %1; border: 1px solid %2; border-radius: 14px;"
                                        " color: %3; font-weight: 900; }")
                             .arg(Palette::css(Palette::tint(Palette::primary, 0.10)), Palette::css(Palette::border),
                                  Palette::css(Palette::primary)));
    layout->addWidget(badge);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new ElidedLabel(textOrMissing(item, "customer", QStringLiteral("غير معروف")),
                                      TextStyle::font(13.6, 900), Palette::text));
    // The date is shown as the text the server sent, without parsing, after the total in the
    // dashboard's currency.
    column->addWidget(new ElidedLabel(formatMoney(json::at(item, "total")) + QStringLiteral(" • ") +
                                          json::text(json::at(item, "date")),
                                      TextStyle::font(12.6, 800), Palette::muted));
    layout->addLayout(column, 1);

    // An unknown status still yields a label and a grey colour, so the order keeps its row and its
    // chip.
    const _StatusMeta meta = _statusMeta(json::at(item, "status"));
    auto* chip = pill(meta.label, meta.color, 0.10, 0.22, 12);
    chip->setObjectName(QStringLiteral("statusChip"));
    layout->addWidget(chip, 0, Qt::AlignVCenter);
    rows << row;
  }
  return rows;
}
