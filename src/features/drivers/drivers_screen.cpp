/*
 * Lists the store's drivers and edits one of them in a sheet. The list page asks for its query
 * through a callback that reads m_query, so the search text must be stored there before a reload.
 * Rows come as Json and are drawn as cards or tiles, whose buttons start coroutines that hand a
 * copy of the row to the kit helpers. Delete and verify give those helpers a reload callback. The
 * form fills its inputs from the row, holds a picked photo as a file path, and turns both into one
 * multipart request in saveRequest.
 */
#include "features/drivers/drivers_screen.h"
#include "core/loose_text.h"
#include "ui/kit/edit_merge.h"

#include "core/collections.h"
#include "core/log_redaction.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/drivers/driver_avatar.h"
#include "features/drivers/driver_details_screen.h"
#include "features/drivers/driver_record.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/not_false.h"
#include "features/shell/shell_registry.h"
#include "platform/image_picker.h"

#include <QDateTime>
#include <algorithm>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

// The threshold is warning, so the debug line about a refused save is silent until this category
// is switched on, while the unreadable picture warning shows by default.
Q_LOGGING_CATEGORY(lcDrivers, "kestrova.drivers", QtWarningMsg)

KESTROVA_REGISTER_SCREEN("drivers", [] { return new DriversScreen; });

namespace {
QString driversCss(const QColor& c) { return Palette::css(c); }

// The same flag that picks the add or edit wording here must match the record given to the form,
// so the constructor derives it from whether a driver was passed.
kit::FormTexts formTexts(bool editing) {
  kit::FormTexts t;
  t.title = editing ? QStringLiteral("تعديل السائق") : QStringLiteral("إضافة سائق");
  t.save = editing ? QStringLiteral("حفظ التعديل") : QStringLiteral("إضافة");
  t.sheetHeader = true;
  t.cancel = kit::FormTexts::Cancel::Below;
  t.notices.done = editing ? QStringLiteral("تم تعديل السائق ✅") : QStringLiteral("تمت إضافة السائق ✅");
  // A save that could not be sent (a picked file that cannot be read) or an explicit refusal.
  t.notices.failed = t.notices.refused = QStringLiteral("⚠️ حدث خطأ أثناء الحفظ");
  t.notices.success = kit::Success::NotFalse;
  // The user sees the extracted text; the raw body goes to the debug log alone, and redacted.
  // qCDebug skips its arguments while the category is off, so the redaction then costs nothing.
  t.notices.failedText = [](const ApiError& error) {
    qCDebug(lcDrivers).noquote() << "save refused:" << error.status << redactedForLog(error.body);
    return drivers::_extractServerMessage(error);
  };
  return t;
}

// Shared by delete and verify, so both judge an answer by the same rule and differ in wording
// only.
kit::ActTexts actTexts(const QString& done, const QString& failed) {
  return kit::notFalseTexts(done, failed, kit::Refusal::Fixed);
}


// Text and background come from the same palette entry, the background as a 0.12 tint, so changing
// that colour moves both together.
QLabel* verifiedBadge() {
  auto* b = plainLabel(QStringLiteral("موثق"));
  b->setObjectName(QStringLiteral("verifiedBadge"));
  b->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; padding: 1px 8px; font-size: 11px; font-weight: 700; }")
                       .arg(driversCss(Palette::success), driversCss(Palette::tint(Palette::success, 0.12))));
  return b;
}

// Qt mirrors AlignRight to the left in a right-to-left layout; AlignAbsolute switches that off and
// has to stay beside it.
QLabel* mutedLabel(const QString& t, const QColor& color = Palette::muted) {
  auto* l = plainLabel(t);
  // Numbers and Latin text would otherwise sit at the left of a right-to-left column.
  l->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(driversCss(color)));
  return l;
}

QWidget* nameLine(const Json& row, int pointSize) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  auto* name = plainLabel(json::text(json::at(row, "name")));
  name->setObjectName(QStringLiteral("driverName"));
  name->setFont(TextStyle::font(pointSize, 800));
  name->setMinimumWidth(20);
  // Ignored drops the name's own width hint, so a long name is cut short and cannot widen the card
  // or push the badge out. The stretch of 1 then gives it the width the badge leaves.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  h->addWidget(name, 1);
  if (drivers::isVerified(row)) h->addWidget(verifiedBadge());
  return w;
}

// An average of 4.5 over 12 ratings reads "4.5 (12)", and a row with neither value reads "0 (0)".
// The closing stretch keeps star and text together at the start side.
QWidget* ratingLine(const Json& row) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(4);
  auto* star = new QLabel;
  star->setPixmap(appIconPixmap(QStringLiteral("star"), 16, QColor(0xF59E0B)));
  h->addWidget(star);
  auto* text = plainLabel(drivers::shownNumber(row, "rating_avg") + QStringLiteral(" (") +
                          drivers::shownNumber(row, "rating_count") + QStringLiteral(")"));
  text->setObjectName(QStringLiteral("driverRating"));
  h->addWidget(text);
  h->addStretch(1);
  return w;
}
}  // namespace

// ----- screen ------------------------------------------------------------------------------------

DriversScreen::DriversScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DriversScreen"));
  setLayoutDirection(Qt::RightToLeft);
  const QString loadFailed = QStringLiteral("⚠️ فشل تحميل السائقين");
  kit::ListConfig config;
  config.path = collections::drivers();
  // `q` always goes, empty too.
  config.query = [this] { return QueryItems{{QStringLiteral("q"), m_query}}; };
  kit::keepRowsOnRefusal(config, kit::Refusal::Fixed);
  config.texts = {QStringLiteral("السائقون"), QStringLiteral("لا يوجد سائقون حالياً"), loadFailed, loadFailed};
  // The config is moved away here, so each of its settings has to be made above this line.
  m_page = kit::fillWithListPage(this, std::move(config));
  // A refresh asked for on the page does not pass through _fetchDrivers, so the query is brought
  // up to date here. The lambda reads m_search when the signal fires, which is why it may be
  // connected before addSearch has set the pointer.
  connect(m_page, &kit::ListPage::refreshRequested, this, [this] { m_query = m_search->text().trimmed(); });
  m_search = m_page->addSearch(QStringLiteral("ابحث باسم السائق أو رقم الهاتف..."));
  m_search->setObjectName(QStringLiteral("driversSearch"));
  m_search->setMinimumHeight(44);
  // Every change asks at once, blanks included (they go as an empty `q`).
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& t) { _fetchDrivers(t.trimmed()); });
  m_page->setBarsHiddenWhileLoading(true);
  // The builder asks gridShown for each row it draws, so the same rows turn into cards or tiles as
  // the width changes. A column count of 0 from gridColumnsFor selects the tiles.
  m_page->setGridOrColumn(
      [this](const Json& row, int) { return m_page->gridShown() ? _driverCard(row) : _driverTile(row); },
      &drivers::gridColumnsFor, [](int) { return 2.6; }, 12, 10);
  m_page->setBodyMargins(16, 10, 16, 90);  // clear of the add button
  // Called without a driver, the form opens for a new one. The button has no label text, so the
  // accessible name below is what a screen reader can announce.
  m_add = m_page->setAdd(QString(), [this] { _openDriverForm(); });
  m_add->setObjectName(QStringLiteral("driversAdd"));
  m_add->setIconSize(QSize(26, 26));
  m_add->setFixedSize(56, 56);
  m_add->setAccessibleName(QStringLiteral("إضافة سائق"));
  // The selector matches the object name set above; renaming one without the other loses the
  // style. Zero padding leaves the whole 56 px square to the icon.
  m_add->setStyleSheet(QStringLiteral("QPushButton#driversAdd { background: %1; border: none; border-radius: 16px; padding: 0; }")
                           .arg(driversCss(Palette::primary)));
  // The first load comes last, when the page, its search box and its row builders are all in
  // place.
  _fetchDrivers();
}

// The rows and the loading state live in the page's list; the screen keeps no copy that could fall
// behind.
bool DriversScreen::loading() const { return m_page->list()->loading(); }
const Json& DriversScreen::rows() const { return m_page->list()->rows(); }

// If the page still shows cards at a width for which gridColumnsFor already gives 0, the answer is
// 1; once the tiles are up it is 0.
int DriversScreen::columns() const {
  // As the grid counts them (at least one while a narrowing page has not rebuilt its rows yet).
  return m_page->gridShown() ? std::max(1, drivers::gridColumnsFor(m_page->width())) : 0;
}

// Storing comes before reloading, or the request would carry the previous query. Without an
// argument the query becomes empty and the search box keeps its text; use reload() to stay with
// what is typed.
void DriversScreen::_fetchDrivers(const QString& q) {
  m_query = q;
  m_page->reload();
}

// Reads the box again, so a reload after a delete or a verification keeps the filter the user
// sees.
void DriversScreen::reload() { _fetchDrivers(m_search->text().trimmed()); }

// One builder serves both layouts: a row of buttons on a tile, a column on a card.
QWidget* DriversScreen::actionButtons(const Json& row, bool tile) {
  auto* w = new QWidget;
  // The two layout classes have no common pointer type for the conditional, so one side is cast to
  // the base and the other converts to it.
  QBoxLayout* l = tile ? static_cast<QBoxLayout*>(new QHBoxLayout(w)) : new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(tile ? 2 : 0);
  const bool verified = drivers::isVerified(row);
  auto* verify = new QToolButton(w);
  verify->setObjectName(QStringLiteral("verifyButton"));
  verify->setIcon(appIcon(verified ? QStringLiteral("check_circle") : QStringLiteral("workspace_premium"),
                          verified ? Palette::success : Palette::muted));
  verify->setIconSize(QSize(20, 20));
  verify->setToolTip(verified ? QStringLiteral("إلغاء التوثيق") : QStringLiteral("توثيق"));
  auto* edit = new QToolButton(w);
  edit->setObjectName(QStringLiteral("editButton"));
  edit->setIcon(appIcon(QStringLiteral("edit"), Palette::information));
  edit->setIconSize(QSize(20, 20));
  auto* del = new QToolButton(w);
  del->setObjectName(QStringLiteral("deleteButton"));
  del->setIcon(appIcon(QStringLiteral("delete"), Palette::danger));
  del->setIconSize(QSize(20, 20));
  if (!tile) {
    edit->setToolTip(QStringLiteral("تعديل"));
    del->setToolTip(QStringLiteral("حذف"));
  }
  for (QToolButton* b : {verify, edit, del}) {
    b->setFixedSize(30, 30);
    l->addWidget(b);
  }
  // Each handler captures its values by copy, because `row` is a reference that need not outlive
  // this call. The returned tasks are dropped: a QCoro coroutine starts at once and runs on
  // without its Task.
  connect(verify, &QToolButton::clicked, this, [this, row] { _toggleVerify(row); });
  connect(edit, &QToolButton::clicked, this, [this, row] { _openDriverForm(row); });
  connect(del, &QToolButton::clicked, this, [this, id = json::at(row, "id")] { _deleteDriver(id); });
  // Busy while a write to the driver is out (its verification, an edit, a delete): a press
  // meanwhile would flip it back or write over it.
  kit::holdWhileWriting(w, m_page, row);
  return w;
}

// The card for the grid. The stretches above and below the text column centre it vertically in
// whatever height the grid gives.
QWidget* DriversScreen::_driverCard(const Json& row) {
  auto* card = new TapFrame;
  card->setObjectName(QStringLiteral("driverCard"));
  card->setCursor(Qt::PointingHandCursor);
  card->setStyleSheet(QStringLiteral("QFrame#driverCard { background: white; border: 1px solid %1; border-radius: 14px; }")
                          .arg(driversCss(Palette::border)));
  card->setOnTap([this, row] { openDetails(row); });
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(12, 8, 6, 8);
  h->setSpacing(12);
  h->addWidget(driverAvatar(json::text(json::at(row, "photo")), 28), 0, Qt::AlignVCenter);
  auto* col = new QVBoxLayout;
  col->setSpacing(3);
  col->addStretch(1);
  col->addWidget(nameLine(row, 14));
  auto* phone = mutedLabel(json::text(json::at(row, "phone")));
  phone->setObjectName(QStringLiteral("driverPhone"));
  col->addWidget(phone);
  col->addWidget(ratingLine(row));
  col->addStretch(1);
  h->addLayout(col, 1);
  h->addWidget(actionButtons(row, false), 0, Qt::AlignVCenter);
  return card;
}

// The tile for the one-column list. Its height varies with the optional vehicle and licence lines,
// so the avatar is held at the top while the buttons stay centred.
QWidget* DriversScreen::_driverTile(const Json& row) {
  auto* tile = new TapFrame;
  tile->setObjectName(QStringLiteral("driverTile"));
  tile->setCursor(Qt::PointingHandCursor);
  tile->setStyleSheet(QStringLiteral("QFrame#driverTile { background: white; border: 1px solid %1; border-radius: 14px; }")
                          .arg(driversCss(Palette::border)));
  tile->setOnTap([this, row] { openDetails(row); });
  auto* h = new QHBoxLayout(tile);
  h->setContentsMargins(12, 10, 6, 10);
  h->setSpacing(12);
  h->addWidget(driverAvatar(json::text(json::at(row, "photo")), 24), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  col->addWidget(nameLine(row, 13));
  auto* phone = mutedLabel(json::text(json::at(row, "phone")));
  phone->setObjectName(QStringLiteral("driverPhone"));
  col->addWidget(phone);
  col->addWidget(ratingLine(row));
  // A missing value adds no label at all, so no line shows a bare symbol or takes up spacing.
  const QString vehicle = json::text(json::at(row, "vehicle_number"));
  if (!vehicle.isEmpty()) col->addWidget(mutedLabel(QStringLiteral("🚗 ") + vehicle));
  const QString license = json::text(json::at(row, "license_number"));
  if (!license.isEmpty()) col->addWidget(mutedLabel(QStringLiteral("🔖 رخصة: ") + license, Palette::information));
  h->addLayout(col, 1);
  h->addWidget(actionButtons(row, true), 0, Qt::AlignVCenter);
  return tile;
}

// The details page is created only once a navigator is found, so without one a tap does nothing
// and nothing is leaked.
void DriversScreen::openDetails(const Json& driver) {
  if (Navigator* nav = Navigator::of(this)) nav->pushPage(new DriverDetailsScreen(driver));
}

// The id is taken by value, so the coroutine owns it even if a reload removes the button that
// started it. The reload goes in as a callback, and no member is used after the await.
QCoro::Task<> DriversScreen::_deleteDriver(Json id) {
  kit::Question question{QStringLiteral("هل تريد حذف هذا السائق؟"), QStringLiteral("تأكيد الحذف")};
  kit::ActTexts texts = actTexts(QStringLiteral("تم حذف السائق بنجاح"), QStringLiteral("⚠️ فشل الحذف"));
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(this, m_page, collections::drivers(), std::move(id), std::move(question), std::move(texts),
                         [this] { reload(); });
  co_await deleting;
}

QCoro::Task<> DriversScreen::_toggleVerify(Json driver) {
  // The press means the other way than the card shows.
  const bool wanted = !drivers::isVerified(driver);
  // The request does not say which way to switch; `wanted` goes to switchRow alone, together with
  // the field it applies to. For a driver shown as verified it is false.
  std::optional<ApiRequest> request = kit::recordRequest("POST", collections::drivers(), driver, std::nullopt, QStringLiteral("/toggle-verify"));
  QCoro::Task<kit::ActResult> sent =
      kit::switchRow(this, m_page, std::move(request), driver, QStringLiteral("is_verified"), wanted,
                     actTexts(QStringLiteral("تم تحديث حالة التوثيق"), QStringLiteral("⚠️ فشل تحديث التوثيق")), [this] { reload(); });
  co_await sent;
}

// An empty optional means a new driver, otherwise the row to edit. The last callback only brings
// m_query in line with the search box; it starts no reload itself.
QCoro::Task<> DriversScreen::_openDriverForm(std::optional<Json> driver) {
  QCoro::Task<bool> opened = m_page->openForm(
      this, std::move(driver), [](std::optional<Json> record) { return new DriverForm(std::move(record)); },
      [this] { m_query = m_search->text().trimmed(); });
  co_await opened;
}

// ----- form --------------------------------------------------------------------------------------

DriverForm::DriverForm(std::optional<Json> driver)
    : FormHost(Shown::Sheet, formTexts(driver.has_value())), m_driver(std::move(driver)) {
  setObjectName(QStringLiteral("driverForm"));
  // The parameter has been moved into m_driver, so from here on the member is the one to read. The
  // titles could still use the parameter because the base class is initialised before the members.
  // An empty object stands for a new driver, so the same field code serves both cases.
  const Json record = m_driver.value_or(Json::object());
  m_photoUrl = json::text(json::at(record, "photo"));

  // Photo panel.
  auto* photoPanel = new QWidget;
  auto* pl = new QVBoxLayout(photoPanel);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(8);
  // Starts without a picture; showPhoto fills it at the end of the constructor.
  m_avatar = driverAvatar({}, 52, photoPanel);
  pl->addWidget(m_avatar, 0, Qt::AlignHCenter);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  m_camera = new QPushButton(appIcon(QStringLiteral("photo_camera"), Palette::primary), QStringLiteral("كاميرا"), photoPanel);
  m_gallery = new QPushButton(appIcon(QStringLiteral("image"), Palette::primary), QStringLiteral("معرض"), photoPanel);
  m_remove = new QPushButton(appIcon(QStringLiteral("delete"), Palette::danger), QStringLiteral("إزالة"), photoPanel);
  for (QPushButton* b : {m_camera, m_gallery, m_remove}) b->setProperty("kind", "outlined");
  m_remove->setStyleSheet(QStringLiteral("color: %1;").arg(driversCss(Palette::danger)));
  buttons->addStretch(1);
  buttons->addWidget(m_camera);
  buttons->addWidget(m_gallery);
  buttons->addWidget(m_remove);
  buttons->addStretch(1);
  pl->addLayout(buttons);
  auto* note = plainLabel(QStringLiteral("ملاحظة: إذا ظهرت مشكلة بالحفظ، قد تكون الصورة أكبر من 2MB."), photoPanel);
  note->setWordWrap(true);
  note->setAlignment(Qt::AlignCenter);
  note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(driversCss(Palette::muted)));
  pl->addWidget(note);
  pl->addStretch(1);
  connect(m_camera, &QPushButton::clicked, this, [this] { pickFromCamera(); });
  connect(m_gallery, &QPushButton::clicked, this, [this] { pickFromGallery(); });
  connect(m_remove, &QPushButton::clicked, this, &DriverForm::clearPhoto);

  // Fields.
  auto* fieldsPanel = new QWidget;
  auto* fl = new QVBoxLayout(fieldsPanel);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(10);
  // Creates an input and adds it below the previous one, so the order of the calls is the order on
  // the sheet. A null key skips the prefill.
  auto field = [&](const QString& label, const char* key) {
    auto* f = new LabeledField(label, LabeledField::Fill::Page, fieldsPanel);
    if (key) f->setText(json::text(json::at(record, key)));
    fl->addWidget(f);
    return f;
  };
  m_name = field(QStringLiteral("اسم السائق"), "name");
  m_name->setValidator(&LabeledField::required);
  m_phone = field(QStringLiteral("رقم الهاتف"), "phone");
  m_phone->setPhone();
  m_vehicle = field(QStringLiteral("رقم المركبة"), "vehicle_number");
  m_license = field(QStringLiteral("رقم الرخصة"), "license_number");
  // No key is given, so the password box starts empty in an edit too, and only typed text can
  // reach the request.
  m_password = field(QStringLiteral("كلمة المرور (اختياري)"), nullptr);
  m_password->setPassword();

  // The photo beside the fields on a wide sheet (the start side is the right), above them when narrow.
  auto* arrangement = new QWidget;
  m_arrangement = new QBoxLayout(QBoxLayout::TopToBottom, arrangement);
  m_arrangement->setContentsMargins(0, 0, 0, 0);
  m_arrangement->setSpacing(12);
  // Side by side, the stretches share the width 4 to 6: 612 px less the 12 px spacing gives about
  // 240 for the photo and 360 for the fields.
  m_arrangement->addWidget(photoPanel, 4);
  m_arrangement->addWidget(fieldsPanel, 6);
  fields()->addWidget(arrangement);
  // Needs m_photoUrl, m_avatar and m_remove to be set already.
  showPhoto();
  serverField(QStringLiteral("name"), m_name);
  // The list searches it by its name: a saved record is looked for there, not in the whole list.
  searchedBy(QStringLiteral("q"), QStringLiteral("name"));
  serverField(QStringLiteral("phone"), m_phone);
  serverField(QStringLiteral("vehicle_number"), m_vehicle);
  serverField(QStringLiteral("license_number"), m_license);
  serverField(QStringLiteral("password"), m_password);
  // A picked photo is stored under a new address.
  if (m_driver) readsPicture(QStringLiteral("photo"), QStringLiteral("photo"), json::text(json::at(*m_driver, "photo")));
  if (m_driver) showsRecord(*m_driver);
  // A flag of its own: the form's close may come while the base class is being destroyed.
  connect(this, &FormHost::closed, this, [closed = m_closed] { *closed = true; });
}

// At 599 px the panels are stacked, at 600 px they stand side by side. Qt mirrors LeftToRight in a
// right-to-left sheet, which puts the photo on the right.
void DriverForm::resizeEvent(QResizeEvent* e) {
  FormHost::resizeEvent(e);
  m_arrangement->setDirection(width() >= 600 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Draws the photo from the state: a picked file wins over the saved address. Call it after each
// change to m_newImage or m_photoUrl, since it also decides whether the remove button shows.
void DriverForm::showPhoto() {
  if (!m_newImage.isEmpty()) {
    QImageReader reader(m_newImage);
    // Applies the orientation stored in the file; without it many phone photos would appear turned
    // on their side.
    reader.setAutoTransform(true);
    QImage img = reader.read();
    if (!img.isNull()) {
      // Cuts the largest centred square: a 1200 by 800 picture gives side 800 from x = 200, y = 0,
      // then shrinks to 208. Only this preview is cropped; the request is given the path of the
      // picked file.
      const int side = std::min(img.width(), img.height());
      img = img.copy((img.width() - side) / 2, (img.height() - side) / 2, side, side);
      // The picked picture is shown as the avatar's fallback, so the address is emptied first and
      // no remote photo is asked for in its place.
      m_avatar->setUrl({});
      m_avatar->setFallback(QPixmap::fromImage(img.scaled(208, 208, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
  } else {
    m_avatar->setFallback(driverAvatarFallback(104));
    m_avatar->setUrl(m_photoUrl.trimmed());
  }
  m_remove->setVisible(showsImage());
}

QCoro::Task<> DriverForm::pickFromCamera() { return pick(true); }
QCoro::Task<> DriverForm::pickFromGallery() { return pick(false); }

QCoro::Task<> DriverForm::pick(bool camera) {
  // The sheet can be destroyed while the picker is open. This pointer then becomes null, which
  // `this` would not.
  QPointer<DriverForm> self(this);
  ImagePicker& picker = ImagePicker::instance();
  // Without a camera the picker would give nothing, and the press would seem lost.
  if (camera && !picker.hasCamera()) {
    showToast(this, QStringLiteral("لا توجد كاميرا متاحة على هذا الجهاز"), false);
    co_return;
  }
  // Two awaits in one conditional expression are miscompiled by GCC 12: keep them apart.
  std::optional<QString> path;
  if (camera)
    path = co_await picker.pickFromCamera(this, 80);
  else
    path = co_await picker.pickFromGallery(this, 80);
  // `self` has to be tested before any member is touched after the await. No path, or an empty
  // one, means nothing was picked, and the present photo stays.
  if (!self || !path || path->isEmpty()) co_return;
  // Read by its content, not its name: what cannot be shown is not sent as the driver's photo.
  if (!QImageReader(*path).canRead()) {
    showToast(this, QStringLiteral("الملف المختار ليس صورة"), false);
    co_return;
  }
  m_newImage = *path;
  // The saved address is dropped as well, so removing the picked photo later leaves the sheet
  // without any, not back at the saved one.
  m_photoUrl.clear();
  showPhoto();
}

void DriverForm::clearPhoto() {
  // Only the sheet forgets it: nothing in the request removes a saved photo.
  m_newImage.clear();
  // Both sources have to go: with the address left in place, showPhoto would bring the saved photo
  // straight back.
  m_photoUrl.clear();
  showPhoto();
}

// Any answer of the base class other than Nothing stands. A picked photo counts only while the
// sheet is open; once `closed` has fired, it no longer holds anyone back.
Held DriverForm::leaveState() const {
  const Held held = FormHost::leaveState();
  // A picked photo not yet saved is work, as typing is.
  if (held == Held::Nothing && !*m_closed && !m_newImage.isEmpty()) return Held::Work;
  return held;
}

// Builds the test that looks for the saved driver among listed rows. The lambda copies the form
// and the name, so it does not depend on `sent` living on. A full match is Landed, a different
// name is NotYet, and the same name with, say, another vehicle number is Unread. If the name sent
// was empty, no row can be ruled out, so each one short of a full match is Unread.
kit::Reread::RowMatch DriverForm::savedRecordMatcher(const ApiRequest& sent) const {
  const std::optional<MultipartForm> form = sent.form;
  const QString name = loose::text(kit::sentText(sent, QStringLiteral("name")));
  return [form, name](const Json& row) {
    if (form && drivers::isSentDriver(row, *form)) return kit::Seen::Landed;
    // Another name rules it out; the same name with other values could be it as the server keeps it.
    return !name.isEmpty() && loose::text(json::text(json::at(row, "name"))) != name ? kit::Seen::NotYet : kit::Seen::Unread;
  };
}

// Only the name is required; the other inputs may be left blank.
bool DriverForm::validate() { return m_name->validate(); }

// Collects the inputs into the multipart request. nullopt means there is nothing to send, either
// because the picked file cannot be opened or because the edited driver yields no path.
std::optional<ApiRequest> DriverForm::saveRequest() {
  drivers::DriverFormInput in;
  in.name = m_name->text();
  in.phone = m_phone->text();
  in.vehicleNumber = m_vehicle->text();
  in.licenseNumber = m_license->text();
  in.password = m_password->text();
  in.update = m_driver.has_value();
  in.photoPath = m_newImage;
  in.nowMs = QDateTime::currentMSecsSinceEpoch();
  // The file may have gone since it was picked, so it is opened once as a test; the temporary
  // QFile closes it again at the end of the condition.
  if (!in.photoPath.isEmpty() && !QFile(in.photoPath).open(QIODevice::ReadOnly)) {
    qCWarning(lcDrivers) << "save failed: cannot read the picked picture";
    return std::nullopt;
  }
  // An edit goes as a POST with `_method`; a driver without a readable id is never sent.
  const std::optional<QString> path =
      in.update ? kit::recordPath(collections::drivers(), *m_driver) : std::optional<QString>(collections::drivers());
  if (!path) return std::nullopt;
  ApiRequest request = kit::request("POST", *path);
  request.form = drivers::driverForm(in);
  return request;
}
