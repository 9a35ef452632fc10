#include "features/store/business_settings_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "ui/leave_guard.h"
#include "platform/image_picker.h"
#include "ui/icons.h"
#include "ui/kit/edit_merge.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/page_parts.h"
#include "ui/picture_disc.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"
#include "features/store/admin_widgets.h"

#include <algorithm>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

namespace {
KESTROVA_REGISTER_SCREEN("business_settings", [] { return new BusinessSettingsScreen; });
const QString kBusinessSettingsPath = collections::business();
enum BusinessSettingsPage { BusinessSettingsLoadingPage, ErrorPage, FormPage };

std::optional<QString> urlOrNone(const Json& value) {
  const QString url = json::text(value).trimmed();
  if (url.isEmpty()) return std::nullopt;
  return json::text(value);
}

QString optionId(const Json& entry, const QString& missing) {
  const Json& id = json::at(entry, "id");
  return id.is_null() ? missing : json::text(id);
}

// The line under a part of the form that is no kit field (a drop-down, the note, a picture), as
// the kit's fields have it: a refused save's reason for that part shows there.
QLabel* addErrorLine(QWidget* holder) {
  auto* line = plainLabel();
  line->setObjectName(QStringLiteral("fieldError"));
  line->setWordWrap(true);
  line->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(Palette::css(Palette::danger)));
  line->hide();
  holder->layout()->addWidget(line);
  return line;
}

// What the form shows of a business record, read as its load reads it.
struct BusinessShown {
  QString companyName, address, phone, invoiceNote, gratitude, vatName, vatNo;
  std::optional<qint64> categoryId;
  bool categoryRead = true;  // the category is an integer or null, as the load requires
  QString roundingId = QStringLiteral("none");
  QString noteLevelId = QStringLiteral("none");
  std::optional<QString> sizeId;
};

BusinessShown businessShown(const Json& data) {
  const Json& business = json::at(data, "business");
  const Json settings = json::at(data, "settings").is_object() ? json::at(data, "settings") : Json::object();
  BusinessShown v;
  v.companyName = json::text(json::at(business, "companyName"));
  v.address = json::text(json::at(business, "address"));
  v.phone = json::text(json::at(business, "phoneNumber"));
  v.categoryId = lenient::strictInteger(json::at(business, "business_category_id"), &v.categoryRead);
  v.roundingId = json::has(settings, "sale_rounding_option") ? json::text(json::at(settings, "sale_rounding_option"))
                                                             : QStringLiteral("none");
  v.noteLevelId = json::has(settings, "invoice_note_level") ? json::text(json::at(settings, "invoice_note_level"))
                                                            : QStringLiteral("none");
  const QString size = json::text(json::at(settings, "invoice_size"));
  v.sizeId = size.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(size);
  v.invoiceNote = json::text(json::at(settings, "invoice_note"));
  v.gratitude = json::text(json::at(settings, "gratitude_message"));
  v.vatName = json::text(json::at(settings, "vat_name"));
  v.vatNo = json::text(json::at(settings, "vat_no"));
  return v;
}

// The save of a form that shows `v`, without pictures: every field, texts trimmed, in the order the
// server lists them again (the business record's fields, then the settings').
ApiRequest businessRequest(const BusinessShown& v) {
  const QList<QPair<QString, QString>> values = {
      {QStringLiteral("companyName"), v.companyName.trimmed()},
      {QStringLiteral("address"), v.address.trimmed()},
      {QStringLiteral("phoneNumber"), v.phone.trimmed()},
      {QStringLiteral("business_category_id"), v.categoryId ? QString::number(*v.categoryId) : QString()},
      {QStringLiteral("sale_rounding_option"), v.roundingId},
      {QStringLiteral("invoice_note_level"), v.noteLevelId},
      {QStringLiteral("invoice_note"), v.invoiceNote.trimmed()},
      {QStringLiteral("gratitude_message"), v.gratitude.trimmed()},
      {QStringLiteral("vat_name"), v.vatName.trimmed()},
      {QStringLiteral("vat_no"), v.vatNo.trimmed()},
      {QStringLiteral("invoice_size"), v.sizeId.value_or(QString())}};
  MultipartForm form;
  for (const auto& [key, value] : values) form.add(key, value);
  ApiRequest request;
  request.method = "POST";
  request.path = kBusinessSettingsPath;
  request.form = std::move(form);
  return request;
}

// What the form makes of the business record `data`: the save it would send had it loaded it. A
// category that is no id is no value the form could show.
ApiRequest businessWriteOf(const Json& data) {
  const BusinessShown v = businessShown(data);
  const ApiRequest write = businessRequest(v);
  return v.categoryRead ? write : kit::withoutValue(write, QStringLiteral("business_category_id"));
}

QComboBox* businessSettingsDropDown(const QString& name) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  box->setAccessibleName(name);
  box->setMinimumHeight(42);
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(8);
  return box;
}

}  // namespace

BusinessSettingsScreen::BusinessSettingsScreen(QWidget* parent) : QWidget(parent) {
  buildUi();
  m_edits = new UserEdits(this);
  m_edits->scan();
  m_guard = new LeaveGuard(this, kDiscardChangesText, [this] {
    if (m_saving) return Held::Saving;
    return m_edits->touched() || m_logoFile || m_invoiceLogoFile ? Held::Work : Held::Nothing;
  });
  // After a save whose answer never came, what leaving drops may be on the server already.
  m_guard->setQuestion([] { return kit::unknownAt(kBusinessSettingsPath) ? kLeaveUnknownText : kDiscardChangesText; });
  _boot();
}

void BusinessSettingsScreen::buildUi() {
  setObjectName(QStringLiteral("businessSettings"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#businessSettings { background: %1; }").arg(Palette::css(Palette::page)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("إعدادات الشركة"));
  m_bar->addRefreshAction();
  connect(m_bar, &AppBar::refreshRequested, this, [this] { _refresh(); });
  outer->addWidget(m_bar);

  m_stack = new QStackedWidget;
  outer->addWidget(m_stack, 1);
  auto* loading = new QWidget;
  (new QVBoxLayout(loading))->addWidget(new Spinner(nullptr, 30, 2.8, Palette::primary), 0, Qt::AlignCenter);
  m_stack->addWidget(loading);
  m_error = new ErrorPanel(QStringLiteral("⚠️ فشل تحميل البيانات"));
  connect(m_error, &ErrorPanel::retry, this, [this] { _refresh(); });
  m_stack->addWidget(m_error);

  auto* scroll = new QScrollArea;
  m_scroll = scroll;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("businessContent"));
  content->setStyleSheet(QStringLiteral("QWidget#businessContent { background: %1; }").arg(Palette::css(Palette::page)));
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(16, 16, 16, 16);
  auto* column = new QWidget;
  column->setMaximumWidth(820);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);
  centre->addWidget(column);
  scroll->setWidget(content);
  m_stack->addWidget(scroll);

  // Pictures: two halves, each a round picture over its pick button.
  auto* pictures = new QVBoxLayout;
  pictures->setSpacing(12);
  pictures->addWidget(admin::heading(QStringLiteral("الصور")));
  auto* halves = new QHBoxLayout;
  halves->setSpacing(12);
  auto half = [&](PictureDisc*& disc, const QString& icon, const QString& label, const char* name, const char* key) {
    auto* holder = new QWidget;
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    disc = new PictureDisc(96, icon);
    disc->setObjectName(QString::fromLatin1(name) + QStringLiteral("Disc"));
    box->addWidget(disc, 0, Qt::AlignHCenter);
    auto* button = new QPushButton(appIcon(QStringLiteral("image"), Palette::primary), label);
    button->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
    button->setProperty("kind", "outlined");
    button->setCursor(Qt::PointingHandCursor);
    box->addWidget(button);
    addErrorLine(holder)->setAlignment(Qt::AlignHCenter);
    halves->addWidget(holder, 1);
    m_serverFields.append({QString::fromLatin1(key), holder});
    return button;
  };
  QPushButton* logo = half(m_logoDisc, QStringLiteral("storefront"), QStringLiteral("لوجو الشركة"), "logo", "pictureUrl");
  QPushButton* invoiceLogo =
      half(m_invoiceDisc, QStringLiteral("receipt_long"), QStringLiteral("لوجو الفاتورة"), "invoiceLogo", "invoice_logo");
  connect(logo, &QPushButton::clicked, this, [this] { _pickLogo(); });
  connect(invoiceLogo, &QPushButton::clicked, this, [this] { _pickInvoiceLogo(); });
  pictures->addLayout(halves);
  col->addWidget(glassCard(pictures));

  // The form card.
  auto* form = new QVBoxLayout;
  form->setSpacing(12);
  form->addWidget(admin::heading(QStringLiteral("بيانات الشركة")));
  m_companyName = new LabeledField(QStringLiteral("اسم الشركة"), QStringLiteral("store"));
  m_companyName->setValidator(
      [](const QString& t) { return t.trimmed().isEmpty() ? QStringLiteral("اسم الشركة مطلوب") : QString(); });
  m_address = new LabeledField(QStringLiteral("العنوان"), QStringLiteral("apartment"));
  m_phone = new LabeledField(QStringLiteral("الهاتف"), QStringLiteral("phone"));
  m_phone->setPhone();
  for (LabeledField* f : {m_companyName, m_address, m_phone}) form->addWidget(f);
  // A captioned part of the form with its line for the server's reason.
  const auto part = [&](const QString& caption, QWidget* input, const QString& key) {
    QWidget* box = captionedBox(caption, input);
    addErrorLine(box);
    m_serverFields.append({key, box});
    form->addWidget(box);
  };
  m_category = businessSettingsDropDown(QStringLiteral("تصنيف الشركة"));
  part(QStringLiteral("تصنيف الشركة"), m_category, QStringLiteral("business_category_id"));
  form->addWidget(dividerLine());
  form->addWidget(admin::heading(QStringLiteral("إعدادات الفاتورة")));
  m_rounding = businessSettingsDropDown(QStringLiteral("تقريب البيع"));
  part(QStringLiteral("تقريب البيع"), m_rounding, QStringLiteral("sale_rounding_option"));
  m_size = businessSettingsDropDown(QStringLiteral("حجم الفاتورة"));
  part(QStringLiteral("حجم الفاتورة"), m_size, QStringLiteral("invoice_size"));
  m_noteLevel = businessSettingsDropDown(QStringLiteral("مكان الملاحظة"));
  part(QStringLiteral("مكان الملاحظة"), m_noteLevel, QStringLiteral("invoice_note_level"));
  m_invoiceNote = new QPlainTextEdit;
  m_invoiceNote->setObjectName(QStringLiteral("ملاحظة الفاتورة"));
  m_invoiceNote->setTabChangesFocus(true);
  m_invoiceNote->setFixedHeight(3 * m_invoiceNote->fontMetrics().lineSpacing() + 22);
  m_invoiceNote->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; border: 1px solid %1; border-radius: 12px;"
                                              " padding: 4px 8px; }")
                                   .arg(Palette::css(Palette::border)));
  part(QStringLiteral("ملاحظة الفاتورة"), m_invoiceNote, QStringLiteral("invoice_note"));
  m_gratitude = new LabeledField(QStringLiteral("رسالة الشكر"), QStringLiteral("info"));
  m_vatName = new LabeledField(QStringLiteral("اسم الضريبة"), QStringLiteral("percent"));
  m_vatNo = new LabeledField(QStringLiteral("رقم الضريبة"), QStringLiteral("receipt"));
  for (LabeledField* f : {m_gratitude, m_vatName, m_vatNo}) form->addWidget(f);
  // The kit's fields carry their own line; they clear it as the user corrects them.
  m_serverFields.append({QStringLiteral("companyName"), m_companyName});
  m_serverFields.append({QStringLiteral("address"), m_address});
  m_serverFields.append({QStringLiteral("phoneNumber"), m_phone});
  m_serverFields.append({QStringLiteral("gratitude_message"), m_gratitude});
  m_serverFields.append({QStringLiteral("vat_name"), m_vatName});
  m_serverFields.append({QStringLiteral("vat_no"), m_vatNo});
  m_unknownNote = new kit::UnknownNote;
  form->addWidget(m_unknownNote);
  m_unknownNote->follow({kBusinessSettingsPath});
  m_conflictNote = new kit::ConflictNote;
  connect(m_conflictNote, &kit::ConflictNote::picked, this, &BusinessSettingsScreen::conflictPicked);
  form->addWidget(m_conflictNote);
  m_save = new admin::SaveButton(QStringLiteral("حفظ"));
  connect(m_save, &admin::SaveButton::clicked, this, [this] { _save(); });
  form->addWidget(m_save);
  col->addWidget(glassCard(form));
  col->addStretch(1);

  // A reason under a part goes once the user changes that part.
  const auto clearing = [this](QWidget* input) {
    return [this, input] {
      for (const auto& [key, field] : std::as_const(m_serverFields))
        if (field->isAncestorOf(input)) showFieldMessage(field, QString());
    };
  };
  for (QComboBox* box : {m_category, m_rounding, m_size, m_noteLevel}) connect(box, &QComboBox::activated, this, clearing(box));
  connect(m_invoiceNote, &QPlainTextEdit::textChanged, this, clearing(m_invoiceNote));
  connect(logo, &QPushButton::clicked, this, clearing(logo));
  connect(invoiceLogo, &QPushButton::clicked, this, clearing(invoiceLogo));

  // Choosing an entry only changes the chosen value.
  connect(m_category, &QComboBox::activated, this, [this](int i) {
    const QVariant v = m_category->itemData(i);
    m_categoryId = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
  });
  connect(m_rounding, &QComboBox::activated, this, [this](int i) { m_roundingId = m_rounding->itemData(i).toString(); });
  connect(m_noteLevel, &QComboBox::activated, this, [this](int i) { m_noteLevelId = m_noteLevel->itemData(i).toString(); });
  connect(m_size, &QComboBox::activated, this, [this](int i) {
    const QVariant v = m_size->itemData(i);
    m_sizeId = v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
  });
  fillChoices();
  showPictures();
  showState();
}

void BusinessSettingsScreen::showState() {
  if (m_loading) m_stack->setCurrentIndex(BusinessSettingsLoadingPage);
  else m_stack->setCurrentIndex(m_loaded ? FormPage : ErrorPage);
  m_save->button()->setEnabled(m_loaded && !m_saving && !m_conflictNote->open());
  m_save->setBusy(m_saving);
  if (m_guard) m_guard->notify();
}

void BusinessSettingsScreen::_refresh() {
  // A load replaces what the form shows: typed edits and picked pictures go only when the user says so.
  leaveThen(this, [this] { _boot(); });
}

QCoro::Task<> BusinessSettingsScreen::_boot() {
  QPointer<BusinessSettingsScreen> self(this);
  m_loading = true;
  showState();
  // Both requests are in flight together.
  QCoro::Task<> dropdowns = _loadDropdowns();
  QCoro::Task<> business = _loadBusiness();
  co_await dropdowns;
  co_await business;
  if (!self) co_return;
  m_loading = false;
  fillChoices();
  showPictures();
  showState();
}

QCoro::Task<> BusinessSettingsScreen::_loadBusiness() {
  QPointer<BusinessSettingsScreen> self(this);
  auto client = ApiClient::getClient();
  const ApiResult result = co_await client->get(kBusinessSettingsPath);
  if (!self) co_return;
  const QString failed = QStringLiteral("⚠️ فشل تحميل البيانات");
  const bool ok = result.ok();
  const Json body = ok ? result.response().body : Json::object();
  const Json& data = json::at(body, "data");
  const Json& business = json::at(data, "business");
  const Json settings = json::at(data, "settings").is_object() ? json::at(data, "settings") : Json::object();
  const BusinessShown shown = businessShown(data);
  // A refusal, or an answer without the business record, is a failed load like any other: an
  // empty form saved from it would wipe the address, phone, category, invoice note and VAT data.
  const bool refused = ok && json::at(body, "status") == Json(false);
  if (!ok || !body.is_object() || refused || !business.is_object() || !shown.categoryRead) {
    showToast(this, failed, false);
    m_loaded = false;  // the failure panel with its retry instead of the form; save stays off
    m_error->setMessage(refused ? envelope::messageOr(body, failed) : failed);
    co_return;  // the fields keep what they had
  }
  m_companyName->setText(shown.companyName);
  m_address->setText(shown.address);
  m_phone->setText(shown.phone);
  m_categoryId = shown.categoryId;
  m_logoUrl = urlOrNone(json::at(business, "pictureUrl"));
  m_invoiceLogoUrl = urlOrNone(json::at(settings, "invoice_logo"));
  m_roundingId = shown.roundingId;
  m_noteLevelId = shown.noteLevelId;
  m_sizeId = shown.sizeId;
  m_invoiceNote->setPlainText(shown.invoiceNote);
  m_gratitude->setText(shown.gratitude);
  m_vatName->setText(shown.vatName);
  m_vatNo->setText(shown.vatNo);
  m_serverLogo = m_logoUrl;
  m_serverInvoiceLogo = m_invoiceLogoUrl;
  // The form now shows the server's record: nothing typed or picked is left to lose.
  m_logoFile.reset();
  m_invoiceLogoFile.reset();
  m_edits->setTouched(false);
  m_loaded = true;
  // The reasons of a refused save were about values the server's record now replaces.
  clearServerErrors();
  // What the form shows, as the save it would send, and what it makes of the record: a save sends
  // what the user changed of it, over what the server changed since.
  m_shownWrite = businessWrite(false);
  m_loadedWrite = businessWriteOf(data);
  m_shownLanded = kit::landedSerial();
  m_conflictNote->clear();
  kit::sawRecord(kBusinessSettingsPath, &data);
}

QCoro::Task<> BusinessSettingsScreen::_loadDropdowns() {
  QPointer<BusinessSettingsScreen> self(this);
  auto client = ApiClient::getClient();
  const ApiResult result = co_await client->get(kBusinessSettingsPath + QStringLiteral("/dropdowns"));
  if (!self || !result.ok()) co_return;  // silent: the lists keep what they had
  const Json data = envelope::payloadObject(result.response().body);
  auto listOf = [&](const char* key) {
    const Json& list = json::at(data, key);
    Json rows = Json::array();
    if (list.is_array())
      for (const Json& e : list)
        if (e.is_object()) rows.push_back(e);
    return rows;
  };
  m_categories = listOf("business_categories");
  m_roundings = listOf("sale_rounding_options");
  m_sizes = listOf("invoice_sizes");
  m_noteLevels = listOf("invoice_note_levels");
}

void BusinessSettingsScreen::fillChoices() {
  auto fill = [](QComboBox* box, const Json& list, const QString& missing, std::optional<QString> noneLabel,
                 const std::optional<QString>& chosen) {
    const QSignalBlocker block(box);
    box->clear();
    if (noneLabel) box->addItem(*noneLabel);
    for (const Json& e : list) {
      const QString id = optionId(e, missing);
      const QString name = json::text(json::at(e, "name"));
      box->addItem(name.isEmpty() ? id : name, id);
    }
    int index = noneLabel ? 0 : -1;
    if (chosen) {
      index = box->findData(*chosen);
      if (index < 0) {
        // A stored id the lists do not offer: shown as it is and sent back unchanged.
        box->addItem(*chosen, *chosen);
        index = box->count() - 1;
      }
    }
    box->setCurrentIndex(index);
  };
  {
    const QSignalBlocker block(m_category);
    m_category->clear();
    m_category->addItem(QStringLiteral("بدون تصنيف"));
    for (const Json& e : m_categories) {
      const std::optional<qint64> id = lenient::idOrNone(json::at(e, "id"));
      if (!id) continue;
      m_category->addItem(json::text(json::at(e, "name")), qlonglong(*id));
    }
    int index = 0;
    if (m_categoryId) {
      index = m_category->findData(qlonglong(*m_categoryId));
      if (index < 0) {
        m_category->addItem(QStringLiteral("#%1").arg(*m_categoryId), qlonglong(*m_categoryId));
        index = m_category->count() - 1;
      }
    }
    m_category->setCurrentIndex(index);
  }
  fill(m_rounding, m_roundings, QStringLiteral("none"), std::nullopt, m_roundingId);
  fill(m_size, m_sizes, QString(), QStringLiteral("افتراضي"), m_sizeId);
  fill(m_noteLevel, m_noteLevels, QStringLiteral("none"), std::nullopt, m_noteLevelId);
}

QString BusinessSettingsScreen::_imgProvider(const std::optional<QString>& url, const std::optional<QString>& file) const {
  if (file) return *file;
  if (url && !url->trimmed().isEmpty()) return *url;
  return {};
}
QString BusinessSettingsScreen::logoShown() const { return _imgProvider(m_logoUrl, m_logoFile); }
QString BusinessSettingsScreen::invoiceLogoShown() const { return _imgProvider(m_invoiceLogoUrl, m_invoiceLogoFile); }

void BusinessSettingsScreen::showPictures() {
  auto show = [](PictureDisc* disc, const std::optional<QString>& url, const std::optional<QString>& file) {
    if (file) disc->setLocalFile(*file);
    else disc->setUrl(url ? url->trimmed() : QString());
  };
  show(m_logoDisc, m_logoUrl, m_logoFile);
  show(m_invoiceDisc, m_invoiceLogoUrl, m_invoiceLogoFile);
}

QCoro::Task<> BusinessSettingsScreen::_pickLogo() {
  QPointer<BusinessSettingsScreen> self(this);
  auto picked = ImagePicker::instance().pickFromGallery(this, 85);
  const std::optional<QString> file = co_await picked;
  if (!self || !file) co_return;
  m_logoFile = file;
  m_logoUrl.reset();
  showPictures();
}

QCoro::Task<> BusinessSettingsScreen::_pickInvoiceLogo() {
  QPointer<BusinessSettingsScreen> self(this);
  auto picked = ImagePicker::instance().pickFromGallery(this, 85);
  const std::optional<QString> file = co_await picked;
  if (!self || !file) co_return;
  m_invoiceLogoFile = file;
  m_invoiceLogoUrl.reset();
  showPictures();
}

namespace {
// The business record and its settings as GET answers them, or none.
struct BusinessRead {
  Json business;
  Json settings;
};
std::optional<BusinessRead> readBusiness(const ApiResult& result) {
  if (!result.ok() || json::at(result.body(), "status") == Json(false)) return std::nullopt;
  const Json& data = json::at(result.body(), "data");
  const Json& business = json::at(data, "business");
  if (!business.is_object()) return std::nullopt;
  const Json& settings = json::at(data, "settings");
  return BusinessRead{business, settings.is_object() ? settings : Json::object()};
}
}  // namespace

void BusinessSettingsScreen::markServerErrors(const Json& answer) {
  const Json& errors = json::at(answer, "errors");
  if (!errors.is_object()) return;
  QWidget* first = nullptr;
  // The server's order decides which part is first.
  for (auto it = errors.begin(); it != errors.end(); ++it) {
    const QString message = firstFieldMessage(it.value());
    if (message.isEmpty()) continue;
    for (const auto& [key, field] : std::as_const(m_serverFields)) {
      if (key != QString::fromStdString(it.key())) continue;
      showFieldMessage(field, message);
      if (!first) first = field;
    }
  }
  if (!first) return;
  // The lines change the heights of their parts: lay them out before scrolling to the first.
  for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  m_scroll->ensureWidgetVisible(first, 16, 24);
  if (auto* labeled = qobject_cast<LabeledField*>(first)) labeled->edit()->setFocus(Qt::OtherFocusReason);
}

ApiRequest BusinessSettingsScreen::businessWrite(bool withPictures) const {
  BusinessShown v;
  v.companyName = m_companyName->text();
  v.address = m_address->text();
  v.phone = m_phone->text();
  v.categoryId = m_categoryId;
  v.roundingId = m_roundingId;
  v.noteLevelId = m_noteLevelId;
  v.invoiceNote = m_invoiceNote->toPlainText();
  v.gratitude = m_gratitude->text();
  v.vatName = m_vatName->text();
  v.vatNo = m_vatNo->text();
  v.sizeId = m_sizeId;
  ApiRequest request = businessRequest(v);
  if (withPictures && m_logoFile) request.form->addFile(QStringLiteral("pictureUrl"), *m_logoFile, QStringLiteral("business_logo.jpg"));
  if (withPictures && m_invoiceLogoFile)
    request.form->addFile(QStringLiteral("invoice_logo"), *m_invoiceLogoFile, QStringLiteral("invoice_logo.jpg"));
  return request;
}

void BusinessSettingsScreen::showConflicts(const QList<kit::Conflict>& found) {
  m_conflicts.clear();
  QList<kit::ConflictNote::Row> rows;
  for (const kit::Conflict& c : found) {
    QWidget* field = nullptr;
    for (const auto& [key, part] : std::as_const(m_serverFields))
      if (key == c.key) field = part;
    QString caption = c.key;
    if (auto* labeled = qobject_cast<LabeledField*>(field)) caption = labeled->label()->text();
    else if (field)
      if (auto* label = field->findChild<QLabel*>(); label && !label->text().isEmpty()) caption = label->text();
    m_conflicts.insert(c.key, c.server);
    rows.append({c.key, caption, kit::shownAs(field, c.server), kit::shownAs(field, c.mine)});
    if (field) showFieldMessage(field, kit::conflicts::onServerNow(kit::shownAs(field, c.server)));
  }
  m_conflictNote->show(rows);
  showState();
  m_scroll->ensureWidgetVisible(m_conflictNote, 16, 24);
}

void BusinessSettingsScreen::conflictPicked(const QString& key, bool server) {
  const auto it = m_conflicts.constFind(key);
  if (it == m_conflicts.cend()) return;
  const QString value = kit::valueText(*it);
  m_conflicts.remove(key);
  // What the server holds is what the form has seen now: the user's pick decides against it.
  for (std::optional<ApiRequest>* write : {&m_shownWrite, &m_loadedWrite})
    if (*write) **write = kit::withValue(**write, key, Json(value.toStdString()));
  for (const auto& [fieldKey, field] : std::as_const(m_serverFields))
    if (fieldKey == key) showFieldMessage(field, QString());
  if (server) showValue(key, value);
  showState();
}

void BusinessSettingsScreen::showValue(const QString& key, const QString& value) {
  if (key == QLatin1String("companyName")) m_companyName->setText(value);
  else if (key == QLatin1String("address")) m_address->setText(value);
  else if (key == QLatin1String("phoneNumber")) m_phone->setText(value);
  else if (key == QLatin1String("invoice_note")) m_invoiceNote->setPlainText(value);
  else if (key == QLatin1String("gratitude_message")) m_gratitude->setText(value);
  else if (key == QLatin1String("vat_name")) m_vatName->setText(value);
  else if (key == QLatin1String("vat_no")) m_vatNo->setText(value);
  else if (key == QLatin1String("business_category_id")) m_categoryId = value.isEmpty() ? std::nullopt : std::optional<qint64>(value.toLongLong());
  else if (key == QLatin1String("sale_rounding_option")) m_roundingId = value;
  else if (key == QLatin1String("invoice_note_level")) m_noteLevelId = value;
  else if (key == QLatin1String("invoice_size")) m_sizeId = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
  fillChoices();
}

void BusinessSettingsScreen::clearServerErrors() {
  for (const auto& [key, field] : std::as_const(m_serverFields)) showFieldMessage(field, QString());
}

QCoro::Task<> BusinessSettingsScreen::_save() {
  if (m_saving || !m_loaded || m_loading) co_return;
  clearServerErrors();
  if (!m_companyName->validate()) co_return;
  QPointer<BusinessSettingsScreen> self(this);
  m_saving = true;
  showState();

  const bool sendsLogo = m_logoFile.has_value();
  const bool sendsInvoiceLogo = m_invoiceLogoFile.has_value();
  ApiRequest request = businessWrite(true);

  // With no answer, the record is read again: it landed when it holds every value sent, and a
  // picture sent replaced the one the form was loaded with. Every later load of the record (this
  // screen's, or another's after this one is gone) is judged the same way. What was sent is the
  // write as it went (rebuilt over the server's record just before).
  auto going = std::make_shared<ApiRequest>(request);
  auto found = std::make_shared<std::optional<BusinessRead>>();
  const std::optional<QString> logoBefore = m_serverLogo;
  const std::optional<QString> invoiceLogoBefore = m_serverInvoiceLogo;
  // The record as it stood just before the save went (the step before it reads it; until then,
  // what the form showed): a value is judged beside it.
  auto before = std::make_shared<std::optional<ApiRequest>>(m_shownWrite);
  auto landed = [=](const Json* data) {
    if (!data) return kit::Seen::NotYet;
    const Json& business = json::at(*data, "business");
    const Json& settings = json::at(*data, "settings");
    if (!business.is_object()) return kit::Seen::Unread;
    // The record read as the form reads it (a missing choice of rounding or note place is "none"),
    // as its load and the merge read it, each value as a server may keep the text.
    const ApiRequest held = businessWriteOf(*data);
    kit::ValueReads reads;
    for (const kit::SentValue& v : kit::sentValues(*going)) {
      const QString key = QString::fromStdString(v.key);
      reads.kinds.insert(key, kit::ValueKind::Text);
      reads.readers.insert(key, [held, key](const Json&) -> std::optional<Json> {
        for (const kit::SentValue& h : kit::sentValues(held))
          if (!h.file && QString::fromStdString(h.key) == key) return h.value;
        return std::nullopt;
      });
    }
    kit::EditEvidence seen;
    seen.addAll(*data, *going, *before, reads);
    if (sendsLogo) {
      if (urlOrNone(json::at(business, "pictureUrl")) == logoBefore) seen.notLanded = true;
      else seen.landed = true;
    }
    if (sendsInvoiceLogo) {
      if (urlOrNone(json::at(settings, "invoice_logo")) == invoiceLogoBefore) seen.notLanded = true;
      else seen.landed = true;
    }
    const kit::Seen verdict = seen.verdict();
    if (verdict == kit::Seen::Landed) *found = BusinessRead{business, settings.is_object() ? settings : Json::object()};
    return verdict;
  };
  kit::Reread reread = kit::Reread::singleJudged(kit::Change::Edit, kBusinessSettingsPath, landed);
  reread.noted(m_unknownNote);
  // Just before it goes the record is read, and the save sends what the user changed over it.
  reread.readyBy([self, going, before](QPointer<QWidget>, ApiRequest sent) -> QCoro::Task<kit::Prepared> {
    if (!self) co_return kit::Prepared{kit::Ready::Stop};
    auto reading = ApiClient::getClient()->get(kBusinessSettingsPath);
    const ApiResult got = co_await reading;
    if (!self) co_return kit::Prepared{kit::Ready::Stop};
    const Json& data = json::at(got.body(), "data");
    if (!kit::readable(got) || !data.is_object() || !json::at(data, "business").is_object() || !self->m_shownWrite) {
      showToast(self, kit::unknown::readBeforeFailed(), false);
      co_return kit::Prepared{kit::Ready::Stop};
    }
    kit::sawRecord(kBusinessSettingsPath, &data);
    kit::ValueReads reads;
    for (const kit::SentValue& v : kit::sentValues(sent)) reads.kinds.insert(QString::fromStdString(v.key), kit::ValueKind::Text);
    // The record as the form reads it (a missing choice of rounding or note place is "none"), judged
    // against what the form made of the record it loaded.
    *before = businessWriteOf(data);
    kit::Merged merged = kit::mergeEdit({sent, *self->m_shownWrite, self->m_loadedWrite, businessWriteOf(data)}, reads);
    // A value the server holds because of the user's own earlier save, found landed since the form
    // took the record as shown (while this save waited for it), is no other till's change: never
    // asked about, and the value typed now goes over it.
    const QList<ApiRequest> own = kit::ownLandings(kBusinessSettingsPath, self->m_shownLanded);
    kit::dropOwnLandings(merged.conflicts, own, reads);
    if (!merged.conflicts.isEmpty()) {
      self->showConflicts(merged.conflicts);
      co_return kit::Prepared{kit::Ready::Stop};
    }
    if (merged.held) co_return kit::Prepared{kit::Ready::Held};
    *going = merged.request;
    co_return kit::Prepared{kit::Ready::Send, merged.request};
  });
  const kit::Sent sent = co_await kit::send(this, std::move(request), std::move(reread));
  if (!self) co_return;
  m_saving = false;
  const ApiResult& result = sent.result;
  // What went is what the server holds now (the server's values where the user changed none): the
  // form shows it, and the next save changes it.
  auto takeAsShown = [this, going] {
    for (const kit::SentValue& v : kit::sentValues(*going))
      if (!v.file) showValue(QString::fromStdString(v.key), json::text(v.value));
    m_shownWrite = businessWrite(false);
    m_loadedWrite.reset();
    m_shownLanded = kit::landedSerial();
  };
  auto stored = [this](const Json& business, const Json& settings) {
    m_logoUrl = urlOrNone(json::at(business, "pictureUrl"));
    m_invoiceLogoUrl = urlOrNone(json::at(settings, "invoice_logo"));
    m_serverLogo = m_logoUrl;
    m_serverInvoiceLogo = m_invoiceLogoUrl;
    m_logoFile.reset();
    m_invoiceLogoFile.reset();
    m_edits->setTouched(false);
    showPictures();
  };
  if (sent.skipped) {
    // Nothing went: the same values are on the server already (a read made now shows them; the
    // road said so, or the read just before it went), "إلغاء" to a question, or a conflict to
    // pick. What was typed stays, except that values found saved are no longer unsaved work.
    if (sent.why == kit::NotSent::Held) {
      showToast(this, kit::conflicts::heldAlready(), true);
      if (!m_logoFile && !m_invoiceLogoFile) m_edits->setTouched(false);
    }
    if (sent.landed && *found) {
      stored((*found)->business, (*found)->settings);
      takeAsShown();
    }
  } else if (sent.unknown) {
    if (sent.landed && *found) {
      showToast(this, QStringLiteral("تم الحفظ"), true);
      stored((*found)->business, (*found)->settings);
      takeAsShown();
    } else {
      // What was typed and picked stays, so the next save sends it again.
      showToast(this, kit::unknown::changeNote(), false);
    }
  } else if (!result.ok() || !envelope::statusTrue(result.response().body)) {
    showToast(this, kit::failedWriteText(result, QStringLiteral("⚠️ فشل الحفظ")), false);
    // Everything typed and picked stays; the reasons the answer names go under their parts.
    showState();
    markServerErrors(result.body());
  } else {
    showToast(this, envelope::messageOr(result.response().body, QStringLiteral("تم الحفظ")), true);
    const Json data = envelope::payloadObject(result.response().body);
    stored(json::at(data, "business"), json::at(data, "settings"));
    takeAsShown();
  }
  showState();
  // The notice came while the spinner stood in for the save button: clear of it now.
  placeToastAgain(this);
}
