/*
 * Lists, adds, edits and deletes expense and income categories with one list screen and one form.
 * What differs between the two kinds, the path, the texts and the income flag, sits in a
 * CategoryTwin that both screens read. A card's tap or menu leads to _openForm() or
 * _deleteCategory(), and the form loads its record before an edit. Saving sends every field, so
 * the form must hold the stored values before it may write; loadRecord() returns false whenever it
 * could not get them.
 */
#include "features/finance/categories_screens.h"

#include "features/finance/finance_widgets.h"
#include "features/shell/shell_registry.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
KESTROVA_REGISTER_SCREEN("expense_categories", [] { return new ExpenseCategoriesScreen; });
KESTROVA_REGISTER_SCREEN("income_categories", [] { return new IncomeCategoriesScreen; });

// A 42 pixel square with a 22 pixel icon in its centre, which leaves 10 pixels free on each side.
QLabel* badge(const QString& icon, const QColor& color, const QColor& fill) {
  auto* square = new QLabel;
  square->setFixedSize(42, 42);
  square->setAlignment(Qt::AlignCenter);
  square->setPixmap(appIconPixmap(icon, 22, color));
  square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(Palette::css(fill)));
  return square;
}
}  // namespace

// The one reading of a category's status, used by both the card and the form, so the two cannot
// disagree about the same value.
bool CategoryTwin::active(const Json& status) const { return lenient::flag(status); }

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The texts are given by position and nearly all have the same type: two swapped lines would still
// compile and show the wrong words.
const CategoryTwin& CategoryTwin::expenseCategories() {
  static const CategoryTwin t{false,
                              QStringLiteral("/v1/store/expense-categories"),
                              QStringLiteral("تصنيفات المصاريف"),
                              QStringLiteral("بحث عن تصنيف..."),
                              QStringLiteral("لا توجد تصنيفات"),
                              QStringLiteral("فشل تحميل التصنيفات"),
                              QStringLiteral("هل تريد حذف هذا التصنيف؟"),
                              QStringLiteral("تم حذف التصنيف"),
                              QStringLiteral("فشل حذف التصنيف"),
                              QStringLiteral("إضافة تصنيف مصروف"),
                              QStringLiteral("تعديل تصنيف مصروف"),
                              QStringLiteral("بيانات التصنيف"),
                              QStringLiteral("بيانات التصنيف"),
                              QString(),
                              QStringLiteral("اسم التصنيف"),
                              QString(),
                              QStringLiteral("الوصف (اختياري)"),
                              QStringLiteral("مفعل"),
                              QStringLiteral("فشل تحميل التصنيف")};
  return t;
}

// Same order of values as for the expenses. The leading true is the income flag, which switches
// the differences in failure texts, pull to refresh, card layout and form heading.
const CategoryTwin& CategoryTwin::incomeCategories() {
  static const CategoryTwin t{true,
                              QStringLiteral("/v1/store/income-categories"),
                              QStringLiteral("فئات الإيرادات"),
                              QStringLiteral("ابحث باسم الفئة..."),
                              QStringLiteral("لا توجد فئات إيرادات"),
                              QStringLiteral("فشل تحميل الفئات"),
                              QStringLiteral("هل تريد حذف فئة الإيراد؟"),
                              QStringLiteral("تم الحذف بنجاح"),
                              QStringLiteral("فشل الحذف"),
                              QStringLiteral("إضافة فئة إيراد"),
                              QStringLiteral("تعديل فئة إيراد"),
                              QStringLiteral("إضافة فئة إيراد جديدة"),
                              QStringLiteral("تعديل فئة الإيراد"),
                              QStringLiteral("اسم الفئة"),
                              QStringLiteral("مثال: مبيعات / خدمات / إيجارات ..."),
                              QStringLiteral("الوصف (اختياري)"),
                              QStringLiteral("وصف مختصر عن الفئة"),
                              QStringLiteral("مفعّل"),
                              QStringLiteral("فشل تحميل البيانات")};
  return t;
}

// ----- list ---------------------------------------------------------------------------------------

FinanceCategoriesScreen::FinanceCategoriesScreen(const CategoryTwin& twin, QWidget* parent) : QWidget(parent), m_twin(twin) {
  kit::ListConfig config;
  config.path = twin.path;
  config.recordsAlone = true;
  // Reads m_search when it is called, but that field is made further down. The first load
  // therefore has to wait for the end of the constructor.
  config.query = [this] {
    const QString q = m_search->text().trimmed();
    // A blank field sends no q at all; "  rent " sends q=rent.
    return q.isEmpty() ? QueryItems{} : QueryItems{{QStringLiteral("q"), q}};
  };
  config.rows = kit::rowsInDataOrPaginator();
  if (twin.income) config.failureFromBody = true;
  config.clearRowsOnRefusal = false;
  config.onRefusal = kit::Show::Notice;
  config.texts = {twin.listTitle, twin.empty, twin.loadRefused, twin.loadRefused};
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_page = new kit::ListPage(std::move(config), this);
  outer->addWidget(m_page);
  // The callback starts a reload, and the query above then picks up the field's current text, so
  // no separate copy of the search is kept.
  m_search = finance::searchInput(twin.searchHint, QStringLiteral("بحث"), [this] { _loadCategories(); },
                                  QStringLiteral("arrow_back"));
  auto* bar = new QVBoxLayout;
  bar->addWidget(m_search);
  m_page->addBar(finance::filterCard(bar));
  // Only the income list can be pulled to refresh.
  m_page->setPullToRefresh(twin.income);
  m_page->setCard([this](const Json& row, int) { return _categoryCard(row); }, 10);
  m_page->setAdd(QStringLiteral("إضافة"), [this] { _openForm(); });
  // Must stay last: the query needs m_search, and the rows need the card builder set above.
  _loadCategories();
}

bool FinanceCategoriesScreen::loading() const { return m_page->list()->loading(); }
const Json& FinanceCategoriesScreen::rows() const { return m_page->list()->rows(); }
void FinanceCategoriesScreen::_loadCategories() { m_page->reload(); }

QWidget* FinanceCategoriesScreen::_categoryCard(const Json& row) {
  const bool on = m_twin.active(json::at(row, "status"));
  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  // Income cards begin with a fixed category icon and show their status in a pill at the far end.
  // Expense cards have no pill, so here the leading badge itself carries the status.
  if (m_twin.income)
    line->addWidget(badge(QStringLiteral("category"), Palette::primary, Palette::tint(Palette::primary, 0.10)), 0, Qt::AlignTop);
  else {
    QLabel* status = on ? badge(QStringLiteral("check_circle"), Palette::primary, Palette::tint(Palette::primary, 0.10))
                        : badge(QStringLiteral("block"), Palette::danger, Palette::tint(Palette::danger, 0.10));
    status->setObjectName(QStringLiteral("statusBadge"));
    status->setProperty("active", on);
    line->addWidget(status, 0, Qt::AlignTop);
  }

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  QString name = json::text(json::at(row, "categoryName"));
  // A nameless income category shows a dash; an expense category's name is shown as it came.
  if (m_twin.income && name.isEmpty()) name = QStringLiteral("—");
  auto* nameLabel = plainLabel(name);
  nameLabel->setObjectName(QStringLiteral("cardName"));
  nameLabel->setFont(TextStyle::font(14.5, 800));
  // Ignored keeps a long name from widening the card, because the label's own width is left out of
  // the layout's sum.
  nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // one line, cut at the edge
  texts->addWidget(nameLabel);
  const QString description = json::text(json::at(row, "description"));
  // A description of spaces only counts as blank for an expense and shows the dash, while for an
  // income category it is shown as it is.
  const bool blank = m_twin.income ? description.isEmpty() : description.trimmed().isEmpty();
  auto* descriptionLabel = plainLabel(blank ? QStringLiteral("—") : description);
  descriptionLabel->setWordWrap(true);
  // Room for two lines and 4 spare pixels: with a line spacing of 18 that is 40. Longer text is
  // cut off.
  descriptionLabel->setMaximumHeight(descriptionLabel->fontMetrics().lineSpacing() * 2 + 4);
  descriptionLabel->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  texts->addWidget(descriptionLabel);
  line->addLayout(texts, 1);

  // The menu actions run after this call, when the row may be gone from the list, so they hold a
  // copy of the id.
  const Json id = json::at(row, "id");
  QWidget* menu = kit::optionsButton(
      this, {{QStringLiteral("تعديل"), QStringLiteral("edit"), Palette::information, [this, id] { _openForm(kit::idOf(id)); }},
             {QStringLiteral("حذف"), QStringLiteral("delete"), Palette::danger, [this, id] { _deleteCategory(id); }}});
  if (m_twin.income) {
    auto* end = new QVBoxLayout;
    end->setSpacing(4);
    QLabel* status = on ? finance::pill(QStringLiteral("مفعل"), Palette::success) : finance::pill(QStringLiteral("موقف"), Palette::danger);
    // Replaces the pill's own style for an inactive category: text and border in the danger colour
    // on a light warning fill.
    if (!on)
      status->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1; border-radius: 11px; padding: 2px 10px; }")
                                .arg(Palette::css(Palette::danger), Palette::css(Palette::tint(Palette::warning, 0.25))));
    status->setObjectName(QStringLiteral("statusPill"));
    end->addWidget(status, 0, Qt::AlignHCenter);
    menu->setToolTip(QStringLiteral("إجراءات"));
    // In an income card the menu sits under the pill in one narrow column; in an expense card it
    // stands alone at the end of the line.
    end->addWidget(menu, 0, Qt::AlignHCenter);
    line->addLayout(end);
  } else {
    line->addWidget(menu, 0, Qt::AlignTop);
  }
  QFrame* card = glassCard(line, std::nullopt, QMargins(12, 12, 12, 12), 14);
  const std::optional<qint64> rowId = kit::idOf(id);
  // A tap anywhere on the card does the same as the menu's edit entry.
  finance::onClick(card, [this, rowId] { _openForm(rowId); });
  // Its tap and menu take no press while a write to the category is out (a delete, an edit).
  kit::holdWhileWriting(card, m_page, row);
  return card;
}

// Without an id, as from the add button, the form starts a new category; with one it edits that
// category. Both forms share the FormHost base, so the page opens them the same way.
QCoro::Task<> FinanceCategoriesScreen::_openForm(std::optional<qint64> id) {
  kit::FormHost* form = nullptr;
  if (m_twin.income) form = new IncomeCategoryFormScreen(id);
  else form = new ExpenseCategoryFormScreen(id);
  QCoro::Task<bool> opened = m_page->openForm(this, form);
  co_await opened;
}

// The id is taken by value because the coroutine outlives the menu action that started it; a
// reference could dangle while the question is open or the request is out.
QCoro::Task<> FinanceCategoriesScreen::_deleteCategory(Json id) {
  kit::Question question{m_twin.deleteQuestion};
  kit::ActTexts texts{m_twin.deleted, m_twin.deleteRefused, QStringLiteral("خطأ أثناء الحذف")};
  // The two kinds take their messages from opposite places: expenses may use the answer's message
  // on success, income categories the answer's body on failure.
  texts.doneFromMessage = !m_twin.income;
  texts.failedFromBody = m_twin.income;
  // Taken out in place: a further page still out stays valid and is appended as usual.
  auto takeOut = [this, id] { m_page->list()->removeRows([&id](const Json& row) { return json::at(row, "id") == id; }); };
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(this, m_page, m_twin.path, id, std::move(question), std::move(texts), std::move(takeOut));
  co_await deleting;
}

// ----- form ---------------------------------------------------------------------------------------

namespace {
// The title depends on whether an id was given, which is why the constructor passes id.has_value()
// before any member is set.
kit::FormTexts categoriesFormTexts(const CategoryTwin& twin, bool editing) {
  kit::FormTexts t;
  t.title = editing ? twin.formTitleEdit : twin.formTitleNew;
  t.notices = {QStringLiteral("تم الحفظ بنجاح"), QStringLiteral("فشل الحفظ"), QStringLiteral("خطأ أثناء الحفظ")};
  t.notices.doneFromMessage = !twin.income;
  t.loadFailed = twin.editLoadFailed;
  return t;
}
}  // namespace

FinanceCategoryFormScreen::FinanceCategoryFormScreen(const CategoryTwin& twin, std::optional<qint64> id, QWidget* parent)
    : FormHost(Shown::Page, categoriesFormTexts(twin, id.has_value()), parent), m_twin(twin), m_id(id) {
  auto* card = new QVBoxLayout;
  card->setSpacing(12);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(10);
  if (twin.income) heading->addWidget(badge(QStringLiteral("category"), Palette::primary, Palette::tint(Palette::primary, 0.12)));
  auto* title = plainLabel(id ? twin.headingEdit : twin.headingNew);
  title->setObjectName(QStringLiteral("cardHeading"));
  title->setFont(TextStyle::font(15, 800));
  heading->addWidget(title, 1);
  card->addLayout(heading);

  // A kind without a label of its own shows the hint as the label too, so the field is not left
  // without a caption.
  m_name = new LabeledField(twin.nameLabel.isEmpty() ? twin.nameHint : twin.nameLabel, LabeledField::Fill::Page);
  m_name->edit()->setObjectName(QStringLiteral("categoryName"));
  m_name->edit()->setPlaceholderText(twin.nameHint);
  if (twin.income) m_name->edit()->addAction(appIcon(QStringLiteral("local_offer"), Palette::muted), QLineEdit::LeadingPosition);
  // The name is the only input that must be filled; validate() runs just this check.
  m_name->setValidator(&LabeledField::required);
  card->addWidget(m_name);

  auto* descriptionCaption = plainLabel(twin.income ? twin.descriptionLabel : QStringLiteral("الوصف (اختياري)"));
  descriptionCaption->setFont(TextStyle::font(13, 700));
  card->addWidget(descriptionCaption);
  m_description = new QPlainTextEdit;
  m_description->setObjectName(QStringLiteral("description"));
  m_description->setPlaceholderText(twin.descriptionHint);
  m_description->setTabChangesFocus(true);
  m_description->setFixedHeight(84);
  m_description->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 4px 8px; }")
                                   .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  card->addWidget(m_description);

  m_active = new SwitchRow(twin.switchLabel);
  m_active->setObjectName(QStringLiteral("activeSwitch"));
  // A new category starts active. In an edit loadRecord() sets the switch to the stored status.
  m_active->setOn(true);
  card->addWidget(m_active);
  fields()->addWidget(glassCard(card, std::nullopt, QMargins(14, 14, 14, 14), 14));
  serverField(QStringLiteral("categoryName"), m_name);
}

QCoro::Task<bool> FinanceCategoryFormScreen::loadRecord() {
  // A new category has nothing to load, so the blank form counts as ready at once.
  if (!m_id) co_return true;
  QPointer<FinanceCategoryFormScreen> self(this);
  const QString path = m_twin.path + QLatin1Char('/') + QString::number(*m_id);
  QCoro::Task<ApiResult> request = ApiClient::getClient()->get(path);
  const ApiResult result = co_await request;
  // The form can be closed while the request is out; after that m_twin and the inputs must not be
  // touched.
  if (!self) co_return false;
  // A failed request shows the fixed text, while an answer that reports a refusal, below, may show
  // its own message.
  if (!result.ok()) {
    showToast(this, m_twin.editLoadFailed, false);
    co_return false;
  }
  const Json& body = result.response().body;
  if (!envelope::statusTrue(body)) {
    showToast(this, envelope::messageOr(body, m_twin.editLoadFailed), false);
    co_return false;  // an update of blanks would overwrite the stored category
  }
  // An answer without the record is no record: a form of blanks saved over it would wipe it. So
  // is an object without this category's id (`{}` included).
  const Json& data = json::at(body, "data");
  // m_id is set at this point, so an answer without an id differs from it and is refused. With 12
  // asked for, a record with id 13 is refused as well.
  if (!data.is_object() || kit::idOf(json::at(data, "id")) != m_id) {
    showToast(this, m_twin.editLoadFailed, false);
    co_return false;
  }
  // Recorded under the same path that an edit is later written to.
  kit::sawRecord(path, &data);
  showsRecord(data);
  m_name->setText(json::text(json::at(data, "categoryName")));
  m_description->setPlainText(json::text(json::at(data, "description")));
  m_active->setOn(m_twin.active(json::at(data, "status")));
  co_return true;
}

bool FinanceCategoryFormScreen::validate() { return m_name->validate(); }

// Name and description are trimmed and the switch goes out as 1 or 0. The fields are sent even
// when empty, so clearing the description really clears it.
std::optional<ApiRequest> FinanceCategoryFormScreen::saveRequest() {
  Json body = Json::object();
  body["categoryName"] = m_name->text().trimmed().toStdString();
  body["description"] = m_description->toPlainText().trimmed().toStdString();
  body["status"] = lenient::flagAsOneOrZero(m_active->isOn());
  // An edit goes by PUT to the category's own path, for instance the list path followed by /12. A
  // new category goes by POST to the list path.
  if (m_id) return kit::request("PUT", m_twin.path + QLatin1Char('/') + QString::number(*m_id), body);
  return kit::request("POST", m_twin.path, body);
}

kit::FormHost::SavedList FinanceCategoryFormScreen::savedList(const ApiRequest& sent) const {
  // The list comes whole; a category is read alone too.
  SavedList list = FormHost::savedList(sent);
  // Added to the list that the base class works out, with the same base path that loadRecord()
  // extends by the id to read one category.
  list.recordsAt = m_twin.path;
  return list;
}
