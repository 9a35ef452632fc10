/*
 * Shows a store's shipping companies as cards and edits one at a time in a sheet. The typing,
 * refresh, reload and form-opening paths put their text in m_query, and the list page reads it
 * through the query callback when it loads. A card hands its whole row to the form or just its id
 * to the delete. The form turns its fields into a body with shipping::companyBody, and the methods
 * that look for a saved company work from the request sent, not from the fields.
 */
#include "features/shipping/shipping_companies_screen.h"
#include "core/loose_text.h"
#include "ui/kit/edit_merge.h"

#include "core/api_client.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/not_false.h"
#include "features/shell/shell_registry.h"
#include "features/shipping/shipping_company_record.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

KESTROVA_REGISTER_SCREEN("shipping", [] { return new ShippingCompaniesScreen; });

namespace {
const QString kShippingCompaniesPath = QStringLiteral("/v1/store/shipping-companies");

// A company as the sheet's fields show it, read one way for the load and for what the server holds
// at a save: a missing cost or number of days (null, blank, "null") is 0.
struct CompanyShown {
  QString name;
  QString city;
  QString cost;
  QString days;
};

// Numbers are kept as the record writes them: a null cost becomes "0", while the text "5000.00"
// stays "5000.00" in the field.
CompanyShown companyShown(const Json& record) {
  return {json::text(json::at(record, "name")), json::text(json::at(record, "city")), shipping::shownNumber(record, "cost"),
          shipping::shownNumber(record, "days")};
}

QToolButton* shippingCompaniesIconButton(const QString& icon, const QColor& color, const QString& tooltip) {
  auto* b = new QToolButton;
  b->setIcon(appIcon(icon, color));
  b->setIconSize(QSize(20, 20));
  b->setToolTip(tooltip);
  // The button has an icon and no text, so the tooltip also serves as the name a screen reader
  // speaks.
  b->setAccessibleName(tooltip);
  return b;
}

QLabel* mutedLine(const QString& text) {
  auto* l = plainLabel(text);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  return l;
}

kit::FormTexts shippingCompaniesFormTexts(bool editing) {
  kit::FormTexts t;
  t.title = editing ? QStringLiteral("تعديل شركة الشحن") : QStringLiteral("إنشاء شركة شحن");
  t.sheetHeader = true;
  t.sheetIcon = QStringLiteral("local_shipping");
  t.notices.done = editing ? QStringLiteral("✔ تم تعديل الشركة") : QStringLiteral("✔ تمت إضافة الشركة");
  t.notices.refused = t.notices.failed = QStringLiteral("⚠ حدث خطأ أثناء الحفظ");
  t.notices.success = kit::Success::NotFalse;
  t.notices.refusal = kit::Refusal::Fixed;
  return t;
}
}  // namespace

// ----- screen ------------------------------------------------------------------------------------

ShippingCompaniesScreen::ShippingCompaniesScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ShippingCompaniesScreen"));
  setLayoutDirection(Qt::RightToLeft);
  // The query callback reads m_query each time it is called, so a method that wants another filter
  // must set m_query before the page loads.
  kit::ListConfig config;
  config.path = kShippingCompaniesPath;
  // `q` always goes, empty too.
  config.query = [this] { return QueryItems{{QStringLiteral("q"), m_query}}; };
  kit::keepRowsOnRefusal(config, kit::Refusal::Fixed);
  // A null or empty answer gives an empty list, and so does {"data": []}. An answer such as
  // {"data": 5} gives nullopt, which keeps an unreadable answer apart from a store without
  // companies.
  config.rows = [](const Json& answer) { return shipping::rowsFromAnswer(answer); };
  config.texts = {QStringLiteral("شركات الشحن"), QStringLiteral("لا توجد شركات شحن حالياً"),
                  QStringLiteral("⚠️ فشل تحميل شركات الشحن"), QStringLiteral("⚠️ فشل تحميل شركات الشحن")};
  m_page = kit::fillWithListPage(this, std::move(config));
  // The refresh action reloads with the trimmed text; typing sends the text as typed.
  connect(m_page, &kit::ListPage::refreshRequested, this, [this] { m_query = m_search->text().trimmed(); });
  // The refresh handler above reads m_search through `this` when the signal comes, so the signal
  // must not be emitted before this assignment.
  m_search = m_page->addSearch(QStringLiteral("بحث باسم الشركة..."));
  m_search->setObjectName(QStringLiteral("shippingSearch"));
  m_search->setMinimumHeight(44);
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& t) { _fetchCompanies(t); });
  m_page->setCard([this](const Json& row, int) { return rowWidget(row); }, 8);
  m_page->setBodyMargins(12, 4, 12, 90);  // clear of the floating button
  // The returned task is dropped on purpose here and in the card's buttons: a QCoro task starts
  // when called and runs on without being awaited.
  m_add = m_page->setAdd(QStringLiteral("إنشاء"), [this] { _openForm(); });
  // The first load asks with an empty text. It comes last because the page, the search box and the
  // card builder must be in place before rows arrive.
  _fetchCompanies();
}

bool ShippingCompaniesScreen::loading() const { return m_page->list()->loading(); }
const Json& ShippingCompaniesScreen::rows() const { return m_page->list()->rows(); }

// The order matters: the page's query callback reads m_query, so reloading first could send the
// previous text.
void ShippingCompaniesScreen::_fetchCompanies(const QString& q) {
  m_query = q;
  m_page->reload();
}

// The trimmed text goes to m_query only; the search box keeps its spaces. With "  abc " in the box
// the load asks for "abc".
void ShippingCompaniesScreen::reload() { _fetchCompanies(m_search->text().trimmed()); }

QWidget* ShippingCompaniesScreen::rowWidget(const Json& row) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("shippingRow"));
  // The selector names the card itself. QLabel derives from QFrame, so a plain QFrame rule would
  // draw the border and background on the labels inside too.
  card->setStyleSheet(QStringLiteral("QFrame#shippingRow { background: white; border: 1px solid %1; border-radius: 12px; }")
                          .arg(Palette::css(Palette::border)));
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(12, 10, 8, 10);
  h->setSpacing(12);
  h->addWidget(kit::iconSquare(QStringLiteral("local_shipping")), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(3);
  col->addWidget(new ElidedLabel(json::text(json::at(row, "name")), TextStyle::font(14.5, 800), Palette::text, card));
  const QString city = json::text(json::at(row, "city"));
  // A city of spaces only counts as none and leaves no empty line on the card.
  if (!city.trimmed().isEmpty()) col->addWidget(mutedLine(QStringLiteral("المدينة: ") + city));
  col->addWidget(mutedLine(QStringLiteral("التكلفة: ") + shipping::shownNumber(row, "cost") +
                           QStringLiteral(" د.ع  •  المدة: ") + shipping::shownNumber(row, "days") + QStringLiteral(" يوم")));
  h->addLayout(col, 1);
  auto* edit = shippingCompaniesIconButton(QStringLiteral("edit"), Palette::information, QStringLiteral("تعديل"));
  auto* del = shippingCompaniesIconButton(QStringLiteral("delete"), Palette::danger, QStringLiteral("حذف"));
  h->addWidget(edit);
  h->addWidget(del);
  // The row is copied into the handler because the reference passed to rowWidget need not live
  // until the click. The form therefore opens with the values this card was built from.
  connect(edit, &QToolButton::clicked, this, [this, row] { _openForm(row); });
  connect(del, &QToolButton::clicked, this, [this, id = json::at(row, "id")] { _deleteCompany(id); });
  // Its edit and delete take no press while a write to the company is out.
  kit::holdWhileWriting(card, m_page, row);
  return card;
}

// The id is taken by value because a coroutine keeps its parameters in its own frame. A reference
// could dangle if the card that started the delete went away during the wait.
QCoro::Task<> ShippingCompaniesScreen::_deleteCompany(Json id) {
  kit::Question question{QStringLiteral("هل أنت متأكد من حذف شركة الشحن؟"), QStringLiteral("تأكيد الحذف"),
                         QStringLiteral("حذف")};
  kit::ActTexts texts = kit::notFalseTexts(QStringLiteral("✔ تم حذف الشركة"), QStringLiteral("⚠ فشل الحذف"), kit::Refusal::Fixed);
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(this, m_page, kShippingCompaniesPath, std::move(id), std::move(question), std::move(texts),
                         [this] { reload(); });
  co_await deleting;
}

// No record means a create, a record means an edit. The last callback passed on only sets m_query
// to the trimmed search text; it starts no load itself, so a later load by the page picks that
// text up.
QCoro::Task<> ShippingCompaniesScreen::_openForm(std::optional<Json> company) {
  QCoro::Task<bool> opened = m_page->openForm(
      this, std::move(company), [](std::optional<Json> record) { return new ShippingCompanyForm(std::move(record)); },
      [this] { m_query = m_search->text().trimmed(); });
  co_await opened;
}

// ----- form --------------------------------------------------------------------------------------

ShippingCompanyForm::ShippingCompanyForm(std::optional<Json> company)
    : FormHost(Shown::Sheet, shippingCompaniesFormTexts(company.has_value())), m_company(std::move(company)) {
  setObjectName(QStringLiteral("shippingForm"));
  // A create has no record and reads an empty object instead, so its cost and days fields start at
  // "0".
  const CompanyShown shown = companyShown(m_company.value_or(Json::object()));
  m_name = new LabeledField(QStringLiteral("اسم الشركة"));
  m_name->setText(shown.name);
  m_name->setValidator(&LabeledField::required);
  m_city = new LabeledField(QStringLiteral("المدينة"));
  m_city->setText(shown.city);
  m_cost = new NumberField(QStringLiteral("تكلفة الشحن (د.ع)"), LabeledField::Fill::White);
  // companyBody reads the text by this same constant and writes 0 for what it cannot read. A
  // looser rule set only here would let a typed figure through and save it as 0.
  m_cost->setRule(shipping::kCostRule);
  m_cost->setText(shown.cost);
  m_days = new NumberField(QStringLiteral("عدد أيام التوصيل"), LabeledField::Fill::White);
  m_days->setRule(shipping::kDaysRule);
  m_days->setText(shown.days);
  fields()->addWidget(m_name);
  fields()->addWidget(m_city);
  auto* pair = new QWidget;
  auto* pairLayout = new QHBoxLayout(pair);
  pairLayout->setContentsMargins(0, 0, 0, 0);
  pairLayout->setSpacing(10);
  pairLayout->addWidget(m_cost, 1);
  pairLayout->addWidget(m_days, 1);
  fields()->addWidget(pair);
  // These keys are the ones companyBody writes; a key renamed there must be renamed here too.
  serverField(QStringLiteral("name"), m_name);
  serverField(QStringLiteral("city"), m_city);
  serverField(QStringLiteral("cost"), m_cost);
  serverField(QStringLiteral("days"), m_days);
  if (m_company) showsRecord(*m_company);
}

// Each validate() call stands left of the &&, so it runs even after an earlier field has failed.
// With an empty name and a bad cost both are checked in one press; `ok && m_cost->validate()`
// would stop at the name.
bool ShippingCompanyForm::validate() {
  bool ok = m_name->validate();
  ok = m_cost->validate() && ok;
  return m_days->validate() && ok;
}

namespace {
// The companies the server finds by `name`, read as the screen reads them (a bare array as well as
// rows under `data`).
QCoro::Task<std::optional<Json>> companiesNamed(QString name) {
  auto reading = ApiClient::getClient()->get(kShippingCompaniesPath, {{QStringLiteral("q"), name}});
  const ApiResult result = co_await reading;
  // A failed search gives nullopt, not an empty array, which would read as "no such company".
  if (!result.ok()) co_return std::nullopt;
  co_return shipping::rowsFromAnswer(result.response().body);
}
}  // namespace

kit::FormHost::SavedList ShippingCompanyForm::savedList(const ApiRequest& sent) const {
  // The list comes whole: a saved company is looked for by the name sent (the server searches it).
  const QString name = kit::sentText(sent, QStringLiteral("name"));
  // The callback holds its own copy of the name, so it does not depend on `sent` or the form
  // staying alive.
  SavedList list{kShippingCompaniesPath, [name] { return companiesNamed(name); }};
  list.showsAbsence = !loose::keptOtherwise(name);
  return list;
}

// Sorts a listed row into three outcomes. Say name A, cost 5000.0 and days 3 were sent, with the
// same city in every row: a row A with "5000.00" and 3 is Landed, a row A with cost 6000 is
// Unread, and a row B is NotYet. The body is copied into the matcher because `sent` may be gone
// when it runs.
kit::Reread::RowMatch ShippingCompanyForm::savedRecordMatcher(const ApiRequest& sent) const {
  const Json body = sent.json.value_or(Json::object());
  return [body](const Json& row) {
    if (shipping::isSentCompany(row, body)) return kit::Seen::Landed;
    // Another name rules it out; the same name with other figures could be it as the server keeps it.
    const QString name = loose::text(json::text(json::at(body, "name")));
    // The whole && expression is the condition of the ?:. A body without a name can rule nothing
    // out, so every row is then Unread.
    return !name.isEmpty() && loose::text(json::text(json::at(row, "name"))) != name ? kit::Seen::NotYet : kit::Seen::Unread;
  };
}

// Works from the given record alone and ignores the fields and m_company. It shares companyBody
// with saveRequest, so both trim the texts and write the numbers alike.
ApiRequest ShippingCompanyForm::writeOf(const Json& record) {
  // Read as the sheet fills its fields (a null cost or number of days is 0), written as the save
  // writes them.
  const CompanyShown shown = companyShown(record);
  return kit::request("PUT", kShippingCompaniesPath, shipping::companyBody(shown.name, shown.city, shown.cost, shown.days));
}

// Expects validate() to have passed, since companyBody turns an unreadable number into 0 without a
// report. An edit passes the original record along with the PUT; a create has none and goes out as
// a POST.
std::optional<ApiRequest> ShippingCompanyForm::saveRequest() {
  Json body = shipping::companyBody(m_name->text(), m_city->text(), m_cost->text(), m_days->text());
  if (m_company) return kit::recordRequest("PUT", kShippingCompaniesPath, *m_company, std::move(body));
  return kit::request("POST", kShippingCompaniesPath, std::move(body));
}
