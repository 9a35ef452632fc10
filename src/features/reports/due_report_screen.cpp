/*
 * Shows what customers owe as a searchable, paged list with a grand total, and opens a printable
 * receipt for one customer. The constructor configures a list page whose query callback reads the
 * applied search text, so a search is stored first and the list reloaded after it. Each answer
 * feeds two outputs: its rows become cards, and its total replaces the one shown if the answer
 * counts as a success. The list's signals also drive the label that marks the end of the results.
 * Printing runs apart from the list, as a coroutine that asks the server for a link and pushes a
 * page for it.
 */
#include "features/reports/due_report_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "features/shared/decided_figures.h"
#include "features/reports/invoice_print_web_view.h"
#include "features/reports/report_frame.h"
#include "features/reports/report_rows.h"
#include "features/shell/shell_registry.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/kit/list_page.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Both names build the same screen, so either one opens a new report with its own search and
// total.
KESTROVA_REGISTER_SCREEN("due_report", [] { return new DueReportScreen; });
KESTROVA_REGISTER_SCREEN("due_report2", [] { return new DueReportScreen; });

using namespace reports;

namespace {
QFont fontOf(int px, int weight = QFont::Normal) {
  QFont f = QApplication::font();
  f.setPixelSize(px);
  f.setWeight(QFont::Weight(weight));
  return f;
}
const QString kConnectionFailed = QStringLiteral("خطأ في الاتصال بالخادم");
}  // namespace

DueReportScreen::DueReportScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DueReportScreen"));
  setLayoutDirection(Qt::RightToLeft);
  kit::ListConfig config;
  config.path = QStringLiteral("/v1/store/due-reports");
  // The applied text goes every time, empty included; the list puts `page` before it.
  config.query = [this] { return QueryItems{{QStringLiteral("search"), m_applied}}; };
  config.success = kit::Success::StatusTrueOrOne;
  config.paging = kit::Paging::Envelope;
  // A page number that is missing keeps the one known.
  config.lastPage = PagedList::LastPageDefault::KeepEarlier;
  config.lenientPageNumbers = true;
  // A reset empties the list at once, so a refused or failed reset shows the failure panel with
  // its retry (never "no results"); a refusal is silent, a failure says so too. A failed further
  // page keeps the rows loaded so far.
  config.refusal = kit::Refusal::Fixed;
  config.clearRowsOnRefusal = true;
  config.clearRowsOnFailure = true;
  config.onRefusal = kit::Show::Nothing;
  config.onFailure = config.onMoreFailure = kit::Show::Notice;
  config.texts.title = QStringLiteral("تقرير ديون العملاء");
  config.texts.empty = QStringLiteral("لا توجد نتائج");
  config.texts.loadFailed = kConnectionFailed;

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  // The config is moved into the page here, so every setting has to be made above this line; a
  // change to `config` further down would reach nothing.
  m_page = new kit::ListPage(std::move(config), this);
  root->addWidget(m_page);
  m_page->addBar(_filtersCard());
  m_total = new KpiTotal(QStringLiteral("account_balance_wallet"), QStringLiteral("إجمالي الديون"), Palette::warning);
  m_page->addFigures(m_total);
  // Writes to the total card, so it has to follow the card's creation; the card reads zero until
  // an answer brings a figure.
  setTotal(0);
  m_page->setCard([this](const Json& row, int) { return _customerRow(row); }, 8);
  m_page->emptyLabel()->setStyleSheet(QStringLiteral("QLabel { color: %1; background: white; border: 1px solid %2;"
                                                     " border-radius: 12px; padding: 28px; }")
                                          .arg(Palette::css(Palette::muted), Palette::css(Palette::border)));

  // Pages come only on request: the list's "تحميل المزيد" under the rows, in the primary colour.
  m_page->setMoreButton(true);
  // Asked for after the button is switched on. It is only named and styled here; the loading it
  // starts belongs to the list.
  m_more = m_page->moreButton();
  m_more->setObjectName(QStringLiteral("dueMore"));
  m_more->setCursor(Qt::PointingHandCursor);
  m_more->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                                       " font-weight: bold; padding: 8px 16px; }")
                            .arg(Palette::css(Palette::primary)));
  m_done = plainLabel(QStringLiteral("تم عرض كل النتائج"));
  m_done->setObjectName(QStringLiteral("dueDone"));
  m_done->setAlignment(Qt::AlignCenter);
  m_done->setStyleSheet(QStringLiteral("color: %1; padding: 8px;").arg(Palette::css(Palette::muted)));
  m_page->addFooter(m_done);

  kit::RemoteList* list = m_page->list();
  // The end label depends on the row count, the list's state, a running load and the pages left,
  // so every signal that can report a change in these runs the same check.
  connect(list, &kit::RemoteList::rowsReset, this, &DueReportScreen::_updatePager);
  connect(list, &kit::RemoteList::rowsAppended, this, &DueReportScreen::_updatePager);
  connect(list, &kit::RemoteList::loadingMoreChanged, this, &DueReportScreen::_updatePager);
  connect(list, &kit::RemoteList::stateChanged, this, &DueReportScreen::_updatePager);
  // The total of the latest answer replaces the one shown, first page or further.
  const auto takeTotal = [this](const Json& answer) {
    // A refused answer leaves the earlier total standing, so a further page that is turned down
    // does not disturb the figure above the rows already loaded.
    if (kit::succeeded(answer, kit::Success::StatusTrueOrOne)) setTotal(lenientDecimal(json::at(answer, "total_due")));
  };
  connect(list, &kit::RemoteList::answered, this, takeTotal);
  // A sale, purchase, instalment or collection whose answer never came, decided by a read not of
  // this screen, changes what the customers owe: the report reads again under its search.
  kit::followDecisions(
      this, [](const kit::Decision& d) { return figures::changesDues(d) || d.in(collections::dues()); },
      [this] { m_page->reload(); });
  connect(list, &kit::RemoteList::moreAnswered, this, takeTotal);
  // Called once by hand, because no list signal has arrived yet and the end label would otherwise
  // not be hidden before the first one.
  _updatePager();
  // The first load comes last, when the signals are connected and the widgets their handlers touch
  // exist.
  _loadReport(true);
}

// Builds the search card and sets m_search, which _clearSearch uses later. Typing alone loads
// nothing: the text takes effect on the button or on Return, and both hand the field's current
// text to _applySearch.
QWidget* DueReportScreen::_filtersCard() {
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  m_search = compactInput(QStringLiteral("بحث عن زبون..."), QStringLiteral("search"));
  m_search->setObjectName(QStringLiteral("dueSearch"));
  line->addWidget(m_search, 1);
  auto* apply = new QPushButton(appIcon(QStringLiteral("filter_list"), Qt::white), QStringLiteral("بحث"));
  apply->setObjectName(QStringLiteral("dueApply"));
  apply->setFixedHeight(48);
  apply->setCursor(Qt::PointingHandCursor);
  apply->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                      " padding: 0 14px; font-weight: bold; }")
                           .arg(Palette::css(Palette::primary)));
  line->addWidget(apply);
  auto* clear = new QToolButton;
  clear->setObjectName(QStringLiteral("dueClear"));
  clear->setIcon(appIcon(QStringLiteral("close"), Palette::muted));
  clear->setToolTip(QStringLiteral("مسح"));
  clear->setAccessibleName(QStringLiteral("مسح"));
  clear->setAutoRaise(true);
  line->addWidget(clear);
  connect(apply, &QPushButton::clicked, this, [this] { _applySearch(m_search->text()); });
  connect(m_search, &QLineEdit::returnPressed, this, [this] { _applySearch(m_search->text()); });
  connect(clear, &QToolButton::clicked, this, &DueReportScreen::_clearSearch);
  return glassCard(line, std::nullopt, QMargins(12, 10, 12, 10));
}

// Builds the card of one customer: the initial, the name with an optional phone, then the amount
// above the print button. Texts, colour and printability come ready from dueRowOf, so a change to
// those rules belongs there and not in this layout.
QWidget* DueReportScreen::_customerRow(const Json& json) {
  const DueRow row = dueRowOf(json);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("dueRow"));
  card->setAttribute(Qt::WA_StyledBackground, true);
  // The #dueRow selector keeps the border and background on the card itself. A bare QFrame rule
  // would reach the labels inside as well, since QLabel derives from QFrame.
  card->setStyleSheet(QStringLiteral("QFrame#dueRow { background: white; border: 1px solid %1; border-radius: 14px; }")
                          .arg(Palette::css(Palette::border)));
  auto* line = new QHBoxLayout(card);
  line->setContentsMargins(12, 10, 12, 10);
  line->setSpacing(10);

  QLabel* initial = plainLabel(row.initial);
  initial->setObjectName(QStringLiteral("dueInitial"));
  // The radius of 21 in the style is half of this 42 px side, which turns the square label into a
  // circle; change the two together.
  initial->setFixedSize(42, 42);
  initial->setAlignment(Qt::AlignCenter);
  initial->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 21px; font-weight: 900;"
                                        " font-size: 17px; }")
                             .arg(Palette::css(Palette::tint(Palette::primary, 0.12)), Palette::css(Palette::primary)));
  line->addWidget(initial, 0, Qt::AlignVCenter);

  auto* who = new QVBoxLayout;
  who->setSpacing(2);
  auto* name = new ElidedLabel(row.name, fontOf(15, QFont::Bold), Palette::text);
  name->setObjectName(QStringLiteral("dueName"));
  who->addWidget(name);
  // An empty phone adds no label at all, so the name is not followed by a blank line.
  if (!row.phone.isEmpty()) {
    auto* phone = new ElidedLabel(row.phone, fontOf(12), Palette::muted);
    phone->setObjectName(QStringLiteral("duePhone"));
    who->addWidget(phone);
  }
  line->addLayout(who, 1);

  auto* end = new QVBoxLayout;
  end->setSpacing(6);
  QLabel* due = plainLabel(row.dueText);
  due->setObjectName(QStringLiteral("dueAmount"));
  due->setAlignment(Qt::AlignCenter);
  // One colour makes the whole pill: tinted at 0.10 for the fill, at 0.25 for the border, and
  // untinted for the text.
  due->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 11px;"
                                    " padding: 3px 10px; font-weight: 900; }")
                         .arg(Palette::css(Palette::tint(row.dueColor, 0.10)), Palette::css(row.dueColor),
                              Palette::css(Palette::tint(row.dueColor, 0.25))));
  end->addWidget(due, 0, Qt::AlignHCenter);
  auto* print = new QPushButton(appIcon(QStringLiteral("print"), Palette::primary), QStringLiteral("طباعة"));
  print->setObjectName(QStringLiteral("duePrint"));
  print->setProperty("kind", "outlined");
  print->setFixedHeight(34);
  print->setEnabled(row.printable());
  // Copied out because `row` is a local that is gone by the time the button is clicked; the lambda
  // captures the number by value for the same reason.
  const qint64 id = row.id;
  connect(print, &QPushButton::clicked, this, [this, id] { _printReceipt(id); });
  end->addWidget(print, 0, Qt::AlignHCenter);
  line->addLayout(end);
  return card;
}

void DueReportScreen::_updatePager() {
  kit::RemoteList* list = m_page->list();
  // The more button and the spinner of a further page are the list's; the end is ours.
  const bool rows = list->count() > 0 && list->state() == kit::RemoteList::State::Rows;
  // Visible only with rows on screen, no further page loading and none left. With 20 rows and
  // another page to come it stays hidden; once the last page has been added it appears. An empty
  // or failed list never says that all results were shown.
  m_done->setVisible(rows && !list->loadingMore() && !list->hasMore());
}

// Sets the number and its text together: totalDue() returns the figure as it came, while the card
// shows the formatted text. Writing only one of them would let the two drift apart.
void DueReportScreen::setTotal(double total) {
  m_totalDue = total;
  m_total->setValue(numtext::money2(total));
}

void DueReportScreen::_loadReport(bool reset) {
  // A reset overtakes any load still out: its answer is dropped, never appended to the new list.
  if (reset) m_page->reload();
  else m_page->list()->loadMore();
}

// The trimmed text must be stored before the reload, because the query callback reads m_applied
// and not the field; in the other order the previous search could be sent. Input of "  ali "
// becomes "ali", and spaces alone become an empty search. Text typed but not yet applied does not
// affect further pages.
void DueReportScreen::_applySearch(const QString& text) {
  m_applied = text.trimmed();
  _loadReport(true);
}

// Empties the field and the applied text together, so that what the field shows and what the list
// is searched by stay the same. Clearing the field does not emit returnPressed, so only the load
// below starts.
void DueReportScreen::_clearSearch() {
  m_search->clear();
  m_applied.clear();
  _loadReport(true);
}

void DueReportScreen::_refresh() { _loadReport(true); }

// Fetches the print link of one customer and opens it in a print page. A failed request, a refused
// answer and an empty link each end in their own toast and leave the report as it was.
QCoro::Task<> DueReportScreen::_printReceipt(qint64 id) {
  QPointer<DueReportScreen> self(this);
  const QString path = collections::dues() + QStringLiteral("/print/%1").arg(id);
  auto request = ApiClient::getClient()->get(path);
  const ApiResult r = co_await request;
  // The screen can be destroyed while the request is out. The QPointer is null then, and it has to
  // be tested before anything after the wait touches `this`.
  if (!self) co_return;
  if (!r.ok()) {
    showToast(this, QStringLiteral("فشل فتح الطباعة"), false);
    co_return;
  }
  const Json& body = r.body();
  if (!envelope::statusTrueOrOne(body)) {
    showToast(this, envelope::messageOr(body, QStringLiteral("فشل الطباعة")), false);
    co_return;
  }
  const QString url = json::text(json::at(json::at(body, "data"), "print_url"));
  // An accepted answer can still come without a link, so the link is tested apart from the status.
  if (url.isEmpty()) {
    showToast(this, QStringLiteral("رابط الطباعة غير متوفر"), false);
    co_return;
  }
  showToast(this, QStringLiteral("جارٍ فتح السند..."), true);
  // The print page is created only when a navigator is found to take it.
  if (Navigator* nav = Navigator::of(this)) nav->pushPage(new InvoicePrintWebView(url));
}
