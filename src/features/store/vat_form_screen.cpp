/*
 * Builds the form for one tax and turns it into a save request. loadRecord first fetches the
 * single rates, then copies the edited record into the fields, and renderSingles and renderType
 * draw the result. m_type decides which card shows, what validate checks and which keys
 * saveRequest sends. m_ticked holds the chosen member ids apart from the check boxes, so the boxes
 * can be rebuilt from it. Code that changes either of the two has to redraw afterwards, as setType
 * does.
 */
#include "features/store/vat_form_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"
#include "features/store/admin_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString kSinglesFailed = QStringLiteral("تعذر تحميل الضرائب المفردة");

QueryItems singlesQuery() { return {{QStringLiteral("type"), QStringLiteral("single")}}; }

QString checkName(const QString& text) {
  return text.trimmed().isEmpty() ? QStringLiteral("الاسم مطلوب") : QString();
}
}  // namespace

VatFormScreen::VatFormScreen(std::optional<Json> record, QWidget* parent)
    : FormHost(Shown::Page,
               admin::pageFormTexts(record.has_value(), QStringLiteral("تعديل ضريبة"), QStringLiteral("إضافة ضريبة")),
               parent),
      m_record(std::move(record)) {
  auto* infoLayout = new QVBoxLayout;
  infoLayout->setSpacing(12);
  infoLayout->addWidget(admin::heading(QStringLiteral("معلومات الضريبة")));
  m_name = new LabeledField(QStringLiteral("اسم الضريبة"), QStringLiteral("text_fields"));
  m_name->setValidator(checkName);
  infoLayout->addWidget(m_name);
  // The order of the options matters: renderType selects index 0 for single and index 1 for group.
  QWidget* typeHolder = kit::filterBox(QStringLiteral("نوع الضريبة"),
                                       {{QStringLiteral("مفرد"), QStringLiteral("single")},
                                        {QStringLiteral("مجموعة"), QStringLiteral("group")}},
                                       &m_typeBox);
  m_typeBox->setItemIcon(0, appIcon(QStringLiteral("layers"), Palette::muted));
  m_typeBox->setItemIcon(1, appIcon(QStringLiteral("layers"), Palette::muted));
  infoLayout->addWidget(typeHolder);
  // activated fires for the user's own choices only, so the setCurrentIndex call in renderType
  // does not lead back into setType.
  connect(m_typeBox, &QComboBox::activated, this, [this] {
    const QString value = m_typeBox->currentData().toString();
    setType(value.isEmpty() ? QStringLiteral("single") : value);
  });
  m_active = new SwitchRow(QStringLiteral("مفعل"), QStringLiteral("تفعيل/تعطيل الضريبة"));
  // A new tax starts switched on; when editing, loadRecord replaces this with the record's status.
  m_active->setOn(true);
  infoLayout->addWidget(m_active);
  fields()->addWidget(glassCard(infoLayout));

  m_rate = new NumberField(QStringLiteral("النسبة (%)"), QStringLiteral("percent"));
  m_rate->setRule(NumberField::Rule::percent());
  m_rate->setRequired(true, QStringLiteral("النسبة مطلوبة"));
  m_rateCard = glassCard(m_rate);
  fields()->addWidget(m_rateCard);
  auto* groupLayout = new QVBoxLayout;
  groupLayout->setSpacing(8);
  groupLayout->addWidget(admin::heading(QStringLiteral("اختر ضرائب مفردة داخل المجموعة")));
  m_noSingles = plainLabel(QStringLiteral("لا توجد ضرائب مفردة"));
  m_noSingles->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  groupLayout->addWidget(m_noSingles);
  m_singlesFailed = new ErrorPanel(kSinglesFailed);
  m_singlesFailed->setObjectName(QStringLiteral("singlesFailed"));
  m_singlesFailed->hide();
  connect(m_singlesFailed, &ErrorPanel::retry, this, [this] { _reloadSingles(); });
  groupLayout->addWidget(m_singlesFailed);
  m_ticks = new QVBoxLayout;
  m_ticks->setSpacing(4);
  groupLayout->addLayout(m_ticks);
  m_pickWarning = plainLabel(QStringLiteral("⚠️ اختر عنصر واحد على الأقل"));
  m_pickWarning->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(Palette::css(Palette::danger)));
  groupLayout->addWidget(m_pickWarning);
  m_groupCard = glassCard(groupLayout);
  fields()->addWidget(m_groupCard);

  // Picks the visible card before anything is loaded, so the rate card and the group card do not
  // start out together.
  renderType();
  serverField(QStringLiteral("name"), m_name);
  serverField(QStringLiteral("rate"), m_rate);
  // A group's members go as `vat_ids` and come back as the ids of its `sub_vat`.
  readsBack(QStringLiteral("vat_ids"), QStringLiteral("sub_vat[].id"));
}

QCoro::Task<bool> VatFormScreen::loadRecord() {
  // The form can be destroyed while the request is out. self is then null, and the coroutine must
  // leave without touching a member.
  QPointer<VatFormScreen> self(this);
  co_await _loadSingles();
  if (!self) co_return false;
  if (m_record) {
    const Json& record = *m_record;
    showsRecord(record);
    m_name->setText(json::text(json::at(record, "name")));
    m_active->setOn(lenient::flag(json::at(record, "status")));
    m_ticked.clear();
    if (json::has(record, "sub_vat")) {
      // The type is set directly and not through setType, which would wipe the ticks and the rate
      // being filled in here.
      m_type = QStringLiteral("group");
      m_rate->setText({});
      const Json& members = json::at(record, "sub_vat");
      if (members.is_array()) {
        for (const Json& member : members) {
          const auto id = kit::idOf(json::at(member, "id"));
          // Keeps each id once and in the record's order: members 4, 7, 4 give m_ticked 4, 7. A
          // member without a usable id is passed over.
          if (id && !m_ticked.contains(*id)) m_ticked.append(*id);
        }
      }
    } else {
      m_type = QStringLiteral("single");
      m_rate->setNumber(json::at(record, "rate"));
    }
  }
  // Runs for a new tax too, because the fetched rates need drawing either way. A failed fetch does
  // not stop the form: the group card then shows the retry panel.
  renderSingles();
  renderType();
  co_return true;
}

QCoro::Task<> VatFormScreen::_loadSingles() {
  QPointer<VatFormScreen> self(this);
  const ApiResult result =
      co_await ApiClient::getClient()->get(collections::vats(), singlesQuery());
  if (!self) co_return;
  const Json& body = result.body();
  // A null here passes the check below as an empty list, while another non-array value, such as an
  // object, counts as a failed load.
  const Json& data = json::at(body, "data");
  // A refusal or a failure is not "no single rates": it says so and offers a retry.
  m_singlesLoaded = result.ok() && envelope::statusTrue(body) && (data.is_array() || data.is_null());
  if (!m_singlesLoaded) {
    showToast(this, kSinglesFailed, false);
    // Drops the earlier rows so none stand beside the error panel. m_ticked is left alone, so the
    // marks return once a retry succeeds.
    m_singles = Json::array();
    co_return;
  }
  m_singles = envelope::payloadList(body);
}

QCoro::Task<> VatFormScreen::_reloadSingles() {
  QPointer<VatFormScreen> self(this);
  co_await _loadSingles();
  if (!self) co_return;
  renderSingles();
}

// Any value other than "group" is drawn, checked and saved as a single rate.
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
  // The warning sits inside the group card, so for a single rate it stays out of sight even though
  // nothing is ticked.
  m_pickWarning->setVisible(m_ticked.isEmpty());
}

void VatFormScreen::renderSingles() {
  // takeAt gives up the layout item, which is deleted here. Its widget goes later, from the event
  // loop, so it is hidden at once to keep old rows from showing among the new ones.
  while (QLayoutItem* item = m_ticks->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  m_noSingles->setVisible(m_singlesLoaded && m_singles.empty());
  m_singlesFailed->setVisible(!m_singlesLoaded);
  for (const Json& single : m_singles) {
    const std::optional<qint64> id = kit::idOf(json::at(single, "id"));
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    auto* box = new QCheckBox;
    box->setObjectName(QStringLiteral("singleTick"));
    box->setAccessibleName(json::text(json::at(single, "name")));
    // The mark is set before the signal is connected below, so restoring a tick does not run the
    // handler.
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
    // The id is captured by value because the handler outlives this loop. A row without an id
    // leaves m_ticked unchanged.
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

bool VatFormScreen::validate() {
  if (m_type == QStringLiteral("group") && m_ticked.isEmpty()) {
    showToast(this, QStringLiteral("اختر ضرائب للمجموعة"), false);
    return false;
  }
  // Both checks run before their results are joined, so a bad name does not keep the rate from
  // being checked. A group has no rate of its own and skips that part.
  const bool nameOk = m_name->validate();
  const bool rateOk = m_type == QStringLiteral("group") || m_rate->validate();
  return nameOk && rateOk;
}

// Sends either `vat_ids` or `rate`, not both: a group with 7 ticked and then 4 sends [7, 4], while
// a single rate sends its normalized number as text. An edited record goes out as PUT, a new one
// as POST.
std::optional<ApiRequest> VatFormScreen::saveRequest() {
  Json body = Json::object();
  body["name"] = m_name->text().trimmed().toStdString();
  body["status"] = lenient::flagAsOneOrZero(m_active->isOn());
  if (m_type == QStringLiteral("group")) {
    Json ids = Json::array();
    for (qint64 id : m_ticked) ids.push_back(id);
    body["vat_ids"] = ids;
  } else {
    body["rate"] = m_rate->normalized().toStdString();
  }
  if (m_record) return kit::recordRequest("PUT", collections::vats(), *m_record, body);
  return kit::request("POST", collections::vats(), body);
}
