/*
 * Shows the store's questions as cards and lets the user search, switch, delete, add and edit
 * them. The page built in the FaqsScreen constructor holds the rows; _fetchFaqs() reloads it with
 * the current search text, and the switch and delete actions take that same reload as their
 * callback. _faqCard() gives each action its own copy of the row, from which the request is built.
 * FaqForm edits one question: it fills its fields from a record if it has one, mirrors the answer
 * into the preview, and builds a PUT or a POST from the fields.
 */
#include "features/store/faqs_screen.h"

#include "ui/bidi_text.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/not_false.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"
#include "features/store/content_preview.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {
KESTROVA_REGISTER_SCREEN("faqs", [] { return new FaqsScreen; });
const QString kFaqsPath = QStringLiteral("/v1/store/faqs");

// Plain text on at most `lines` lines, the last one cut with an ellipsis.
class ClampedText final : public QWidget {
 public:
  ClampedText(const QString& text, int lines) : m_text(text), m_lines(lines) {
    setObjectName(QStringLiteral("faqAnswer"));
    // The width is ignored so that a long answer cannot widen the card; the layout gives the width
    // and heightForWidth() answers with the height.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(40);
  }
  bool hasHeightForWidth() const override { return true; }
  // Measures with the same layoutLines() that paintEvent() draws from, so the height fits the
  // painted lines. At a line spacing of 18, two lines give 36; an empty text still keeps one line,
  // 18.
  int heightForWidth(int w) const override { return qMax(1, int(layoutLines(w).size())) * fontMetrics().lineSpacing(); }
  // Before the first layout there may be no width yet, so the height is then worked out for 200.
  QSize sizeHint() const override { return {200, heightForWidth(width() > 0 ? width() : 200)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(Palette::muted);
    const QFontMetrics fm = fontMetrics();
    const QList<QString> lines = layoutLines(width());
    int y = 0;
    for (const QString& l : lines) {
      drawBidiText(&p, QRect(0, y, width(), fm.lineSpacing()), int(Qt::AlignLeading | Qt::AlignVCenter), l);
      y += fm.lineSpacing();
    }
  }

 private:
  // Breaks the text into at most m_lines strings for the given width. An empty text or a width of
  // zero or less gives no lines, which heightForWidth() raises to one.
  QList<QString> layoutLines(int width) const {
    QList<QString> out;
    if (m_text.isEmpty() || width <= 0) return out;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    // The base direction comes from the widget, so an Arabic page breaks and orders mixed text
    // from right to left.
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    for (int i = 0; i < m_lines; ++i) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      // The width has to be set before textLength() is read: it is what decides how much text the
      // line takes.
      line.setLineWidth(width);
      const int start = line.textStart();
      // Text is left over after the last permitted line. With two lines and 100 characters, a
      // second line starting at 40 and holding 38 ends at 78, so everything from 40 on is handed
      // to elidedText(), which cuts it to the width and adds the ellipsis. Passing only the 38
      // that fit would hide that more follows. simplified() turns line breaks in the rest into
      // spaces, since it is drawn as one line.
      if (i == m_lines - 1 && start + line.textLength() < m_text.size())
        out.append(fontMetrics().elidedText(m_text.mid(start).simplified(), Qt::ElideRight, width));
      else
        out.append(m_text.mid(start, line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
  }
  QString m_text;
  int m_lines;
};

QLabel* faqsCaption(const QString& text) {
  auto* label = plainLabel(text);
  label->setFont(TextStyle::font(13, 700));
  return label;
}
}  // namespace

FaqsScreen::FaqsScreen(QWidget* parent) : QWidget(parent) {
  kit::ListConfig config;
  config.path = kFaqsPath;
  // `q` always goes, exactly as the search field shows it.
  config.query = [this] { return QueryItems{{QStringLiteral("q"), m_search ? m_search->text() : QString()}}; };
  kit::keepRowsOnRefusal(config);
  config.texts = {QStringLiteral("الأسئلة الشائعة"), QStringLiteral("لا توجد أسئلة شائعة"),
                  QStringLiteral("فشل تحميل الأسئلة الشائعة"), QStringLiteral("فشل تحميل الأسئلة الشائعة")};
  // The query callback can run before m_search exists, because the field is created further down;
  // it then sends an empty `q`.
  m_page = kit::fillWithListPage(this, std::move(config));
  // A header strip: no refresh action and no pull; the search field drives every load.
  if (auto* refresh = m_page->findChild<QAbstractButton*>(QStringLiteral("refreshAction"))) refresh->hide();
  m_page->setPullToRefresh(false);
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("searchField"));
  m_search->setPlaceholderText(QStringLiteral("ابحث في الأسئلة..."));
  m_search->setAccessibleName(QStringLiteral("ابحث في الأسئلة..."));
  m_search->setMinimumHeight(40);
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  // textChanged also fires when code sets the text, so filling the field from elsewhere reloads
  // the list too.
  connect(m_search, &QLineEdit::textChanged, this, [this] { _fetchFaqs(); });
  m_page->addBar(m_search);
  m_page->setCard([this](const Json& row, int) { return _faqCard(row); });
  m_page->setAdd(QStringLiteral("سؤال جديد"), [this] { _openForm(); });
  // The first load comes last, once the search field and the card builder are in place. Creating
  // an empty field emits no textChanged, so the connection above does not start it.
  _fetchFaqs();
}

bool FaqsScreen::loading() const { return m_page->list()->loading(); }
const Json& FaqsScreen::rows() const { return m_page->list()->rows(); }
void FaqsScreen::_fetchFaqs() { m_page->reload(); }

// The tag pattern also spans line breaks, and a `<` with no later `>` stays as text.
// "<b>Yes</b>&nbsp;now" becomes " Yes  now" and then "Yes  now": spaces inside are not merged.
// Other entities, such as "&amp;", are left as written.
QString FaqsScreen::_stripHtml(const QString& html) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString text = html;
  text.replace(tag, QStringLiteral(" "));
  text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  return text.trimmed();
}

QWidget* FaqsScreen::_faqCard(const Json& faq) {
  auto* layout = new QHBoxLayout;
  layout->setSpacing(12);
  auto* mark = new QLabel;
  mark->setPixmap(appIconPixmap(QStringLiteral("quiz"), 24, Palette::primary));
  layout->addWidget(mark, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* question = plainLabel(json::text(json::at(faq, "question")));
  question->setObjectName(QStringLiteral("cardName"));
  question->setFont(TextStyle::font(14.5, 900));
  question->setWordWrap(true);
  column->addWidget(question);
  column->addWidget(new ClampedText(_stripHtml(json::text(json::at(faq, "answer"))), 2));
  layout->addLayout(column, 1);

  // The handlers below run long after this call, when the `faq` reference may be gone, so each
  // captures this copy.
  const Json record = faq;
  auto* toggle = new ToggleSwitch;
  toggle->setObjectName(QStringLiteral("activeSwitch"));
  toggle->setChecked(lenient::flag(json::at(faq, "status")));
  connect(toggle, &ToggleSwitch::clicked, this, [this, toggle, record](bool on) {
    // Putting the switch back must not emit its signals again, or listeners would take it for
    // another change.
    const QSignalBlocker block(toggle);
    toggle->setChecked(!on);  // shows the server's state after the reload
    _toggle(record);
  });
  layout->addWidget(toggle, 0, Qt::AlignTop);
  QList<kit::MenuEntry> entries;
  entries.append({QStringLiteral("تعديل"), QStringLiteral("edit"), Palette::information, [this, record] { _openForm(record); }});
  entries.append({QStringLiteral("حذف"), QStringLiteral("delete"), Palette::danger, [this, record] { _deleteFaq(record); }});
  layout->addWidget(kit::optionsButton(this, entries), 0, Qt::AlignTop);
  QWidget* card = glassCard(layout);
  // Its switch and menu take no press while a write to the question is out.
  kit::holdWhileWriting(card, m_page, record);
  return card;
}

// The record is taken by value: the coroutine keeps its own copy while it waits, even if the card
// and the handler that started it are destroyed meanwhile.
QCoro::Task<> FaqsScreen::_toggle(Json faq) {
  // The request has no body. It names no target state, which is why the wanted one is worked out
  // separately below.
  std::optional<ApiRequest> request = kit::recordRequest("PATCH", kFaqsPath, faq, std::nullopt, QStringLiteral("/toggle"));
  kit::ActTexts texts{QString(), QStringLiteral("فشل تحديث الحالة"), QStringLiteral("فشل تحديث الحالة")};
  texts.success = kit::Success::NotFalse;
  // The server flips what it holds: the press meant the opposite of what the card showed.
  const bool wanted = !lenient::flag(json::at(faq, "status"));
  QCoro::Task<kit::ActResult> switching = kit::switchRow(m_page, m_page, std::move(request), faq, QStringLiteral("status"), wanted,
                                                         std::move(texts), [this] { _fetchFaqs(); });
  co_await switching;
}

// The question, the texts and the reload all go to kit::confirmDelete(), so no request is built
// here. The record is by value for the same reason as in _toggle().
QCoro::Task<> FaqsScreen::_deleteFaq(Json faq) {
  kit::Question question{QStringLiteral("هل تريد حذف هذا السؤال؟")};
  kit::ActTexts texts{QStringLiteral("تم الحذف بنجاح"), QStringLiteral("فشل الحذف"), QStringLiteral("فشل الحذف")};
  texts.success = kit::Success::NotFalse;
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(m_page, m_page, kFaqsPath, std::move(faq), std::move(question), std::move(texts),
                         [this] { _fetchFaqs(); });
  co_await deleting;
}

// Without a record the form opens empty and will add a question; with one it edits that question.
// The record is moved on into the form, so `faq` must not be read after this call.
QCoro::Task<> FaqsScreen::_openForm(std::optional<Json> faq) {
  QCoro::Task<bool> opened =
      m_page->openForm(this, std::move(faq), [](std::optional<Json> record) { return new FaqForm(std::move(record)); });
  co_await opened;
}

// ---- the dialog ----

namespace {
// Only the title and the success notice depend on `editing`; both failure texts are the same for
// adding and updating.
kit::FormTexts faqsFormTexts(bool editing) {
  kit::FormTexts t;
  t.title = editing ? QStringLiteral("تعديل السؤال") : QStringLiteral("إضافة سؤال جديد");
  t.notices = {editing ? QStringLiteral("تم التحديث بنجاح") : QStringLiteral("تمت الإضافة بنجاح"), QStringLiteral("فشل الحفظ"),
               QStringLiteral("فشل الحفظ")};
  t.notices.success = kit::Success::NotFalse;
  return t;
}
}  // namespace

// The base is initialised before m_faq, so has_value() is read before the record is moved. The
// body must use m_faq, since `faq` has been moved from by then.
FaqForm::FaqForm(std::optional<Json> faq, QWidget* parent)
    : FormHost(Shown::Dialog, faqsFormTexts(faq.has_value()), parent), m_faq(std::move(faq)) {
  m_question = new LabeledField(QStringLiteral("السؤال"), LabeledField::Fill::Page);
  m_question->edit()->setObjectName(QStringLiteral("السؤال"));
  m_question->setValidator(&LabeledField::required);  // spaces alone are no question
  fields()->addWidget(m_question);

  auto* answerBox = new QWidget;
  auto* answerColumn = new QVBoxLayout(answerBox);
  answerColumn->setContentsMargins(0, 0, 0, 0);
  answerColumn->setSpacing(6);
  answerColumn->addWidget(faqsCaption(QStringLiteral("الإجابة (HTML مدعوم)")));
  m_answer = new QPlainTextEdit;
  m_answer->setObjectName(QStringLiteral("answerField"));
  m_answer->setPlaceholderText(QStringLiteral("يمكنك استخدام <b> , <ul> , <br> ..."));
  // Tab leaves the field instead of typing a tab character, so the form can be walked through by
  // keyboard.
  m_answer->setTabChangesFocus(true);
  const int line = m_answer->fontMetrics().lineSpacing();
  // The box grows from four text lines to eight and scrolls beyond that: at a line spacing of 18
  // the limits are 92 and 164.
  m_answer->setMinimumHeight(4 * line + 20);
  m_answer->setMaximumHeight(8 * line + 20);
  m_answer->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 4px 8px; }")
                              .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  answerColumn->addWidget(m_answer);
  fields()->addWidget(answerBox);

  auto* previewBox = new QWidget;
  auto* previewColumn = new QVBoxLayout(previewBox);
  previewColumn->setContentsMargins(0, 0, 0, 0);
  previewColumn->setSpacing(6);
  previewColumn->addWidget(faqsCaption(QStringLiteral("المعاينة")));
  m_preview = new ContentPreview(14);
  previewColumn->addWidget(m_preview);
  fields()->addWidget(previewBox);

  m_status = new SwitchRow(QStringLiteral("مفعل"));
  m_status->toggle()->setObjectName(QStringLiteral("formStatus"));
  fields()->addWidget(m_status);

  if (m_faq) {
    m_question->setText(json::text(json::at(*m_faq, "question")));
    m_answer->setPlainText(json::text(json::at(*m_faq, "answer")));
    m_status->setOn(lenient::flag(json::at(*m_faq, "status")));
  }
  // The text is set before the signal is connected, so the preview needs this one call to start
  // with the record's answer. Without it an edited answer would show no preview until the first
  // keystroke.
  m_preview->setContent(m_answer->toPlainText());
  connect(m_answer, &QPlainTextEdit::textChanged, this, [this] { m_preview->setContent(m_answer->toPlainText()); });
  setMinimumWidth(360);
  serverField(QStringLiteral("question"), m_question);
  // The list searches it by its question: a saved record is looked for there, not in the whole list.
  searchedBy(QStringLiteral("q"), QStringLiteral("question"));
  if (m_faq) showsRecord(*m_faq);
}

bool FaqForm::validate() { return m_question->validate(); }

// The question is trimmed, the answer goes exactly as typed with its HTML, and both are converted
// to UTF-8. The stored record decides the route: PUT for that record, or POST to the collection
// for a new one. The result is optional because kit::recordRequest() may give none.
std::optional<ApiRequest> FaqForm::saveRequest() {
  Json body = Json::object();
  body["question"] = m_question->text().trimmed().toStdString();
  body["answer"] = m_answer->toPlainText().toStdString();
  body["status"] = lenient::flagAsOneOrZero(m_status->isOn());
  if (m_faq) return kit::recordRequest("PUT", kFaqsPath, *m_faq, body);
  return kit::request("POST", kFaqsPath, body);
}
