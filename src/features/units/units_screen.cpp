#include "features/units/units_screen.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/categories/catalogue_widgets.h"
#include "features/categories/classification_screen.h"
#include "features/shell/shell_registry.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

static ShellScreenRegistrar reg("units", [] { return new UnitsScreen; });

namespace {
// Built outside the coroutines: GCC 12 rejects literal temporaries in their conditionals.
QString switchedText(bool wasActive) {
  return wasActive ? QStringLiteral("تم التعطيل") : QStringLiteral("تم التفعيل");
}

const QString kUnitsPath = QStringLiteral("/v1/store/units");

QString unitName(const Json& unit) {
  const Json& v = json::at(unit, "name");
  return v.is_string() || v.is_number() ? json::text(v) : QString();
}

// Request bodies are built outside the coroutines: GCC 12 miscompiles braced lists there.
Json unitStatusBody(bool on) {
  Json body = Json::object();
  body["status"] = on ? 1 : 0;
  return body;
}

Json unitBody(const QString& name, bool on) {
  Json body = Json::object();
  body["unitName"] = name.toStdString();
  body["status"] = on ? 1 : 0;
  return body;
}

QString unitPath(qint64 id) { return kUnitsPath + QLatin1Char('/') + QString::number(id); }

QFrame* whiteCard(QWidget* parent = nullptr) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("unitsCard"));
  card->setStyleSheet(QStringLiteral("QFrame#unitsCard{background:white;border:1px solid %1;border-radius:14px;}")
                          .arg(Palette::css(Palette::border)));
  return card;
}

QToolButton* iconButton(const QIcon& icon, const QString& tip, const QString& name) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setIcon(icon);
  b->setIconSize(QSize(24, 24));
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}
}  // namespace

bool unitActive(const Json& unit) { return lenient::f1(json::at(unit, "status")); }

// ----- list --------------------------------------------------------------------------------------

UnitsScreen::UnitsScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("UnitsScreen{background:%1;}").arg(Palette::css(Palette::page)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new AppBar(this, QStringLiteral("الوحدات"));
  bar->addRefreshAction();
  connect(bar, &AppBar::refreshRequested, this, [this] { _fetchUnits(); });
  outer->addWidget(bar);

  m_body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  (new QVBoxLayout(spinnerPage))->addWidget(new Spinner, 0, Qt::AlignCenter);
  m_body->addWidget(spinnerPage);

  auto* emptyPage = new QWidget;
  auto* emptyLayout = new QVBoxLayout(emptyPage);
  emptyLayout->setContentsMargins(16, 16, 16, 16);
  auto* emptyCard = whiteCard();
  auto* emptyCardLayout = new QVBoxLayout(emptyCard);
  emptyCardLayout->setContentsMargins(16, 28, 16, 28);
  auto* emptyText = plainLabel(QStringLiteral("لا توجد وحدات"));
  emptyText->setObjectName(QStringLiteral("emptyText"));
  emptyText->setAlignment(Qt::AlignCenter);
  emptyText->setStyleSheet(QStringLiteral("color:%1;font-size:15px;").arg(Palette::css(Palette::muted)));
  emptyCardLayout->addWidget(emptyText);
  emptyLayout->addWidget(emptyCard);
  emptyLayout->addStretch(1);
  m_body->addWidget(emptyPage);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget;
  auto* holderLayout = new QVBoxLayout(holder);
  // Room under the last row for the floating button.
  holderLayout->setContentsMargins(16, 16, 16, 84);
  auto* listCard = whiteCard();
  m_list = new QVBoxLayout(listCard);
  m_list->setContentsMargins(0, 4, 0, 4);
  m_list->setSpacing(0);
  holderLayout->addWidget(listCard);
  holderLayout->addStretch(1);
  scroll->setWidget(holder);
  m_body->addWidget(scroll);
  outer->addWidget(m_body, 1);

  m_add = new QPushButton(appIcon(QStringLiteral("add"), Qt::white), QStringLiteral("إضافة"), this);
  m_add->setObjectName(QStringLiteral("addButton"));
  m_add->setCursor(Qt::PointingHandCursor);
  m_add->setStyleSheet(QStringLiteral("QPushButton#addButton{border-radius:16px;padding:12px 20px;}"));
  connect(m_add, &QPushButton::clicked, this, [this] { _openUnitDialog(); });

  redraw();
  _fetchUnits();
}

UnitsScreen::~UnitsScreen() = default;

void UnitsScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  m_add->adjustSize();
  m_add->move(16, height() - m_add->height() - 16);
  m_add->raise();
}

QCoro::Task<> UnitsScreen::_fetchUnits() {
  QPointer<UnitsScreen> self(this);
  m_loading = true;
  redraw();
  const ApiResult result = co_await ApiClient::getClient()->get(kUnitsPath);
  if (!self) co_return;
  const Json& data = json::at(result.body(), "data");
  if (result.ok() && (data.is_array() || data.is_null())) {
    m_rows = data.is_array() ? data : Json::array();
  } else {
    showToast(this, QStringLiteral("⚠️ فشل تحميل الوحدات"), false);
  }
  m_loading = false;
  redraw();
}

QCoro::Task<> UnitsScreen::_toggleStatus(Json idValue, bool active) {
  QPointer<UnitsScreen> self(this);
  const std::optional<qint64> id = classificationIdValue(idValue);
  if (!id) {
    showToast(this, QStringLiteral("⚠ فشل تحديث الحالة"), false);
    co_return;
  }
  const ApiResult result = co_await ApiClient::getClient()->put(unitPath(*id), unitStatusBody(!active));
  if (!self) co_return;
  if (!result.ok()) {
    showToast(this, QStringLiteral("⚠ فشل تحديث الحالة"), false);
    co_return;
  }
  showToast(this, switchedText(active));
  _fetchUnits();
}

QCoro::Task<> UnitsScreen::_deleteUnit(Json idValue) {
  QPointer<UnitsScreen> self(this);
  const bool yes = co_await askUnitDelete(this);
  if (!self || !yes) co_return;
  const std::optional<qint64> id = classificationIdValue(idValue);
  if (!id) {
    showToast(this, QStringLiteral("⚠ فشل الحذف"), false);
    co_return;
  }
  const ApiResult result = co_await ApiClient::getClient()->del(unitPath(*id));
  if (!self) co_return;
  if (!result.ok()) {
    showToast(this, QStringLiteral("⚠ فشل الحذف"), false);
    co_return;
  }
  showToast(this, QStringLiteral("✔ تم حذف الوحدة"));
  _fetchUnits();
}

QCoro::Task<> UnitsScreen::_openUnitDialog(std::optional<Json> unit) {
  QPointer<UnitsScreen> self(this);
  const bool saved = co_await UnitDialog::ask(std::move(unit), this);
  if (self && saved) _fetchUnits();
}

void UnitsScreen::redraw() {
  if (m_loading) {
    m_body->setCurrentIndex(0);
    return;
  }
  while (QLayoutItem* item = m_list->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (m_rows.empty()) {
    m_body->setCurrentIndex(1);
    return;
  }
  bool first = true;
  for (const Json& unit : m_rows) {
    if (!first) {
      auto* divider = new QFrame;
      divider->setProperty("divider", true);
      m_list->addWidget(divider);
    }
    first = false;
    m_list->addWidget(makeRow(unit));
  }
  m_body->setCurrentIndex(2);
}

QWidget* UnitsScreen::makeRow(const Json& unit) {
  const bool active = unitActive(unit);
  const Json id = json::at(unit, "id");
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("unitRow"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(14, 10, 8, 10);
  h->setSpacing(12);

  const QColor tone = active ? Palette::success : Palette::danger;
  auto* tile = new QLabel;
  tile->setObjectName(active ? QStringLiteral("activeTile") : QStringLiteral("inactiveTile"));
  tile->setFixedSize(40, 40);
  tile->setAlignment(Qt::AlignCenter);
  tile->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(Palette::css(Palette::tint(tone, 0.10))));
  tile->setPixmap(active ? appIconPixmap(QStringLiteral("done"), 22, tone) : catalogueGlyph(QStringLiteral("block"), 22, tone));
  h->addWidget(tile);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  const QString name = unitName(unit);
  auto* title = plainLabel(name.isEmpty() ? QStringLiteral("—") : name);
  title->setObjectName(QStringLiteral("unitName"));
  title->setFont(TextStyle::font(15, 800));
  auto* subtitle = plainLabel(active ? QStringLiteral("فعّالة") : QStringLiteral("غير فعّالة"));
  subtitle->setObjectName(QStringLiteral("unitState"));
  subtitle->setStyleSheet(QStringLiteral("color:%1;font-size:12.5px;").arg(Palette::css(Palette::muted)));
  texts->addWidget(title);
  texts->addWidget(subtitle);
  h->addLayout(texts, 1);

  auto* toggle = iconButton(QIcon(catalogueGlyph(active ? QStringLiteral("toggle_on") : QStringLiteral("toggle_off"), 26,
                                                 active ? Palette::success : Palette::muted)),
                            active ? QStringLiteral("تعطيل") : QStringLiteral("تفعيل"), QStringLiteral("toggleButton"));
  auto* edit = iconButton(appIcon(QStringLiteral("edit"), Palette::information), QStringLiteral("تعديل"),
                          QStringLiteral("editButton"));
  auto* remove = iconButton(appIcon(QStringLiteral("delete"), Palette::danger), QStringLiteral("حذف"),
                            QStringLiteral("deleteButton"));
  h->addWidget(toggle);
  h->addWidget(edit);
  h->addWidget(remove);
  connect(toggle, &QToolButton::clicked, this, [this, id, active] { _toggleStatus(id, active); });
  connect(edit, &QToolButton::clicked, this, [this, unit] { _openUnitDialog(unit); });
  connect(remove, &QToolButton::clicked, this, [this, id] { _deleteUnit(id); });
  return row;
}

// ----- delete question ---------------------------------------------------------------------------

QCoro::Task<bool> askUnitDelete(QWidget* context) {
  // Deleted only after the awaited signal has been delivered (it arrives queued).
  QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
  dialog->setObjectName(QStringLiteral("unitDeleteDialog"));
  dialog->setWindowTitle(QStringLiteral("تأكيد الحذف"));
  dialog->setLayoutDirection(Qt::RightToLeft);
  dialog->setModal(true);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(22, 20, 22, 12);
  layout->setSpacing(12);
  auto* title = plainLabel(QStringLiteral("تأكيد الحذف"), dialog);
  title->setFont(TextStyle::font(16, 800));
  auto* text = plainLabel(QStringLiteral("هل أنت متأكد من حذف هذه الوحدة؟"), dialog);
  text->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(Palette::muted)));
  text->setWordWrap(true);
  layout->addWidget(title);
  layout->addWidget(text);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("إلغاء"), dialog);
  cancel->setProperty("kind", "outlined");
  auto* confirm = new QPushButton(QStringLiteral("حذف"), dialog);
  confirm->setProperty("kind", "danger");
  actions->addWidget(cancel);
  actions->addWidget(confirm);
  layout->addLayout(actions);
  QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(2); });
  QObject::connect(confirm, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(1); });
  dialog->setMinimumWidth(340);
  dialog->open();
  const int code = co_await qCoro(dialog.data(), &QDialog::finished);
  if (dialog) dialog->deleteLater();
  co_return code == 1;
}

// ----- dialog ------------------------------------------------------------------------------------

UnitDialog::UnitDialog(std::optional<Json> unit, QWidget* toastContext)
    : QDialog(toastContext ? toastContext->window() : nullptr), m_unit(std::move(unit)), m_toastContext(toastContext) {
  setObjectName(QStringLiteral("unitDialog"));
  setLayoutDirection(Qt::RightToLeft);
  setModal(true);
  const bool isNew = !m_unit;
  setWindowTitle(isNew ? QStringLiteral("إضافة وحدة") : QStringLiteral("تعديل الوحدة"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(22, 20, 22, 16);
  layout->setSpacing(12);
  auto* title = plainLabel(windowTitle());
  title->setObjectName(QStringLiteral("dialogTitle"));
  title->setFont(TextStyle::font(17, 800));
  layout->addWidget(title);

  auto* label = plainLabel(QStringLiteral("اسم الوحدة"));
  label->setStyleSheet(QStringLiteral("color:%1;font-weight:700;").arg(Palette::css(Palette::muted)));
  layout->addWidget(label);
  m_nameCtrl = new QLineEdit(m_unit ? unitName(*m_unit) : QString());
  m_nameCtrl->setObjectName(QStringLiteral("unitName"));
  m_nameCtrl->setAccessibleName(QStringLiteral("اسم الوحدة"));
  m_nameCtrl->setPlaceholderText(QStringLiteral("مثال: كرتون / قطعة / باكيت"));
  layout->addWidget(m_nameCtrl);

  auto* tile = new QHBoxLayout;
  auto* tileTexts = new QVBoxLayout;
  tileTexts->setSpacing(2);
  auto* tileTitle = plainLabel(QStringLiteral("فعّالة"));
  tileTitle->setFont(TextStyle::font(14.5, 700));
  auto* tileSubtitle = plainLabel(QStringLiteral("إظهار الوحدة للاستخدام داخل النظام"));
  tileSubtitle->setStyleSheet(QStringLiteral("color:%1;font-size:12.5px;").arg(Palette::css(Palette::muted)));
  tileTexts->addWidget(tileTitle);
  tileTexts->addWidget(tileSubtitle);
  tile->addLayout(tileTexts, 1);
  m_status = new ToggleSwitch;
  m_status->setObjectName(QStringLiteral("statusSwitch"));
  m_status->setAccessibleName(QStringLiteral("فعّالة"));
  m_status->setChecked(m_unit ? unitActive(*m_unit) : false);
  tile->addWidget(m_status);
  layout->addLayout(tile);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  actions->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("إلغاء"));
  m_cancel->setProperty("kind", "outlined");
  m_save = new QPushButton(appIcon(QStringLiteral("done"), Qt::white), isNew ? QStringLiteral("حفظ") : QStringLiteral("تحديث"));
  m_save->setObjectName(QStringLiteral("saveButton"));
  m_busy = new Spinner(m_save, 16, 2, Qt::white);
  m_busy->hide();
  actions->addWidget(m_cancel);
  actions->addWidget(m_save);
  layout->addLayout(actions);
  connect(m_cancel, &QPushButton::clicked, this, [this] { done(0); });
  connect(m_save, &QPushButton::clicked, this, [this] { _submit(); });
  setMinimumWidth(380);
  redraw();
}

void UnitDialog::keyPressEvent(QKeyEvent* e) {
  // Escape is the cancel button, and like it does nothing while saving.
  if (e->key() == Qt::Key_Escape && m_saving) return;
  QDialog::keyPressEvent(e);
}

void UnitDialog::closeEvent(QCloseEvent* e) {
  if (m_saving) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void UnitDialog::redraw() {
  m_status->setEnabled(!m_saving);
  m_cancel->setEnabled(!m_saving);
  m_save->setEnabled(!m_saving);
  // While saving the check mark gives way to a small spinner.
  m_save->setIcon(m_saving ? QIcon() : appIcon(QStringLiteral("done"), Qt::white));
  m_busy->setVisible(m_saving);
  if (m_saving) m_busy->move(14, (m_save->height() - m_busy->height()) / 2);
}

QCoro::Task<> UnitDialog::_submit() {
  if (m_saving) co_return;
  QPointer<UnitDialog> self(this);
  QWidget* context = m_toastContext ? m_toastContext.data() : parentWidget();
  const QString name = m_nameCtrl->text().trimmed();
  if (name.isEmpty()) {
    showToast(context, QStringLiteral("❗ الاسم مطلوب"), false);
    co_return;
  }
  std::optional<qint64> id;
  if (m_unit) {
    id = classificationId(*m_unit);
    if (!id) {
      showToast(context, QStringLiteral("⚠ حدث خطأ أثناء الحفظ"), false);
      co_return;
    }
  }
  m_saving = true;
  redraw();
  const Json body = unitBody(name, m_status->isChecked());
  ApiResult result = ApiResult(ApiError{});
  if (id) {
    result = co_await ApiClient::getClient()->put(unitPath(*id), body);
  } else {
    result = co_await ApiClient::getClient()->post(kUnitsPath, body);
  }
  if (!self) co_return;
  context = m_toastContext ? m_toastContext.data() : parentWidget();
  m_saving = false;
  redraw();
  if (!result.ok()) {
    showToast(context, QStringLiteral("⚠ حدث خطأ أثناء الحفظ"), false);
    co_return;
  }
  QString notice = QStringLiteral("✔ تمت الإضافة بنجاح");
  if (id) notice = QStringLiteral("✔ تم التحديث");
  showToast(context, notice);
  done(1);
}

QCoro::Task<bool> UnitDialog::ask(std::optional<Json> unit, QWidget* context) {
  QPointer<UnitDialog> dialog = new UnitDialog(std::move(unit), context);
  dialog->open();
  const int code = co_await qCoro(static_cast<QDialog*>(dialog.data()), &QDialog::finished);
  if (dialog) dialog->deleteLater();
  co_return code == 1;
}
