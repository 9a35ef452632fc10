#include "features/store/vat_form_screen.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/store/admin_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString kPath = QStringLiteral("/v1/store/vats");

QueryItems singlesQuery() { return {{QStringLiteral("type"), QStringLiteral("single")}}; }

QString checkName(const QString& text) {
  return text.trimmed().isEmpty() ? QStringLiteral("الاسم مطلوب") : QString();
}

QString checkRate(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return QStringLiteral("النسبة مطلوبة");
  bool ok = false;
  const double value = t.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return QStringLiteral("رقم غير صحيح");
  return {};
}
}  // namespace

VatFormScreen::VatFormScreen(std::optional<Json> record, QWidget* parent)
    : QWidget(parent), m_record(std::move(record)) {
  const bool editing = m_record.has_value();
  AppBar* bar = nullptr;
  QVBoxLayout* column =
      admin::formFrame(this, editing ? QStringLiteral("تعديل ضريبة") : QStringLiteral("إضافة ضريبة"), &bar, &m_stack);

  auto* infoLayout = new QVBoxLayout;
  infoLayout->setSpacing(12);
  infoLayout->addWidget(admin::heading(QStringLiteral("معلومات الضريبة")));
  m_name = new admin::FormField(QStringLiteral("اسم الضريبة"), QStringLiteral("text_fields"));
  infoLayout->addWidget(m_name);
  QWidget* typeHolder = admin::filterBox(QStringLiteral("نوع الضريبة"),
                                         {{QStringLiteral("مفرد"), QStringLiteral("single")},
                                          {QStringLiteral("مجموعة"), QStringLiteral("group")}},
                                         &m_typeBox);
  m_typeBox->setItemIcon(0, appIcon(QStringLiteral("layers"), Palette::muted));
  m_typeBox->setItemIcon(1, appIcon(QStringLiteral("layers"), Palette::muted));
  infoLayout->addWidget(typeHolder);
  connect(m_typeBox, &QComboBox::activated, this, [this] {
    const QString value = m_typeBox->currentData().toString();
    setType(value.isEmpty() ? QStringLiteral("single") : value);
  });
  m_active = new admin::SwitchRow(QStringLiteral("مفعل"), QStringLiteral("تفعيل/تعطيل الضريبة"));
  m_active->setOn(true);
  infoLayout->addWidget(m_active);
  column->addWidget(glassCard(infoLayout));

  m_rate = new admin::FormField(QStringLiteral("النسبة (%)"), QStringLiteral("percent"));
  m_rate->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  m_rateCard = glassCard(m_rate);
  column->addWidget(m_rateCard);

  auto* groupLayout = new QVBoxLayout;
  groupLayout->setSpacing(8);
  groupLayout->addWidget(admin::heading(QStringLiteral("اختر ضرائب مفردة داخل المجموعة")));
  m_noSingles = plainLabel(QStringLiteral("لا توجد ضرائب مفردة"));
  m_noSingles->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  groupLayout->addWidget(m_noSingles);
  m_ticks = new QVBoxLayout;
  m_ticks->setSpacing(4);
  groupLayout->addLayout(m_ticks);
  m_pickWarning = plainLabel(QStringLiteral("⚠️ اختر عنصر واحد على الأقل"));
  m_pickWarning->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(Palette::css(Palette::danger)));
  groupLayout->addWidget(m_pickWarning);
  m_groupCard = glassCard(groupLayout);
  column->addWidget(m_groupCard);

  m_saveButton = new admin::SaveButton(editing ? QStringLiteral("حفظ التعديلات") : QStringLiteral("حفظ"));
  connect(m_saveButton, &admin::SaveButton::clicked, this, [this] { pressSave(); });
  column->addWidget(m_saveButton);
  column->addStretch(1);

  m_stack->setCurrentIndex(0);
  _init();
}

QCoro::Task<> VatFormScreen::_init() {
  QPointer<VatFormScreen> self(this);
  co_await _loadSingles();
  if (!self) co_return;
  if (m_record) {
    const Json& record = *m_record;
    m_name->setText(json::text(json::at(record, "name")));
    m_active->setOn(admin::isNumberOne(json::at(record, "status")));
    m_ticked.clear();
    if (json::has(record, "sub_vat")) {
      m_type = QStringLiteral("group");
      m_rate->setText({});
      const Json& members = json::at(record, "sub_vat");
      if (members.is_array()) {
        for (const Json& member : members) {
          const auto id = admin::idOf(member);
          if (id && !m_ticked.contains(*id)) m_ticked.append(*id);
        }
      }
    } else {
      m_type = QStringLiteral("single");
      m_rate->setText(json::text(json::at(record, "rate")));
    }
  }
  renderSingles();
  renderType();
  m_loading = false;
  m_stack->setCurrentIndex(1);
}

QCoro::Task<> VatFormScreen::_loadSingles() {
  QPointer<VatFormScreen> self(this);
  const ApiResult result =
      co_await ApiClient::getClient()->get(kPath, singlesQuery());
  if (!self) co_return;
  const Json& body = result.ok() ? result.response().body : Json();
  // A refusal or a failure leaves nothing to offer, without a notice.
  m_singles = envelope::statusS1(body) ? envelope::payloadList(body) : Json::array();
}

void VatFormScreen::setType(const QString& type) {
  // Choosing a type, even the same one again, starts both parts afresh.
  m_type = type;
  m_rate->setText({});
  m_ticked.clear();
  renderSingles();
  renderType();
}

void VatFormScreen::renderType() {
  const bool group = m_type == QStringLiteral("group");
  m_typeBox->setCurrentIndex(group ? 1 : 0);
  m_rateCard->setVisible(!group);
  m_groupCard->setVisible(group);
  m_pickWarning->setVisible(m_ticked.isEmpty());
}

void VatFormScreen::renderSingles() {
  while (QLayoutItem* item = m_ticks->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  m_noSingles->setVisible(m_singles.empty());
  for (const Json& single : m_singles) {
    const std::optional<qint64> id = admin::idOf(single);
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    auto* box = new QCheckBox;
    box->setObjectName(QStringLiteral("singleTick"));
    box->setAccessibleName(json::text(json::at(single, "name")));
    box->setChecked(id && m_ticked.contains(*id));
    rowLayout->addWidget(box);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = plainLabel(json::text(json::at(single, "name")));
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    texts->addWidget(title);
    auto* subtitle = plainLabel(QStringLiteral("النسبة: ") + json::text(json::at(single, "rate")) + QStringLiteral("%"));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
    texts->addWidget(subtitle);
    rowLayout->addLayout(texts, 1);
    connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
      if (!id) return;
      if (on && !m_ticked.contains(*id)) m_ticked.append(*id);
      if (!on) m_ticked.removeAll(*id);
      m_pickWarning->setVisible(m_ticked.isEmpty());
    });
    m_ticks->addWidget(row);
    row->show();
  }
}

QCoro::Task<> VatFormScreen::pressSave() {
  if (m_loading) co_return;
  if (m_type == QStringLiteral("group") && m_ticked.isEmpty()) {
    showToast(this, QStringLiteral("اختر ضرائب للمجموعة"), false);
    co_return;
  }
  co_await _save();
}

QCoro::Task<> VatFormScreen::_save() {
  if (m_saving) co_return;
  const bool group = m_type == QStringLiteral("group");
  const bool nameOk = m_name->validate(checkName);
  const bool rateOk = group || m_rate->validate(checkRate);
  if (!nameOk || !rateOk) co_return;

  QPointer<VatFormScreen> self(this);
  m_saving = true;
  m_saveButton->setBusy(true);
  Json body = Json::object();
  body["name"] = m_name->text().trimmed().toStdString();
  body["status"] = lenient::w1(m_active->isOn());
  if (group) {
    Json ids = Json::array();
    for (qint64 id : m_ticked) ids.push_back(id);
    body["vat_ids"] = ids;
  } else {
    body["rate"] = m_rate->text().trimmed().toStdString();
  }
  const auto client = ApiClient::getClient();
  ApiResult result = ApiError{};
  if (m_record) {
    const qint64 id = admin::idOf(*m_record).value_or(0);
    result = co_await client->put(kPath + QLatin1Char('/') + QString::number(id), body);
  } else {
    result = co_await client->post(kPath, body);
  }
  if (!self) co_return;
  m_saving = false;
  m_saveButton->setBusy(false);
  if (!result.ok()) {
    showToast(this, QStringLiteral("خطأ أثناء الحفظ"), false);
  } else if (envelope::statusS1(result.response().body)) {
    showToast(this, envelope::refusalM1(result.response().body, QStringLiteral("تم الحفظ")));
    Navigator::closeScreen(this, true);
  } else {
    showToast(this, envelope::refusalM1(result.response().body, QStringLiteral("فشل الحفظ")), false);
  }
}
