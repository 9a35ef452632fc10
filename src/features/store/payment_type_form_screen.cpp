/*
 * Edits the name and the active switch of one payment type. A given record fills the fields and
 * makes the save a PUT; without one the save is a POST to the collection. validate() covers the
 * name alone.
 */
#include "features/store/payment_type_form_screen.h"

#include "core/collections.h"
#include "ui/kit/fields.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"
#include "features/store/admin_widgets.h"

#include <QVBoxLayout>

// has_value() is read for the base before the record moves into m_record; the body uses only
// m_record.
PaymentTypeFormScreen::PaymentTypeFormScreen(std::optional<Json> record, QWidget* parent)
    : FormHost(Shown::Page,
               admin::pageFormTexts(record.has_value(), QStringLiteral("تعديل طريقة دفع"), QStringLiteral("إضافة طريقة دفع")),
               parent),
      m_record(std::move(record)) {
  auto* card = new QVBoxLayout;
  card->setSpacing(12);
  card->addWidget(admin::heading(QStringLiteral("معلومات طريقة الدفع")));
  m_name = new LabeledField(QStringLiteral("الاسم"), QStringLiteral("text_fields"));
  // An empty result means valid. A name of spaces alone trims to nothing and gets the message.
  m_name->setValidator([](const QString& t) { return t.trimmed().isEmpty() ? QStringLiteral("الاسم مطلوب") : QString(); });
  card->addWidget(m_name);
  m_active = new SwitchRow(QStringLiteral("مفعل"), QStringLiteral("تفعيل/تعطيل"));
  // A new type starts active; when editing, the record's status replaces this below.
  m_active->setOn(true);
  card->addWidget(m_active);
  fields()->addWidget(glassCard(card));
  serverField(QStringLiteral("name"), m_name);

  if (m_record) {
    m_name->setText(json::text(json::at(*m_record, "name")));
    m_active->setOn(lenient::flag(json::at(*m_record, "status")));
    showsRecord(*m_record);
  }
}

bool PaymentTypeFormScreen::validate() { return m_name->validate(); }

std::optional<ApiRequest> PaymentTypeFormScreen::saveRequest() {
  Json body = Json::object();
  body["name"] = m_name->text().trimmed().toStdString();
  body["status"] = lenient::flagAsOneOrZero(m_active->isOn());
  if (m_record) return kit::recordRequest("PUT", collections::paymentTypes(), *m_record, body);
  return kit::request("POST", collections::paymentTypes(), body);
}
