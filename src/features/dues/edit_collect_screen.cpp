/*
 * Edits one collection of a party: the fields are filled from the given row at once, then filled
 * again from a fresh read of the party's dues. fill() is the one place where a collection enters
 * the widgets, together with m_paymentTypeId and m_dateText, which hold the values that are saved.
 * Both writeOf() and saveRequest() build their body with dues::updateBody(), one from a stored
 * record and the other from the inputs, so the two stay comparable. The read in loadRecord() and
 * the list named by savedList() share the same key for the party's collections.
 */
#include "features/dues/edit_collect_screen.h"

#include "core/collections.h"
#include "features/dues/due_records.h"
#include "features/dues/due_widgets.h"
#include "platform/date_picker.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
kit::FormTexts editTexts() {
  kit::FormTexts t;
  t.title = QStringLiteral("تعديل التحصيل");
  t.save = QStringLiteral("حفظ التعديل");
  t.saveIcon = QStringLiteral("save");
  t.notices.done = QStringLiteral("تم تعديل التحصيل بنجاح");
  t.notices.refused = QStringLiteral("فشل تعديل التحصيل");
  t.notices.failed = QStringLiteral("فشل في تعديل التحصيل");
  return t;
}

// Null or an unparsed value gives none, while an empty text stays a present, empty value.
// validate() therefore also trims and tests the payment type instead of only asking whether there
// is one.
std::optional<QString> textOrNone(const Json& v) {
  if (v.is_null() || v.is_discarded()) return std::nullopt;
  return json::text(v);
}

QLabel* caption(const QString& text) { return duesui::line(text, Palette::text, 10, 700); }

// A collection as the form shows it, read one way for the load and for what the server holds at a
// save: a null payment type or date is none (the date goes as null, never as "").
struct CollectionShown {
  Json amount;  // as the amount field is given it
  std::optional<QString> paymentTypeId;
  std::optional<QString> date;
  QString notes;
};

CollectionShown collectionShown(const Json& collection) {
  return {json::at(collection, "payDueAmount"), textOrNone(json::at(collection, "payment_type_id")),
          textOrNone(json::at(collection, "paymentDate")), json::text(json::at(collection, "notes"))};
}
}  // namespace

// A collection that is not an object becomes {} and payment types that are not a list become [],
// so the code below can read both without checking their form again.
EditCollectScreen::EditCollectScreen(qint64 partyId, Json collection, Json paymentTypes, QWidget* parent)
    : FormHost(Shown::Page, editTexts(), parent),
      m_partyId(partyId),
      m_collection(collection.is_object() ? std::move(collection) : Json::object()),
      m_paymentTypes(paymentTypes.is_array() ? std::move(paymentTypes) : Json::array()) {
  setObjectName(QStringLiteral("editCollect"));
  // The default picker, which setDatePicker() can replace. The selectable days are worked out at
  // each opening from today and the date the form holds.
  m_pick = [](QWidget* context, QDate initial) -> QCoro::Task<std::optional<QDate>> {
    const DayRange days = dues::collectionDays(QDate::currentDate(), initial);
    return pickDate(context, initial, days.first, days.last);
  };
  auto* card = new QVBoxLayout;
  card->setSpacing(12);
  card->addWidget(duesui::line(QStringLiteral("بيانات التحصيل"), Palette::text, 13, 800));

  m_amount = new NumberField(QStringLiteral("المبلغ المدفوع"), QStringLiteral("payments"));
  m_amount->edit()->setPlaceholderText(QStringLiteral("مثال: 25000"));
  m_amount->edit()->setAccessibleName(QStringLiteral("المبلغ المدفوع"));
  m_amount->edit()->setObjectName(QStringLiteral("amountEdit"));
  card->addWidget(m_amount);

  card->addWidget(caption(QStringLiteral("طريقة الدفع")));
  m_paymentType = new QComboBox;
  m_paymentType->setObjectName(QStringLiteral("paymentTypeBox"));
  m_paymentType->setAccessibleName(QStringLiteral("طريقة الدفع"));
  m_paymentType->setMinimumHeight(40);
  // The id is stored as text, because fill() looks it up with findData() using the text form of
  // the collection's id.
  for (const Json& type : m_paymentTypes) m_paymentType->addItem(json::text(json::at(type, "name")), json::text(json::at(type, "id")));
  // activated comes only from a choice by the user, not from setCurrentIndex(). So fill() can show
  // an empty box for an unlisted type without wiping the id kept in m_paymentTypeId.
  connect(m_paymentType, &QComboBox::activated, this,
          [this](int index) { m_paymentTypeId = m_paymentType->itemData(index).toString(); });
  card->addWidget(m_paymentType);

  m_date = new LabeledField(QStringLiteral("تاريخ الدفع (اختياري)"), QStringLiteral("calendar_today"));
  m_date->edit()->setReadOnly(true);
  m_date->edit()->setObjectName(QStringLiteral("dateEdit"));
  m_date->edit()->setPlaceholderText(QStringLiteral("اختر تاريخ"));
  m_date->edit()->setAccessibleName(QStringLiteral("تاريخ الدفع (اختياري)"));
  m_date->edit()->setCursor(Qt::PointingHandCursor);
  // The field cannot be typed into; eventFilter() turns a click on it into the date picker.
  m_date->edit()->installEventFilter(this);
  card->addWidget(m_date);

  card->addWidget(caption(QStringLiteral("ملاحظات")));
  m_notes = new QPlainTextEdit;
  m_notes->setObjectName(QStringLiteral("notesEdit"));
  m_notes->setAccessibleName(QStringLiteral("ملاحظات"));
  m_notes->setPlaceholderText(QStringLiteral("أي تفاصيل إضافية..."));
  m_notes->setTabChangesFocus(true);
  m_notes->setFixedHeight(84);  // three lines
  m_notes->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 4px 8px; }")
                             .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  card->addWidget(m_notes);

  fields()->addWidget(glassCard(card));
  serverField(QStringLiteral("payDueAmount"), m_amount);
  serverField(QStringLiteral("paymentDate"), m_date);
  // Comes last because it writes into every input made above.
  fill();
}

// Runs in the constructor and again after a successful load, so each value is set outright,
// including the empty ones; otherwise something from the older row could stay behind.
void EditCollectScreen::fill() {
  showsRecord(m_collection);
  const CollectionShown shown = collectionShown(m_collection);
  m_paymentTypeId = shown.paymentTypeId;
  m_dateText = shown.date;
  m_amount->setNumber(shown.amount);
  // With an unlisted id the box looks empty, yet m_paymentTypeId still holds that id and a save
  // sends it unchanged.
  m_paymentType->setCurrentIndex(m_paymentTypeId ? m_paymentType->findData(*m_paymentTypeId) : -1);  // nothing for an id not listed
  m_date->setText(m_dateText.value_or(QString()));
  m_notes->setPlainText(shown.notes);
}

QCoro::Task<bool> EditCollectScreen::loadRecord() {
  // The collection as the party's dues give it now: the row the details showed may be older, and
  // its values saved back would undo a newer change.
  QPointer<EditCollectScreen> self(this);
  const std::optional<qint64> id = kit::idOf(m_collection);
  // Without a record id or a positive party id there is nothing to ask for, so the load fails
  // before any request.
  if (!id || m_partyId <= 0) co_return false;
  auto reading = ApiClient::getClient()->get(collections::dues() + QLatin1Char('/') + QString::number(m_partyId));
  const ApiResult result = co_await reading;
  // The screen may have been closed and deleted during the request, so no member may be touched
  // before this test.
  if (!self) co_return false;
  const Json& rows = json::at(json::at(result.body(), "data"), "collections");
  // Three things must hold: the request went through, the body reports success, and the
  // collections are a list. An empty list passes here and ends in the message that the record is
  // gone.
  if (!result.ok() || !envelope::statusTrue(result.body()) || !rows.is_array()) {
    showToast(this, QStringLiteral("تعذر تحديث البيانات قبل التعديل"), false);
    co_return false;
  }
  // Handed over under the key that savedList() also names, and before the search, so the rows
  // count as seen even when this collection is no longer among them.
  kit::sawRows(dues::collectionsKey(m_partyId), rows, true);
  for (const Json& row : rows)
    if (row.is_object() && kit::idOf(row) == id) {
      // From here on m_collection is the fresh row, which saveRequest() passes along too.
      m_collection = row;
      fill();
      co_return true;
    }
  showToast(this, QStringLiteral("لم يعد هذا السجل في القائمة"), false);
  co_return false;
}

bool EditCollectScreen::eventFilter(QObject* o, QEvent* e) {
  // A disabled field opens nothing. Otherwise the release is consumed, and the picker runs on by
  // itself while this call returns at once.
  if (o == m_date->edit() && e->type() == QEvent::MouseButtonRelease && m_date->isEnabled()) {
    _pickDate();
    return true;
  }
  return FormHost::eventFilter(o, e);
}

QCoro::Task<> EditCollectScreen::_pickDate() {
  QPointer<EditCollectScreen> self(this);
  QDate initial = m_dateText ? QDate::fromString(*m_dateText, QStringLiteral("yyyy-MM-dd")) : QDate();
  // No date, or one not written as yyyy-MM-dd, opens the picker on today. The stored text stays as
  // it is until a day is really picked.
  if (!initial.isValid()) initial = QDate::currentDate();
  auto task = m_pick(this, initial);
  const std::optional<QDate> picked = co_await task;
  // Cancelling leaves both the text and m_dateText unchanged.
  if (!self || !picked) co_return;
  m_dateText = picked->toString(QStringLiteral("yyyy-MM-dd"));
  m_date->setText(*m_dateText);
}

bool EditCollectScreen::validate() {
  // Tested before the field's own rule so that a missing amount gets its own message.
  if (m_amount->isEmpty()) {
    showToast(this, QStringLiteral("أدخل مبلغ التحصيل"), false);
    return false;
  }
  if (!m_amount->validate()) return false;
  if (!m_paymentTypeId || m_paymentTypeId->trimmed().isEmpty()) {
    showToast(this, QStringLiteral("اختر طريقة الدفع"), false);
    return false;
  }
  return true;
}

ApiRequest EditCollectScreen::writeOf(const Json& record) {
  // Read as the form fills its inputs, written as the save writes them.
  const CollectionShown shown = collectionShown(record);
  // The stored amount goes through the field's own rule, so it takes the same written form as an
  // amount read from the input.
  return kit::request("PUT", collections::dueCollect(),
                      dues::updateBody(NumberField::normalizedOf(shown.amount, m_amount->rule()), shown.paymentTypeId.value_or(QString()),
                                       shown.date, shown.notes));
}

std::optional<ApiRequest> EditCollectScreen::saveRequest() {
  // The form also writes what it loaded, before validate() has asked for a payment type.
  const Json body = dues::updateBody(m_amount->normalized(), m_paymentTypeId.value_or(QString()), m_dateText, m_notes->toPlainText());
  // The body has no id of its own; m_collection, which carries it, is passed along.
  return kit::recordRequest("PUT", collections::dueCollect(), m_collection, body);
}

kit::FormHost::SavedList EditCollectScreen::savedList(const ApiRequest&) const {
  // Collections are written under the collect path and read among the party's dues.
  return rowsUnder(dues::collectionsKey(m_partyId), collections::dues() + QLatin1Char('/') + QString::number(m_partyId),
                   QStringLiteral("collections"));
}
