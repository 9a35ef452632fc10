/*
 * Runs the one form behind expense and income entry, taking the keys, paths and texts that differ
 * between the two from a MoneyTwin. The constructor builds the inputs and ties them to server
 * keys; loadRecord() then fills the lookup boxes and, when there is an id, the record itself. On a
 * save, validate() checks the amount, category and payment type, body() turns the inputs into JSON
 * and saveRequest() sends it as a create or an update. savedList() builds a narrow list query from
 * the values a request carried. The coroutines hold a QPointer to the form and test it after a
 * wait, before they touch a member again.
 */
#include "features/finance/money_form_screen.h"

#include "core/collections.h"
#include "platform/date_picker.h"
#include "ui/entry/entry_parts.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/kit/proof_reads.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "features/finance/finance_widgets.h"
#include "features/finance/money_list_parts.h"

// A function-local static is built at the first call and lives until the program ends, so forms
// can keep a plain reference to it. The values are matched to the members of MoneyTwin by
// position: a member added there needs its value at the same place in both twins, and since many
// neighbours are QStrings, two swapped texts would still compile.
const MoneyTwin& MoneyTwin::expense() {
  static const MoneyTwin t{collections::expenses(),
                           collections::expenses() + QStringLiteral("/dropdowns"),
                           "expenseFor",
                           "expenseDate",
                           "expense_category_id",
                           QStringLiteral("إضافة مصروف"),
                           QStringLiteral("تعديل مصروف"),
                           QStringLiteral("إضافة مصروف جديد"),
                           QStringLiteral("تعديل بيانات المصروف"),
                           QStringLiteral("receipt_long"),
                           QStringLiteral("المصروف لأجل"),
                           QStringLiteral("مثال: إيجار / صيانة / مشتريات..."),
                           QStringLiteral("تاريخ المصروف"),
                           QStringLiteral("تصنيف المصروف"),
                           QStringLiteral("اختر تصنيف المصروف"),
                           QStringLiteral("حفظ المصروف"),
                           QStringLiteral("حفظ التعديلات")};
  return t;
}

// Every call returns the same object. savedList() relies on that when it compares addresses to
// tell an income from an expense, so a copy of this twin would not be taken for an income.
const MoneyTwin& MoneyTwin::income() {
  static const MoneyTwin t{collections::incomes(),
                           collections::incomes() + QStringLiteral("/dropdowns"),
                           "incomeFor",
                           "incomeDate",
                           "income_category_id",
                           QStringLiteral("إضافة إيراد"),
                           QStringLiteral("تعديل إيراد"),
                           QStringLiteral("إضافة إيراد جديد"),
                           QStringLiteral("تعديل بيانات الإيراد"),
                           QStringLiteral("payments"),
                           QStringLiteral("الإيراد من أجل"),
                           QStringLiteral("مثال: بيع خدمة / تسديد ..."),
                           QStringLiteral("تاريخ الإيراد"),
                           QStringLiteral("فئة الإيراد"),
                           QStringLiteral("اختر فئة الإيراد"),
                           QStringLiteral("حفظ الإيراد"),
                           QStringLiteral("حفظ الإيراد")};
  return t;
}

namespace {
// Takes `editing` as an argument because it runs while the base class is being constructed, before
// m_id has its value. The title and the save button follow it; the notices are the same for both
// cases.
kit::FormTexts moneyFormTexts(const MoneyTwin& twin, bool editing) {
  kit::FormTexts t;
  t.title = editing ? twin.titleEdit : twin.titleNew;
  t.save = editing ? twin.saveEdit : twin.saveNew;
  t.notices = {QStringLiteral("تم الحفظ بنجاح"), QStringLiteral("فشل الحفظ"), QStringLiteral("خطأ أثناء الحفظ")};
  t.loadFailed = QStringLiteral("فشل تحميل البيانات");
  return t;
}

// The card's width from which its fields stand two to a row.
constexpr int kPairedFrom = 560;

// The label doubles as the object name, so an input can be found by the text the user sees. Field
// may be another class, as NumberField is for the amount, if it has the same two-argument
// constructor and an edit(). The field is returned without a parent and is owned once it is placed
// in a layout.
template <class Field = LabeledField>
Field* input(const QString& label, const QString& hint, const QString& icon) {
  auto* field = new Field(label, LabeledField::Fill::Page);
  field->edit()->setObjectName(label);
  field->edit()->setPlaceholderText(hint);
  if (!icon.isEmpty()) field->edit()->addAction(appIcon(icon, Palette::muted), QLineEdit::LeadingPosition);
  return field;
}

}  // namespace

// Builds empty inputs only; their values come later through loadRecord(). The twin is kept by
// reference and must outlive the form, which the two statics do.
MoneyFormScreen::MoneyFormScreen(const MoneyTwin& twin, std::optional<qint64> id, QWidget* parent)
    : FormHost(Shown::Page, moneyFormTexts(twin, id.has_value()), parent), m_twin(twin), m_id(id) {
  auto* card = new QVBoxLayout;
  card->setSpacing(10);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(10);
  auto* tile = new QLabel;
  tile->setFixedSize(36, 36);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(appIconPixmap(twin.headingIcon, 20, Palette::primary));
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(Palette::css(Palette::tint(Palette::primary, 0.12))));
  heading->addWidget(tile);
  auto* title = plainLabel(id ? twin.headingEdit : twin.headingNew);
  title->setObjectName(QStringLiteral("cardHeading"));
  title->setFont(TextStyle::font(15, 800));
  title->setWordWrap(true);
  heading->addWidget(title, 1);
  card->addLayout(heading);
  card->addWidget(dividerLine());

  // Fields go two to a row where the card is wide enough: the whole form, its save row and what a
  // save held as sent shows above it stand in a laptop's window without scrolling.
  const auto pair = [card](QWidget* first, QWidget* second) { card->addWidget(new entryui::BreakingRow({first, second}, kPairedFrom, true, 12)); };
  m_amount = input<NumberField>(QStringLiteral("المبلغ"), QStringLiteral("مثال: 15000"), QStringLiteral("payments"));
  m_amount->setRequired(true);
  m_date = input(twin.dateLabel, QStringLiteral("اختر التاريخ"), QStringLiteral("calendar_today"));
  // The user cannot type here: the text comes from the loaded record, from today's default or from
  // the picker, so no free-form date can reach body().
  m_date->edit()->setReadOnly(true);
  finance::onClick(m_date->edit(), [this] { _pickDate(); });
  pair(m_amount, m_date);
  m_purpose = input(twin.purposeLabel, twin.purposeHint, QStringLiteral("text_fields"));
  m_reference = input(QStringLiteral("رقم مرجعي (اختياري)"), QStringLiteral("REF-0001"), QStringLiteral("qr_code"));
  pair(m_purpose, m_reference);

  auto* noteBox = new QWidget;
  auto* noteColumn = new QVBoxLayout(noteBox);
  noteColumn->setContentsMargins(0, 0, 0, 0);
  noteColumn->setSpacing(4);
  auto* noteLabel = plainLabel(QStringLiteral("ملاحظة"));
  noteLabel->setFont(TextStyle::font(13, 700));
  noteColumn->addWidget(noteLabel);
  m_note = new QPlainTextEdit;
  m_note->setObjectName(QStringLiteral("ملاحظة"));
  m_note->setPlaceholderText(QStringLiteral("ملاحظة داخلية (اختياري)"));
  // Tab moves on to the next input instead of putting a tab character into the note.
  m_note->setTabChangesFocus(true);
  m_note->setFixedHeight(84);  // three lines
  m_note->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 4px 8px; }")
                            .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  noteColumn->addWidget(m_note);
  card->addWidget(noteBox);
  card->addWidget(dividerLine());

  m_category = new DropDownField(twin.categoryLabel);
  m_paymentType = new DropDownField(QStringLiteral("طريقة الدفع"));
  pair(m_category, m_paymentType);
  // The branch may stay unchosen: validate() does not ask for it and body() then sends null.
  m_branch = new DropDownField(QStringLiteral("الفرع (اختياري)"), QStringLiteral("بدون"));
  card->addWidget(m_branch);

  fields()->addWidget(glassCard(card, std::nullopt, QMargins(14, 14, 14, 14), 14));

  // These keys must match the ones body() writes. The purpose, date and category keys come from
  // the same twin members in both places, so a change in the twin reaches both.
  serverField(QStringLiteral("amount"), m_amount);
  serverField(QLatin1String(twin.purposeKey), m_purpose);
  serverField(QStringLiteral("referenceNo"), m_reference);
  serverField(QLatin1String(twin.dateKey), m_date);
  serverField(QLatin1String(twin.categoryKey), m_category);
  serverField(QStringLiteral("payment_type_id"), m_paymentType);
  serverField(QStringLiteral("branch_id"), m_branch);
  // An expense's amount comes back as {raw, formatted}: the raw value is what was sent.
  readsBack(QStringLiteral("amount"), [](const Json& record) -> std::optional<Json> {
    // Nullopt means the record says nothing of the amount, which is kept apart from any value it
    // does give. {"amount": {"raw": "15000", "formatted": "15,000"}} gives "15000", {"amount":
    // 15000} gives 15000, and an amount object without "raw" gives nullopt.
    if (!record.is_object() || !record.contains("amount")) return std::nullopt;
    const Json& amount = json::at(record, "amount");
    if (!amount.is_object()) return amount;
    if (!amount.contains("raw")) return std::nullopt;
    return json::at(amount, "raw");
  });
}

QLineEdit* MoneyFormScreen::purposeInput() const { return m_purpose->edit(); }
QLineEdit* MoneyFormScreen::dateInput() const { return m_date->edit(); }

// The lookups are awaited before the record so that the boxes have their items when _loadRecord()
// selects ids in them. Their outcome does not decide the result: a new form counts as loaded even
// if the lists did not come, while an edit depends on its record.
QCoro::Task<bool> MoneyFormScreen::loadRecord() {
  QPointer<MoneyFormScreen> self(this);
  QCoro::Task<> lookups = _loadDropdowns();
  co_await lookups;
  // The form may have been closed during the wait; reading m_id after that would touch a destroyed
  // object.
  if (!self) co_return false;
  if (!m_id) {
    // A new record starts on today's date. A date already in the field is kept, so running the
    // load again does not undo a picked day.
    if (m_date->text().isEmpty()) m_date->setText(QDate::currentDate().toString(Qt::ISODate));
    co_return true;
  }
  QCoro::Task<bool> record = _loadRecord();
  const bool ok = co_await record;
  co_return ok;
}

QCoro::Task<> MoneyFormScreen::_loadDropdowns() {
  QPointer<MoneyFormScreen> self(this);
  QCoro::Task<std::optional<finance::FinanceDropdowns>> loading = finance::loadDropdowns(this, m_twin.lookupPath);
  std::optional<finance::FinanceDropdowns> lists = co_await loading;
  // Without lists the boxes keep what they had; loadDropdowns() has already shown whatever notice
  // the failure calls for.
  if (!self || !lists) co_return;
  m_lists = std::move(*lists);
  m_category->setItems(m_lists.categories);
  m_paymentType->setItems(m_lists.paymentTypes);
  m_branch->setItems(m_lists.branches);
}

// Needs m_id to be set, which loadRecord() checks before calling. The answer must pass the
// request, status and id checks before any input is touched, so those failures leave the form's
// inputs as they were.
QCoro::Task<bool> MoneyFormScreen::_loadRecord() {
  QPointer<MoneyFormScreen> self(this);
  const QString path = m_twin.recordPath + QLatin1Char('/') + QString::number(*m_id);
  QCoro::Task<ApiResult> request = ApiClient::getClient()->get(path);
  const ApiResult result = co_await request;
  if (!self) co_return false;
  if (!result.ok()) {
    showToast(this, QStringLiteral("فشل تحميل البيانات"), false);
    co_return false;
  }
  // A record the server did not give cannot be edited: saving it would overwrite it with blanks.
  if (!envelope::statusTrue(result.response().body)) co_return false;
  // So is an object without this record's id (`{}` included): saved, it would write blanks over it.
  const Json& data = json::at(result.response().body, "data");
  // The id must be the one asked for: with m_id 7, an answer holding record 8 is refused like one
  // holding no id, since a save would write its values to record 7.
  if (!data.is_object() || kit::idOf(json::at(data, "id")) != m_id) {
    showToast(this, QStringLiteral("فشل تحميل البيانات"), false);
    co_return false;
  }
  // Reported only after the id check, so another record's data is never put under this path.
  kit::sawRecord(path, &data);
  m_amount->setText(finance::amountRawFromApi(json::at(data, "amount")));
  m_purpose->setText(json::text(json::at(data, m_twin.purposeKey)));
  m_reference->setText(json::text(json::at(data, "referenceNo")));
  m_date->setText(json::text(json::at(data, m_twin.dateKey)));
  m_note->setPlainText(json::text(json::at(data, "note")));
  // One flag serves the three reads and is tested once after them. An id that cannot be read stops
  // the load, because an empty box in its place would make body() send null and drop the stored
  // choice.
  bool idsOk = true;
  const std::optional<qint64> category = lenient::strictInteger(json::at(data, m_twin.categoryKey), &idsOk);
  const std::optional<qint64> paymentType = lenient::strictInteger(json::at(data, "payment_type_id"), &idsOk);
  const std::optional<qint64> branch = lenient::strictInteger(json::at(data, "branch_id"), &idsOk);
  if (!idsOk) {
    showToast(this, QStringLiteral("فشل تحميل البيانات"), false);
    co_return false;
  }
  m_category->setCurrentId(category);
  m_paymentType->setCurrentId(paymentType);
  m_branch->setCurrentId(branch);
  // Comes last, when the inputs already hold the record's values.
  showsRecord(data);
  co_return true;
}

// The picker opens on the first day that can be read: the first ten characters as an ISO date,
// then the whole text as an ISO date-time, then today. "2024-05-09 13:20:00" is cut to
// "2024-05-09" and succeeds at the first try; an empty field ends at today.
QCoro::Task<> MoneyFormScreen::_pickDate() {
  QPointer<MoneyFormScreen> self(this);
  const QString current = m_date->text().trimmed();
  QDate initial = QDate::fromString(current.left(10), Qt::ISODate);
  if (!initial.isValid()) initial = QDateTime::fromString(current, Qt::ISODate).date();
  if (!initial.isValid()) initial = QDate::currentDate();
  // The selectable range is worked out from today and the initial day together, not from today
  // alone.
  const DayRange days = finance::moneyDays(QDate::currentDate(), initial);
  QCoro::Task<std::optional<QDate>> picking = pickDate(this, initial, days.first, days.last);
  const std::optional<QDate> picked = co_await picking;
  // Closing the picker without a choice gives nullopt and leaves the date as it was.
  if (!self || !picked) co_return;
  m_date->setText(picked->toString(Qt::ISODate));
}

// Stops at the first failure, so a missing category and a missing payment type do not show two
// notices at once. The other inputs may be empty.
bool MoneyFormScreen::validate() {
  if (!m_amount->validate()) return false;
  if (!m_category->currentId()) {
    showToast(this, m_twin.noCategory, false);
    return false;
  }
  if (!m_paymentType->currentId()) {
    showToast(this, QStringLiteral("اختر طريقة الدفع"), false);
    return false;
  }
  return true;
}

// Each key is present in every body: an empty text goes as "" and an unchosen box as null. With
// category 3 and no branch, an expense carries "expense_category_id": 3 and "branch_id": null. The
// amount travels as text in its normalized form, not as a JSON number. toStdString() gives UTF-8,
// which the JSON text needs for Arabic input.
Json MoneyFormScreen::body() const {
  Json body = Json::object();
  body["amount"] = m_amount->normalized().toStdString();
  body[m_twin.purposeKey] = m_purpose->text().trimmed().toStdString();
  body["referenceNo"] = m_reference->text().trimmed().toStdString();
  body[m_twin.dateKey] = m_date->text().trimmed().toStdString();
  body["note"] = m_note->toPlainText().trimmed().toStdString();
  body[m_twin.categoryKey] = m_category->currentId() ? Json(*m_category->currentId()) : Json();
  body["payment_type_id"] = m_paymentType->currentId() ? Json(*m_paymentType->currentId()) : Json();
  body["branch_id"] = m_branch->currentId() ? Json(*m_branch->currentId()) : Json();
  return body;
}

// The id alone decides: record 7 is sent as PUT to <recordPath>/7, a form without an id as POST to
// <recordPath>. The body has the same shape for both.
std::optional<ApiRequest> MoneyFormScreen::saveRequest() {
  if (m_id) return kit::request("PUT", m_twin.recordPath + QLatin1Char('/') + QString::number(*m_id), body());
  return kit::request("POST", m_twin.recordPath, body());
}

// Reads the values from the request as it was sent, not from the inputs, which the user may have
// changed since.
kit::FormHost::SavedList MoneyFormScreen::savedList(const ApiRequest& sent) const {
  // A record is read alone. The lists may be long: a new record is looked for among those the
  // list's own filters give for the values it sent (its date, its purpose as the search term and,
  // where the list filters by them, its category and branch).
  QueryItems filters{{QStringLiteral("page"), QStringLiteral("1")}};
  // Ten characters keep the day and drop a time after it. A valid day is used as both bounds, so
  // "2024-05-09" asks for that single day; text that is no date adds no bounds.
  const QString day = kit::sentText(sent, QString::fromLatin1(m_twin.dateKey)).left(10);
  if (QDate::fromString(day, Qt::ISODate).isValid())
    filters += {{QStringLiteral("from_date"), day}, {QStringLiteral("to_date"), day}};
  if (const QString purpose = kit::sentText(sent, QString::fromLatin1(m_twin.purposeKey)); !purpose.isEmpty())
    filters.append({QStringLiteral("q"), purpose});
  // Only the income list gets these two filters. The list names its category filter "category_id"
  // although the body calls it "income_category_id", hence the pairs of list key and sent key. An
  // id whose sent text is empty adds no filter.
  if (&m_twin == &MoneyTwin::income()) {
    for (const auto& [key, sentKey] : {std::pair{"category_id", m_twin.categoryKey}, std::pair{"branch_id", "branch_id"}})
      if (const QString id = kit::sentText(sent, QString::fromLatin1(sentKey)); !id.isEmpty())
        filters.append({QString::fromLatin1(key), id});
  }
  return searched(m_twin.recordPath, std::move(filters), m_twin.recordPath);
}
