/*
 * Shows the store's payment methods as cards with a search in the title bar, and lets the user
 * add, edit, switch on or off and delete them. A row's JSON goes to the sheet form, where
 * methodShown() turns it into input values; on the way back methodForm() writes the fields, both
 * for a real save and for writeOf(), which rebuilds a save from a record. validate() has to run
 * before saveRequest(), because it stores the parsed settings the request sends. On the screen,
 * m_term is what the list query sends, and it is brought in line with the search box before a
 * reload.
 */
#include "features/finance/payment_methods_screen.h"

#include "features/finance/finance_records.h"
#include "features/finance/finance_widgets.h"
#include "features/shell/shell_registry.h"
#include "platform/image_picker.h"
#include "ui/page_parts.h"
#include "ui/flow_layout.h"
#include "ui/bidi_text.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/not_false.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"
#include "ui/result_relay.h"

#include <QAction>
#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A fee stored as the text "null" is no fee: the field starts empty and an untouched save sends
// it back empty.
Json paymentMethodFee(const Json& record, const char* key) {
  // The comparison ignores case and outer spaces, so " NULL " counts as no fee too. Other values
  // pass through unchanged: a number stays a number and "2.5" stays text.
  const Json& value = json::at(record, key);
  if (json::text(value).trimmed().compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return Json();
  return value;
}

// A method as the form's inputs show it, read one way for the load and for what the server holds
// at a save: a missing or null flag is off, a fee held as "null" empty, the settings as JSON text.
struct MethodShown {
  QString name;
  QString type;
  QString gateway;
  Json percent;
  Json fixed;
  QString config;
  bool active = false;
};

// Without a method an empty object stands in for the record, so the same reads serve both cases.
// Only the type needs a choice: a new method starts as "cash", while an existing one keeps the
// type it came with instead of silently becoming cash.
MethodShown methodShown(const std::optional<Json>& method) {
  const Json record = method.value_or(Json::object());
  MethodShown shown;
  shown.name = json::text(json::at(record, "name"));
  shown.type = method ? json::text(json::at(record, "type")) : QStringLiteral("cash");
  shown.gateway = json::text(json::at(record, "gateway"));
  shown.percent = paymentMethodFee(record, "fee_percent");
  shown.fixed = paymentMethodFee(record, "fee_fixed");
  const Json& config = json::at(record, "config");
  // A null config leaves the text empty, so the box does not show the word null; configOf() later
  // turns that empty text into an empty object.
  if (!config.is_null()) shown.config = QString::fromUtf8(json::dump(config));
  shown.active = lenient::flag(json::at(record, "is_active"));
  return shown;
}

// The settings text as the save sends it: empty is none; discarded when it is no JSON.
Json configOf(const QString& text) {
  // There are three outcomes: blank text gives {}, {"token":"x"} gives that object, and broken
  // text such as {"token" gives a discarded value. Callers must test is_discarded() before using
  // the result.
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return Json::object();
  return json::parse(trimmed.toUtf8());
}

// The save's values, in the order the server has always received them.
MultipartForm methodForm(const QString& name, const QString& type, const QString& gateway, const QString& percent,
                         const QString& fixed, bool active, const Json& config) {
  // saveRequest() and writeOf() both build their fields here, so a change to a key or a format
  // reaches both. The name is trimmed here, while the fees are expected in normalized form
  // already. Form fields are text, so the flag travels as "1" or "0".
  MultipartForm form;
  form.add(QStringLiteral("name"), name.trimmed());
  form.add(QStringLiteral("type"), type);
  form.add(QStringLiteral("gateway"), gateway);
  form.add(QStringLiteral("fee_percent"), percent);
  form.add(QStringLiteral("fee_fixed"), fixed);
  form.add(QStringLiteral("is_active"), active ? QStringLiteral("1") : QStringLiteral("0"));
  finance::addConfigFields(form, QStringLiteral("config"), config);
  return form;
}

// Ties the name "payment_methods" to a function that makes the screen; a renamed key has to be
// renamed wherever the screen is asked for.
KESTROVA_REGISTER_SCREEN("payment_methods", [] { return new PaymentMethodsScreen; });
// Serves the list, the create request and, with an id added, the requests on a single method.
const QString kPaymentMethodsPath = QStringLiteral("/v1/store/payment-methods");

QWidget* captioned(const QString& caption, QWidget* input) { return captionedBox(caption, input, 4); }

// Each entry pairs the text shown with the value sent, and the form reads the value back through
// currentData().
QComboBox* choices(const QString& name, const QList<QPair<QString, QString>>& entries, const QString& current) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  box->setAccessibleName(name);
  box->setMinimumHeight(40);
  for (const auto& [text, value] : entries) box->addItem(text, value);
  // findData() gives -1 for a value that is not listed. A type "wallet" would become a fourth
  // entry with "wallet" as both text and value, so saving the form without touching the box sends
  // "wallet" back.
  const int index = box->findData(current);
  if (index >= 0) {
    box->setCurrentIndex(index);
  } else {
    // A code this client does not list stays as it came.
    box->addItem(current, current);
    box->setCurrentIndex(box->count() - 1);
  }
  return box;
}

// As the label is also the object name, changing a label changes the name by which the input is
// found.
template <class Field = LabeledField>
Field* sheetField(const QString& label, const QString& hint) {
  auto* field = new Field(label, LabeledField::Fill::Page);
  field->edit()->setObjectName(label);
  field->edit()->setPlaceholderText(hint);
  return field;
}
}  // namespace

// ----- form ---------------------------------------------------------------------------------------

namespace {
kit::FormTexts paymentMethodsFormTexts(bool editing) {
  kit::FormTexts t;
  t.title = editing ? QStringLiteral("تعديل طريقة الدفع") : QStringLiteral("إضافة طريقة دفع");
  // The success notice tells an edit from an addition; the two failure notices share one text.
  t.notices = {editing ? QStringLiteral("تم التحديث بنجاح") : QStringLiteral("تمت الإضافة بنجاح"),
               QStringLiteral("حدث خطأ أثناء الحفظ"), QStringLiteral("حدث خطأ أثناء الحفظ")};
  // A 2xx answer with `"status": false` saved nothing: it is shown as the refusal it is.
  t.notices.success = kit::Success::NotFalse;
  return t;
}
}  // namespace

// The base class is initialised before m_method, so has_value() is read while the argument still
// holds the record. After the move only m_method may be read, as the body does.
PaymentMethodForm::PaymentMethodForm(std::optional<Json> method, QWidget* parent)
    : FormHost(Shown::Sheet, paymentMethodsFormTexts(method.has_value()), parent), m_method(std::move(method)) {
  setTitle(m_method ? QStringLiteral("تعديل طريقة الدفع") : QStringLiteral("إضافة طريقة دفع"));
  const Json record = m_method.value_or(Json::object());
  const MethodShown shown = methodShown(m_method);

  auto* column = new QVBoxLayout;
  column->setSpacing(12);

  // The picture box: the picked file, else the stored picture, else a card icon.
  m_box = new QWidget;
  m_box->setObjectName(QStringLiteral("pictureBox"));
  m_box->setFixedSize(190, 120);
  // Lets the style sheet paint the background and border on a plain widget.
  m_box->setAttribute(Qt::WA_StyledBackground, true);
  m_box->setStyleSheet(QStringLiteral("QWidget#pictureBox { background: white; border: 1px solid %1; border-radius: 12px; }")
                           .arg(Palette::css(Palette::border)));
  // 188 by 118 is the box's 190 by 120 less its one-pixel border on each side, and the radius 11
  // is the box's 12 less that pixel. showPicture() scales a picked file to the same 188 by 118, so
  // these sizes have to change together.
  m_stored = new NetworkImage(m_box);
  m_stored->setGeometry(1, 1, 188, 118);
  m_stored->setRounded(11);
  m_stored->setFallback(appIconPixmap(QStringLiteral("credit_card"), 36, Palette::muted));
  // Made after the stored picture, so it lies above it, and hidden until a file is picked.
  m_picked = new QLabel(m_box);
  m_picked->setGeometry(1, 1, 188, 118);
  m_picked->setAlignment(Qt::AlignCenter);
  m_picked->hide();
  auto* tag = new QLabel(m_box);
  tag->setObjectName(QStringLiteral("changePictureTag"));
  tag->setText(QStringLiteral("تغيير الصورة"));
  tag->setTextFormat(Qt::PlainText);
  tag->setFont(TextStyle::font(11, 700));
  tag->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 9px; padding: 2px 8px; }")
                         .arg(Palette::css(Palette::primary), Palette::css(Palette::tint(Palette::primary, 0.10)),
                              Palette::css(Palette::tint(Palette::primary, 0.25))));
  // The size has to be settled first, because the position uses the tag's height: a tag 20 high
  // goes to y = 120 - 8 - 20 = 92, eight pixels above the box's lower edge. Being made last, the
  // tag lies over both pictures.
  tag->adjustSize();
  tag->move(8, m_box->height() - 8 - tag->height());
  finance::onClick(m_box, [this] { pickImage(); });
  column->addWidget(m_box, 0, Qt::AlignHCenter);
  // Must be set before showPicture(), which loads this address when no file is picked.
  m_url = json::text(json::at(record, "image"));
  showPicture();

  m_name = sheetField(QStringLiteral("اسم طريقة الدفع"), QStringLiteral("مثل: نقداً / Visa / زين كاش"));
  m_name->setValidator(&LabeledField::required);
  m_name->setText(shown.name);
  column->addWidget(m_name);

  m_type = choices(QStringLiteral("النوع"),
                   {{QStringLiteral("Cash"), QStringLiteral("cash")},
                    {QStringLiteral("Card POS"), QStringLiteral("card")},
                    {QStringLiteral("Online Payment"), QStringLiteral("online")}},
                   shown.type);
  column->addWidget(captioned(QStringLiteral("النوع"), m_type));
  m_gateway = choices(QStringLiteral("بوابة الدفع (اختياري)"),
                      {{QStringLiteral("None"), QString()},
                       {QStringLiteral("QI"), QStringLiteral("qi")},
                       {QStringLiteral("ZainCash"), QStringLiteral("zaincash")},
                       {QStringLiteral("Stripe"), QStringLiteral("stripe")},
                       {QStringLiteral("Tap"), QStringLiteral("tap")}},
                      shown.gateway);
  column->addWidget(captioned(QStringLiteral("بوابة الدفع (اختياري)"), m_gateway));

  auto* fees = new QHBoxLayout;
  fees->setSpacing(12);
  m_percent = sheetField<NumberField>(QStringLiteral("نسبة العمولة %"), QStringLiteral("0"));
  // The percentage gets its own rule, while the fixed fee keeps the field's default. writeOf()
  // takes the rules from these two fields, so a rule changed here also changes how a record's fees
  // are normalized there.
  m_percent->setRule(NumberField::Rule::percent());
  m_percent->setNumber(shown.percent);
  m_fixed = sheetField<NumberField>(QStringLiteral("عمولة ثابتة"), QStringLiteral("0"));
  m_fixed->setNumber(shown.fixed);
  fees->addWidget(m_percent, 1);
  fees->addWidget(m_fixed, 1);
  column->addLayout(fees);

  m_config = new QPlainTextEdit;
  m_config->setObjectName(QStringLiteral("Config (JSON)"));
  // The field runs left to right for the JSON typed in it; its Arabic hint still reads from the right.
  m_config->setPlaceholderText(rightToLeftLine(QStringLiteral("مثال: {\"token\":\"...\"}")));
  m_config->setTabChangesFocus(true);
  m_config->setMinimumHeight(96);
  m_config->setMaximumHeight(180);
  m_config->setLayoutDirection(Qt::LeftToRight);
  m_config->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 4px 8px; }")
                              .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  m_config->setPlainText(shown.config);
  // What the loaded settings send until a save reads the field again.
  m_parsedConfig = configOf(shown.config);
  column->addWidget(captioned(QStringLiteral("Config (JSON)"), m_config));

  m_active = new SwitchRow(QStringLiteral("مفعل"));
  m_active->setObjectName(QStringLiteral("activeSwitch"));
  m_active->setOn(shown.active);
  column->addWidget(m_active);

  auto* holder = new QWidget;
  holder->setLayout(column);
  fields()->addWidget(holder);
  serverField(QStringLiteral("name"), m_name);
  // The list comes whole, `q` always sent: a saved method is looked for by its name.
  searchedBy(QStringLiteral("q"), QStringLiteral("name"));
  serverField(QStringLiteral("fee_percent"), m_percent);
  serverField(QStringLiteral("fee_fixed"), m_fixed);
  // A picked picture is stored under a new address.
  if (m_method) readsPicture(QStringLiteral("image_file"), QStringLiteral("image"), json::text(json::at(*m_method, "image")));
  if (m_method) showsRecord(*m_method);
}

QLineEdit* PaymentMethodForm::percentInput() const { return m_percent->edit(); }
QLineEdit* PaymentMethodForm::fixedInput() const { return m_fixed->edit(); }

// A picked file wins over the stored picture; exactly one of the two labels is visible afterwards.
// Called when the form is built and again after a pick.
void PaymentMethodForm::showPicture() {
  if (!m_file.isEmpty()) {
    QImageReader reader(m_file);
    // Applies the orientation stored in the file, without which a photo taken with a turned camera
    // would lie on its side.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // The picture keeps its proportions inside the box: 4000 by 3000 becomes 157 by 118, limited
    // by the height, and the label centres it with the white box showing at the sides.
    m_picked->setPixmap(QPixmap::fromImage(image.scaled(188, 118, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_picked->show();
    m_stored->hide();
    return;
  }
  m_picked->hide();
  m_stored->show();
  m_stored->setUrl(m_url);
}

// Asks for the source first, then runs the picker, and checks after each wait that the form still
// exists. The form's picture changes only when a readable image has come back; every earlier exit
// leaves it as it was.
QCoro::Task<> PaymentMethodForm::pickImage() {
  QPointer<PaymentMethodForm> self(this);
  QPointer<QDialog> dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("imageSourceDialog"));
  dialog->setWindowTitle(QStringLiteral("اختيار الصورة"));
  dialog->setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(20, 18, 20, 16);
  auto* title = plainLabel(QStringLiteral("اختيار الصورة"));
  title->setFont(TextStyle::font(16, 800));
  column->addWidget(title);
  auto* row = new QHBoxLayout;
  auto* camera = new QPushButton(appIcon(QStringLiteral("photo_camera"), Qt::white), QStringLiteral("الكاميرا"));
  camera->setObjectName(QStringLiteral("cameraButton"));
  camera->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; padding: 8px 16px; font-weight: 700; }")
                            .arg(Palette::css(Palette::primary)));
  auto* gallery = new QPushButton(appIcon(QStringLiteral("image"), Palette::primary), QStringLiteral("المعرض"));
  gallery->setObjectName(QStringLiteral("galleryButton"));
  gallery->setProperty("kind", "outlined");
  row->addStretch(1);
  row->addWidget(camera);
  row->addStretch(1);
  row->addWidget(gallery);
  row->addStretch(1);
  column->addLayout(row);
  // The codes 2 and 3 stay clear of QDialog's own results, 0 for rejected and 1 for accepted, so
  // closing the dialog with Escape cannot pass for a choice.
  QObject::connect(camera, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(2); });
  QObject::connect(gallery, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(3); });
  dialog->setWindowModality(Qt::WindowModal);
  // open() returns at once, unlike exec(), so no nested event loop runs; the coroutine waits for
  // the finished signal instead.
  dialog->open();
  QCoro::Task<QVariant> finished = resultOrGone(dialog.data(), &QDialog::finished);  // also when destroyed unanswered
  const QVariant answer = co_await finished;
  // An answer that holds no number becomes 0 here, which matches neither source and so counts as
  // dismissed.
  const int source = answer.toInt();
  // Done before the form is tested, so the dialog is cleaned up even when the form has gone. The
  // QPointer is null if the dialog was destroyed already.
  if (dialog) dialog->deleteLater();
  if (!self || (source != 2 && source != 3)) co_return;  // dismissed: nothing changes
  QCoro::Task<std::optional<QString>> picking = source == 2 ? ImagePicker::instance().pickFromCamera(this, 85)
                                                            : ImagePicker::instance().pickFromGallery(this, 85);
  const std::optional<QString> file = co_await picking;
  // Tested a second time because the picker was another wait. A missing or empty file name means
  // nothing was picked.
  if (!self || !file || file->isEmpty()) co_return;
  // Read by its content, not its name: what cannot be shown is not sent as the method's picture.
  QImageReader reader(*file);
  if (!reader.canRead()) {
    showToast(this, QStringLiteral("الملف المختار ليس صورة"), false);
    co_return;
  }
  // Set before showPicture(), which reads it, and only after the image check, because
  // saveRequest() attaches whatever file is named here.
  m_file = *file;
  showPicture();
  // A picked picture not yet saved is work, as typing is: the form's own record of the user's
  // edits takes it, so leaving asks and a saved form holds nothing.
  if (auto* edits = findChild<UserEdits*>(QString(), Qt::FindDirectChildrenOnly)) edits->setTouched(true);
}

// Checks the name, then the fees, then the settings, and stops at the first group that fails.
bool PaymentMethodForm::validate() {
  if (!m_name->validate()) return false;
  // The percentage's result is kept aside and the fixed fee is checked first in the condition, so
  // both fees are validated even when the percentage is wrong. With feesOk in front, && would skip
  // the second field and the user would learn of its error only on the next try.
  const bool feesOk = m_percent->validate();
  if (!(m_fixed->validate() && feesOk)) return false;
  const Json parsed = configOf(m_config->toPlainText());
  if (parsed.is_discarded()) {
    showToast(this, QStringLiteral("صيغة JSON غير صحيحة"), false);
    return false;  // nothing is sent; the text stays as typed
  }
  // saveRequest() sends this value and does not read the text again, so it is replaced only once
  // the text has parsed.
  m_parsedConfig = parsed;
  return true;
}

// Gives the request a save would make if the form held this record. It has no picture and no
// `_method` field, and it is addressed to the list path even for an existing method, so it
// describes the values of a save and not its target. A record with a null flag and a fee stored as
// "null" gives is_active "0" and the normalized form of an empty fee.
ApiRequest PaymentMethodForm::writeOf(const Json& record) {
  // Read as the sheet fills its inputs (a null flag off, a fee held as "null" empty), written as the
  // save writes them.
  const MethodShown shown = methodShown(record);
  const Json config = configOf(shown.config);
  // The fees go through the same rules as the inputs, so a stored fee and the same fee typed by
  // the user are written alike. Settings that do not parse are sent as an empty object here, where
  // there is no user to ask.
  return kit::request("POST", kPaymentMethodsPath,
                      methodForm(shown.name, shown.type, shown.gateway, NumberField::normalizedOf(shown.percent, m_percent->rule()),
                                 NumberField::normalizedOf(shown.fixed, m_fixed->rule()), shown.active,
                                 config.is_discarded() ? Json::object() : config));
}

// Relies on validate() having just filled m_parsedConfig. The file is attached only when a new
// picture was picked, so an edit that leaves the picture alone sends no image field.
std::optional<ApiRequest> PaymentMethodForm::saveRequest() {
  MultipartForm form = methodForm(m_name->text(), m_type->currentData().toString(), m_gateway->currentData().toString(),
                                  m_percent->normalized(), m_fixed->normalized(), m_active->isOn(), m_parsedConfig);
  if (!m_file.isEmpty()) form.addFile(QStringLiteral("image_file"), m_file);
  ApiRequest request;
  request.method = "POST";
  if (m_method) {
    // An update also travels as POST, with the method it stands for in the `_method` field,
    // because the body is a multipart form. A new method goes to the list path without that field.
    form.add(QStringLiteral("_method"), QStringLiteral("PUT"));
    const std::optional<QString> path = kit::recordPath(kPaymentMethodsPath, *m_method);
    // When no path can be built from the record there is no request at all; falling back to the
    // list path would address a different action.
    if (!path) return std::nullopt;
    request.path = *path;
  } else {
    request.path = kPaymentMethodsPath;
  }
  request.form = std::move(form);
  return request;
}

// ----- list ---------------------------------------------------------------------------------------

PaymentMethodsScreen::PaymentMethodsScreen(QWidget* parent) : QWidget(parent) {
  kit::ListConfig config;
  config.path = kPaymentMethodsPath;
  // Read anew for each request, so setting m_term and reloading is all a new search needs. `q` is
  // sent even when the term is empty.
  config.query = [this] { return QueryItems{{QStringLiteral("q"), m_term}}; };
  kit::keepRowsOnRefusal(config);
  config.texts = {QStringLiteral("طرق الدفع"), QStringLiteral("لا توجد طرق دفع حالياً"), QStringLiteral("فشل تحميل طرق الدفع"),
                  QStringLiteral("فشل تحميل طرق الدفع")};
  m_page = kit::fillWithListPage(this, std::move(config));
  // A refresh also takes up a term that was typed but not confirmed with Return. m_search is
  // created just below, before the first load is started.
  connect(m_page, &kit::ListPage::refreshRequested, this, [this] { m_term = m_search->text().trimmed(); });

  // Search mode: the field takes the title's place and the search action becomes a back arrow.
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("searchInput"));
  m_search->setPlaceholderText(QStringLiteral("ابحث باسم طريقة الدفع..."));
  m_search->setFrame(false);
  m_search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_search->setMinimumWidth(80);
  m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"
                                         " QLineEdit[placeholderText] { color: %1; }").arg(Palette::css(Palette::text)));
  QAction* clear = m_search->addAction(appIcon(QStringLiteral("close"), Palette::muted), QLineEdit::TrailingPosition);
  clear->setObjectName(QStringLiteral("clearSearch"));
  clear->setToolTip(QStringLiteral("مسح"));
  clear->setText(QStringLiteral("مسح"));
  // Both the text and the term are emptied before the reload; clearing the field alone would leave
  // the old term in the query, as nothing here follows the text while it changes.
  connect(clear, &QAction::triggered, this, [this] {
    m_search->clear();
    m_term.clear();
    _fetchPayments();
  });
  connect(m_search, &QLineEdit::returnPressed, this, [this] {
    m_term = m_search->text().trimmed();
    _fetchPayments();
  });
  // Hidden from the start, so the bar opens with its title and _startSearch() brings the field in.
  m_search->hide();
  m_page->appBar()->addAction(m_search);
  m_searchAction = new QToolButton;
  m_searchAction->setObjectName(QStringLiteral("searchAction"));
  m_searchAction->setIconSize(QSize(22, 22));
  m_searchAction->setAutoRaise(true);
  // One button opens and closes the search; m_searching decides which, and its icon and tooltip
  // are switched along with it in _startSearch() and _stopSearch().
  connect(m_searchAction, &QToolButton::clicked, this, [this] { m_searching ? _stopSearch() : _startSearch(); });
  m_page->appBar()->addAction(m_searchAction);

  m_searchAction->setIcon(appIcon(QStringLiteral("search"), Palette::text));
  m_searchAction->setToolTip(QStringLiteral("بحث"));

  m_page->setBodyMargins(16, 10, 16, 110);
  m_page->setCard([this](const Json& row, int) { return _methodCard(row); }, 10);
  m_page->setAdd(QStringLiteral("إضافة"), [this] { _openForm(); });
  // The first load comes last, when the query, the card builder and the search field it depends on
  // are in place.
  _fetchPayments();
}

bool PaymentMethodsScreen::loading() const { return m_page->list()->loading(); }
const Json& PaymentMethodsScreen::rows() const { return m_page->list()->rows(); }
void PaymentMethodsScreen::_fetchPayments() { m_page->reload(); }

// Only swaps the title for the field and moves the focus there; the list is not read again until a
// term is submitted. The title is looked up by its object name, and a bar without one is accepted.
void PaymentMethodsScreen::_startSearch() {
  m_searching = true;
  if (auto* title = m_page->appBar()->findChild<QLabel*>(QStringLiteral("appBarTitle"))) title->hide();
  m_search->show();
  m_search->setFocus();
  m_searchAction->setIcon(appIcon(QStringLiteral("arrow_forward"), Palette::text));
  m_searchAction->setToolTip(QStringLiteral("إغلاق البحث"));
}

// Leaving the search also drops its term and loads the whole list again, even when nothing had
// been searched. m_term has to be emptied before _fetchPayments(), or the list would stay narrowed
// with no field on screen to show why.
void PaymentMethodsScreen::_stopSearch() {
  m_searching = false;
  m_search->hide();
  if (auto* title = m_page->appBar()->findChild<QLabel*>(QStringLiteral("appBarTitle"))) title->show();
  m_searchAction->setIcon(appIcon(QStringLiteral("search"), Palette::text));
  m_searchAction->setToolTip(QStringLiteral("بحث"));
  m_search->clear();
  m_term.clear();
  _fetchPayments();
}

// Lays out one row: the picture, then the name over its pills, then the switch over the edit and
// delete buttons.
QWidget* PaymentMethodsScreen::_methodCard(const Json& row) {
  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  auto* picture = new NetworkImage;
  picture->setObjectName(QStringLiteral("methodPicture"));
  picture->setFixedSize(86, 64);
  picture->setRounded(10);
  picture->setStyleSheet(QStringLiteral("background: white; border: 1px solid %1; border-radius: 10px;").arg(Palette::css(Palette::border)));
  picture->setFallback(appIconPixmap(QStringLiteral("credit_card"), 28, Palette::muted));
  picture->setUrl(json::text(json::at(row, "image")));
  line->addWidget(picture, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  auto* name = plainLabel(json::text(json::at(row, "name")));
  name->setObjectName(QStringLiteral("cardName"));
  name->setFont(TextStyle::font(15, 900));
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // one line, cut at the edge
  texts->addWidget(name);
  auto* pills = new QWidget;
  auto* flow = new FlowLayout(pills, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(finance::pill(finance::methodTypeLabel(json::text(json::at(row, "type"))), Palette::information));
  const QString gateway = json::text(json::at(row, "gateway"));
  if (!gateway.isEmpty()) flow->addWidget(finance::pill(QStringLiteral("بوابة: ") + gateway, Palette::primary));
  // Only the percentage gets a pill: "2.5" is shown as "2.5%", and an empty fee or the text "null"
  // shows nothing. The fixed fee is seen in the form.
  const QString fee = json::text(json::at(row, "fee_percent"));
  if (!fee.isEmpty() && fee != QLatin1String("null"))
    flow->addWidget(finance::pill(QStringLiteral("عمولة: ") + fee + QStringLiteral("%"), Palette::success));
  texts->addWidget(pills);
  texts->addStretch(1);
  line->addLayout(texts, 1);

  // Copied because the switch and the delete button use it long after the `row` reference has
  // ended.
  const Json id = json::at(row, "id");
  auto* end = new QVBoxLayout;
  end->setSpacing(4);
  auto* toggle = new ToggleSwitch;
  toggle->setObjectName(QStringLiteral("activeToggle"));
  toggle->setAccessibleName(QStringLiteral("مفعل"));
  toggle->setChecked(lenient::flag(json::at(row, "is_active")));
  // By the time clicked arrives the switch has already flipped, so `checked` is the new state.
  // Pressing a switch that is on gives false, and setChecked(true) puts it back until the server
  // has answered. The blocker keeps this correction from sending signals of its own; setChecked()
  // does not send clicked, so the handler is not entered again.
  connect(toggle, &QAbstractButton::clicked, this, [this, toggle, id](bool checked) {
    const QSignalBlocker block(toggle);
    toggle->setChecked(!checked);  // the server's state shows after the reload
    _toggle(id);
  });
  end->addWidget(toggle, 0, Qt::AlignHCenter);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  auto* edit = new QToolButton;
  edit->setObjectName(QStringLiteral("editMethod"));
  edit->setToolTip(QStringLiteral("تعديل"));
  edit->setIcon(appIcon(QStringLiteral("edit"), Palette::information));
  edit->setAutoRaise(true);
  // A copy of the whole row for the edit handler, which hands it to the form as the method to
  // edit.
  const Json record = row;
  connect(edit, &QToolButton::clicked, this, [this, record] { _openForm(record); });
  auto* remove = new QToolButton;
  remove->setObjectName(QStringLiteral("deleteMethod"));
  remove->setToolTip(QStringLiteral("حذف"));
  remove->setIcon(appIcon(QStringLiteral("delete"), Palette::danger));
  remove->setAutoRaise(true);
  connect(remove, &QToolButton::clicked, this, [this, id] { _delete(id); });
  buttons->addWidget(edit);
  buttons->addWidget(remove);
  end->addLayout(buttons);
  line->addLayout(end);
  QWidget* card = glassCard(line, std::nullopt, QMargins(12, 12, 12, 12), 12);
  // Busy while a write to the method is out (its switch, an edit, a delete).
  kit::holdWhileWriting(card, m_page, row);
  return card;
}

// The page runs the form: the first callback makes it, with nullopt for a new method, and the
// second brings m_term in line with the search box, so a reload uses the term the user sees.
QCoro::Task<> PaymentMethodsScreen::_openForm(std::optional<Json> method) {
  QCoro::Task<bool> opened = m_page->openForm(
      this, std::move(method), [](std::optional<Json> record) { return new PaymentMethodForm(std::move(record)); },
      [this] { m_term = m_search->text().trimmed(); });
  co_await opened;
}

// The request only says "toggle" and carries no body, for example PATCH on <path>/7/toggle, so the
// state the user wants is worked out here and handed to switchRow() separately. The success notice
// is empty, as the reloaded card shows the result.
QCoro::Task<> PaymentMethodsScreen::_toggle(Json id) {
  kit::ActTexts texts{QString(), QStringLiteral("فشل تحديث الحالة"), QStringLiteral("فشل تحديث الحالة")};
  texts.success = kit::Success::NotFalse;
  std::optional<ApiRequest> request = kit::recordRequest("PATCH", kPaymentMethodsPath, id, std::nullopt, QStringLiteral("/toggle"));
  // The press means the other way than the card showed.
  const qint64 rowId = kit::idOf(id).value_or(0);
  // Used when the list no longer holds the method: a row with nothing but its id, whose missing
  // flag reads as off.
  Json row = Json{{"id", id}};
  for (const Json& listed : m_page->list()->allRows())
    if (kit::idOf(listed) == rowId) row = listed;
  // Taken from the listed row, not from the switch, which the click handler has already set back.
  // A row with is_active 1 gives false, and the bare fallback row gives true.
  const bool wanted = !lenient::flag(json::at(row, "is_active"));
  QCoro::Task<kit::ActResult> acting = kit::switchRow(this, m_page, std::move(request), row, QStringLiteral("is_active"), wanted, texts, [this] {
    m_term = m_search->text().trimmed();
    _fetchPayments();
  });
  co_await acting;
}

// Reads the list again after a delete, with the term now in the search box, where the money lists
// take the row out in place. The callback has to set m_term before it calls _fetchPayments().
QCoro::Task<> PaymentMethodsScreen::_delete(Json id) {
  kit::Question question{QStringLiteral("هل أنت متأكد من حذف طريقة الدفع؟"), QStringLiteral("تأكيد الحذف")};
  kit::ActTexts texts{QStringLiteral("تم الحذف بنجاح"), QStringLiteral("فشل الحذف"), QStringLiteral("فشل الحذف")};
  // A 2xx answer whose status is false counts as a failed delete, as it does for the form's save
  // and for the switch.
  texts.success = kit::Success::NotFalse;
  auto reload = [this] {
    m_term = m_search->text().trimmed();
    _fetchPayments();
  };
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(this, m_page, kPaymentMethodsPath, std::move(id), std::move(question), std::move(texts),
                         std::move(reload));
  co_await deleting;
}
