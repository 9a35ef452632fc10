/*
 * Shows the incomes page by page as cards, filtered by search text, dates, category and branch.
 * The filter state lives in members apart from the inputs: the handlers copy a confirmed choice
 * into them and reload, and the query reads nothing else. The constructor builds the page and the
 * filter bar, then _init() fetches the category and branch lists before it asks for the first
 * incomes. Each answer is checked before use and may also bring the currency that the cards put
 * beside their amounts.
 */
#include "features/finance/incomes_screen.h"

#include "core/collections.h"
#include "features/finance/finance_widgets.h"
#include "features/finance/money_form_screen.h"
#include "features/finance/money_list_parts.h"
#include "features/shell/shell_registry.h"
#include "platform/date_picker.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
KESTROVA_REGISTER_SCREEN("income", [] { return new IncomesScreen; });
const QColor kGreen{0x4C, 0xAF, 0x50};

// U+2068 opens the isolated stretch and U+2069 closes it, so the two must stay a pair. They are
// invisible but part of the label's text, which matters to code that compares it.
QLabel* chip(const QString& label, const QString& value) {
  // The value is isolated so a date keeps its order inside the right-to-left chip.
  auto* chip = plainLabel(label + QStringLiteral(": ") + QChar(0x2068) + value + QChar(0x2069));
  chip->setObjectName(QStringLiteral("incomeChip"));
  chip->setFont(TextStyle::font(12, 700));
  chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 11px; padding: 2px 10px; }")
                          .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  return chip;
}
}  // namespace

IncomesScreen::IncomesScreen(QWidget* parent) : QWidget(parent) {
  kit::ListConfig config;
  config.path = collections::incomes();
  config.recordsAlone = true;
  config.paging = kit::Paging::Paginator;
  // Reads the stored filters, not the inputs. Text typed but not yet submitted therefore stays out
  // of a request that another filter starts.
  config.query = [this] {
    QueryItems q;
    if (!m_term.isEmpty()) q.append({QStringLiteral("q"), m_term});
    if (!m_fromDate.isEmpty()) q.append({QStringLiteral("from_date"), m_fromDate});
    if (!m_toDate.isEmpty()) q.append({QStringLiteral("to_date"), m_toDate});
    // An empty optional means no restriction, so the parameter is left out altogether.
    if (m_branchId) q.append({QStringLiteral("branch_id"), QString::number(*m_branchId)});
    if (m_categoryId) q.append({QStringLiteral("category_id"), QString::number(*m_categoryId)});
    return q;
  };
  // The rows are a paginator's page; any other shape is a failed load. The currency survives an
  // answer that names none.
  config.inspect = [this](const Json& answer) {
    if (!json::at(answer, "data").is_object()) return false;
    const Json& currency = json::at(answer, "currency");
    // Cards read m_currency while they are being built, so each shows the currency known at that
    // moment.
    if (currency.is_object()) m_currency = currency;
    return true;
  };
  config.onRefusal = kit::Show::Nothing;
  config.onFailure = kit::Show::Notice;
  config.onMoreFailure = kit::Show::Nothing;
  config.texts = {QStringLiteral("الإيرادات"), QStringLiteral("لا توجد إيرادات"), QStringLiteral("فشل تحميل الإيرادات"), {}};
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The config is moved away here; later settings go through the page's own methods.
  m_page = new kit::ListPage(std::move(config), this);
  outer->addWidget(m_page);
  m_page->addBar(_filtersBar());
  m_page->setPullToRefresh(false);
  m_page->setEndDistance(150);
  m_page->setCard([this](const Json& row, int) { return _incomeCard(row); });
  m_page->setAdd(QStringLiteral("إضافة إيراد"), [this] { _openForm(); });
  finance::lookWhereHeld(m_page);
  // A QCoro task starts running at once, up to its first suspension, so the two filter boxes must
  // already exist for _loadDropdowns() to fill.
  _init();
}

bool IncomesScreen::loading() const { return m_page->list()->loading(); }
const Json& IncomesScreen::rows() const { return m_page->list()->rows(); }
void IncomesScreen::_loadIncomes() { m_page->reload(); }
void IncomesScreen::_loadMore() { m_page->list()->loadMore(); }

// The incomes are requested after the lookups have finished, whether or not those succeeded:
// _loadDropdowns() simply returns on failure. The guard covers a screen closed during the wait.
QCoro::Task<> IncomesScreen::_init() {
  QPointer<IncomesScreen> self(this);
  QCoro::Task<> lookups = _loadDropdowns();
  co_await lookups;
  if (self) _loadIncomes();
}

QCoro::Task<> IncomesScreen::_loadDropdowns() {
  QPointer<IncomesScreen> self(this);
  QCoro::Task<std::optional<finance::FinanceDropdowns>> loading =
      finance::loadDropdowns(this, collections::incomes() + QStringLiteral("/dropdowns"));
  const std::optional<finance::FinanceDropdowns> lists = co_await loading;
  // Without lists the boxes keep the single entry they were built with, and the other filters go
  // on working.
  if (!self || !lists) co_return;
  fillBox(m_categoryBox, lists->categories);
  fillBox(m_branchBox, lists->branches);
}

// Refilling starts no load, because the handlers listen to activated, which Qt emits for a user's
// choice and not for changes made in code.
void IncomesScreen::fillBox(QComboBox* box, const QList<LookupItem>& items) {
  box->clear();
  // Carries no data, which the handlers read as no filter. It has to stay first, since clearing
  // the filters selects index 0.
  box->addItem(QStringLiteral("الكل"));
  // An item without an id is skipped, as there would be nothing to send for it.
  for (const LookupItem& item : items)
    if (item.id) box->addItem(item.name, QVariant::fromValue(*item.id));
}

QWidget* IncomesScreen::_filtersBar() {
  finance::SearchAndDates parts = finance::searchAndDates(
      QStringLiteral("بحث عن الإيراد / الوصف..."),
      [this] {
        // Submitting is what moves the typed text into the filter. It is trimmed here, so the
        // query can test for empty alone.
        m_term = m_search->text().trimmed();
        _loadIncomes();
      },
      [this] { _pickDate(true); }, [this] { _pickDate(false); });
  QVBoxLayout* column = parts.column;
  m_search = parts.search;
  m_from = parts.from;
  m_to = parts.to;

  auto* boxes = new QHBoxLayout;
  boxes->setSpacing(10);
  // filterBox stores the new box through its last argument, so both calls must come before the
  // loop and the connections below.
  boxes->addWidget(kit::filterBox(QStringLiteral("فئة الإيراد"), {{QStringLiteral("الكل"), QString()}}, &m_categoryBox), 1);
  boxes->addWidget(kit::filterBox(QStringLiteral("الفرع"), {{QStringLiteral("الكل"), QString()}}, &m_branchBox), 1);
  for (QComboBox* box : {m_categoryBox, m_branchBox}) {
    box->setMinimumWidth(60);
    // Bases the size hint on a minimum length instead of the longest entry, so a long category or
    // branch name does not widen the bar.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  }
  connect(m_categoryBox, &QComboBox::activated, this, [this](int index) {
    const QVariant v = m_categoryBox->itemData(index);
    // Two kinds of entry mean no filter: the one the box is built with holds an empty string, and
    // the one from fillBox() holds no data. An entry with the id 7 sets the filter to 7, and the
    // query then sends category_id=7.
    m_categoryId = v.isValid() && !v.toString().isEmpty() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
    _loadIncomes();
  });
  // Works as the category handler does, but sets the branch filter; the two combine in one query.
  connect(m_branchBox, &QComboBox::activated, this, [this](int index) {
    const QVariant v = m_branchBox->itemData(index);
    m_branchId = v.isValid() && !v.toString().isEmpty() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
    _loadIncomes();
  });
  column->addLayout(boxes);

  // Inputs and stored filters must be reset together: clearing the inputs alone would leave the
  // old filters in the query. Setting the boxes back to index 0 does not emit activated, so this
  // makes one request and not three.
  column->addWidget(finance::clearFiltersButton(this, [this] {
    m_search->clear();
    m_from->clear();
    m_to->clear();
    m_term.clear();
    m_fromDate.clear();
    m_toDate.clear();
    m_categoryId.reset();
    m_branchId.reset();
    m_categoryBox->setCurrentIndex(0);
    m_branchBox->setCurrentIndex(0);
    _loadIncomes();
  }));
  return finance::filterCard(column);
}

QCoro::Task<> IncomesScreen::_pickDate(bool from) {
  // The screen may be closed while the picker is open, so this is tested before any member is
  // used.
  QPointer<IncomesScreen> self(this);
  const QDate today = QDate::currentDate();
  const DayRange days = finance::moneyDays(today);
  QCoro::Task<std::optional<QDate>> picking = pickDate(this, today, days.first, days.last);
  const std::optional<QDate> picked = co_await picking;
  if (!self || !picked) co_return;  // a cancelled picker sends nothing
  // The same text goes into the stored filter and the visible input, so the two cannot differ: 5
  // March 2025 is shown and sent as 2025-03-05.
  const QString text = picked->toString(Qt::ISODate);
  (from ? m_fromDate : m_toDate) = text;
  (from ? m_from : m_to)->setText(text);
  _loadIncomes();
}

QWidget* IncomesScreen::_incomeCard(const Json& row) {
  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  // Copied because the edit and delete callbacks outlive this call, while the row is just a
  // reference into data held elsewhere.
  const Json id = json::at(row, "id");
  QHBoxLayout* top = finance::amountRow(
      this, QStringLiteral("المبلغ: ") + finance::incomeMoney(json::at(row, "amount"), m_currency), kGreen,
      [this, id] { _openForm(kit::idOf(id)); }, [this, id] { _deleteIncome(id); });
  column->addLayout(top);
  auto* purpose = plainLabel(QStringLiteral("الوصف: ") + finance::valueOrDash(json::at(row, "incomeFor")));
  purpose->setFont(TextStyle::font(13, 500));
  purpose->setWordWrap(true);
  column->addWidget(purpose);

  auto* chips = new QWidget;
  // Wraps the chips onto further lines when the card is too narrow for them.
  auto* flow = new FlowLayout(chips, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(chip(QStringLiteral("التاريخ"), finance::valueOrDash(json::at(row, "incomeDate"))));
  flow->addWidget(chip(QStringLiteral("الفئة"), finance::valueOrDash(json::at(row, "category"))));
  flow->addWidget(chip(QStringLiteral("الدفع"), finance::valueOrDash(json::at(row, "payment_type"))));
  // The branch chip is dropped when there is no branch, whereas the three before it show a dash.
  if (!json::at(row, "branch").is_null()) flow->addWidget(chip(QStringLiteral("الفرع"), json::text(json::at(row, "branch"))));
  column->addWidget(chips);

  const QString note = json::text(json::at(row, "note"));
  // A missing note reads as empty text and gets no box.
  if (!note.isEmpty()) {
    auto* box = plainLabel(QStringLiteral("ملاحظة: ") + note);
    box->setObjectName(QStringLiteral("noteBox"));
    box->setWordWrap(true);
    box->setFont(TextStyle::font(12.5, 600));
    box->setStyleSheet(QStringLiteral("QLabel { color: #8A5B00; background: #FFF7E6; border: 1px solid #FFE0A6;"
                                      " border-radius: 10px; padding: 8px 10px; }"));
    column->addWidget(box);
  }
  QFrame* card = glassCard(column, std::nullopt, QMargins(14, 12, 14, 12), 14);
  // Its controls take no press while a write to the record is out (a delete, an edit).
  kit::holdWhileWriting(card, m_page, row);
  return card;
}

QCoro::Task<> IncomesScreen::_openForm(std::optional<qint64> id) {
  // A fresh form is made for each opening; the add action passes no id, the edit button the id of
  // its row.
  QCoro::Task<bool> opened = m_page->openForm(this, new IncomeFormScreen(id));
  co_await opened;
}

// Hands back deleteRow's task directly instead of awaiting it. Unlike the expenses screen, it
// leaves failedFromBody at its default.
QCoro::Task<> IncomesScreen::_deleteIncome(Json id) {
  const kit::ActTexts texts{QStringLiteral("تم حذف الإيراد"), QStringLiteral("فشل الحذف"), QStringLiteral("خطأ أثناء الحذف")};
  return finance::deleteRow(this, m_page, collections::incomes(), std::move(id), QStringLiteral("هل تريد حذف هذا الإيراد؟"), texts);
}
