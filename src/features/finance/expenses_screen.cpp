#include "features/finance/expenses_screen.h"

#include "features/finance/finance_records.h"
#include "features/finance/finance_widgets.h"
#include "features/finance/money_form_screen.h"
#include "features/shell/shell_registry.h"
#include "platform/date_picker.h"
#include "ui/icons.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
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
const QString kExpensesPath = QStringLiteral("/v1/store/expenses");
const QString kExpensesLoadFailed = QStringLiteral("فشل تحميل المصاريف");
}  // namespace

ExpensesScreen::ExpensesScreen(QWidget* parent) : QWidget(parent) {
  kit::ListConfig config;
  config.path = kExpensesPath;
  config.query = [this] {
    QueryItems q;
    const auto add = [&q](const char* key, QLineEdit* input) {
      const QString value = input->text().trimmed();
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
  m_page = new kit::ListPage(std::move(config), this);
  outer->addWidget(m_page);
  m_page->addBar(_filtersBar());
  m_page->setCard([this](const Json& row, int) { return _expenseCard(row); });
  m_page->setAdd(QStringLiteral("إضافة مصروف"), [this] { _openForm(); });
  _loadExpenses();
}

bool ExpensesScreen::loading() const { return m_page->list()->loading(); }
const Json& ExpensesScreen::rows() const { return m_page->list()->rows(); }
void ExpensesScreen::_loadExpenses() { m_page->reload(); }

QWidget* ExpensesScreen::_filtersBar() {
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  m_search = finance::searchInput(QStringLiteral("بحث عن مصروف / مرجع..."), QStringLiteral("بحث"), [this] { _loadExpenses(); });
  column->addWidget(m_search);
  auto* dates = new QHBoxLayout;
  dates->setSpacing(10);
  m_from = finance::dateInput(QStringLiteral("من تاريخ"), [this] { _pickDate(m_from); });
  m_to = finance::dateInput(QStringLiteral("إلى تاريخ"), [this] { _pickDate(m_to); });
  dates->addWidget(m_from, 1);
  dates->addWidget(m_to, 1);
  column->addLayout(dates);
  auto* clear = new QPushButton(appIcon(QStringLiteral("close"), Palette::primary), QStringLiteral("مسح الفلاتر"));
  clear->setObjectName(QStringLiteral("clearFilters"));
  clear->setProperty("kind", "outlined");
  clear->setMinimumHeight(38);
  connect(clear, &QPushButton::clicked, this, [this] {
    m_search->clear();
    m_from->clear();
    m_to->clear();
    _loadExpenses();
  });
  column->addWidget(clear);
  return finance::filterCard(column);
}

QCoro::Task<> ExpensesScreen::_pickDate(QLineEdit* input) {
  QPointer<ExpensesScreen> self(this);
  const QDate today = QDate::currentDate();
  QCoro::Task<std::optional<QDate>> picking =
      pickDate(this, today, QDate(2020, 1, 1), QDate(2030, 1, 1));
  const std::optional<QDate> picked = co_await picking;
  if (!self) co_return;
  if (picked) input->setText(picked->toString(Qt::ISODate));
  _loadExpenses();  // also after a cancelled picker
}

QWidget* ExpensesScreen::_expenseCard(const Json& row) {
  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  auto* top = new QHBoxLayout;
  auto* amount = plainLabel(finance::expenseAmountText(json::at(row, "amount")));
  amount->setObjectName(QStringLiteral("cardName"));
  amount->setFont(TextStyle::font(16, 800));
  amount->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::warning)));
  amount->setWordWrap(true);
  top->addWidget(amount, 1);
  const Json id = json::at(row, "id");
  top->addWidget(kit::optionsButton(
      this, {{QStringLiteral("تعديل"), QStringLiteral("edit"), Palette::information,
              [this, id] { _openForm(kit::idOf(id)); }},
             {QStringLiteral("حذف"), QStringLiteral("delete"), Palette::danger, [this, id] { _deleteExpense(id); }}}));
  column->addLayout(top);
  column->addWidget(finance::infoLine(QStringLiteral("التصنيف"), finance::valueOrDash(json::at(row, "category"))));
  column->addWidget(finance::infoLine(QStringLiteral("طريقة الدفع"), finance::valueOrDash(json::at(row, "payment_type"))));
  column->addWidget(finance::infoLine(QStringLiteral("الفرع"), finance::valueOrDash(json::at(row, "branch"))));
  column->addWidget(finance::infoLine(QStringLiteral("التاريخ"), finance::valueOrDash(json::at(row, "expenseDate"))));
  const QString purpose = json::text(json::at(row, "expenseFor"));
  if (!purpose.trimmed().isEmpty()) column->addWidget(finance::infoLine(QStringLiteral("لأجل"), purpose, true));
  const QString reference = json::text(json::at(row, "referenceNo"));
  if (!reference.trimmed().isEmpty()) column->addWidget(finance::infoLine(QStringLiteral("المرجع"), reference));
  return glassCard(column, std::nullopt, QMargins(14, 12, 14, 12), 14);
}

QCoro::Task<> ExpensesScreen::_openForm(std::optional<qint64> id) {
  QPointer<ExpensesScreen> self(this);
  QCoro::Task<bool> opened = kit::openForm(this, new ExpenseFormScreen(id));
  const bool saved = co_await opened;
  if (saved && self) _loadExpenses();
}

QCoro::Task<> ExpensesScreen::_deleteExpense(Json id) {
  QPointer<ExpensesScreen> self(this);
  const QString question = QStringLiteral("هل تريد حذف هذا المصروف؟");
  QCoro::Task<bool> asking = showConfirm(this, question);
  const bool yes = co_await asking;
  if (!self || !yes) co_return;
  kit::ActTexts texts{QStringLiteral("تم حذف المصروف"), QStringLiteral("فشل الحذف"), QStringLiteral("خطأ أثناء الحذف")};
  texts.failedFromBody = true;
  std::optional<ApiRequest> request = kit::recordRequest("DELETE", kExpensesPath, id);
  QCoro::Task<kit::ActResult> acting = kit::act(this, std::move(request), texts);
  const kit::ActResult result = co_await acting;
  if (!self || !result) co_return;
  // Taken out in place: a further page still out stays valid and is appended as usual.
  m_page->list()->removeRows([&id](const Json& row) { return json::at(row, "id") == id; });
}
