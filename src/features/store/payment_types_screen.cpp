#include "features/store/payment_types_screen.h"

#include "core/api_client.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"
#include "features/store/admin_widgets.h"
#include "features/store/payment_type_form_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
static ShellScreenRegistrar reg("payment_types", [] { return new PaymentTypesScreen; });
const QString kPath = QStringLiteral("/v1/store/payment-types");
}  // namespace

PaymentTypesScreen::PaymentTypesScreen(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_page = new admin::ListPage(QStringLiteral("طرق الدفع"), QStringLiteral("طريقة جديدة"),
                               QStringLiteral("لا توجد طرق دفع"));
  outer->addWidget(m_page);
  m_page->setFilterBar(_filtersBar());
  connect(m_page, &admin::ListPage::refreshRequested, this, [this] { loadTypes(); });
  connect(m_page, &admin::ListPage::addRequested, this, [this] { openForm(nullptr); });
  render();
  loadTypes();
}

QWidget* PaymentTypesScreen::_filtersBar() {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(admin::filterBox(QStringLiteral("الحالة"),
                                  {{QStringLiteral("الكل"), QStringLiteral("all")},
                                   {QStringLiteral("مفعل"), QStringLiteral("active")},
                                   {QStringLiteral("غير مفعل"), QStringLiteral("inactive")}},
                                  &m_statusBox));
  connect(m_statusBox, &QComboBox::activated, this, [this] {
    const QString value = m_statusBox->currentData().toString();
    m_filter = value.isEmpty() ? QStringLiteral("all") : value;
    loadTypes();
  });
  return glassCard(row, std::nullopt, QMargins(12, 12, 12, 12));
}

QWidget* PaymentTypesScreen::_typeCard(const Json& row) {
  auto* layout = new QHBoxLayout;
  layout->setSpacing(12);
  layout->addWidget(admin::iconSquare(QStringLiteral("payments")));
  auto* name = plainLabel(json::text(json::at(row, "name")));
  name->setObjectName(QStringLiteral("cardName"));
  name->setFont(TextStyle::font(14.5, 800));
  name->setMinimumWidth(40);
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // one line, cut at the edge
  layout->addWidget(name, 1);

  const std::optional<qint64> id = admin::idOf(row);
  const bool active = admin::isNumberOne(json::at(row, "status"));
  QList<admin::MenuEntry> entries;
  const Json record = row;
  entries.append({QStringLiteral("تعديل"), QStringLiteral("edit"), Palette::primary, [this, record] { openForm(record); }});
  if (active)
    entries.append({QStringLiteral("تعطيل"), QStringLiteral("pause"), Palette::danger, [this, id] { toggleStatus(id.value_or(0), false); }});
  else
    entries.append({QStringLiteral("تفعيل"), QStringLiteral("play_arrow"), Palette::success, [this, id] { toggleStatus(id.value_or(0), true); }});
  entries.append({QStringLiteral("حذف"), QStringLiteral("delete"), Palette::danger, [this, id] { deleteType(id.value_or(0)); }});
  layout->addWidget(admin::optionsButton(this, entries));
  return glassCard(layout);
}

void PaymentTypesScreen::render() {
  m_page->setLoading(m_loading);
  if (m_loading) return;
  QList<QWidget*> cards;
  for (const Json& row : m_rows) cards.append(_typeCard(row));
  m_page->setCards(cards);
}

QCoro::Task<> PaymentTypesScreen::loadTypes() {
  QPointer<PaymentTypesScreen> self(this);
  m_loading = true;
  render();
  QueryItems query;
  if (m_filter != QStringLiteral("all")) query.append({QStringLiteral("status"), m_filter});
  const ApiResult result = co_await ApiClient::getClient()->get(kPath, query);
  if (!self) co_return;
  const Json& body = result.ok() ? result.response().body : Json();
  const Json& data = json::at(body, "data");
  if (!result.ok() || (!data.is_null() && !data.is_array())) {
    showToast(this, QStringLiteral("فشل تحميل طرق الدفع"), false);
  } else if (envelope::statusS1(body)) {
    m_rows = data.is_array() ? data : Json::array();
  } else {
    m_rows = Json::array();
  }
  m_loading = false;
  render();
}

QCoro::Task<> PaymentTypesScreen::toggleStatus(qint64 id, bool active) {
  QPointer<PaymentTypesScreen> self(this);
  Json body = Json::object();
  body["id"] = id;
  body["status"] = lenient::w1(active);
  const ApiResult result = co_await ApiClient::getClient()->post(kPath + QStringLiteral("/status"), body);
  if (!self) co_return;
  if (!result.ok()) {
    showToast(this, QStringLiteral("خطأ أثناء تحديث الحالة"), false);
  } else if (envelope::statusS1(result.response().body)) {
    showToast(this, QStringLiteral("تم تحديث الحالة"));
    co_await loadTypes();
  } else {
    showToast(this, envelope::refusalM1(result.response().body, QStringLiteral("فشل تحديث الحالة")), false);
  }
}

QCoro::Task<> PaymentTypesScreen::deleteType(qint64 id) {
  QPointer<PaymentTypesScreen> self(this);
  const bool confirmed = co_await showConfirm(this, QStringLiteral("هل تريد حذف طريقة الدفع؟"));
  if (!self || !confirmed) co_return;
  const ApiResult result = co_await ApiClient::getClient()->del(kPath + QLatin1Char('/') + QString::number(id));
  if (!self) co_return;
  if (!result.ok()) {
    showToast(this, QStringLiteral("خطأ أثناء الحذف"), false);
  } else if (envelope::statusS1(result.response().body)) {
    showToast(this, QStringLiteral("تم الحذف"));
    co_await loadTypes();
  } else {
    showToast(this, envelope::refusalM1(result.response().body, QStringLiteral("فشل الحذف")), false);
  }
}

QCoro::Task<> PaymentTypesScreen::openForm(Json record) {
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  QPointer<PaymentTypesScreen> self(this);
  auto* form = record.is_null() ? new PaymentTypeFormScreen : new PaymentTypeFormScreen(record);
  const QVariant result = co_await nav->push(form);
  if (!self) co_return;
  if (result.toBool()) co_await loadTypes();
}
