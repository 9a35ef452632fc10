/*
 * Shows the units of measure as rows in one card and edits them in a dialog. Each row's buttons
 * start a coroutine that builds its request and texts through the plain functions at the top, then
 * awaits a kit helper; switching and deleting hand that helper a callback to _fetchUnits.
 * UnitDialog serves both adding and editing: whether it was given a unit decides its title, its
 * starting values and the request it sends.
 */
#include "features/units/units_screen.h"

#include "ui/catalogue_glyph.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/not_false.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"

#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

KESTROVA_REGISTER_SCREEN("units", [] { return new UnitsScreen; });

namespace {
// The list, the new-unit request and the requests on a single record all start from this path.
const QString kUnitsPath = QStringLiteral("/v1/store/units");

QString unitName(const Json& unit) {
  const Json& v = json::at(unit, "name");
  // Null, a boolean, an array or an object gives an empty name, so no raw JSON reaches the screen;
  // a number such as 12 is shown as text.
  return v.is_string() || v.is_number() ? json::text(v) : QString();
}

// Request bodies, notices and questions are built outside the coroutines: GCC 12 miscompiles
// braced lists there.
Json unitBody(const QString& name, bool on) {
  Json body = Json::object();
  body["unitName"] = name.toStdString();
  // The state travels as the number 1 or 0, not as a JSON boolean.
  body["status"] = on ? 1 : 0;
  return body;
}

std::optional<ApiRequest> unitsSwitchRequest(const Json& unit, bool on) {
  Json body = Json::object();
  // Only the status is put in the body, so flipping the switch does not send the name again.
  body["status"] = on ? 1 : 0;
  return kit::recordRequest("PUT", kUnitsPath, unit, body);
}

// Units accept any 2xx answer but one that says `"status": false`.
kit::ActTexts unitsSwitchTexts(bool wasActive) {
  // Chosen by the state before the change: a unit that was active has just been switched off, so
  // its notice says it was disabled.
  return kit::notFalseTexts(wasActive ? QStringLiteral("تم التعطيل") : QStringLiteral("تم التفعيل"),
                            QStringLiteral("⚠ فشل تحديث الحالة"));
}

kit::ActTexts unitsDeleteTexts() { return kit::notFalseTexts(QStringLiteral("✔ تم حذف الوحدة"), QStringLiteral("⚠ فشل الحذف")); }

kit::Question unitsDeleteQuestion() {
  return {QStringLiteral("هل أنت متأكد من حذف هذه الوحدة؟"), QStringLiteral("تأكيد الحذف"), QStringLiteral("حذف")};
}

kit::FormTexts dialogTexts(bool isNew) {
  kit::FormTexts t;
  t.title = isNew ? QStringLiteral("إضافة وحدة") : QStringLiteral("تعديل الوحدة");
  t.save = isNew ? QStringLiteral("حفظ") : QStringLiteral("تحديث");
  t.saveIcon = QStringLiteral("done");
  t.notices.done = isNew ? QStringLiteral("✔ تمت الإضافة بنجاح") : QStringLiteral("✔ تم التحديث");
  // A refusal by the server and a failed request get the same words.
  t.notices.refused = t.notices.failed = QStringLiteral("⚠ حدث خطأ أثناء الحفظ");
  // Judges a save by the same rule that the switch and delete notices use.
  t.notices.success = kit::Success::NotFalse;
  return t;
}

QToolButton* unitsIconButton(const QIcon& icon, const QString& tip, const QString& name) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setIcon(icon);
  b->setIconSize(QSize(24, 24));
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// %1 takes the border colour. The text ends in a semicolon so that more rules can follow it
// directly, as the empty label's style does.
const QString kWhiteCard = QStringLiteral("background:white;border:1px solid %1;border-radius:14px;");
}  // namespace

// The row and the dialog both read the state through this function, so they agree on what counts
// as active.
bool unitActive(const Json& unit) { return lenient::flag(json::at(unit, "status")); }

// ----- list --------------------------------------------------------------------------------------

UnitsScreen::UnitsScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  kit::ListConfig config;
  config.path = kUnitsPath;
  kit::keepRowsOnRefusal(config);
  config.texts = {QStringLiteral("الوحدات"), QStringLiteral("لا توجد وحدات"), QStringLiteral("⚠️ فشل تحميل الوحدات"),
                QStringLiteral("⚠️ فشل تحميل الوحدات")};
  m_page = kit::fillWithListPage(this, std::move(config));
  m_page->setCard([this](const Json& unit, int index) { return makeRow(unit, index); }, 0);
  m_page->setBodyMargins(16, 16, 16, 84);
  // One white bordered card around the rows, and around the empty text.
  m_page->rowsContainer()->setStyleSheet(QStringLiteral("QWidget#rowsContainer{%1}").arg(kWhiteCard.arg(Palette::css(Palette::border))));
  // A plain QWidget paints a style sheet background only with this attribute set. The rule above
  // selects by object name, so the widgets inside the container do not get a border each.
  m_page->rowsContainer()->setAttribute(Qt::WA_StyledBackground, true);
  // Both values go into one arg call, which fills %1 and %2 in a single pass, so text inserted for
  // the first is not searched for markers again.
  m_page->emptyLabel()->setStyleSheet(QStringLiteral("QLabel{%1color:%2;font-size:15px;padding:28px 16px;}")
                                          .arg(kWhiteCard.arg(Palette::css(Palette::border)), Palette::css(Palette::muted)));
  m_page->setAdd(QStringLiteral("إضافة"), [this] { _openUnitDialog(); });
  // The first load; it needs m_page, so it stays after the page is set up.
  _fetchUnits();
}

bool UnitsScreen::loading() const { return m_page->list()->loading(); }
const Json& UnitsScreen::rows() const { return m_page->list()->rows(); }
void UnitsScreen::_fetchUnits() { m_page->reload(); }

// active is the state before the press, and the opposite is sent: true gives a body with status 0
// and the "disabled" notice.
QCoro::Task<> UnitsScreen::_toggleStatus(Json unit, bool active) {
  // The request is built first, while unit is still at hand as a whole; the same unit then goes to
  // the helper together with the field and its new value.
  std::optional<ApiRequest> req = unitsSwitchRequest(unit, !active);
  kit::ActTexts texts = unitsSwitchTexts(active);
  QCoro::Task<kit::ActResult> switching =
      kit::switchRow(this, m_page, std::move(req), unit, QStringLiteral("status"), !active, std::move(texts), [this] { _fetchUnits(); });
  co_await switching;
}

QCoro::Task<> UnitsScreen::_deleteUnit(Json unit) {
  // The question and the notices are made as locals and moved in, in keeping with the note on
  // braced lists above.
  kit::Question q = unitsDeleteQuestion();
  kit::ActTexts texts = unitsDeleteTexts();
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(this, m_page, kUnitsPath, std::move(unit), std::move(q), std::move(texts),
                         [this] { _fetchUnits(); });
  co_await deleting;
}

// Without a unit the dialog adds a new one, which is how the add button calls it; with one it
// edits that unit.
QCoro::Task<> UnitsScreen::_openUnitDialog(std::optional<Json> unit) {
  QCoro::Task<bool> dialog = m_page->openForm(
      this, std::move(unit), [](std::optional<Json> record) { return new UnitDialog(std::move(record)); });
  co_await dialog;
}

QWidget* UnitsScreen::makeRow(const Json& unit, int index) {
  const bool active = unitActive(unit);
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The line goes above each row but the first, so three rows have two dividers and none touches
  // the card's edge.
  if (index > 0) {
    auto* divider = new QFrame;
    divider->setProperty("divider", true);
    column->addWidget(divider);
  }
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("unitRow"));
  column->addWidget(row);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(14, 10, 8, 10);
  h->setSpacing(12);

  const QColor tone = active ? Palette::success : Palette::danger;
  auto* tile = new QLabel;
  tile->setObjectName(active ? QStringLiteral("activeTile") : QStringLiteral("inactiveTile"));
  tile->setFixedSize(40, 40);
  tile->setAlignment(Qt::AlignCenter);
  tile->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(Palette::css(Palette::tint(tone, 0.10))));
  tile->setPixmap(appIconPixmap(active ? QStringLiteral("done") : QStringLiteral("block"), 22, tone));
  h->addWidget(tile);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  const QString name = unitName(unit);
  // A unit without a readable name shows a dash, so its row keeps a title.
  auto* title = plainLabel(name.isEmpty() ? QStringLiteral("—") : name);
  title->setObjectName(QStringLiteral("unitName"));
  title->setFont(TextStyle::font(15, 800));
  auto* subtitle = plainLabel(active ? QStringLiteral("فعّالة") : QStringLiteral("غير فعّالة"));
  subtitle->setObjectName(QStringLiteral("unitState"));
  subtitle->setStyleSheet(QStringLiteral("color:%1;font-size:12.5px;").arg(Palette::css(Palette::muted)));
  texts->addWidget(title);
  texts->addWidget(subtitle);
  h->addLayout(texts, 1);

  // The icon shows the present state while the tooltip names what a press does: an active unit has
  // toggle_on with the word for disabling.
  auto* toggle = unitsIconButton(QIcon(catalogueGlyph(active ? QStringLiteral("toggle_on") : QStringLiteral("toggle_off"), 26,
                                                 active ? Palette::success : Palette::muted)),
                            active ? QStringLiteral("تعطيل") : QStringLiteral("تفعيل"), QStringLiteral("toggleButton"));
  auto* edit = unitsIconButton(appIcon(QStringLiteral("edit"), Palette::information), QStringLiteral("تعديل"),
                          QStringLiteral("editButton"));
  auto* remove = unitsIconButton(appIcon(QStringLiteral("delete"), Palette::danger), QStringLiteral("حذف"),
                            QStringLiteral("deleteButton"));
  h->addWidget(toggle);
  h->addWidget(edit);
  h->addWidget(remove);
  // unit is a reference parameter, but the capture copies it, so the handlers stay valid after
  // this call returns. active is likewise fixed as it was when the row was drawn.
  connect(toggle, &QToolButton::clicked, this, [this, unit, active] { _toggleStatus(unit, active); });
  connect(edit, &QToolButton::clicked, this, [this, unit] { _openUnitDialog(unit); });
  connect(remove, &QToolButton::clicked, this, [this, unit] { _deleteUnit(unit); });
  // Its switch, edit and delete take no press while a write to the unit is out.
  kit::holdWhileWriting(holder, m_page, unit);
  return holder;
}

// ----- dialog ------------------------------------------------------------------------------------

UnitDialog::UnitDialog(std::optional<Json> unit)
    : FormHost(Shown::Dialog, dialogTexts(!unit)), m_unit(std::move(unit)) {
  // The base class is initialised before m_unit, so the texts are chosen from the argument before
  // it is moved away.
  setObjectName(QStringLiteral("unitDialog"));
  auto* label = plainLabel(QStringLiteral("اسم الوحدة"));
  label->setStyleSheet(QStringLiteral("color:%1;font-weight:700;").arg(Palette::css(Palette::muted)));
  fields()->addWidget(label);
  // Goes through unitName like the list row, but an unreadable name leaves the field empty and no
  // dash is put in it.
  m_nameCtrl = new QLineEdit(m_unit ? unitName(*m_unit) : QString());
  m_nameCtrl->setObjectName(QStringLiteral("unitName"));
  m_nameCtrl->setAccessibleName(QStringLiteral("اسم الوحدة"));
  m_nameCtrl->setPlaceholderText(QStringLiteral("مثال: كرتون / قطعة / باكيت"));
  fields()->addWidget(m_nameCtrl);

  auto* tile = new QWidget;
  auto* tileRow = new QHBoxLayout(tile);
  tileRow->setContentsMargins(0, 0, 0, 0);
  auto* tileTexts = new QVBoxLayout;
  tileTexts->setSpacing(2);
  auto* tileTitle = plainLabel(QStringLiteral("فعّالة"));
  tileTitle->setFont(TextStyle::font(14.5, 700));
  auto* tileSubtitle = plainLabel(QStringLiteral("إظهار الوحدة للاستخدام داخل النظام"));
  tileSubtitle->setStyleSheet(QStringLiteral("color:%1;font-size:12.5px;").arg(Palette::css(Palette::muted)));
  tileTexts->addWidget(tileTitle);
  tileTexts->addWidget(tileSubtitle);
  tileRow->addLayout(tileTexts, 1);
  m_status = new ToggleSwitch;
  m_status->setObjectName(QStringLiteral("statusSwitch"));
  m_status->setAccessibleName(QStringLiteral("فعّالة"));
  // A new unit starts switched off; an existing one starts with its current state.
  m_status->setChecked(m_unit ? unitActive(*m_unit) : false);
  tileRow->addWidget(m_status);
  fields()->addWidget(tile);
  // The name goes as `unitName` and comes back in the list as `name`.
  readsBack(QStringLiteral("unitName"), QStringLiteral("name"));
  // Called only when editing, since a new unit has no record to show.
  if (m_unit) showsRecord(*m_unit);
}

bool UnitDialog::validate() {
  // A name made of spaces alone counts as empty, matching the trimming in saveRequest.
  if (!m_nameCtrl->text().trimmed().isEmpty()) return true;
  // The notice goes on the parent when there is one and otherwise on the dialog itself.
  showToast(parentWidget() ? parentWidget() : this, QStringLiteral("❗ الاسم مطلوب"), false);
  return false;
}

std::optional<ApiRequest> UnitDialog::saveRequest() {
  // The name is trimmed again here, so "  box " is sent as "box".
  const Json body = unitBody(m_nameCtrl->text().trimmed(), m_status->isChecked());
  // The kept record supplies the target of the PUT; without one the unit is created by a POST to
  // the list path.
  if (m_unit) return kit::recordRequest("PUT", kUnitsPath, *m_unit, body);
  return kit::request("POST", kUnitsPath, body);
}
