#include "features/drivers/drivers_screen.h"

#include "core/api_client.h"
#include "core/log_redaction.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/drivers/driver_details_screen.h"
#include "features/drivers/driver_record.h"
#include "ui/kit/fields.h"
#include "features/shell/shell_registry.h"
#include "platform/image_picker.h"

#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcDrivers, "kestrova.drivers", QtWarningMsg)

KESTROVA_REGISTER_SCREEN("drivers", [] { return new DriversScreen; });

namespace {
const QString kPath = QStringLiteral("/v1/store/drivers");

QString css(const QColor& c) { return Palette::css(c); }

QueryItems searchQuery(const QString& q) { return {{QStringLiteral("q"), q}}; }

QPixmap personFallback(int diameter) {
  const qreal dpr = 2;
  QPixmap pm(QSize(diameter, diameter) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::tint(Palette::primary, 0.12));
  p.drawEllipse(QRectF(0, 0, diameter, diameter));
  const int icon = diameter * 11 / 20;
  p.drawPixmap(QRect((diameter - icon) / 2, (diameter - icon) / 2, icon, icon), appIconPixmap(QStringLiteral("person"), icon * 2, Palette::primary));
  return pm;
}


QLabel* verifiedBadge() {
  auto* b = plainLabel(QStringLiteral("موثق"));
  b->setObjectName(QStringLiteral("verifiedBadge"));
  b->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; padding: 1px 8px; font-size: 11px; font-weight: 700; }")
                       .arg(css(Palette::success), css(Palette::tint(Palette::success, 0.12))));
  return b;
}

QLabel* mutedLabel(const QString& t, const QColor& color = Palette::muted) {
  auto* l = plainLabel(t);
  // Numbers and Latin text would otherwise sit at the left of a right-to-left column.
  l->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(css(color)));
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
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  h->addWidget(name, 1);
  if (drivers::isVerified(row)) h->addWidget(verifiedBadge());
  return w;
}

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

NetworkImage* driverAvatar(const QString& url, int radius, QWidget* parent) {
  auto* img = new NetworkImage(parent);
  img->setObjectName(QStringLiteral("driverAvatar"));
  img->setFixedSize(radius * 2, radius * 2);
  img->setCircle(true);
  img->setFallback(personFallback(radius * 2));
  if (!url.isEmpty()) img->setUrl(url);
  return img;
}

// ----- area --------------------------------------------------------------------------------------

DriversArea::DriversArea(DriversScreen* screen) : m_screen(screen) {
  setObjectName(QStringLiteral("driversArea"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral("QScrollArea#driversArea { background: transparent; }"));
}

void DriversArea::setRows(const Json& rows) {
  m_rows = rows;
  relayout(true);
}

void DriversArea::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  relayout(false);
}

void DriversArea::relayout(bool force) {
  // The width of the area itself decides, so the layout does not flip with the scroll bar.
  const int columns = drivers::gridColumnsFor(width());
  if (!force && columns == m_columns) {
    if (m_columns > 0 && m_content) {
      // Keep the cells 2.6 times as wide as high.
      const int cellW = (viewport()->width() - 32 - 12 * (m_columns - 1)) / m_columns;
      for (QFrame* card : m_content->findChildren<QFrame*>(QStringLiteral("driverCard"), Qt::FindDirectChildrenOnly))
        card->setFixedHeight(std::max(80, int(cellW / 2.6)));
    }
    return;
  }
  m_columns = columns;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("driversContent"));
  content->setStyleSheet(QStringLiteral("QWidget#driversContent { background: transparent; }"));
  if (columns > 0) {
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(16, 0, 16, 90);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    const int cellW = (viewport()->width() - 32 - 12 * (columns - 1)) / columns;
    int i = 0;
    for (const Json& row : m_rows) {
      QWidget* card = m_screen->_driverCard(row);
      card->setParent(content);
      card->setFixedHeight(std::max(80, int(cellW / 2.6)));
      grid->addWidget(card, i / columns, i % columns);
      ++i;
    }
    for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
    grid->setRowStretch(std::max(1, (i + columns - 1) / columns), 1);
  } else {
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(16, 0, 16, 90);
    list->setSpacing(10);
    for (const Json& row : m_rows) list->addWidget(m_screen->_driverTile(row));
    list->addStretch(1);
  }
  if (QWidget* old = takeWidget()) old->deleteLater();
  setWidget(content);
  m_content = content;
}

// ----- screen ------------------------------------------------------------------------------------

DriversScreen::DriversScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DriversScreen"));
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#DriversScreen { background: %1; }").arg(css(Palette::page)));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("السائقون"));
  m_bar->addRefreshAction();
  connect(m_bar, &AppBar::refreshRequested, this, &DriversScreen::reload);
  root->addWidget(m_bar);

  m_body = new QStackedWidget(this);
  auto* spinnerPage = new QWidget;
  auto* sl = new QVBoxLayout(spinnerPage);
  sl->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  auto* content = new QWidget;
  auto* cl = new QVBoxLayout(content);
  cl->setContentsMargins(0, 12, 0, 0);
  cl->setSpacing(10);
  m_search = new QLineEdit(content);
  m_search->setObjectName(QStringLiteral("driversSearch"));
  m_search->setPlaceholderText(QStringLiteral("ابحث باسم السائق أو رقم الهاتف..."));
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  m_search->setMinimumHeight(44);
  auto* sr = new QHBoxLayout;
  sr->setContentsMargins(16, 0, 16, 0);
  sr->addWidget(m_search);
  cl->addLayout(sr);
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& t) { _fetchDrivers(t.trimmed()); });
  m_results = new QStackedWidget(content);
  auto* empty = new QWidget;
  auto* el = new QVBoxLayout(empty);
  el->addWidget(mutedLabel(QStringLiteral("لا يوجد سائقون حالياً")), 0, Qt::AlignCenter);
  m_area = new DriversArea(this);
  m_results->addWidget(empty);
  m_results->addWidget(m_area);
  cl->addWidget(m_results, 1);
  m_body->addWidget(spinnerPage);
  m_body->addWidget(content);
  root->addWidget(m_body, 1);

  m_add = new QPushButton(this);
  m_add->setObjectName(QStringLiteral("driversAdd"));
  m_add->setIcon(appIcon(QStringLiteral("add"), Qt::white));
  m_add->setIconSize(QSize(26, 26));
  m_add->setFixedSize(56, 56);
  m_add->setAccessibleName(QStringLiteral("إضافة سائق"));
  m_add->setStyleSheet(QStringLiteral("QPushButton#driversAdd { border-radius: 16px; padding: 0; }"));
  connect(m_add, &QPushButton::clicked, this, [this] { _openDriverForm(); });

  render();
  _fetchDrivers();
}

void DriversScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  m_add->move(16, height() - m_add->height() - 16);
  m_add->raise();
}

void DriversScreen::reload() { _fetchDrivers(m_search->text().trimmed()); }

QCoro::Task<> DriversScreen::_fetchDrivers(QString q) {
  QPointer<DriversScreen> self(this);
  const int seq = ++m_fetchSeq;
  m_loading = true;
  render();
  const ApiResult answer = co_await ApiClient::getClient()->get(kPath, searchQuery(q));
  // Only the latest search applies; an overtaken answer is dropped.
  if (!self || seq != m_fetchSeq) co_return;
  bool ok = answer.ok();
  if (ok) {
    const Json& data = json::at(answer.response().body, "data");
    if (data.is_null())
      m_rows = Json::array();
    else if (data.is_array())
      m_rows = data;
    else
      ok = false;
  }
  if (!ok) showToast(this, QStringLiteral("⚠️ فشل تحميل السائقين"), false);
  m_loading = false;
  render();
}

void DriversScreen::render() {
  if (m_loading) {
    m_body->setCurrentIndex(0);
    return;
  }
  m_body->setCurrentIndex(1);
  if (m_rows.empty()) {
    m_results->setCurrentIndex(0);
    m_area->setRows(Json::array());
    return;
  }
  m_results->setCurrentIndex(1);
  m_area->setRows(m_rows);
}

QWidget* DriversScreen::actionButtons(const Json& row, bool tile) {
  auto* w = new QWidget;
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
  connect(verify, &QToolButton::clicked, this, [this, row] { _toggleVerify(row); });
  connect(edit, &QToolButton::clicked, this, [this, row] { _openDriverForm(row); });
  connect(del, &QToolButton::clicked, this, [this, id = json::at(row, "id")] { _deleteDriver(id); });
  return w;
}

QWidget* DriversScreen::_driverCard(const Json& row) {
  auto* card = new TapFrame;
  card->setObjectName(QStringLiteral("driverCard"));
  card->setCursor(Qt::PointingHandCursor);
  card->setStyleSheet(QStringLiteral("QFrame#driverCard { background: white; border: 1px solid %1; border-radius: 14px; }")
                          .arg(css(Palette::border)));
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

QWidget* DriversScreen::_driverTile(const Json& row) {
  auto* tile = new TapFrame;
  tile->setObjectName(QStringLiteral("driverTile"));
  tile->setCursor(Qt::PointingHandCursor);
  tile->setStyleSheet(QStringLiteral("QFrame#driverTile { background: white; border: 1px solid %1; border-radius: 14px; }")
                          .arg(css(Palette::border)));
  tile->setOnTap([this, row] { openDetails(row); });
  auto* h = new QHBoxLayout(tile);
  h->setContentsMargins(12, 10, 6, 10);
  h->setSpacing(12);
  h->addWidget(driverAvatar(json::text(json::at(row, "photo")), 24), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  col->addWidget(nameLine(row, 13.5));
  auto* phone = mutedLabel(json::text(json::at(row, "phone")));
  phone->setObjectName(QStringLiteral("driverPhone"));
  col->addWidget(phone);
  col->addWidget(ratingLine(row));
  const QString vehicle = json::text(json::at(row, "vehicle_number"));
  if (!vehicle.isEmpty()) col->addWidget(mutedLabel(QStringLiteral("🚗 ") + vehicle));
  const QString license = json::text(json::at(row, "license_number"));
  if (!license.isEmpty()) col->addWidget(mutedLabel(QStringLiteral("🔖 رخصة: ") + license, Palette::information));
  h->addLayout(col, 1);
  h->addWidget(actionButtons(row, true), 0, Qt::AlignVCenter);
  return tile;
}

void DriversScreen::openDetails(const Json& driver) {
  if (Navigator* nav = Navigator::of(this)) nav->pushPage(new DriverDetailsScreen(driver));
}

QCoro::Task<> DriversScreen::_deleteDriver(Json id) {
  QPointer<DriversScreen> self(this);
  const std::optional<bool> yes = co_await showConfirmDialog(this, QStringLiteral("تأكيد الحذف"), QStringLiteral("هل تريد حذف هذا السائق؟"));
  if (!self || yes != true) co_return;
  const std::optional<qint64> n = lenient::n2(id);
  ApiResult answer = ApiError{};
  // Path segments come from parsed integers only.
  if (n) answer = co_await ApiClient::getClient()->del(kPath + QLatin1Char('/') + QString::number(*n));
  if (!self) co_return;
  if (!answer.ok()) {
    showToast(this, QStringLiteral("⚠️ فشل الحذف"), false);
    co_return;
  }
  showToast(this, QStringLiteral("تم حذف السائق بنجاح"), true);
  reload();
}

QCoro::Task<> DriversScreen::_toggleVerify(Json driver) {
  QPointer<DriversScreen> self(this);
  const std::optional<qint64> n = lenient::n2(json::at(driver, "id"));
  ApiResult answer = ApiError{};
  if (n) answer = co_await ApiClient::getClient()->post(kPath + QLatin1Char('/') + QString::number(*n) + QStringLiteral("/toggle-verify"));
  if (!self) co_return;
  if (!answer.ok()) {
    showToast(this, QStringLiteral("⚠️ فشل تحديث التوثيق"), false);
    co_return;
  }
  showToast(this, QStringLiteral("تم تحديث حالة التوثيق"), true);
  reload();
}

QCoro::Task<> DriversScreen::_openDriverForm(std::optional<Json> driver) {
  auto* form = new DriverForm(this, std::move(driver));
  auto* sheet = new BottomSheet(this, form);
  co_await sheet->exec();
}

// ----- form --------------------------------------------------------------------------------------

DriverForm::DriverForm(DriversScreen* screen, std::optional<Json> driver) : m_screen(screen), m_driver(std::move(driver)) {
  setObjectName(QStringLiteral("driverForm"));
  setLayoutDirection(Qt::RightToLeft);
  const Json record = m_driver.value_or(Json::object());
  m_photoUrl = json::text(json::at(record, "photo"));

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  auto* header = new QHBoxLayout;
  auto* title = plainLabel(m_driver ? QStringLiteral("تعديل السائق") : QStringLiteral("إضافة سائق"), this);
  title->setObjectName(QStringLiteral("formTitle"));
  title->setFont(TextStyle::font(16, 800));
  header->addWidget(title, 1);
  m_close = new QToolButton(this);
  m_close->setObjectName(QStringLiteral("formClose"));
  m_close->setIcon(appIcon(QStringLiteral("close"), Palette::text));
  m_close->setToolTip(QStringLiteral("إغلاق"));
  connect(m_close, &QToolButton::clicked, this, &DriverForm::closeSheet);
  header->addWidget(m_close);
  col->addLayout(header);

  // Photo panel.
  auto* photoPanel = new QWidget(this);
  auto* pl = new QVBoxLayout(photoPanel);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(8);
  m_avatar = driverAvatar({}, 52, photoPanel);
  pl->addWidget(m_avatar, 0, Qt::AlignHCenter);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  m_camera = new QPushButton(appIcon(QStringLiteral("photo_camera"), Palette::primary), QStringLiteral("كاميرا"), photoPanel);
  m_gallery = new QPushButton(appIcon(QStringLiteral("image"), Palette::primary), QStringLiteral("معرض"), photoPanel);
  m_remove = new QPushButton(appIcon(QStringLiteral("delete"), Palette::danger), QStringLiteral("إزالة"), photoPanel);
  for (QPushButton* b : {m_camera, m_gallery}) b->setProperty("kind", "outlined");
  m_remove->setProperty("kind", "outlined");
  m_remove->setStyleSheet(QStringLiteral("color: %1;").arg(css(Palette::danger)));
  buttons->addStretch(1);
  buttons->addWidget(m_camera);
  buttons->addWidget(m_gallery);
  buttons->addWidget(m_remove);
  buttons->addStretch(1);
  pl->addLayout(buttons);
  auto* note = plainLabel(QStringLiteral("ملاحظة: إذا ظهرت مشكلة بالحفظ، قد تكون الصورة أكبر من 2MB."), photoPanel);
  note->setWordWrap(true);
  note->setAlignment(Qt::AlignCenter);
  note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(css(Palette::muted)));
  pl->addWidget(note);
  pl->addStretch(1);
  connect(m_camera, &QPushButton::clicked, this, [this] { pickFromCamera(); });
  connect(m_gallery, &QPushButton::clicked, this, [this] { pickFromGallery(); });
  connect(m_remove, &QPushButton::clicked, this, &DriverForm::clearPhoto);

  // Fields and buttons.
  auto* fieldsPanel = new QWidget(this);
  auto* fl = new QVBoxLayout(fieldsPanel);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(10);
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
  m_password = field(QStringLiteral("كلمة المرور (اختياري)"), nullptr);
  m_password->setPassword();
  m_save = new QPushButton(appIcon(QStringLiteral("save"), Qt::white), m_driver ? QStringLiteral("حفظ التعديل") : QStringLiteral("إضافة"), fieldsPanel);
  m_save->setObjectName(QStringLiteral("formSave"));
  m_save->setMinimumHeight(46);
  auto* spinnerBox = new QWidget(fieldsPanel);
  spinnerBox->setFixedHeight(46);
  auto* sb = new QHBoxLayout(spinnerBox);
  sb->addWidget(new Spinner(spinnerBox), 0, Qt::AlignCenter);
  spinnerBox->hide();
  m_saveSpinner = spinnerBox;
  m_cancel = new QPushButton(QStringLiteral("إلغاء"), fieldsPanel);
  m_cancel->setProperty("kind", "outlined");
  m_cancel->setMinimumHeight(44);
  fl->addSpacing(4);
  fl->addWidget(m_save);
  fl->addWidget(spinnerBox);
  fl->addWidget(m_cancel);
  connect(m_save, &QPushButton::clicked, this, [this] { submit(); });
  connect(m_cancel, &QPushButton::clicked, this, &DriverForm::closeSheet);

  m_arrangement = new QBoxLayout(QBoxLayout::TopToBottom);
  m_arrangement->setSpacing(12);
  m_arrangement->addWidget(photoPanel, 4);
  m_arrangement->addWidget(fieldsPanel, 6);
  col->addLayout(m_arrangement);
  showPhoto();
}

void DriverForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Wide sheets put the photo beside the fields (the start side is the right).
  m_arrangement->setDirection(width() >= 600 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void DriverForm::showPhoto() {
  if (!m_newImage.isEmpty()) {
    QImageReader reader(m_newImage);
    reader.setAutoTransform(true);
    QImage img = reader.read();
    if (!img.isNull()) {
      const int side = std::min(img.width(), img.height());
      img = img.copy((img.width() - side) / 2, (img.height() - side) / 2, side, side);
      m_avatar->setUrl({});
      m_avatar->setFallback(QPixmap::fromImage(img.scaled(208, 208, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
  } else {
    m_avatar->setFallback(personFallback(104));
    m_avatar->setUrl(m_photoUrl.trimmed());
  }
  m_remove->setVisible(showsImage());
}

QCoro::Task<> DriverForm::pickFromCamera() { return pick(true); }
QCoro::Task<> DriverForm::pickFromGallery() { return pick(false); }

QCoro::Task<> DriverForm::pick(bool camera) {
  QPointer<DriverForm> self(this);
  ImagePicker& picker = ImagePicker::instance();
  // Two awaits in one conditional expression are miscompiled by GCC 12: keep them apart.
  std::optional<QString> path;
  if (camera)
    path = co_await picker.pickFromCamera(this, 80);
  else
    path = co_await picker.pickFromGallery(this, 80);
  if (!self || !path || path->isEmpty()) co_return;
  m_newImage = *path;
  m_photoUrl.clear();
  showPhoto();
}

void DriverForm::clearPhoto() {
  // Only the sheet forgets it: nothing in the request removes a saved photo.
  m_newImage.clear();
  m_photoUrl.clear();
  showPhoto();
}

void DriverForm::closeSheet() {
  if (auto* s = BottomSheet::of(this)) s->close(QVariant());
}

void DriverForm::setSaving(bool on) {
  m_saving = on;
  m_save->setVisible(!on);
  m_saveSpinner->setVisible(on);
  for (QWidget* w : std::initializer_list<QWidget*>{m_camera, m_gallery, m_remove, m_cancel, m_close}) w->setEnabled(!on);
}

QCoro::Task<> DriverForm::submit() {
  if (m_saving) co_return;
  if (!m_name->validate()) co_return;
  QPointer<DriverForm> self(this);
  QPointer<DriversScreen> screen = m_screen;
  setSaving(true);
  drivers::DriverFormInput in;
  in.name = m_name->text();
  in.phone = m_phone->text();
  in.vehicleNumber = m_vehicle->text();
  in.licenseNumber = m_license->text();
  in.password = m_password->text();
  in.update = m_driver.has_value();
  in.photoPath = m_newImage;
  in.nowMs = QDateTime::currentMSecsSinceEpoch();

  QString path = kPath;
  std::optional<QString> localFailure;
  if (in.update) {
    const std::optional<qint64> id = lenient::n2(json::at(*m_driver, "id"));
    if (id)
      path += QLatin1Char('/') + QString::number(*id);
    else
      localFailure = QStringLiteral("driver without a usable id");
  }
  if (!in.photoPath.isEmpty()) {
    QFile f(in.photoPath);
    if (!f.open(QIODevice::ReadOnly)) localFailure = QStringLiteral("cannot read the picked picture");
  }
  if (localFailure) {
    qCWarning(lcDrivers).noquote() << "save failed:" << *localFailure;
    showToast(this, QStringLiteral("⚠️ حدث خطأ أثناء الحفظ"), false);
    setSaving(false);
    co_return;
  }

  const ApiResult answer = co_await ApiClient::postForm(path, drivers::driverForm(in));
  if (answer.ok()) {
    if (self) {
      showToast(this, in.update ? QStringLiteral("تم تعديل السائق ✅") : QStringLiteral("تمت إضافة السائق ✅"), true);
      setSaving(false);
      closeSheet();
    }
    if (screen) screen->reload();
    co_return;
  }
  const ApiError& error = answer.error();
  qCDebug(lcDrivers).noquote() << "save refused:" << error.status << redactedForLog(error.body);
  if (!self) co_return;
  showToast(this, drivers::_extractServerMessage(error), false);
  setSaving(false);
}
