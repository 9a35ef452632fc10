/*
 * Shows the expenses as a list page of cards under a filter bar with a search text and two dates.
 * The filter inputs themselves are the filter state: each request reads them afresh, so whatever
 * stands in them at that moment is sent. Submitting the search, closing the date picker and
 * clearing the filters all end in _loadExpenses(), which reloads the page. The constructor must
 * build the page and the filter bar before its first load, because the query lambda reads inputs
 * that _filtersBar() sets.
 */
#include "features/finance/expenses_screen.h"

#include "core/collections.h"
#include "features/finance/finance_records.h"
#include "features/finance/finance_widgets.h"
#include "features/finance/money_list_parts.h"
#include "features/finance/money_form_screen.h"
#include "features/shell/shell_registry.h"
#include "platform/date_picker.h"
#include "ui/icons.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
KESTROVA_REGISTER_SCREEN("expenses", [] { return new ExpensesScreen; });
const QString kExpensesLoadFailed = QStringLiteral("فشل تحميل المصاريف");
}  // namespace

ExpensesScreen::ExpensesScreen(QWidget* parent) : QWidget(parent) {
  kit::ListConfig config;
  config.path = collections::expenses();
  config.recordsAlone = true;
  // Runs when a request is built, not here. The three inputs are still null at this point and are
  // set by _filtersBar(), so nothing may load before that.
  config.query = [this] {
    QueryItems q;
    const auto add = [&q](const char* key, QLineEdit* input) {
      const QString value = input->text().trimmed();
      // A blank input adds no parameter. With "  rent " in the search and both dates empty, the
      // query is just q=rent.
      if (!value.isEmpty()) q.append({QString::fromLatin1(key), value});
    };
    add("q", m_search);
    add("from_date", m_from);
    add("to_date", m_to);
    return q;
  };
  config.rows = kit::rowsInDataOrPaginator();
  config.clearRowsOnRefusal = false;
  config.onRefusal = kit::Show::Notice;
  config.failureFromBody = true;
  config.texts = {QStringLiteral("المصاريف"), QStringLiteral("لا توجد مصاريف"), kExpensesLoadFailed, kExpensesLoadFailed};
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The config is moved into the page, so every setting has to be made above this line.
  m_page = new kit::ListPage(std::move(config), this);
  outer->addWidget(m_page);
  m_page->addBar(_filtersBar());
  m_page->setCard([this](const Json& row, int) { return _expenseCard(row); });
  m_page->setAdd(QStringLiteral("إضافة مصروف"), [this] { _openForm(); });
  finance::lookWhereHeld(m_page);
  // Comes last: by now the inputs, the card builder and the add action are in place.
  _loadExpenses();
}

bool ExpensesScreen::loading() const { return m_page->list()->loading(); }
const Json& ExpensesScreen::rows() const { return m_page->list()->rows(); }
void ExpensesScreen::_loadExpenses() { m_page->reload(); }

QWidget* ExpensesScreen::_filtersBar() {
  // The date callbacks read m_from and m_to when they run, not when they are made. Both are
  // assigned just below, so capturing their values here would store null pointers.
  finance::SearchAndDates parts = finance::searchAndDates(
      QStringLiteral("بحث عن مصروف / مرجع..."), [this] { _loadExpenses(); }, [this] { _pickDate(m_from); },
      [this] { _pickDate(m_to); });
  m_search = parts.search;
  m_from = parts.from;
  m_to = parts.to;
  // All three inputs are emptied before the one reload, so that request carries no filter.
  parts.column->addWidget(finance::clearFiltersButton(this, [this] {
    m_search->clear();
    m_from->clear();
    m_to->clear();
    _loadExpenses();
  }));
  return finance::filterCard(parts.column);
}

QCoro::Task<> ExpensesScreen::_pickDate(QLineEdit* input) {
  // The screen can be destroyed while the picker is open. The pointer then turns null, and the
  // check after the wait returns before the input or the page is touched.
  QPointer<ExpensesScreen> self(this);
  const QDate today = QDate::currentDate();
  const DayRange days = finance::moneyDays(today);
  QCoro::Task<std::optional<QDate>> picking = pickDate(this, today, days.first, days.last);
  const std::optional<QDate> picked = co_await picking;
  if (!self) co_return;
  // The ISO form is both what the user sees and what the query sends: 5 March 2025 becomes
  // 2025-03-05.
  if (picked) input->setText(picked->toString(Qt::ISODate));
  _loadExpenses();  // also after a cancelled picker
}

QWidget* ExpensesScreen::_expenseCard(const Json& row) {
  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  // The button callbacks run long after this call, so they capture a copy of the id and not the
  // reference to the row.
  const Json id = json::at(row, "id");
  QHBoxLayout* top = finance::amountRow(
      this, finance::expenseAmountText(json::at(row, "amount")), Palette::warning,
      [this, id] { _openForm(kit::idOf(id)); }, [this, id] { _deleteExpense(id); });
  column->addLayout(top);
  column->addWidget(finance::infoLine(QStringLiteral("التصنيف"), finance::valueOrDash(json::at(row, "category"))));
  column->addWidget(finance::infoLine(QStringLiteral("طريقة الدفع"), finance::valueOrDash(json::at(row, "payment_type"))));
  column->addWidget(finance::infoLine(QStringLiteral("الفرع"), finance::valueOrDash(json::at(row, "branch"))));
  column->addWidget(finance::infoLine(QStringLiteral("التاريخ"), finance::valueOrDash(json::at(row, "expenseDate"))));
  // Purpose and reference lines are left out when blank, while the four lines above stay and show
  // a dash for a null value.
  const QString purpose = json::text(json::at(row, "expenseFor"));
  if (!purpose.trimmed().isEmpty()) column->addWidget(finance::infoLine(QStringLiteral("لأجل"), purpose, true));
  const QString reference = json::text(json::at(row, "referenceNo"));
  if (!reference.trimmed().isEmpty()) column->addWidget(finance::infoLine(QStringLiteral("المرجع"), reference));
  QFrame* card = glassCard(column, std::nullopt, QMargins(14, 12, 14, 12), 14);
  // Its controls take no press while a write to the record is out (a delete, an edit).
  kit::holdWhileWriting(card, m_page, row);
  return card;
}

QCoro::Task<> ExpensesScreen::_openForm(std::optional<qint64> id) {
  // The form gets the optional id unchanged. Its result is awaited but not used, so this screen
  // does no reload of its own afterwards.
  QCoro::Task<bool> opened = m_page->openForm(this, new ExpenseFormScreen(id));
  co_await opened;
}

// Not a coroutine itself: it returns the task of finance::deleteRow, so nothing in this function
// runs once the deletion is under way.
QCoro::Task<> ExpensesScreen::_deleteExpense(Json id) {
  kit::ActTexts texts{QStringLiteral("تم حذف المصروف"), QStringLiteral("فشل الحذف"), QStringLiteral("خطأ أثناء الحذف")};
  texts.failedFromBody = true;
  return finance::deleteRow(this, m_page, collections::expenses(), std::move(id), QStringLiteral("هل تريد حذف هذا المصروف؟"),
                            std::move(texts));
}
