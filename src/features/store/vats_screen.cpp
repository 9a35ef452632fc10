#include "features/store/vats_screen.h"

#include "core/api_client.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"
#include "features/store/admin_widgets.h"
#include "features/store/vat_form_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
static ShellScreenRegistrar reg("vats", [] { return new VatsScreen; });
const QString kPath = QStringLiteral("/v1/store/vats");
}  // namespace

VatsScreen::VatsScreen(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_page = new admin::ListPage(QStringLiteral("الضرائب"), QStringLiteral("ضريبة جديدة"), QStringLiteral("لا توجد ضرائب"));
  outer->addWidget(m_page);
  m_page->setFilterBar(_filtersBar());
  connect(m_page, &admin::ListPage::refreshRequested, this, [this] { loadVats(); });
  connect(m_page, &admin::ListPage::addRequested, this, [this] { openForm(nullptr); });
  render();
  loadVats();
}

bool VatsScreen::isGroup(const Json& row) { return json::has(row, "sub_vat"); }

QWidget* VatsScreen::_filtersBar() {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(admin::filterBox(QStringLiteral("النوع"),
                                  {{QStringLiteral("الكل"), QStringLiteral("all")},
                                   {QStringLiteral("مفرد"), QStringLiteral("single")},
                                   {QStringLiteral("مجموعة"), QStringLiteral("group")}},
                                  &m_typeBox),
                 1);
  row->addWidget(admin::filterBox(QStringLiteral("الحالة"),
                                  {{QStringLiteral("الكل"), QStringLiteral("all")},
                                   {QStringLiteral("مفعل"), QStringLiteral("active")},
                                   {QStringLiteral("غير مفعل"), QStringLiteral("inactive")}},
                                  &m_statusBox),
                 1);
  auto pick = [](QComboBox* box) {
    const QString value = box->currentData().toString();
    return value.isEmpty() ? QStringLiteral("all") : value;
  };
  connect(m_typeBox, &QComboBox::activated, this, [this, pick] {
    m_type = pick(m_typeBox);
    loadVats();
  });
  connect(m_statusBox, &QComboBox::activated, this, [this, pick] {
    m_status = pick(m_statusBox);
    loadVats();
  });
  return glassCard(row, std::nullopt, QMargins(12, 12, 12, 12));
}

QWidget* VatsScreen::_vatCard(const Json& row) {
  const bool group = isGroup(row);
  auto* layout = new QHBoxLayout;
  layout->setSpacing(12);
  layout->addWidget(admin::iconSquare(group ? QStringLiteral("layers") : QStringLiteral("percent")));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* name = plainLabel(json::text(json::at(row, "name")));
  name->setObjectName(QStringLiteral("cardName"));
  name->setFont(TextStyle::font(14.5, 800));
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(name);
  const Json& rate = json::at(row, "rate");
  auto* rateLine = plainLabel(QStringLiteral("النسبة: ") + (rate.is_null() ? QStringLiteral("0") : json::text(rate)) +
                              QStringLiteral("%"));
  rateLine->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  texts->addWidget(rateLine);
  auto* typeLine = plainLabel(group ? QStringLiteral("نوع: مجموعة") : QStringLiteral("نوع: مفرد"));
  typeLine->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  texts->addWidget(typeLine);
  layout->addLayout(texts, 1);

  const std::optional<qint64> id = admin::idOf(row);
  const bool active = admin::isNumberOne(json::at(row, "status"));
  const Json record = row;
  QList<admin::MenuEntry> entries;
  entries.append({QStringLiteral("تعديل"), QStringLiteral("edit"), Palette::primary, [this, record] { openForm(record); }});
  if (active)
    entries.append({QStringLiteral("تعطيل"), QStringLiteral("pause"), Palette::danger, [this, id] { toggleStatus(id.value_or(0), false); }});
  else
    entries.append({QStringLiteral("تفعيل"), QStringLiteral("play_arrow"), Palette::success, [this, id] { toggleStatus(id.value_or(0), true); }});
  entries.append({QStringLiteral("حذف"), QStringLiteral("delete"), Palette::danger, [this, id] { deleteVat(id.value_or(0)); }});
  layout->addWidget(admin::optionsButton(this, entries));
  return glassCard(layout);
}

void VatsScreen::render() {
  m_page->setLoading(m_loading);
  if (m_loading) return;
  QList<QWidget*> cards;
  for (const Json& row : m_rows) cards.append(_vatCard(row));
  m_page->setCards(cards);
}

QCoro::Task<> VatsScreen::loadVats() {
  QPointer<VatsScreen> self(this);
  m_loading = true;
  render();
  QueryItems query;
  if (m_type != QStringLiteral("all")) query.append({QStringLiteral("type"), m_type});
  if (m_status != QStringLiteral("all")) query.append({QStringLiteral("status"), m_status});
  const ApiResult result = co_await ApiClient::getClient()->get(kPath, query);
  if (!self) co_return;
  const Json& body = result.ok() ? result.response().body : Json();
  const Json& data = json::at(body, "data");
  if (!result.ok() || (!data.is_null() && !data.is_array())) {
    showToast(this, QStringLiteral("فشل تحميل الضرائب"), false);
  } else if (envelope::statusS1(body)) {
    m_rows = data.is_array() ? data : Json::array();
  } else {
    m_rows = Json::array();
  }
  m_loading = false;
  render();
}

QCoro::Task<> VatsScreen::toggleStatus(qint64 id, bool active) {
  QPointer<VatsScreen> self(this);
  Json body = Json::object();
  body["id"] = id;
  body["status"] = lenient::w1(active);
  const ApiResult result = co_await ApiClient::getClient()->post(kPath + QStringLiteral("/status"), body);
  if (!self) co_return;
  if (!result.ok()) {
    showToast(this, QStringLiteral("خطأ أثناء تحديث الحالة"), false);
  } else if (envelope::statusS1(result.response().body)) {
    showToast(this, QStringLiteral("تم تحديث الحالة"));
    co_await loadVats();
  } else {
    // A refusal is told, as on the payment types: a silent menu tap would look like it worked.
    showToast(this, envelope::refusalM1(result.response().body, QStringLiteral("فشل تحديث الحالة")), false);
  }
}

QCoro::Task<> VatsScreen::deleteVat(qint64 id) {
  QPointer<VatsScreen> self(this);
  const bool confirmed = co_await showConfirm(this, QStringLiteral("هل تريد حذف هذه الضريبة؟"));
  if (!self || !confirmed) co_return;
  const ApiResult result = co_await ApiClient::getClient()->del(kPath + QLatin1Char('/') + QString::number(id));
  if (!self) co_return;
  if (!result.ok()) {
    showToast(this, QStringLiteral("خطأ أثناء الحذف"), false);
  } else if (envelope::statusS1(result.response().body)) {
    showToast(this, QStringLiteral("تم الحذف"));
    co_await loadVats();
  } else {
    showToast(this, envelope::refusalM1(result.response().body, QStringLiteral("فشل الحذف")), false);
  }
}

QCoro::Task<> VatsScreen::openForm(Json record) {
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  QPointer<VatsScreen> self(this);
  auto* form = record.is_null() ? new VatFormScreen : new VatFormScreen(record);
  const QVariant result = co_await nav->push(form);
  if (!self) co_return;
  if (result.toBool()) co_await loadVats();
}
