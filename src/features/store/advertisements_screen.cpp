/*
 * Shows the shop's advertisements as cards from a shared content page, and edits one of them in a
 * form. The screen keeps no rows of its own: the list page holds them, and a finished delete or
 * the switch's callback loads them again from the server. Each card carries a copy of its record
 * into the toggle, edit and delete coroutines. The form turns a record into field values through
 * adShown, and on saving turns the fields back into a multipart body through adForm. A picked
 * picture stays apart in m_file until that save.
 */
#include "features/store/advertisements_screen.h"

#include "platform/image_picker.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/page_parts.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"
#include "features/store/content_list.h"
#include "features/store/store_search.h"
#include "ui/result_relay.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QCoro/QCoroSignal>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The factory makes the screen without a parent, so whoever runs it has to place and own it.
KESTROVA_REGISTER_SCREEN("ads", [] { return new AdvertisementsScreen; });
const QString kAdvertisementsPath = QStringLiteral("/v1/store/ads");
// The order matters: the form adds its drop-down rows in this order and selects a row by the
// value's index here. A value missing from this list cannot be chosen, and adShown replaces it
// with "top".
const QStringList kPositions{QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom")};

// An advertisement as the form shows it: a position it does not offer is the top one, a missing
// status is on.
struct AdValues {
  QString title, description, link;
  QString position = QStringLiteral("top");
  bool on = true;
};

// Turns a raw record into values the form can hold. A record with position "side" and no status
// comes out as "top" and on, while a status that is present goes through lenient::flag.
AdValues adShown(const Json& ad) {
  AdValues v;
  v.title = json::text(json::at(ad, "title"));
  v.description = json::text(json::at(ad, "description"));
  v.link = json::text(json::at(ad, "link"));
  const QString position = json::text(json::at(ad, "position"));
  if (kPositions.contains(position)) v.position = position;
  const Json& status = json::at(ad, "status");
  v.on = status.is_null() ? true : lenient::flag(status);
  return v;
}

// Shared by saveRequest and writeOf, so both produce the same field names and encodings. Empty
// texts are added too, so a description the user cleared is sent as empty instead of being left
// out. The picture is not part of it.
MultipartForm adForm(const AdValues& v) {
  MultipartForm form;
  form.add(QStringLiteral("title"), v.title);
  form.add(QStringLiteral("description"), v.description);
  form.add(QStringLiteral("link"), v.link);
  form.add(QStringLiteral("position"), v.position);
  form.add(QStringLiteral("status"), v.on ? QStringLiteral("1") : QStringLiteral("0"));
  return form;
}

QPixmap placeholder(int size) {
  QPixmap pixmap(size * 2, size * 2);
  // Set before the painter is opened, so that drawing uses logical units. For size 64 the pixmap
  // has 128 by 128 pixels, and the icon of 32 is drawn at (16, 16).
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Palette::page);
  QPainter p(&pixmap);
  const int icon = size / 2;
  p.drawPixmap((size - icon) / 2, (size - icon) / 2, appIconPixmap(QStringLiteral("image"), icon, Palette::muted));
  return pixmap;
}


}  // namespace

// contentPage also hands back the search field through &m_search. The card builder and the add
// action are set before the first load is started, so that its rows find them in place.
AdvertisementsScreen::AdvertisementsScreen(QWidget* parent) : QWidget(parent) {
  m_page = content::contentPage(this, kAdvertisementsPath,
                                {QStringLiteral("الإعلانات"), QStringLiteral("لا توجد إعلانات حالياً"),
                                 QStringLiteral("⚠ فشل تحميل الإعلانات"), QStringLiteral("⚠ فشل تحميل الإعلانات")},
                                &m_search, QStringLiteral("ابحث بعنوان الإعلان..."));
  m_page->setCard([this](const Json& row, int) { return _adCard(row); });
  // The returned task is dropped here. A QCoro task starts at once and runs on without its handle,
  // so the form still opens and finishes.
  m_page->setAdd(QStringLiteral("إعلان جديد"), [this] { _openAdForm(); });
  _fetchAds();
}

bool AdvertisementsScreen::loading() const { return m_page->list()->loading(); }
const Json& AdvertisementsScreen::rows() const { return m_page->list()->rows(); }
void AdvertisementsScreen::_fetchAds() { m_page->reload(); }

QString AdvertisementsScreen::positionLabel(const QString& position) {
  if (position == QLatin1String("top")) return QStringLiteral("أعلى");
  if (position == QLatin1String("middle")) return QStringLiteral("وسط");
  if (position == QLatin1String("bottom")) return QStringLiteral("أسفل");
  return position;
}

QWidget* AdvertisementsScreen::_adCard(const Json& ad) {
  auto* layout = new QHBoxLayout;
  layout->setSpacing(12);
  auto* thumb = new NetworkImage;
  thumb->setObjectName(QStringLiteral("adThumb"));
  thumb->setFixedSize(64, 64);
  thumb->setRounded(10);
  thumb->setFallback(placeholder(64));
  thumb->setUrl(json::text(json::at(ad, "image")));
  layout->addWidget(thumb, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  auto* title = new ElidedLabel(json::text(json::at(ad, "title")), TextStyle::font(14.5, 900), Palette::text);
  title->setObjectName(QStringLiteral("cardName"));
  column->addWidget(title);
  const QString description = json::text(json::at(ad, "description"));
  // An empty description adds no line at all, so the card has no blank gap under its title.
  if (!description.isEmpty()) {
    auto* line = new ElidedLabel(description, TextStyle::font(12.5, 500), Palette::muted);
    line->setObjectName(QStringLiteral("adDescription"));
    column->addWidget(line);
  }
  // A null position reads as "top", as in the form. An unknown one is shown as the server wrote
  // it: "side" stays "side" on the card, although the form would open with "top" selected.
  const Json& position = json::at(ad, "position");
  auto* where = new ElidedLabel(QStringLiteral("الموقع: ") +
                                    positionLabel(position.is_null() ? QStringLiteral("top") : json::text(position)),
                                TextStyle::font(12.5, 500), Palette::muted);
  where->setObjectName(QStringLiteral("adPosition"));
  column->addWidget(where);
  // Takes up the spare height, so the text lines stay together at the top beside the thumbnail.
  column->addStretch(1);
  layout->addLayout(column, 1);

  // The button callbacks run long after this method has returned, when the reference `ad` may no
  // longer be valid. They therefore capture this copy by value.
  const Json record = ad;
  content::addRecordButtons(
      layout, this, lenient::flag(json::at(ad, "status")), [this, record] { _toggleAd(record); },
      [this, record] { _openAdForm(record); }, [this, record] { _deleteAd(record); });
  QWidget* card = glassCard(layout);
  // Its switch, edit and delete take no press while a write to the advertisement is out.
  kit::holdWhileWriting(card, m_page, ad);
  return card;
}

QCoro::Task<> AdvertisementsScreen::_toggleAd(Json ad) {
  QCoro::Task<> switching = content::toggleRecord(m_page, kAdvertisementsPath, std::move(ad), QStringLiteral("status"),
                                                  QStringLiteral("⚠ فشل تغيير الحالة"), [this] { _fetchAds(); });
  co_await switching;
}

QCoro::Task<> AdvertisementsScreen::_deleteAd(Json ad) {
  // The screen can be destroyed while the coroutine waits for the deletion to end. The guarded
  // pointer tells whether it still exists before the list is loaded again.
  QPointer<AdvertisementsScreen> self(this);
  kit::Question question{QStringLiteral("هل أنت متأكد من حذف هذا الإعلان؟"), QStringLiteral("تأكيد الحذف")};
  kit::ActTexts texts{QStringLiteral("تم حذف الإعلان"), QStringLiteral("⚠ فشل الحذف"), QStringLiteral("⚠ فشل الحذف")};
  const bool done = co_await content::deleteRecord(m_page, kAdvertisementsPath, std::move(ad), std::move(question), std::move(texts));
  if (done && self) _fetchAds();
}

// Without a record the form opens empty for a new advertisement; with one it edits that record.
// The record is moved through openForm into the form, which keeps its own copy.
QCoro::Task<> AdvertisementsScreen::_openAdForm(std::optional<Json> ad) {
  QCoro::Task<bool> opened = m_page->openForm(
      this, std::move(ad), [](std::optional<Json> record) { return new AdvertisementForm(std::move(record)); });
  co_await opened;
}

// ---- the sheet ----

namespace {
kit::FormTexts advertisementsFormTexts(bool editing) {
  kit::FormTexts t;
  t.title = editing ? QStringLiteral("تعديل الإعلان") : QStringLiteral("إضافة إعلان");
  t.notices = {editing ? QStringLiteral("تم تعديل الإعلان") : QStringLiteral("تمت إضافة الإعلان"),
               QStringLiteral("حدث خطأ أثناء الحفظ"), QStringLiteral("حدث خطأ أثناء الحفظ")};
  t.notices.success = kit::Success::NotFalse;
  return t;
}
}  // namespace

// The base class is initialised before m_ad, so has_value() is read before the record is moved
// away. In the body only m_ad may be used, as `ad` has been moved from.
AdvertisementForm::AdvertisementForm(std::optional<Json> ad, QWidget* parent)
    : FormHost(Shown::Sheet, advertisementsFormTexts(ad.has_value()), parent), m_ad(std::move(ad)) {
  setWindowTitle(m_ad ? QStringLiteral("تعديل الإعلان") : QStringLiteral("إضافة إعلان"));
  // The picture box: the picked picture, else the record's, else a placeholder; a tap changes it.
  auto* box = new TapFrame([this] { pickImage(); });
  box->setCursor(Qt::PointingHandCursor);
  box->setObjectName(QStringLiteral("adPictureBox"));
  box->setFixedHeight(150);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  m_picture = new NetworkImage;
  m_picture->setObjectName(QStringLiteral("adPicture"));
  m_picture->setRounded(14);
  m_picture->setFallback(placeholder(150));
  // The picture covers the whole box. With this set, presses on it and on its badge pass through
  // to the frame underneath, which opens the picker.
  m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  boxLayout->addWidget(m_picture);
  auto* badge = plainLabel(QStringLiteral("تغيير الصورة"), m_picture);
  badge->setObjectName(QStringLiteral("changePictureBadge"));
  badge->setStyleSheet(QStringLiteral("QLabel#changePictureBadge { background: rgba(0,0,0,0.55); color: white; border-radius: 10px;"
                                      " padding: 3px 10px; font-weight: 700; }"));
  // The badge is a plain child of the picture and sits in no layout, so its size and place have to
  // be set by hand.
  badge->adjustSize();
  badge->move(10, 10);
  fields()->addWidget(box);

  m_title = new LabeledField(QStringLiteral("عنوان الإعلان"), LabeledField::Fill::Page);
  m_title->edit()->setObjectName(QStringLiteral("عنوان الإعلان"));
  m_title->setValidator(&LabeledField::required);
  fields()->addWidget(m_title);
  m_description = new QPlainTextEdit;
  m_description->setObjectName(QStringLiteral("descriptionField"));
  // Tab moves on to the next field instead of typing a tab character into the description.
  m_description->setTabChangesFocus(true);
  // Room for three lines of text plus 20 pixels for padding and border: a line spacing of 18 gives
  // a height of 74.
  m_description->setFixedHeight(3 * m_description->fontMetrics().lineSpacing() + 20);
  m_description->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 4px 8px; }")
                                   .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  fields()->addWidget(captionedBox(QStringLiteral("الوصف"), m_description));
  m_link = new LabeledField(QStringLiteral("رابط الإعلان (اختياري)"), LabeledField::Fill::Page);
  m_link->edit()->setObjectName(QStringLiteral("linkField"));
  m_link->edit()->setInputMethodHints(Qt::ImhUrlCharactersOnly);
  fields()->addWidget(m_link);

  m_positionBox = new QComboBox;
  m_positionBox->setObjectName(QStringLiteral("الموقع"));
  m_positionBox->setPlaceholderText(QStringLiteral("اختر موقع الإعلان"));
  m_positionBox->setMinimumHeight(42);
  // The label is what the user reads; the item data is the value that goes to the server.
  for (const QString& p : kPositions) m_positionBox->addItem(AdvertisementsScreen::positionLabel(p), p);
  // activated fires only for a choice made by the user, not for setCurrentIndex. That is why the
  // starting value is written to m_position separately below.
  connect(m_positionBox, &QComboBox::activated, this, [this](int i) {
    const QString value = m_positionBox->itemData(i).toString();
    if (!value.isEmpty()) m_position = value;
  });
  fields()->addWidget(captionedBox(QStringLiteral("الموقع"), m_positionBox));

  m_status = new SwitchRow(QStringLiteral("تفعيل الإعلان"), QStringLiteral("إظهار/إخفاء الإعلان داخل التطبيق"));
  m_status->toggle()->setObjectName(QStringLiteral("formStatus"));
  fields()->addWidget(m_status);

  // A new advertisement takes the defaults of AdValues: empty texts, position "top", switched on.
  const AdValues shown = m_ad ? adShown(*m_ad) : AdValues{};
  m_title->setText(shown.title);
  m_description->setPlainText(shown.description);
  m_link->setText(shown.link);
  m_position = shown.position;
  m_status->setOn(shown.on);
  // Must follow the assignment of m_position. "middle" gives row 1, and the index is never -1,
  // because adShown lets through only listed positions.
  m_positionBox->setCurrentIndex(int(kPositions.indexOf(m_position)));
  showPicture();
  serverField(QStringLiteral("title"), m_title);
  // The list searches it by its title: a saved record is looked for there, not in the whole list.
  searchedBy(QStringLiteral("q"), QStringLiteral("title"));
  serverField(QStringLiteral("link"), m_link);
  // A picked picture is stored under a new address.
  if (m_ad) readsPicture(QStringLiteral("image"), QStringLiteral("image"), json::text(json::at(*m_ad, "image")));
  if (m_ad) showsRecord(*m_ad);
  m_closedWatch = connect(this, &FormHost::closed, this, [this] { m_closed = true; });
}

// The host may say it closed while it is being torn down, past this part of the form.
AdvertisementForm::~AdvertisementForm() { disconnect(m_closedWatch); }

// A picked file wins over the record's picture. It is shown as the fallback image with the address
// cleared, so the record's picture does not take its place.
void AdvertisementForm::showPicture() {
  if (m_file) {
    QPixmap pixmap(*m_file);
    // Scales to cover 600 by 300 without distortion, so one side may be larger: a 1200 by 900
    // picture becomes 600 by 450. If the file gives no pixmap, the earlier fallback stays.
    if (!pixmap.isNull()) m_picture->setFallback(pixmap.scaled(QSize(600, 300), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    m_picture->setUrl(QString());
    return;
  }
  m_picture->setUrl(m_ad ? json::text(json::at(*m_ad, "image")) : QString());
}

// Asks for the source, then waits for the picker. The form may be gone after either wait, so
// `self` is checked each time before a member is touched.
QCoro::Task<> AdvertisementForm::pickImage() {
  QPointer<AdvertisementForm> self(this);
  // The dialog is a child of the window and can be destroyed with it during the wait, hence the
  // guarded pointer.
  QPointer<QDialog> dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("pictureSourceDialog"));
  dialog->setLayoutDirection(Qt::RightToLeft);
  dialog->setWindowTitle(QStringLiteral("اختيار الصورة"));
  auto* column = new QVBoxLayout(dialog);
  auto* title = plainLabel(QStringLiteral("اختيار الصورة"));
  title->setFont(TextStyle::font(16, 800));
  column->addWidget(title);
  auto* row = new QHBoxLayout;
  auto* camera = new QPushButton(appIcon(QStringLiteral("photo_camera"), Palette::primary), QStringLiteral("الكاميرا"));
  auto* gallery = new QPushButton(appIcon(QStringLiteral("image"), Palette::primary), QStringLiteral("المعرض"));
  // Without a camera the gallery is the only source left to choose.
  camera->setEnabled(ImagePicker::instance().hasCamera());
  row->addWidget(camera);
  row->addWidget(gallery);
  column->addLayout(row);
  QDialog* raw = dialog.data();
  QObject::connect(camera, &QPushButton::clicked, raw, [raw] { raw->done(1); });
  QObject::connect(gallery, &QPushButton::clicked, raw, [raw] { raw->done(2); });
  // Has to be set before show(), since Qt does not apply a change of modality to a visible window.
  dialog->setWindowModality(Qt::WindowModal);
  dialog->show();
  QCoro::Task<QVariant> finished = resultOrGone(raw, &QDialog::finished);  // also when destroyed unanswered
  const QVariant answer = co_await finished;
  const int choice = answer.toInt();
  // The coroutine may resume from inside the dialog's own finished signal, so the deletion is left
  // to the event loop.
  if (dialog) dialog->deleteLater();
  // 1 is the camera and 2 the gallery, as set by the buttons above. Any other result, such as 0
  // from a dismissed dialog, leaves the picture as it was.
  if (!self || (choice != 1 && choice != 2)) co_return;
  auto picked = choice == 1 ? ImagePicker::instance().pickFromCamera(this, 85)
                            : ImagePicker::instance().pickFromGallery(this, 85);
  const std::optional<QString> file = co_await picked;
  if (!self || !file || file->isEmpty()) co_return;
  // Read by its content, not its name: what cannot be shown is not sent as the advertisement's picture.
  if (!QImageReader(*file).canRead()) {
    // m_file is not touched, so an earlier pick or the record's own picture remains.
    showToast(this, QStringLiteral("الملف المختار ليس صورة"), false);
    co_return;
  }
  // Set before showPicture, which reads it to decide what to display.
  m_file = file;
  showPicture();
}

// Only raises the host's answer, never lowers it: with nothing typed, a picked picture turns
// Nothing into Work until the form has closed.
Held AdvertisementForm::leaveState() const {
  const Held held = FormHost::leaveState();
  // A picked picture not yet saved is work, as typing is.
  if (held == Held::Nothing && !m_closed && m_file) return Held::Work;
  return held;
}

// Only the title can stop a save here; the description, link and picture are optional.
bool AdvertisementForm::validate() { return m_title->validate(); }

// A record without position and status is written with position "top" and status "1", just as the
// untouched form would send it.
ApiRequest AdvertisementForm::writeOf(const Json& record) {
  // Read as the form fills its fields, written as the save writes them.
  return kit::request("PUT", kAdvertisementsPath, adForm(adShown(record)));
}

std::optional<ApiRequest> AdvertisementForm::saveRequest() {
  // The values are matched to AdValues by order alone: title, description, link, position, on.
  // Swapping two of the strings would still compile and send them under the wrong names.
  MultipartForm form = adForm({m_title->text(), m_description->toPlainText(), m_link->text(), m_position, m_status->isOn()});
  // The file part is added only for a fresh pick, so an edit without one sends no image field. The
  // name sent is "ad.jpg" whatever the picked file is called.
  if (m_file) form.addFile(QStringLiteral("image"), *m_file, QStringLiteral("ad.jpg"));
  ApiRequest request;
  if (m_ad) {
    const std::optional<QString> path = kit::recordPath(kAdvertisementsPath, *m_ad);
    // A record that yields no path has no address to write to, so no request is built, instead of
    // falling back to creating a new advertisement.
    if (!path) return std::nullopt;
    request.method = "PUT";
    request.path = *path;
  } else {
    request.method = "POST";
    request.path = kAdvertisementsPath;
  }
  request.form = std::move(form);
  return request;
}
