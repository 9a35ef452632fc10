/*
 * Shows saved purchases as a searchable, filtered list of cards, leaving row storage and paging to
 * kit::ListPage. The constructor configures that page and starts _init(), which waits for the
 * filter choices before it asks for any rows. m_filters links the two halves: the list's query
 * reads it through a callback, and _openFilters() replaces it and then reloads. Tapping a card
 * pushes the details screen, and the add button opens the create screen.
 */
#include "features/purchasing/pos_purchases_list_screen.h"

#include "core/collections.h"
#include "ui/icon_text_row.h"
#include "ui/ui_components.h"
#include "features/purchasing/pos_purchase_create_screen.h"
#include "features/purchasing/pos_purchase_details_screen.h"
#include "features/purchasing/purchase_record.h"
#include "features/purchasing/purchase_widgets.h"
#include "features/shell/shell_registry.h"
#include "ui/icons.h"
#include "ui/kit/list_page.h"
#include "ui/navigator.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

// Registers a factory and not an instance, so each call of it builds a new screen.
KESTROVA_REGISTER_SCREEN("purchases_list", [] { return new PosPurchasesListScreen; });

using F = InvoiceField;
using purchaseui::line;

namespace {

QWidget* posPurchasesListIconLine(const QString& icon, const QString& text) {
  return iconTextRow(icon, 16, Palette::muted, 6, line(text, Palette::muted, 13, 600));
}

}  // namespace

PosPurchasesListScreen::PosPurchasesListScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("PosPurchasesListScreen"));
  kit::ListConfig config;
  config.path = collections::posPurchases();
  // The server reads one invoice alone under the list.
  config.recordsAlone = true;
  // A callback, so the filters are read when the list asks for them. A query computed here would
  // stay fixed at the filters held during construction.
  config.query = [this] { return m_filters.query(); };
  config.paging = kit::Paging::Envelope;
  // Every change of the search text reloads at once; an overtaken answer is dropped by the list.
  config.search = kit::Search::EveryKey;
  config.searchKey = QStringLiteral("search");
  // Load failures are silent: refresh or pull tries again.
  config.onRefusal = config.onFailure = config.onMoreFailure = kit::Show::Nothing;
  config.texts.title = QStringLiteral("فواتير المشتريات");
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  // config is moved away here, so every setting has to be made above this line.
  m_page = new kit::ListPage(std::move(config), this);
  root->addWidget(m_page);
  QToolButton* filter = m_page->appBar()->addAction(QStringLiteral("filter_list"), QStringLiteral("فلاتر"));
  connect(filter, &QToolButton::clicked, this, [this] { _openFilters(); });
  m_search = m_page->addSearch(QStringLiteral("بحث برقم الفاتورة / المورد..."));
  m_search->setObjectName(QStringLiteral("purchase_list_search"));
  m_page->setCard([this](const Json& row, int) { return _card(row); }, 10);
  m_page->setEndDistance(220);
  m_page->emptyLabel()->clear();  // no rows shows an empty list without a message
  // The list reloads when the entry closes having saved a purchase.
  m_page->setAdd(QStringLiteral("فاتورة جديدة"), [this] { m_page->open(new PosPurchaseCreateScreen); });
  _init();
}

const Json& PosPurchasesListScreen::rows() const { return m_page->list()->rows(); }
// Also true before m_initialised is set: the list is not asked for rows until the filter choices
// have been tried, and by itself it would look idle during that wait.
bool PosPurchasesListScreen::loading() const { return !m_initialised || m_page->list()->loading(); }
bool PosPurchasesListScreen::loadingMore() const { return m_page->list()->loadingMore(); }
bool PosPurchasesListScreen::hasMore() const { return m_page->list()->hasMore(); }
int PosPurchasesListScreen::nextPage() const { return m_page->list()->nextPage(); }
QAbstractScrollArea* PosPurchasesListScreen::scrollArea() const { return m_page->scrollArea(); }

QCoro::Task<> PosPurchasesListScreen::_init() {
  QPointer<PosPurchasesListScreen> self(this);
  // _loadFilters() returns normally on a failed answer too, so the purchases load even when the
  // filter choices could not be had.
  co_await _loadFilters();
  if (!self) co_return;
  m_initialised = true;
  // Follows m_initialised, from which point loading() depends on the list alone.
  _loadPurchases(true);
}

QCoro::Task<> PosPurchasesListScreen::_loadFilters() {
  QPointer<PosPurchasesListScreen> self(this);
  auto request = ApiClient::getClient()->get(collections::posPurchases() + QStringLiteral("/config"));
  const ApiResult r = co_await request;
  if (!self) co_return;
  // A failed load leaves the sheet with "الكل" alone, without a notice.
  if (!r.ok() || !envelope::statusTrue(r.body())) co_return;
  // data is used in place, inside the body owned by r. r lives in the coroutine frame until the
  // end, so both lists can be read from it.
  const Json& data = json::at(r.body(), "data");
  m_suppliers = LookupItem::listFrom(data, "suppliers");
  m_paymentTypes = LookupItem::listFrom(data, "payment_types");
}

// true starts the list again, false asks for the next page. Both calls in this file pass true.
void PosPurchasesListScreen::_loadPurchases(bool refresh) {
  if (refresh) m_page->reload();
  else m_page->list()->loadMore();
}

QCoro::Task<> PosPurchasesListScreen::_openFilters() {
  // openPurchaseFilters() is given the address of m_filterSheet, so while that holds a sheet a
  // second tap on the filter button does nothing.
  if (m_filterSheet) co_return;
  QPointer<PosPurchasesListScreen> self(this);
  auto sheet = openPurchaseFilters(this, m_filters, m_suppliers, m_paymentTypes, &m_filterSheet);
  const std::optional<PurchaseListFilters> applied = co_await sheet;
  // An empty result means no filters were applied: the current ones stay and nothing reloads. self
  // is needed as well, since the screen can go away while the sheet is open.
  if (!self || !applied) co_return;
  // Must be set before the reload, because the query callback reads m_filters; the other way round
  // could fetch rows for the old choice.
  m_filters = *applied;
  _loadPurchases(true);
}

QWidget* PosPurchasesListScreen::_card(const Json& row) {
  const PurchaseRecord p(row);
  // Copied into the tap handler below, which runs long after this call, so it keeps no reference
  // to row. A row without an id still gets a card, but tapping it does nothing.
  const std::optional<qint64> id = p.id();
  auto* card = new TapFrame([this, id] {
    if (!id) return;
    // The details screen is created only once a navigator is found, so none is left without an
    // owner when there is no navigator.
    if (Navigator* nav = Navigator::of(this)) nav->pushPage(new PosPurchaseDetailsScreen(*id));
  });
  card->setObjectName(QStringLiteral("purchase_card"));
  card->setCursor(Qt::PointingHandCursor);
  // The selector matches the object name set above, which keeps the border and background off the
  // labels inside the card. The two names must change together.
  card->setStyleSheet(QStringLiteral("QFrame#purchase_card { background: white; border: 1px solid %1; border-radius: 12px; }")
                          .arg(Palette::css(Palette::border)));
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(14, 12, 14, 12);
  col->setSpacing(6);
  auto* top = new QHBoxLayout;
  // The stretch of 1 gives the invoice number the spare width, while the chip beside it, with 0,
  // keeps its natural size.
  top->addWidget(line(QStringLiteral("فاتورة #: ") + p.text(F::InvoiceNumber), Palette::primary, 15, 900), 1);
  // An amount shown as 1500 becomes 1500 IQD on the chip; the remaining amount further down
  // carries no currency.
  QLabel* chip = plainLabel(p.money(F::TotalAmount) + QStringLiteral(" IQD"));
  chip->setObjectName(QStringLiteral("purchase_total_chip"));
  chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 3px 10px;"
                                     " font-weight: 800; font-size: 13px; }")
                          .arg(Palette::css(Palette::tint(Palette::primary, 0.1)), Palette::css(Palette::primary)));
  top->addWidget(chip, 0, Qt::AlignTop);
  col->addLayout(top);
  col->addWidget(posPurchasesListIconLine(QStringLiteral("calendar_today"), p.text(F::Date)));
  col->addWidget(posPurchasesListIconLine(QStringLiteral("local_shipping"), QStringLiteral("المورد: ") + p.text(F::PartyName)));
  auto* bottom = new QHBoxLayout;
  // The colour follows isOwing() and not the printed amount: warning while the purchase is owing,
  // success otherwise.
  const QColor dueColor = p.isOwing() ? Palette::warning : Palette::success;
  QLabel* due = line(QStringLiteral("الباقي: ") + p.money(F::DueAmount), dueColor, 14, 800);
  due->setObjectName(QStringLiteral("purchase_due"));
  bottom->addWidget(due, 1);
  auto* chevron = new QLabel;
  // In this right-to-left layout forward is to the left, so the arrow at the row's end points
  // left.
  chevron->setPixmap(appIconPixmap(QStringLiteral("chevron_left"), 20, Palette::muted));
  bottom->addWidget(chevron);
  col->addLayout(bottom);
  return card;
}
