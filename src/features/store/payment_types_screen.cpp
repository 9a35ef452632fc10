/*
 * Lists the store's payment types with a status filter and opens the form that adds or edits one.
 * The filter bar stores its value in m_filter and calls loadTypes(); the page's query callback
 * reads that value when it builds the request. Switching, deleting and the card menu go through
 * the shared admin helpers, with the same collection path for each.
 */
#include "features/store/payment_types_screen.h"

#include "core/collections.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"
#include "features/store/admin_widgets.h"
#include "features/store/payment_type_form_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
KESTROVA_REGISTER_SCREEN("payment_types", [] { return new PaymentTypesScreen; });
}  // namespace

PaymentTypesScreen::PaymentTypesScreen(QWidget* parent) : QWidget(parent) {
  kit::ListConfig config;
  config.path = collections::paymentTypes();
  // "all" is this screen's own word and is not sent: the query is then empty. Any other value goes
  // as `status`.
  config.query = [this] {
    return m_filter == QStringLiteral("all") ? QueryItems{} : QueryItems{{QStringLiteral("status"), m_filter}};
  };
  config.texts = {QStringLiteral("طرق الدفع"), QStringLiteral("لا توجد طرق دفع"), QStringLiteral("فشل تحميل طرق الدفع"), {}};
  m_page = admin::statusListPage(
      this, std::move(config), [this] { return _filtersBar(); }, [this](const Json& row) { return _typeCard(row); },
      QStringLiteral("طريقة جديدة"), [this] { openForm(std::nullopt); });
  loadTypes();
}

bool PaymentTypesScreen::loading() const { return m_page->list()->loading(); }
const Json& PaymentTypesScreen::rows() const { return m_page->list()->rows(); }
void PaymentTypesScreen::loadTypes() { m_page->reload(); }

QWidget* PaymentTypesScreen::_filtersBar() {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  // statusFilter() sets m_statusBox through the pointer, so it must run before the connection
  // below uses the box.
  row->addWidget(admin::statusFilter(&m_statusBox));
  // activated fires only for the user's choice, not when code changes the box, and also when the
  // same entry is picked again, which then reloads the list.
  connect(m_statusBox, &QComboBox::activated, this, [this] {
    const QString value = m_statusBox->currentData().toString();
    // An entry without data gives an empty string, stored as "all" so that the query leaves the
    // status out.
    m_filter = value.isEmpty() ? QStringLiteral("all") : value;
    loadTypes();
  });
  return glassCard(row, std::nullopt, QMargins(12, 12, 12, 12));
}

QWidget* PaymentTypesScreen::_typeCard(const Json& row) {
  auto* layout = new QHBoxLayout;
  layout->setSpacing(12);
  layout->addWidget(kit::iconSquare(QStringLiteral("payments")));
  auto* name = plainLabel(json::text(json::at(row, "name")));
  name->setObjectName(QStringLiteral("cardName"));
  name->setFont(TextStyle::font(14.5, 800));
  name->setMinimumWidth(40);
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // one line, cut at the edge
  layout->addWidget(name, 1);

  // The edit action runs later, when the `row` reference may be gone, so it holds a copy.
  const Json record = row;
  layout->addWidget(admin::statusMenu(m_page, collections::paymentTypes(), row, QStringLiteral("هل تريد حذف طريقة الدفع؟"),
                                      [this, record] { openForm(record); }));
  return glassCard(layout);
}

QCoro::Task<> PaymentTypesScreen::toggleStatus(Json row, bool active) {
  return admin::switchStatus(m_page, collections::paymentTypes(), std::move(row), active);
}

QCoro::Task<> PaymentTypesScreen::deleteType(Json row) {
  return admin::deleteRecord(m_page, collections::paymentTypes(), std::move(row), QStringLiteral("هل تريد حذف طريقة الدفع؟"));
}

// Without a record the form opens for a new type, with one for editing it. The coroutine waits
// until the form's task has finished and ignores its result.
QCoro::Task<> PaymentTypesScreen::openForm(std::optional<Json> record) {
  QCoro::Task<bool> opened = m_page->openForm(this, std::move(record), [](std::optional<Json> r) -> kit::FormHost* {
    return r ? new PaymentTypeFormScreen(*r) : new PaymentTypeFormScreen;
  });
  co_await opened;
}
