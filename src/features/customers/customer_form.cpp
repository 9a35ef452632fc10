#include "features/customers/customer_form.h"

#include "features/customers/customer_record.h"
#include "ui/kit/fields.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include "core/api_client.h"
#include "core/collections.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QVBoxLayout>

namespace {
kit::FormTexts texts(CustomerForm::Use use) {
  kit::FormTexts t;
  t.sheetHeader = true;
  t.saveIcon = QStringLiteral("save");
  t.notices.success = kit::Success::NotFalse;  // any answer but an explicit refusal
  switch (use) {
    case CustomerForm::Use::Add: t.title = QStringLiteral("إضافة عميل"); break;
    case CustomerForm::Use::Edit: t.title = QStringLiteral("تعديل العميل"); break;
    case CustomerForm::Use::Update: t.title = QStringLiteral("تعديل بيانات العميل"); break;
  }
  if (use == CustomerForm::Use::Update) {
    t.save = QStringLiteral("حفظ التعديلات");
    t.notices.done = QStringLiteral("تم التحديث بنجاح");
    t.notices.refused = t.notices.failed = QStringLiteral("⚠ حدث خطأ أثناء التحديث");
  } else {
    t.save = QStringLiteral("حفظ");
    t.notices.done = QStringLiteral("تم الحفظ بنجاح");
    t.notices.refused = t.notices.failed = QStringLiteral("⚠ خطأ أثناء الحفظ");
  }
  return t;
}

QLabel* customerSectionTitle(const QString& text) {
  auto* label = plainLabel(text);
  label->setObjectName(QStringLiteral("sectionTitle"));
  label->setFont(TextStyle::font(13, 900));
  return label;
}
}  // namespace

CustomerForm::CustomerForm(Use use, std::optional<Json> customer)
    : FormHost(Shown::Sheet, texts(use)), m_use(use), m_customer(std::move(customer)) {
  setObjectName(QStringLiteral("customerForm"));
  const bool update = use == Use::Update;
  const customer::FormValues start = customer::initialValues(m_customer ? &*m_customer : nullptr);
  auto make = [](const QString& label, const QString& text) {
    auto* f = new LabeledField(label, LabeledField::Fill::Page);
    f->edit()->setAccessibleName(label);
    f->setText(text);
    return f;
  };
  auto pair = [this](LabeledField* a, LabeledField* b) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(a, 1, Qt::AlignTop);
    row->addWidget(b, 1, Qt::AlignTop);
    fields()->addWidget(holder);
  };

  fields()->addWidget(customerSectionTitle(QStringLiteral("بيانات أساسية")));
  m_name = make(update ? QStringLiteral("الاسم") : QStringLiteral("اسم العميل"), start.name);
  m_name->setValidator(&LabeledField::required);
  fields()->addWidget(m_name);
  m_phone = make(QStringLiteral("رقم الهاتف"), start.phone);
  m_phone->setPhone();
  fields()->addWidget(m_phone);
  m_email = make(QStringLiteral("البريد الإلكتروني"), start.email);
  m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  fields()->addWidget(m_email);

  fields()->addWidget(customerSectionTitle(QStringLiteral("عنوان الشحن")));
  m_address = make(QStringLiteral("العنوان"), start.address);
  fields()->addWidget(m_address);
  m_city = make(QStringLiteral("المدينة"), start.city);
  m_state = make(update ? QStringLiteral("المحافظة / الولاية") : QStringLiteral("المحافظة"), start.state);
  pair(m_city, m_state);
  m_zip = make(QStringLiteral("الرمز البريدي"), start.zipCode);
  m_country = make(QStringLiteral("الدولة"), start.country);
  pair(m_zip, m_country);

  fields()->addWidget(customerSectionTitle(QStringLiteral("الأمان")));
  m_password = make(update ? QStringLiteral("كلمة المرور الجديدة (اختياري)") : QStringLiteral("كلمة المرور (اختياري)"),
                    QString());
  m_password->setPassword();
  fields()->addWidget(m_password);

  const QList<QPair<const char*, LabeledField*>> named{
      {"name", m_name}, {"phone", m_phone}, {"email", m_email},     {"address", m_address},  {"city", m_city},
      {"state", m_state}, {"zip_code", m_zip}, {"country", m_country}, {"password", m_password}};
  for (const auto& [key, field] : named) serverField(QLatin1String(key), field);
  // The list comes whole and may be large: a saved customer is looked for by the name sent (the
  // server searches it).
  searchedBy(QStringLiteral("q"), QStringLiteral("name"));
  // The address goes flat and comes back inside `shipping_address`.
  for (const char* key : {"address", "city", "state", "zip_code", "country"})
    readsBack(QLatin1String(key), QStringLiteral("shipping_address.") + QLatin1String(key));
  if (m_customer) showsRecord(*m_customer);
}

LabeledField* CustomerForm::field(const QString& label) const {
  for (LabeledField* f : findChildren<LabeledField*>())
    if (f->edit()->accessibleName() == label) return f;
  return nullptr;
}

QCoro::Task<bool> CustomerForm::loadRecord() {
  if (!m_loadFirst || !m_customer) co_return true;
  QPointer<CustomerForm> self(this);
  auto reading = readCustomerNow(*m_customer);
  const std::optional<Json> found = co_await reading;
  if (!self) co_return false;
  // A customer that could not be read again is never saved over from the old row.
  if (!found || !found->is_object()) {
    showToast(this, found ? kit::unknown::notFoundNotice() : QStringLiteral("تعذر تحميل بيانات العميل"), false);
    co_return false;
  }
  m_customer = *found;
  showsRecord(*m_customer);
  const customer::FormValues start = customer::initialValues(&*m_customer);
  m_name->setText(start.name);
  m_phone->setText(start.phone);
  m_email->setText(start.email);
  m_address->setText(start.address);
  m_city->setText(start.city);
  m_state->setText(start.state);
  m_zip->setText(start.zipCode);
  m_country->setText(start.country);
  co_return true;
}

QCoro::Task<std::optional<Json>> readCustomerNow(Json shown, QPointer<QObject> reader) {
  const std::optional<qint64> id = kit::idOf(shown);
  if (!id) co_return std::nullopt;
  // The server reads no customer alone, and its list comes whole: a customer is found by searches
  // of its own values (a renamed one by its phone or e-mail), never by reading every customer.
  // What each search shows is told to the memory as the reader's own read.
  for (const QueryItems& search : kit::searchesBy(QStringLiteral("q"), shown, {"name", "phone", "email"})) {
    auto reading = kit::readPage(kit::ListQuery{collections::customers(), search, {}}, 1);
    const std::optional<kit::PageRead> page = co_await reading;
    // A search that failed says nothing of the rest either: nothing more is read.
    if (!page) co_return std::nullopt;
    {
      const kit::OwnRead own(reader.data());
      kit::sawRows(collections::customers(), page->rows, false);
    }
    if (std::optional<Json> row = kit::rowWithId(page->rows, *id)) co_return std::move(*row);
  }
  // No search finds it by what it showed: null (deleted, or changed past recognition elsewhere).
  co_return Json();
}

kit::FormHost::SavedList CustomerForm::savedList(const ApiRequest& sent) const {
  // The list comes whole and may hold thousands: a customer renamed elsewhere is found by the phone
  // or e-mail sent, never by reading every customer.
  SavedList list = FormHost::savedList(sent);
  for (const char* key : {"phone", "email"})
    if (const QString value = kit::sentText(sent, QLatin1String(key)); !value.isEmpty())
      list.moreSearches.append(QueryItems{{QStringLiteral("q"), value}});
  list.wholeList = false;
  return list;
}

bool CustomerForm::validate() { return m_name->validate(); }

ApiRequest CustomerForm::writeOf(const Json& record) {
  // Read as the fields are filled (a country the record leaves empty is the default one), written
  // as the save writes them; no read gives a password back.
  const customer::FormValues shown = customer::initialValues(&record);
  return kit::request("PUT", collections::customers(), customer::body(shown, std::nullopt));
}

std::optional<ApiRequest> CustomerForm::saveRequest() {
  customer::FormValues typed;  // every field exactly as typed
  typed.name = m_name->text();
  typed.phone = m_phone->text();
  typed.email = m_email->text();
  typed.address = m_address->text();
  typed.city = m_city->text();
  typed.state = m_state->text();
  typed.zipCode = m_zip->text();
  typed.country = m_country->text();
  // The list's sheet sends the password as typed; the details' update sheet sends it trimmed.
  std::optional<QString> password;
  const QString typedPassword = m_password->text();
  if (!typedPassword.trimmed().isEmpty())
    password = m_use == Use::Update ? typedPassword.trimmed() : typedPassword;
  const Json body = customer::body(typed, password);
  if (m_customer) return kit::recordRequest("PUT", collections::customers(), *m_customer, body);
  return kit::request("POST", collections::customers(), body);
}

