/*
 * Shows the stock list with its two store-wide figures, a search field and a low-stock filter. A
 * kit::ListPage does the loading; the screen supplies the query, the card for each row and the
 * bars above the list, and listens to the list's signals. Each answer updates the figures, and
 * each reset of the rows updates the count and checks the batches of products with an unsettled
 * creation. Search, filter and decisions made elsewhere all end in a reload of the same list. A
 * card leads to the product's details or to the form that adds a batch.
 */
#include "features/stock/stock_screen.h"

#include "core/collections.h"
#include "features/shared/decided_figures.h"
#include "features/shell/shell_registry.h"
#include "features/stock/add_stock_batch_screen.h"
#include "features/stock/stock_details_screen.h"
#include "features/stock/stock_records.h"
#include "features/stock/stock_widgets.h"
#include "ui/elided_label.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/kit/list_page.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace stockui;

namespace {
KESTROVA_REGISTER_SCREEN("stock", [] { return new StockScreen; });

// One product's batches as the server holds them, told to the memory of unknown outcomes as the
// read of `page` (which then reads nothing more for what it decides). It needs no screen: it may
// end after the list is gone.
QCoro::Task<> readBatches(qint64 productId, QPointer<kit::ListPage> page) {
  // The product id and the guarded page pointer are taken by value, so they live in the coroutine
  // and stay usable after the caller has returned.
  auto reading = ApiClient::getClient()->get(collections::stocks() + QLatin1Char('/') + QString::number(productId));
  const ApiResult r = co_await reading;
  // A failed or refused read ends quietly and tells the write road nothing, so an unsettled
  // creation stays marked until a later read.
  if (!r.ok() || !envelope::statusTrue(r.body())) co_return;
  const Json& data = json::at(r.body(), "data");
  const Json& stocks = json::at(data, "stocks");
  // The same shape check as in StockDetailsScreen::loadDetails. A malformed answer must not be
  // reported as a product without batches, since that would settle the question on no evidence.
  if (!data.is_object() || (!stocks.is_null() && !stocks.is_array())) co_return;
  // page.data() is null when the list has gone in the meantime. The object must be alive during
  // the sawRows call below, which is why it is a named variable and not a temporary.
  const kit::OwnRead own(page.data());
  kit::sawRows(stock::batchesKey(productId), stocks.is_array() ? stocks : Json::array(), true);
}
}  // namespace

// The parts are built in an order they depend on: the page first, then the bars that create the
// figure, search and count widgets, then the connections that use them, and the first load last,
// so that its signals find everything in place.
StockScreen::StockScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StockScreen"));
  setLayoutDirection(Qt::RightToLeft);
  kit::ListConfig config;
  config.path = collections::stocks();
  // `search` goes with every load, also empty; the low filter only while it is on.
  config.query = [this] {
    // The query is built anew for each load, so it takes the current text and filter. m_search is
    // created later by _toolbar, hence the null check.
    QueryItems q{{QStringLiteral("search"), m_search ? m_search->text().trimmed() : QString()}};
    if (m_lowOnly) q.append({QStringLiteral("alert_qty"), QStringLiteral("1")});
    return q;
  };
  // The rows are found under `data`.`products` of the answer, while the two figures are read from
  // `data` itself in applyAnswer.
  config.rows = kit::rowsAt({QStringLiteral("data"), QStringLiteral("products")});
  config.clearRowsOnRefusal = true;
  config.onRefusal = kit::Show::Nothing;
  config.onFailure = kit::Show::Notice;
  config.texts = {QStringLiteral("المخزون"), QStringLiteral("لا يوجد عناصر"), QStringLiteral("فشل تحميل المخزون"), {}};
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_page = new kit::ListPage(std::move(config), this);
  outer->addWidget(m_page);
  m_page->addFigures(_figuresBar());
  m_page->addBar(_toolbar());
  m_page->setCard([this](const Json& row, int) { return _stockItem(row); });
  m_page->setBodyMargins(12, 12, 12, 16);
  // `answered` carries the whole answer, needed for the figures that are not part of the rows. The
  // count and the batch check wait for rowsReset because they read the rows from the list.
  connect(m_page->list(), &kit::RemoteList::answered, this, &StockScreen::applyAnswer);
  connect(m_page->list(), &kit::RemoteList::rowsReset, this, [this] {
    m_count->setText(QStringLiteral("عدد العناصر: ") + QString::number(m_page->list()->count()));
    readMarkedBatches();
  });
  // The count is a figure of the answer too: none while loading or after a failed load.
  connect(m_page->list(), &kit::RemoteList::stateChanged, this, [this](kit::RemoteList::State state) {
    // Visible for a list with rows and for an empty one, where "0" is a true count. In the other
    // states the number would belong to an earlier load.
    m_count->setVisible(state == kit::RemoteList::State::Rows || state == kit::RemoteList::State::Empty);
  });
  // A sale, purchase or instalment invoice whose answer never came, or a product, decided by a
  // read not of this screen, changes what products hold: the list reads again (it follows its
  // batches by itself).
  kit::followDecisions(
      this, [](const kit::Decision& d) { return figures::changesStock(d) || d.in(collections::products()); },
      [this] { m_page->reload(); });
  _loadStock();
}

// Loading state and rows are held by the list alone. rows() hands out a reference to them, so a
// caller that needs a row after a reload must copy it.
bool StockScreen::loading() const { return m_page->list()->loading(); }
const Json& StockScreen::rows() const { return m_page->list()->rows(); }
void StockScreen::_loadStock() { m_page->reload(); }

void StockScreen::readMarkedBatches() {
  // Sends one request for each row whose id is readable and whose product has a creation of
  // unknown outcome; other rows cost nothing. Three marked products among 50 rows mean three
  // requests. They are not awaited, so they run side by side and may finish in any order.
  for (const Json& row : m_page->list()->allRows())
    if (const std::optional<qint64> id = stock::toInt(json::at(row, "id")); id && kit::unknownCreateIn(stock::batchesKey(*id)))
      readBatches(*id, m_page);
}

// The figures cover the whole store, so they come from the answer and are not summed from the
// rows. After a refusal the members keep their earlier values.
void StockScreen::applyAnswer(const Json& answer) {
  // A refusal shows the failure panel, and the figures hide with it.
  if (!envelope::statusTrue(answer)) return;
  const Json& data = json::at(answer, "data");
  m_totalValue = stock::totalStockValue(data);
  m_totalQty = stock::totalQuantity(data);
  showFigures();
}

// The quantity is shown as the text read from the answer, while the value is held as a number and
// formatted here with its currency.
void StockScreen::showFigures() {
  m_qtyFigure->setText(m_totalQty);
  m_valueFigure->setText(numtext::decimal(m_totalValue) + QStringLiteral(" د.ع"));
}

// Builds the two cards with zero figures, which stand until the first good answer reaches
// applyAnswer.
QWidget* StockScreen::_figuresBar() {
  auto* holder = new QWidget;
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, holder);
  // Kept so that resizeEvent can turn the row into a column without building the cards again.
  m_figures = row;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  QWidget* qty = figureCard(QStringLiteral("إجمالي الكميات"), QStringLiteral("0"), QStringLiteral("inventory"),
                            Palette::information, QStringLiteral("totalQty"));
  QWidget* value = figureCard(QStringLiteral("قيمة المخزون"), QStringLiteral("0.0 د.ع"), QStringLiteral("attach_money"),
                              Palette::success, QStringLiteral("totalValue"));
  // The labels are found by the object names passed to figureCard above. The names must match:
  // findChild returns null otherwise, and showFigures uses both pointers without a check.
  m_qtyFigure = qty->findChild<QLabel*>(QStringLiteral("totalQty"));
  m_valueFigure = value->findChild<QLabel*>(QStringLiteral("totalValue"));
  row->addWidget(qty, 1);
  row->addWidget(value, 1);
  return holder;
}

// Creates m_search, m_lowChip and m_count, which the query and the list's signal handlers read, so
// it has to run before the first load.
QWidget* StockScreen::_toolbar() {
  auto* holder = new QWidget;
  auto* col = new QVBoxLayout(holder);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);

  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("searchBox"));
  // The rule names the box by its object name because QLabel is a QFrame too: a plain QFrame rule
  // would also draw the border around the search icon inside.
  box->setStyleSheet(QStringLiteral("QFrame#searchBox { background: white; border: 1px solid %1; border-radius: 12px; }"
                                    "QFrame#searchBox QLineEdit { border: none; background: transparent; }")
                         .arg(Palette::css(Palette::border)));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(10, 2, 4, 2);
  row->setSpacing(6);
  auto* glass = new QLabel;
  glass->setPixmap(appIconPixmap(QStringLiteral("search"), 20, Palette::muted));
  row->addWidget(glass);
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("searchField"));
  m_search->setPlaceholderText(QStringLiteral("ابحث عن منتج..."));
  m_search->setAccessibleName(QStringLiteral("ابحث عن منتج..."));
  m_search->setMinimumHeight(38);
  row->addWidget(m_search, 1);
  // A search starts on Enter or on the button, not on each key, so typing a word costs one
  // request.
  connect(m_search, &QLineEdit::returnPressed, this, [this] { _loadStock(); });
  auto* go = new QToolButton;
  go->setObjectName(QStringLiteral("searchButton"));
  go->setToolTip(QStringLiteral("بحث"));
  go->setAccessibleName(QStringLiteral("بحث"));
  // The arrow points along the reading direction (to the left).
  go->setIcon(appIcon(QStringLiteral("arrow_back"), Palette::primary));
  go->setIconSize(QSize(22, 22));
  go->setAutoRaise(true);
  go->setCursor(Qt::PointingHandCursor);
  connect(go, &QToolButton::clicked, this, [this] { _loadStock(); });
  row->addWidget(go);
  col->addWidget(box);

  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  m_lowChip = new QPushButton(appIcon(QStringLiteral("warning"), Palette::danger), QStringLiteral("مخزون منخفض"));
  m_lowChip->setObjectName(QStringLiteral("lowStockChip"));
  m_lowChip->setCheckable(true);
  m_lowChip->setCursor(Qt::PointingHandCursor);
  m_lowChip->setStyleSheet(
      QStringLiteral("QPushButton#lowStockChip { background: white; border: 1px solid %1; border-radius: 16px;"
                     " padding: 6px 14px; font-weight: 700; color: %2; }"
                     "QPushButton#lowStockChip:checked { background: %3; border-color: %4; color: %4; }")
          .arg(Palette::css(Palette::border), Palette::css(Palette::text), Palette::css(Palette::tint(Palette::danger, 0.10)),
               Palette::css(Palette::danger)));
  // The flag is set before the load because the query reads m_lowOnly when the request is built.
  // Switching the chip off reloads as well and brings back the full list.
  connect(m_lowChip, &QPushButton::toggled, this, [this](bool on) {
    m_lowOnly = on;
    _loadStock();
  });
  chips->addWidget(m_lowChip);
  chips->addStretch(1);
  m_count = stockui::textLabel(QStringLiteral("عدد العناصر: 0"), TextStyle::font(13, 700), Palette::muted);
  m_count->setObjectName(QStringLiteral("itemCount"));
  chips->addWidget(m_count);
  col->addLayout(chips);
  return holder;
}

// The card has two separate targets: the tap area opens the details and the button below it adds a
// batch. The button sits outside the tap area, so pressing it does not open the details too.
QWidget* StockScreen::_stockItem(const Json& row) {
  // Decides both the colour of the quantity pill and whether the extra low-stock pill is added. A
  // total of 2 with an alert quantity of 5 gives a red pill and the extra one.
  const bool low = stock::isLow(json::at(row, "total_stock"), json::at(row, "alert_qty"));
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("stockCard"));
  card->setStyleSheet(QStringLiteral("QFrame#stockCard { background: white; border: 1px solid %1; border-radius: 14px; }")
                          .arg(Palette::css(Palette::border)));
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(10);

  auto* tap = new TapArea;
  tap->setObjectName(QStringLiteral("stockRow"));
  auto* line = new QHBoxLayout(tap);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  // A photo that is not a string counts as none, the same rule as StockDetailRecord::photo.
  const Json& photo = json::at(row, "photo");
  line->addWidget(pictureTile(photo.is_string() ? json::text(photo).trimmed() : QString(), 56), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  texts->addWidget(titleLabel(stock::textOr(row, "productName"), 15, QStringLiteral("cardName")));
  auto* pills = new QWidget;
  auto* flow = new FlowLayout(pills, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(pill(QStringLiteral("الكمية: ") + stock::textOr(row, "total_stock", QStringLiteral("0")),
                       QStringLiteral("inventory"), low ? Palette::danger : Palette::information,
                       QStringLiteral("quantityPill")));
  flow->addWidget(pill(QStringLiteral("القيمة: ") + stock::textOr(row, "total_value", QStringLiteral("0")),
                       QStringLiteral("attach_money"), Palette::success, QStringLiteral("valuePill")));
  if (low) flow->addWidget(pill(QStringLiteral("Low Stock"), QStringLiteral("warning"), Palette::danger, QStringLiteral("lowPill")));
  texts->addWidget(pills);
  line->addLayout(texts, 1);
  // The key of the unknown creation is built from the product id, so a row without a readable one
  // gets no note.
  if (const std::optional<qint64> id = stock::toInt(json::at(row, "id"))) {
    // A batch added to this product without an answer, until a read of its batches shows it.
    auto* unsure = new kit::UnknownNote(tap, QStringLiteral("لم يصل رد الخادم على إضافة مخزون لهذا المنتج؛ ربما تمت الإضافة. يتم التحقق عند كل تحديث"));
    unsure->setObjectName(QStringLiteral("batchUnknownNote"));
    texts->addWidget(unsure);
    // The note has a parent and a place in the layout before showWhile can show it; without a
    // parent it would open as a window. The key is captured by value because the condition is
    // asked again after this function has returned.
    kit::showWhile(unsure, [key = stock::batchesKey(*id)] { return kit::unknownCreateIn(key); });
  }
  auto* chevron = new QLabel;
  chevron->setPixmap(appIconPixmap(QStringLiteral("chevron_left"), 22, Palette::muted));
  line->addWidget(chevron, 0, Qt::AlignVCenter);
  // A copy, because the two handlers run long after this call, when a reload may have replaced the
  // rows that `row` refers to.
  const Json record = row;
  connect(tap, &TapArea::tapped, this, [this, record] { openDetails(record); });
  col->addWidget(tap);

  // Icon and text sit together in the middle (a style-sheet button with an icon splits them in
  // right to left).
  auto* add = new QPushButton;
  add->setObjectName(QStringLiteral("addStockButton"));
  add->setAccessibleName(QStringLiteral("إضافة مخزون"));
  auto* inside = new QHBoxLayout(add);
  inside->setContentsMargins(12, 0, 12, 0);
  inside->setSpacing(8);
  inside->addStretch(1);
  auto* plus = new QLabel;
  plus->setPixmap(appIconPixmap(QStringLiteral("add"), 20, Qt::white));
  auto* caption = plainLabel(QStringLiteral("إضافة مخزون"));
  caption->setStyleSheet(QStringLiteral("color: white; font-weight: 800; background: transparent;"));
  for (QLabel* l : {plus, caption}) {
    // Without this the labels would be the target of the mouse; with it, presses on the icon or
    // caption go to the button beneath them.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(l);
  }
  inside->addStretch(1);
  add->setCursor(Qt::PointingHandCursor);
  // The button has no text or icon of its own, so its own size hint does not take in the labels
  // laid out inside it. The minimum height gives them room.
  add->setMinimumHeight(40);
  add->setStyleSheet(QStringLiteral("QPushButton#addStockButton { background: %1; color: white; border: none;"
                                    " border-radius: 10px; font-weight: 800; }")
                         .arg(Palette::css(Palette::primary)));
  connect(add, &QPushButton::clicked, this, [this, record] { openAddBatch(record); });
  col->addWidget(add);
  return card;
}

void StockScreen::resizeEvent(QResizeEvent* e) {
  // On a narrow window the two figures stand one above the other, so a large value shows whole.
  if (m_figures) {
    // At 559 pixels the cards are stacked, at 560 they stand side by side. The width is that of
    // the whole screen, not of the figures' bar.
    const bool narrow = width() < 560;
    m_figures->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_figures->setSpacing(narrow ? 8 : 12);
  }
  QWidget::resizeEvent(e);
}

void StockScreen::openDetails(const Json& row) {
  // The details page needs a product id; a row without a readable one opens nothing.
  const std::optional<qint64> id = stock::toInt(json::at(row, "id"));
  Navigator* nav = Navigator::of(this);
  // The page is created after both checks, so no page is left without an owner when the id or the
  // navigator is missing.
  if (!id || !nav) return;
  nav->pushPage(new StockDetailsScreen(*id));
}

// Opened through the list page, while openDetails goes to the navigator directly. The form
// receives the id from addBatchId, which is 0 for a row whose id cannot be read.
void StockScreen::openAddBatch(const Json& row) {
  // A batch added there changes the quantities and values shown here.
  m_page->open(new AddStockBatchScreen(stock::addBatchId(row)));
}
