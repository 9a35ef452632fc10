/*
 * Builds the page that creates or edits one branch and turns its fields into the save request.
 * Whether an id was given decides the page's texts, whether loadRecord fetches anything, and
 * whether the save is a PUT or a POST. loadRecord also keeps the opening balance twice, as the
 * server's value and as the text the field made of it. openingUnchanged compares against that
 * text, and validate and saveRequest both rely on its answer.
 */
#include "features/store/branch_form_screen.h"

#include "core/collections.h"
#include "ui/kit/write_road.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"
#include "features/store/admin_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Called while the FormHost base is being constructed, before m_id or any field exists, so the
// mode comes in as an argument.
kit::FormTexts branchFormTexts(bool editing) {
  kit::FormTexts t =
      admin::pageFormTexts(editing, QStringLiteral("تعديل الفرع"), QStringLiteral("فرع جديد"), QStringLiteral("حفظ الفرع"));
  t.loadFailed = QStringLiteral("فشل تحميل بيانات الفرع");
  return t;
}
}  // namespace

BranchFormScreen::BranchFormScreen(std::optional<qint64> id, QWidget* parent)
    : FormHost(Shown::Page, branchFormTexts(id.has_value()), parent), m_id(id) {
  auto* info = new QWidget;
  auto* infoColumn = new QVBoxLayout(info);
  infoColumn->setContentsMargins(0, 0, 0, 0);
  infoColumn->setSpacing(12);
  m_name = _field(QStringLiteral("اسم الفرع"), QStringLiteral("store"), true);
  m_phone = _field(QStringLiteral("الهاتف"), QStringLiteral("phone"));
  m_phone->setPhone();
  m_email = _field(QStringLiteral("البريد الإلكتروني"), QStringLiteral("email"));
  // A hint for input methods such as on-screen keyboards; it does not check what was typed.
  m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  m_address = _field(QStringLiteral("العنوان"), QStringLiteral("apartment"));
  for (LabeledField* f : {m_name, m_phone, m_email, m_address}) infoColumn->addWidget(f);
  fields()->addWidget(_sectionCard(info, QStringLiteral("معلومات الفرع")));

  auto* extra = new QWidget;
  auto* extraColumn = new QVBoxLayout(extra);
  extraColumn->setContentsMargins(0, 0, 0, 0);
  extraColumn->setSpacing(12);
  m_opening = new NumberField(QStringLiteral("الرصيد الافتتاحي"), QStringLiteral("account_balance_wallet"));
  m_opening->edit()->setObjectName(QStringLiteral("الرصيد الافتتاحي"));
  m_opening->setRule(NumberField::Rule::signedAmount());  // a branch may start in debt
  extraColumn->addWidget(m_opening);
  m_active = new SwitchRow(QStringLiteral("مفعل"), QStringLiteral("تفعيل/تعطيل الفرع"));
  m_active->toggle()->setObjectName(QStringLiteral("activeSwitch"));
  // A new branch starts active; for an edited one loadRecord replaces this with the stored status.
  m_active->setOn(true);
  extraColumn->addWidget(m_active);
  fields()->addWidget(_sectionCard(extra, QStringLiteral("إعدادات إضافية")));
  // These keys are the ones saveRequest writes into the body, so a renamed key has to change in
  // both places.
  serverField(QStringLiteral("name"), m_name);
  serverField(QStringLiteral("phone"), m_phone);
  serverField(QStringLiteral("email"), m_email);
  serverField(QStringLiteral("address"), m_address);
  serverField(QStringLiteral("branchOpeningBalance"), m_opening);
}

// The label doubles as the edit's object name, so changing a caption also changes the name the
// edit is found by. A required field refuses text that is empty after trimming: "  " gets the
// message, and an empty string back means valid.
LabeledField* BranchFormScreen::_field(const QString& label, const QString& icon, bool required) {
  auto* field = new LabeledField(label, icon);
  field->edit()->setObjectName(label);
  if (required)
    field->setValidator([](const QString& t) { return t.trimmed().isEmpty() ? QStringLiteral("هذا الحقل مطلوب") : QString(); });
  return field;
}

QWidget* BranchFormScreen::_sectionCard(QWidget* child, const QString& title) {
  auto* column = new QVBoxLayout;
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* icon = new QLabel;
  icon->setPixmap(appIconPixmap(QStringLiteral("list"), 18, Palette::primary));
  header->addWidget(icon);
  auto* caption = plainLabel(title);
  caption->setFont(TextStyle::font(15.5, 900));
  header->addWidget(caption, 1);
  column->addLayout(header);
  column->addWidget(child);
  return glassCard(column);
}

// True means the form is ready to use, which a new branch is at once, without a request.
QCoro::Task<bool> BranchFormScreen::loadRecord() {
  if (!m_id) co_return true;
  // The page may be destroyed while the request is out, so no member is touched after the await
  // until this pointer has been checked.
  QPointer<BranchFormScreen> self(this);
  auto client = ApiClient::getClient();
  const ApiResult result = co_await client->get(collections::branches());
  if (!self) co_return false;
  if (!result.ok()) {
    showToast(this, QStringLiteral("فشل تحميل بيانات الفرع"), false);
    co_return false;
  }
  const Json& answer = result.response().body;
  if (!envelope::statusTrue(answer)) co_return false;
  const Json& data = json::at(answer, "data");
  // A null "data" passes here and ends as a branch not found; an object or a plain value is
  // reported as a failed load.
  if (!data.is_null() && !data.is_array()) {
    showToast(this, QStringLiteral("فشل تحميل بيانات الفرع"), false);
    co_return false;
  }
  // The whole list: what it holds settles earlier writes to the branches.
  if (data.is_array()) kit::sawRows(collections::branches(), data, true);
  // Only an id sent as a number matches; a branch that is not in the list cannot be edited here,
  // since saving the empty form would blank the server's record.
  const Json* found = nullptr;
  if (data.is_array()) {
    for (const Json& b : data) {
      const Json& id = json::at(b, "id");
      if (b.is_object() && id.is_number() && lenient::number(id) == double(*m_id)) {
        found = &b;
        break;
      }
    }
  }
  if (!found) co_return false;
  showsRecord(*found);
  m_name->setText(json::text(json::at(*found, "name")));
  m_phone->setText(json::text(json::at(*found, "phone")));
  m_email->setText(json::text(json::at(*found, "email")));
  m_address->setText(json::text(json::at(*found, "address")));
  m_opening->setNumber(json::at(*found, "branchOpeningBalance"));
  m_storedOpening = json::at(*found, "branchOpeningBalance");
  // Taken from the field after setNumber, not from the JSON, so a difference in formatting alone
  // does not count as an edit.
  m_storedOpeningText = m_opening->text();
  m_active->setOn(lenient::flag(json::at(*found, "status")));
  co_return true;
}

// False for a new branch, where nothing was stored. A stored null still counts as stored, and an
// edit typed back to the same text counts as unchanged.
bool BranchFormScreen::openingUnchanged() const { return m_storedOpening && m_opening->text() == m_storedOpeningText; }

bool BranchFormScreen::validate() {
  const bool nameOk = m_name->validate();
  // A stored balance nobody touched goes back as it is, whatever its form.
  if (openingUnchanged()) return nameOk;
  // The balance is validated first and the name was validated above, so a bad name does not keep
  // the balance from being checked.
  return m_opening->validate() && nameOk;
}

std::optional<ApiRequest> BranchFormScreen::saveRequest() {
  Json body = Json::object();
  body["name"] = m_name->text().toStdString();
  body["phone"] = m_phone->text().toStdString();
  body["email"] = m_email->text().toStdString();
  body["address"] = m_address->text().toStdString();
  // openingUnchanged has to come first: it guarantees m_storedOpening holds a value before it is
  // dereferenced. An untouched balance the field cannot normalize goes back as stored, or as its
  // "raw" member when it is an object: {"raw": "12x"} is sent as "12x". In the other cases the
  // field's normalized text is sent, as a string.
  if (openingUnchanged() && m_opening->normalized().isEmpty() && !m_storedOpening->is_null())
    body["branchOpeningBalance"] = m_storedOpening->is_object() ? json::at(*m_storedOpening, "raw") : *m_storedOpening;
  else
    body["branchOpeningBalance"] = m_opening->normalized().toStdString();
  body["status"] = lenient::flagAsOneOrZero(m_active->isOn());
  // An existing branch is addressed by its id, so id 7 goes to the collection path followed by
  // "/7".
  if (m_id) return kit::request("PUT", collections::branches() + QLatin1Char('/') + QString::number(*m_id), body);
  return kit::request("POST", collections::branches(), body);
}
