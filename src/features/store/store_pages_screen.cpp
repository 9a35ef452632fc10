/*
 * Lists the store's content pages and holds the sheet that creates or edits one. Each card works
 * on its own copy of the row: its switch and delete go through the shared content helpers and lead
 * back to _fetchPages(), while edit opens the sheet with that copy. In the sheet two inputs drive
 * others: the title fills the slug until the user types one, and the HTML source feeds the
 * preview. The inputs are filled before those connections are made, so opening a record changes
 * nothing in it.
 */
#include "features/store/store_pages_screen.h"

#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"
#include "features/store/content_list.h"
#include "features/store/content_preview.h"
#include "features/store/store_search.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
KESTROVA_REGISTER_SCREEN("pages", [] { return new StorePagesScreen; });
const QString kStorePagesPath = QStringLiteral("/v1/store/pages");
}  // namespace

StorePagesScreen::StorePagesScreen(QWidget* parent) : QWidget(parent) {
  // m_search is passed by address so that the helper can set it while it builds the page.
  m_page = content::contentPage(this, kStorePagesPath,
                                {QStringLiteral("صفحات المتجر"), QStringLiteral("لا توجد صفحات"),
                                 QStringLiteral("فشل تحميل الصفحات"), QStringLiteral("فشل تحميل الصفحات")},
                                &m_search, QStringLiteral("ابحث عن صفحة..."));
  m_page->setCard([this](const Json& row, int) { return _pageCard(row); });
  m_page->setAdd(QStringLiteral("صفحة جديدة"), [this] { _openForm(); });
  _fetchPages();
}

bool StorePagesScreen::loading() const { return m_page->list()->loading(); }
const Json& StorePagesScreen::rows() const { return m_page->list()->rows(); }
void StorePagesScreen::_fetchPages() { m_page->reload(); }

// The card and the toggle both read is_active through here, so the switch shown and the value
// being flipped agree on what counts as on.
bool StorePagesScreen::_isActiveValue(const Json& value) { return lenient::flag(value); }

QWidget* StorePagesScreen::_pageCard(const Json& page) {
  auto* layout = new QHBoxLayout;
  layout->setSpacing(12);
  layout->addWidget(kit::iconSquare(QStringLiteral("web")));
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* title = new ElidedLabel(json::text(json::at(page, "title")), TextStyle::font(14.5, 900), Palette::text);
  title->setObjectName(QStringLiteral("cardName"));
  column->addWidget(title);
  auto* slug = new ElidedLabel(json::text(json::at(page, "slug")), TextStyle::font(12.5, 500), Palette::muted);
  slug->setObjectName(QStringLiteral("pageSlug"));
  column->addWidget(slug);
  layout->addLayout(column, 1);

  // The button actions outlive this call, and a reload may replace the rows, so they hold a copy
  // and not the reference.
  const Json record = page;
  content::addRecordButtons(
      layout, this, _isActiveValue(json::at(page, "is_active")), [this, record] { _toggleActive(record); },
      [this, record] { _openForm(record); }, [this, record] { _deletePage(record); });
  QWidget* card = glassCard(layout);
  // Its switch, edit and delete take no press while a write to the page is out.
  kit::holdWhileWriting(card, m_page, page);
  return card;
}

// The row is taken by value because the coroutine goes on after its caller has returned; a
// reference could be left dangling while the request is out.
QCoro::Task<> StorePagesScreen::_toggleActive(Json page) {
  QCoro::Task<> switching = content::toggleRecord(m_page, kStorePagesPath, std::move(page), QStringLiteral("is_active"),
                                                  QStringLiteral("فشل تحديث الحالة"), [this] { _fetchPages(); },
                                                  [](const Json& value) { return _isActiveValue(value); });
  co_await switching;
}

QCoro::Task<> StorePagesScreen::_deletePage(Json page) {
  QPointer<StorePagesScreen> self(this);
  kit::Question question{QStringLiteral("هل تريد حذف هذه الصفحة؟"), QStringLiteral("تأكيد الحذف"), QStringLiteral("حذف")};
  kit::ActTexts texts{QStringLiteral("تم الحذف"), QStringLiteral("فشل الحذف"), QStringLiteral("فشل الحذف")};
  const bool done = co_await content::deleteRecord(m_page, kStorePagesPath, std::move(page), std::move(question), std::move(texts));
  // Reloads only after a delete that went through, and only if the screen still exists once the
  // question and the request are over.
  if (done && self) _fetchPages();
}

QCoro::Task<> StorePagesScreen::_openForm(std::optional<Json> page) {
  // The form factory captures nothing: unlike the staff sheet, this one needs no data from its
  // screen.
  QCoro::Task<bool> opened = m_page->openForm(
      this, std::move(page), [](std::optional<Json> record) { return new StorePageForm(std::move(record)); });
  co_await opened;
}

// ---- the sheet ----

namespace {
kit::FormTexts storePagesFormTexts(bool editing) {
  kit::FormTexts t;
  t.title = editing ? QStringLiteral("تعديل الصفحة") : QStringLiteral("إنشاء صفحة جديدة");
  t.notices = {editing ? QStringLiteral("تم تحديث الصفحة") : QStringLiteral("تمت إضافة الصفحة"), QStringLiteral("فشل الحفظ"),
               QStringLiteral("فشل الحفظ")};
  t.notices.success = kit::Success::NotFalse;
  return t;
}
}  // namespace

// In this class m_page is the record being edited, empty for a new page; in StorePagesScreen the
// same name is the list page.
StorePageForm::StorePageForm(std::optional<Json> page, QWidget* parent)
    : FormHost(Shown::Sheet, storePagesFormTexts(page.has_value()), parent), m_page(std::move(page)) {
  setWindowTitle(m_page ? QStringLiteral("تعديل الصفحة") : QStringLiteral("إنشاء صفحة جديدة"));
  m_title = new LabeledField(QStringLiteral("العنوان"), LabeledField::Fill::Page);
  m_title->edit()->setObjectName(QStringLiteral("العنوان"));
  m_title->edit()->setPlaceholderText(QStringLiteral("مثال: من نحن"));
  m_title->setValidator(&LabeledField::required);
  fields()->addWidget(m_title);
  m_slug = new LabeledField(QStringLiteral("Slug (رابط مخصص)"), LabeledField::Fill::Page);
  m_slug->edit()->setObjectName(QStringLiteral("slugField"));
  m_slug->edit()->setPlaceholderText(QStringLiteral("about-us"));
  fields()->addWidget(m_slug);

  m_content = new QPlainTextEdit;
  m_content->setObjectName(QStringLiteral("contentField"));
  m_content->setPlaceholderText(QStringLiteral("<p>اكتب محتوى الصفحة...</p>"));
  // Tab moves on to the next input instead of putting a tab character into the text.
  m_content->setTabChangesFocus(true);
  // The page's HTML source: its tags read left to right, as in any code editor.
  m_content->setLayoutDirection(Qt::LeftToRight);
  // The limits follow the font: with a line spacing of 16 the box is at least 84 and at most 212
  // pixels high, about 4 to 12 lines plus 20 pixels.
  const int line = m_content->fontMetrics().lineSpacing();
  m_content->setMinimumHeight(4 * line + 20);
  m_content->setMaximumHeight(12 * line + 20);
  m_content->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 4px 8px; }")
                               .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  fields()->addWidget(captionedBox(QStringLiteral("المحتوى (يدعم HTML)"), m_content));
  m_preview = new ContentPreview;
  fields()->addWidget(captionedBox(QStringLiteral("معاينة المحتوى"), m_preview));

  m_active = new SwitchRow(QStringLiteral("مفعل"));
  m_active->toggle()->setObjectName(QStringLiteral("formActive"));
  fields()->addWidget(m_active);
  m_inProduct = new SwitchRow(QStringLiteral("إظهار داخل صفحة المنتج"));
  m_inProduct->toggle()->setObjectName(QStringLiteral("formInProduct"));
  fields()->addWidget(m_inProduct);

  // Has to stay above the connections below. Were the title connected already, setting it here
  // would fill the still empty slug, and a record saved without a slug would show one.
  if (m_page) {
    m_title->setText(json::text(json::at(*m_page, "title")));
    m_slug->setText(json::text(json::at(*m_page, "slug")));
    m_content->setPlainText(json::text(json::at(*m_page, "content")));
    m_active->setOn(lenient::flag(json::at(*m_page, "is_active")));
    m_inProduct->setOn(lenient::flag(json::at(*m_page, "show_in_product")));
  }
  // True for a new page and for a record with a blank slug; a slug that came with the record is
  // not overwritten by a title change.
  m_slugFollows = m_slug->text().trimmed().isEmpty();
  // The first preview is set by hand, since the content's change signal is not connected yet.
  m_preview->setContent(m_content->toPlainText());

  // The slug follows the title while it was blank or filled from it; a typed slug stays.
  connect(m_title->edit(), &QLineEdit::textChanged, this, [this](const QString& title) {
    if (m_slugFollows || m_slug->text().trimmed().isEmpty()) {
      // Set again here so that the slug keeps following on the next keystroke, when it is no
      // longer blank.
      m_slugFollows = true;
      m_slug->setText(slugFrom(title));
    }
  });
  // textEdited fires for the user's typing but not for text set from code, so filling the slug
  // from the title doesn't end the following. Typing "about" ends it; emptying the field starts it
  // again with the next title change.
  connect(m_slug->edit(), &QLineEdit::textEdited, this, [this](const QString& text) { m_slugFollows = text.trimmed().isEmpty(); });
  connect(m_content, &QPlainTextEdit::textChanged, this, [this] { m_preview->setContent(m_content->toPlainText()); });
  serverField(QStringLiteral("title"), m_title);
  // The list searches it by its title: a saved record is looked for there, not in the whole list.
  searchedBy(QStringLiteral("q"), QStringLiteral("title"));
  serverField(QStringLiteral("slug"), m_slug);
  if (m_page) showsRecord(*m_page);
}

// Trims, turns each space into a hyphen and lowercases: " About Us " gives "about-us". Two spaces
// in a row give two hyphens, and other characters stay as they are.
QString StorePageForm::slugFrom(const QString& title) {
  QString slug = title.trimmed();
  slug.replace(QLatin1Char(' '), QLatin1Char('-'));
  return slug.toLower();
}

// Only the title is required; a blank slug passes and is sent as an empty string.
bool StorePageForm::validate() { return m_title->validate(); }

std::optional<ApiRequest> StorePageForm::saveRequest() {
  Json body = Json::object();
  body["title"] = m_title->text().trimmed().toStdString();
  body["slug"] = m_slug->text().trimmed().toStdString();
  // Sent exactly as typed, untrimmed, unlike the title and slug.
  body["content"] = m_content->toPlainText().toStdString();
  body["is_active"] = lenient::flagAsOneOrZero(m_active->isOn());
  body["show_in_product"] = lenient::flagAsOneOrZero(m_inProduct->isOn());
  // An edited page goes out as a PUT made from its record, a new one as a POST; both carry the
  // same five values.
  if (m_page) return kit::recordRequest("PUT", kStorePagesPath, *m_page, body);
  return kit::request("POST", kStorePagesPath, body);
}
