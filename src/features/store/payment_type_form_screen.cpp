#include "features/store/payment_type_form_screen.h"

#include "core/api_client.h"
#include "ui/navigator.h"
#include "ui/ui_components.h"
#include "features/store/admin_widgets.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

PaymentTypeFormScreen::PaymentTypeFormScreen(std::optional<Json> record, QWidget* parent)
    : QWidget(parent), m_record(std::move(record)) {
  const bool editing = m_record.has_value();
  AppBar* bar = nullptr;
  QStackedWidget* stack = nullptr;
  QVBoxLayout* column = admin::formFrame(this, editing ? QStringLiteral("تعديل طريقة دفع") : QStringLiteral("إضافة طريقة دفع"),
                                         &bar, &stack);
  stack->setCurrentIndex(1);

  auto* cardLayout = new QVBoxLayout;
  cardLayout->setSpacing(12);
  cardLayout->addWidget(admin::heading(QStringLiteral("معلومات طريقة الدفع")));
  m_name = new admin::FormField(QStringLiteral("الاسم"), QStringLiteral("text_fields"));
  cardLayout->addWidget(m_name);
  m_active = new admin::SwitchRow(QStringLiteral("مفعل"), QStringLiteral("تفعيل/تعطيل"));
  m_active->setOn(true);
  cardLayout->addWidget(m_active);
  column->addWidget(glassCard(cardLayout));

  m_saveButton = new admin::SaveButton(editing ? QStringLiteral("حفظ التعديلات") : QStringLiteral("حفظ"));
  connect(m_saveButton, &admin::SaveButton::clicked, this, [this] { _save(); });
  column->addWidget(m_saveButton);
  column->addStretch(1);

  if (editing) {
    m_name->setText(json::text(json::at(*m_record, "name")));
    m_active->setOn(admin::isNumberOne(json::at(*m_record, "status")));
  }
}

QCoro::Task<> PaymentTypeFormScreen::_save() {
  if (m_saving) co_return;
  const bool valid = m_name->validate([](const QString& t) {
    return t.trimmed().isEmpty() ? QStringLiteral("الاسم مطلوب") : QString();
  });
  if (!valid) co_return;

  QPointer<PaymentTypeFormScreen> self(this);
  m_saving = true;
  m_saveButton->setBusy(true);
  Json body = Json::object();
  body["name"] = m_name->text().trimmed().toStdString();
  body["status"] = lenient::w1(m_active->isOn());
  const auto client = ApiClient::getClient();
  const QString path = QStringLiteral("/v1/store/payment-types");
  ApiResult result = ApiError{};
  if (m_record) {
    const qint64 id = admin::idOf(*m_record).value_or(0);
    result = co_await client->put(path + QLatin1Char('/') + QString::number(id), body);
  } else {
    result = co_await client->post(path, body);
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
