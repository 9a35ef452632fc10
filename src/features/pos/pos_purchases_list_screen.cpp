/*
 * Lists purchase invoices page by page, with search, filters, pull-to-refresh and a button for a
 * new entry. _loadPurchases() is the one path to the rows: a refresh starts over at page 1, and
 * _scrollPagination() asks for the next page near the end of the list. Each refresh raises
 * m_generation, and an answer from an older generation is dropped, so overlapping requests cannot
 * mix their rows. m_rows holds the records and m_cards the matching widgets in the same order.
 * Coroutines hold a QPointer to the screen and check it after waiting, since the screen may be
 * closed meanwhile.
 */
#include "features/pos/pos_purchases_list_screen.h"

#include "ui/page_app_bar.h"
#include "features/pos/pos_purchase_create_screen.h"
#include "features/pos/pos_purchase_details_screen.h"
#include "features/pos/purchase_record.h"
#include "features/pos/purchase_widgets.h"
#include "features/shell/shell_registry.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Registered during static initialisation; the screen itself is built only when the registry calls
// the factory.
static ShellScreenRegistrar reg("purchases_list", [] { return new PosPurchasesListScreen; });

using F = InvoiceField;
using purchaseui::line;

namespace {

// How near the end of the list, in pixels, the next page is requested.
constexpr int kEndDistance = 220;
// How far a drag has to go down, in pixels, to count as a pull.
constexpr int kPullDistance = 80;

// A card that opens something when tapped anywhere on it.
class TapCard final : public QFrame {
 public:
  explicit TapCard(std::function<void()> onTap) : m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("purchase_card"));
    setCursor(Qt::PointingHandCursor);
    // The object name limits the border to the card itself: QLabel is a QFrame too, so a plain
    // QFrame rule would frame the labels inside.
    setStyleSheet(QStringLiteral("QFrame#purchase_card { background: white; border: 1px solid %1; border-radius: 12px; }")
                      .arg(Palette::css(Palette::border)));
  }

 protected:
  // Counts only a release inside the card, so dragging off it cancels the tap.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
  }

 private:
  std::function<void()> m_onTap;
};

// The returned widget has no parent yet; the layout it is added to takes it over.
QWidget* iconLine(const QString& icon, const QString& text) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  auto* i = new QLabel;
  i->setPixmap(appIconPixmap(icon, 16, Palette::muted));
  row->addWidget(i);
  QLabel* t = line(text, Palette::muted, 13, 600);
  row->addWidget(t, 1);
  return w;
}

}  // namespace

PosPurchasesListScreen::PosPurchasesListScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("PosPurchasesListScreen"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Palette::page);
  setPalette(pal);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new PageAppBar(this, QStringLiteral("فواتير المشتريات"));
  connect(m_bar->addAction(QStringLiteral("filter_list"), QStringLiteral("فلاتر")), &QToolButton::clicked, this,
          [this] { _openFilters(); });
  connect(m_bar->addAction(QStringLiteral("refresh"), QStringLiteral("تحديث")), &QToolButton::clicked, this,
          [this] { _loadPurchases(true); });
  root->addWidget(m_bar);

  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("purchase_list_search"));
  m_search->setPlaceholderText(QStringLiteral("بحث برقم الفاتورة / المورد..."));
  m_search->setMinimumHeight(42);
  m_search->addAction(appIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
  // Every change reloads at once; the generation keeps an overtaken answer out of the rows.
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& t) {
    // Kept as typed; the trimming happens when the query is built, so typing spaces does not alter
    // the field.
    m_searchText = t;
    _loadPurchases(true);
  });
  auto* searchRow = new QWidget;
  auto* sr = new QHBoxLayout(searchRow);
  sr->setContentsMargins(12, 10, 12, 4);
  sr->addWidget(m_search);
  root->addWidget(searchRow);

  // redraw() picks the pages by number, so the order of adding matters: 0 is the spinner, 1 the
  // list.
  m_body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  (new QVBoxLayout(spinnerPage))->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  m_body->addWidget(spinnerPage);
  m_scroll = new QScrollArea;
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("purchase_list_rows"));
  auto* outer = new QVBoxLayout(column);
  outer->setContentsMargins(12, 8, 12, 90);  // room for the add button below the last card
  outer->setSpacing(10);
  // Cards have a layout of their own, so appending or clearing them leaves the footer and the
  // stretch below in place.
  m_cards = new QVBoxLayout;
  m_cards->setSpacing(10);
  outer->addLayout(m_cards);
  m_footer = new QWidget;
  (new QVBoxLayout(m_footer))->addWidget(new Spinner(m_footer, 24), 0, Qt::AlignCenter);
  outer->addWidget(m_footer);
  outer->addStretch(1);
  m_scroll->setWidget(column);
  m_scroll->viewport()->installEventFilter(this);
  connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _scrollPagination(); });
  // New rows or a resized window change the range without any scrolling, and the end of the list
  // may already be in view then.
  connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { _scrollPagination(); });
  m_body->addWidget(m_scroll);
  root->addWidget(m_body, 1);

  // Not part of any layout, so it can float over the list; eventFilter() places it.
  m_add = new QPushButton(appIcon(QStringLiteral("add"), Qt::white), QStringLiteral("فاتورة جديدة"), this);
  m_add->setObjectName(QStringLiteral("purchase_add"));
  m_add->setMinimumHeight(48);
  m_add->setCursor(Qt::PointingHandCursor);
  m_add->setStyleSheet(QStringLiteral("QPushButton#purchase_add { background: %1; color: white; border: none;"
                                      " border-radius: 16px; padding: 0 18px; font-weight: 800; }")
                           .arg(Palette::css(Palette::primary)));
  connect(m_add, &QPushButton::clicked, this, [this] {
    // The list does not reload when the entry closes.
    if (Navigator* nav = Navigator::of(this)) nav->pushPage(new PosPurchaseCreateScreen);
  });
  // The screen filters its own events to catch its resizes. This must follow the creation of m_add
  // and m_scroll, which the filter uses.
  installEventFilter(this);
  redraw();
  _init();
}

// The list waits for the filter choices, but a failed filter load does not stop it. A search typed
// in the meantime starts its own load, which the refresh here then replaces using the same text.
QCoro::Task<> PosPurchasesListScreen::_init() {
  QPointer<PosPurchasesListScreen> self(this);
  co_await _loadFilters();
  if (!self) co_return;
  co_await _loadPurchases(true);
}

QCoro::Task<> PosPurchasesListScreen::_loadFilters() {
  QPointer<PosPurchasesListScreen> self(this);
  const ApiResult r = co_await ApiClient::getClient()->get(QStringLiteral("/v1/store/pos/purchases/config"));
  if (!self) co_return;
  // A failed load leaves the sheet with "الكل" alone, without a notice.
  if (!r.ok() || !envelope::statusS1(r.body())) co_return;
  // A reference into r, which lives in the coroutine until the end, so both lists can be read from
  // it.
  const Json& data = json::at(r.body(), "data");
  m_suppliers = LookupItem::listFrom(data, "suppliers");
  m_paymentTypes = LookupItem::listFrom(data, "payment_types");
}

// With refresh set, everything starts over; without it, the next page is added to the rows. The
// search text and the filters are read at the time of the call.
QCoro::Task<> PosPurchasesListScreen::_loadPurchases(bool refresh) {
  QPointer<PosPurchasesListScreen> self(this);
  if (refresh) {
    // Makes every answer still on its way outdated. Loading a further page does not raise the
    // number, as it belongs to the same list.
    ++m_generation;
    m_nextPage = 1;
    m_lastPage = 1;
    m_hasMore = true;
    // Only the records go now. The old cards stay until the answer arrives, hidden behind the
    // spinner page that redraw() selects for a loading, empty list.
    m_rows = Json::array();
    m_loading = true;
    m_loadingMore = false;
  } else {
    if (!m_hasMore) co_return;
    m_loadingMore = true;
  }
  redraw();
  // Copied before waiting, because the member may have moved on by the time the answer is here.
  const quint64 generation = m_generation;
  const int asked = m_nextPage;
  QueryItems query{{QStringLiteral("page"), QString::number(asked)}};
  const QString term = m_searchText.trimmed();
  if (!term.isEmpty()) query.append({QStringLiteral("search"), term});
  query.append(m_filters.query());
  const ApiResult r = co_await ApiClient::getClient()->get(QStringLiteral("/v1/store/pos/purchases"), query);
  // An overtaken load leaves without touching the flags; they belong to the newer load, which
  // clears them when it ends.
  if (!self || generation != m_generation) co_return;  // gone, or a refresh overtook this answer
  // The row count before this page, which is also the index of the first row that needs a new
  // card.
  const int before = int(m_rows.size());
  if (r.ok() && envelope::statusS1(r.body())) {
    const Json& data = json::at(r.body(), "data");
    if (data.is_array()) {
      for (const Json& row : data) m_rows.push_back(row);
    }
    const Json& paging = json::at(r.body(), "pagination");
    const auto last = lenient::n2(json::at(paging, "last_page"));
    const auto current = lenient::n2(json::at(paging, "current_page"));
    m_lastPage = last ? int(*last) : 1;
    // Trusts the server's page number over the requested one. Page 2 of 5 sets the next page to 3
    // and leaves more to load; an answer without paging counts as the last page, so loading stops
    // there.
    const int page = current ? int(*current) : asked;
    m_nextPage = page + 1;
    m_hasMore = page < m_lastPage;
  }
  // A refused or failed load changes nothing and shows nothing: refresh or pull tries again.
  m_loading = false;
  m_loadingMore = false;
  // Released after a failure too. m_nextPage has not moved then, so scrolling near the end can ask
  // for the same page again.
  m_scrollGuard = false;
  redraw();
  if (before == 0 || refresh) {
    QLayoutItem* item;
    // takeAt() hands over the layout item, which does not own its widget; both have to be deleted.
    while ((item = m_cards->takeAt(0))) {
      delete item->widget();
      delete item;
    }
    appendCards(0);
  } else {
    // Cards already shown stay as they are, which keeps the scroll position. After a failed load
    // there is no new row and nothing is added.
    appendCards(before);
  }
}

// Expects m_cards to hold the cards of the rows before `first` already, in order.
void PosPurchasesListScreen::appendCards(int first) {
  for (int i = first; i < int(m_rows.size()); ++i) m_cards->addWidget(_card(m_rows[size_t(i)]));
}

void PosPurchasesListScreen::redraw() {
  // The spinner takes the whole body only while there are no rows; a loaded but empty list shows
  // the empty list page.
  m_body->setCurrentIndex(m_loading && m_rows.empty() ? 0 : 1);
  m_footer->setVisible(m_hasMore && m_loadingMore);
}

void PosPurchasesListScreen::_scrollPagination() {
  const QScrollBar* bar = m_scroll->verticalScrollBar();
  if (bar->maximum() == 0 && m_rows.empty()) return;
  // With a maximum of 2000 loading starts from 1780. A list too short to scroll has a maximum of 0
  // and passes as well, so further pages come without scrolling.
  if (bar->value() < bar->maximum() - kEndDistance) return;
  if (m_scrollGuard || !m_hasMore || m_loading || m_loadingMore) return;
  // Set before the call: the load redraws at once, and showing the footer can change the scroll
  // range and lead back here.
  m_scrollGuard = true;
  _loadPurchases(false);
}

QCoro::Task<> PosPurchasesListScreen::_openFilters() {
  // The pointer is filled while a sheet is open, so a second tap does not open another one.
  if (m_filterSheet) co_return;
  QPointer<PosPurchasesListScreen> self(this);
  const std::optional<PurchaseListFilters> applied =
      co_await openPurchaseFilters(this, m_filters, m_suppliers, m_paymentTypes, &m_filterSheet);
  // Closing the sheet without applying gives no value and leaves both filters and rows alone.
  if (!self || !applied) co_return;
  m_filters = *applied;
  co_await _loadPurchases(true);
}

bool PosPurchasesListScreen::eventFilter(QObject* o, QEvent* e) {
  if (o == this && e->type() == QEvent::Resize) {
    // The floating add button sits at the end corner, above the list.
    const QSize hint = m_add->sizeHint();
    // In a right-to-left layout the end corner is at the left, 16 px in. Otherwise x is counted
    // from the right edge: a 150 px button in a 400 px window starts at 234.
    const int x = layoutDirection() == Qt::RightToLeft ? 16 : width() - hint.width() - 16;
    m_add->setGeometry(x, height() - hint.height() - 16, hint.width(), std::max(hint.height(), 48));
    m_add->raise();
  } else if (o == m_scroll->viewport()) {
    // Pull-to-refresh: a drag down that starts with the list at its top.
    if (e->type() == QEvent::MouseButtonPress && m_scroll->verticalScrollBar()->value() == 0) {
      // A value of 0 or more marks a drag in progress; -1 means none.
      m_pullStart = int(static_cast<QMouseEvent*>(e)->position().y());
    } else if (e->type() == QEvent::MouseButtonRelease && m_pullStart >= 0) {
      // Measured at the release only: pressed at y 100, released at 180 or lower refreshes, at 179
      // it does not.
      const bool pulled = static_cast<QMouseEvent*>(e)->position().y() - m_pullStart >= kPullDistance;
      m_pullStart = -1;
      if (pulled) {
        _loadPurchases(true);
        // The release is used up by the pull; other events go on to the viewport as usual.
        return true;
      }
    }
  }
  return QWidget::eventFilter(o, e);
}

void PosPurchasesListScreen::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5) {
    _loadPurchases(true);
    return;
  }
  QWidget::keyPressEvent(e);
}

QWidget* PosPurchasesListScreen::_card(const Json& row) {
  const PurchaseRecord p(row);
  const std::optional<qint64> id = p.id();
  // Captures the id by value and not the row, since a refresh empties m_rows while the old cards
  // still exist. A record without an id gives a card that does nothing when tapped.
  auto* card = new TapCard([this, id] {
    if (!id) return;
    if (Navigator* nav = Navigator::of(this)) nav->pushPage(new PosPurchaseDetailsScreen(*id));
  });
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(14, 12, 14, 12);
  col->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->addWidget(line(QStringLiteral("فاتورة #: ") + p.text(F::InvoiceNumber), Palette::primary, 15, 900), 1);
  QLabel* chip = plainLabel(p.money(F::TotalAmount) + QStringLiteral(" IQD"));
  chip->setObjectName(QStringLiteral("purchase_total_chip"));
  chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 3px 10px;"
                                     " font-weight: 800; font-size: 13px; }")
                          .arg(Palette::css(Palette::tint(Palette::primary, 0.1)), Palette::css(Palette::primary)));
  top->addWidget(chip, 0, Qt::AlignTop);
  col->addLayout(top);
  col->addWidget(iconLine(QStringLiteral("calendar_today"), p.text(F::Date)));
  col->addWidget(iconLine(QStringLiteral("local_shipping"), QStringLiteral("المورد: ") + p.text(F::PartyName)));
  auto* bottom = new QHBoxLayout;
  // The warning colour marks an invoice with something left to pay, the success colour one
  // without.
  const QColor dueColor = p.isOwing() ? Palette::warning : Palette::success;
  QLabel* due = line(QStringLiteral("الباقي: ") + p.money(F::DueAmount), dueColor, 14, 800);
  due->setObjectName(QStringLiteral("purchase_due"));
  bottom->addWidget(due, 1);
  auto* chevron = new QLabel;
  chevron->setPixmap(appIconPixmap(QStringLiteral("chevron_left"), 20, Palette::muted));
  bottom->addWidget(chevron);
  col->addLayout(bottom);
  return card;
}
