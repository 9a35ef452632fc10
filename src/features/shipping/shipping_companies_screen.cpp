#include "features/shipping/shipping_companies_screen.h"

#include "core/api_client.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/kit/fields.h"
#include "features/shell/shell_registry.h"
#include "features/shipping/shipping_company_record.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

Q_LOGGING_CATEGORY(lcShipping, "kestrova.shipping", QtWarningMsg)

KESTROVA_REGISTER_SCREEN("shipping", [] { return new ShippingCompaniesScreen; });

namespace {
const QString kPath = QStringLiteral("/v1/store/shipping-companies");

QueryItems searchQuery(const QString& q) { return {{QStringLiteral("q"), q}}; }

QToolButton* iconButton(const QString& icon, const QColor& color, const QString& tooltip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(appIcon(icon, color));
  b->setIconSize(QSize(20, 20));
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  return b;
}

QLabel* iconBox(const QString& icon, int box, int size) {
  auto* l = new QLabel;
  l->setFixedSize(box, box);
  l->setAlignment(Qt::AlignCenter);
  l->setPixmap(appIconPixmap(icon, size, Palette::primary));
  l->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; border: none;")
                       .arg(Palette::css(Palette::tint(Palette::primary, 0.10))));
  return l;
}
}  // namespace

// ----- delete question ---------------------------------------------------------------------------

QCoro::Task<bool> askDeleteQuestion(QWidget* context, QString title, QString text) {
  // Deleted only after its result was delivered: the awaited signal arrives queued.
  QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
  dialog->setObjectName(QStringLiteral("deleteDialog"));
  dialog->setWindowTitle(title);
  dialog->setLayoutDirection(Qt::RightToLeft);
  dialog->setModal(true);
  dialog->setStyleSheet(QStringLiteral("QDialog#deleteDialog { background: white; border-radius: 14px; }"));
  auto* col = new QVBoxLayout(dialog);
  col->setContentsMargins(22, 20, 22, 12);
  col->setSpacing(12);
  auto* t = plainLabel(title, dialog);
  t->setFont(TextStyle::font(16, 800));
  auto* m = plainLabel(text, dialog);
  m->setWordWrap(true);
  m->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  col->addWidget(t);
  col->addWidget(m);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* no = new QPushButton(QStringLiteral("إلغاء"), dialog);
  no->setProperty("kind", "text");
  auto* yes = new QPushButton(QStringLiteral("حذف"), dialog);
  yes->setProperty("kind", "danger");
  actions->addWidget(no);
  actions->addWidget(yes);
  col->addLayout(actions);
  QObject::connect(no, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(2); });
  QObject::connect(yes, &QPushButton::clicked, dialog, [d = dialog.data()] { d->done(1); });
  dialog->setMinimumWidth(340);
  dialog->open();
  const int code = co_await qCoro(dialog.data(), &QDialog::finished);
  if (dialog) dialog->deleteLater();
  co_return code == 1;
}

// ----- screen ------------------------------------------------------------------------------------

ShippingCompaniesScreen::ShippingCompaniesScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ShippingCompaniesScreen"));
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#ShippingCompaniesScreen { background: %1; }").arg(Palette::css(Palette::page)));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("شركات الشحن"));
  m_bar->addRefreshAction();
  connect(m_bar, &AppBar::refreshRequested, this, &ShippingCompaniesScreen::reload);
  root->addWidget(m_bar);

  m_search = new QLineEdit(this);
  m_search->setObjectName(QStringLiteral("shippingSearch"));
  m_search->setPlaceholderText(QStringLiteral("بحث باسم الشركة..."));
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  m_search->setMinimumHeight(44);
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(12, 12, 12, 8);
  searchRow->addWidget(m_search);
  root->addLayout(searchRow);
  // The search is sent as typed; only refresh and reloads trim it.
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& t) { _fetchCompanies(t); });

  m_body = new QStackedWidget(this);
  auto* spinnerPage = new QWidget;
  auto* sl = new QVBoxLayout(spinnerPage);
  sl->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  auto* emptyPage = new QWidget;
  auto* el = new QVBoxLayout(emptyPage);
  auto* empty = plainLabel(QStringLiteral("لا توجد شركات شحن حالياً"), emptyPage);
  empty->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  el->addWidget(empty, 0, Qt::AlignCenter);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the cards wrap to the width
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  m_listHost = new QWidget;
  m_listHost->setObjectName(QStringLiteral("shippingList"));
  m_listHost->setStyleSheet(QStringLiteral("QWidget#shippingList { background: transparent; }"));
  m_list = new QVBoxLayout(m_listHost);
  m_list->setContentsMargins(12, 0, 12, 90);  // clear of the floating button
  m_list->setSpacing(8);
  scroll->setWidget(m_listHost);
  m_body->addWidget(spinnerPage);
  m_body->addWidget(emptyPage);
  m_body->addWidget(scroll);
  root->addWidget(m_body, 1);

  m_add = new QPushButton(appIcon(QStringLiteral("add"), Qt::white), QStringLiteral("إنشاء"), this);
  m_add->setObjectName(QStringLiteral("shippingCreate"));
  m_add->setMinimumHeight(48);
  m_add->setStyleSheet(QStringLiteral("QPushButton#shippingCreate { border-radius: 16px; padding: 0 20px; font-weight: 800; }"));
  connect(m_add, &QPushButton::clicked, this, [this] { _openForm(); });

  render();
  _fetchCompanies();
}

void ShippingCompaniesScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  m_add->adjustSize();
  // The end side of a right-to-left page is the left.
  m_add->move(16, height() - m_add->height() - 16);
  m_add->raise();
}

void ShippingCompaniesScreen::reload() { _fetchCompanies(m_search->text().trimmed()); }

QCoro::Task<> ShippingCompaniesScreen::_fetchCompanies(QString q) {
  QPointer<ShippingCompaniesScreen> self(this);
  const int seq = ++m_fetchSeq;
  m_loading = true;
  render();
  const ApiResult answer = co_await ApiClient::getClient()->get(kPath, searchQuery(q));
  // Only the latest search applies; an overtaken answer is dropped.
  if (!self || seq != m_fetchSeq) co_return;
  std::optional<Json> rows;
  if (answer.ok()) rows = shipping::rowsFromAnswer(answer.response().body);
  if (rows)
    m_rows = std::move(*rows);
  else
    showToast(this, QStringLiteral("⚠️ فشل تحميل شركات الشحن"), false);
  m_loading = false;
  render();
}

void ShippingCompaniesScreen::render() {
  if (m_loading) {
    m_body->setCurrentIndex(0);
    return;
  }
  while (QLayoutItem* item = m_list->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  if (m_rows.empty()) {
    m_body->setCurrentIndex(1);
    return;
  }
  for (const Json& row : m_rows) m_list->addWidget(rowWidget(row));
  m_list->addStretch(1);
  m_body->setCurrentIndex(2);
}

QWidget* ShippingCompaniesScreen::rowWidget(const Json& row) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("shippingRow"));
  card->setStyleSheet(QStringLiteral("QFrame#shippingRow { background: white; border: 1px solid %1; border-radius: 12px; }")
                          .arg(Palette::css(Palette::border)));
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(12, 10, 8, 10);
  h->setSpacing(12);
  h->addWidget(iconBox(QStringLiteral("local_shipping"), 42, 22), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(3);
  auto* name = new ElidedLabel(json::text(json::at(row, "name")), TextStyle::font(14.5, 800), Palette::text, card);
  col->addWidget(name);
  const QString city = json::text(json::at(row, "city"));
  if (!city.trimmed().isEmpty()) {
    auto* c = plainLabel(QStringLiteral("المدينة: ") + city, card);
    c->setWordWrap(true);
    c->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
    col->addWidget(c);
  }
  auto* cost = plainLabel(QStringLiteral("التكلفة: ") + shipping::shownNumber(row, "cost") + QStringLiteral(" د.ع  •  المدة: ") +
                              shipping::shownNumber(row, "days") + QStringLiteral(" يوم"),
                          card);
  cost->setWordWrap(true);
  cost->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  col->addWidget(cost);
  h->addLayout(col, 1);
  auto* edit = iconButton(QStringLiteral("edit"), Palette::information, QStringLiteral("تعديل"), card);
  auto* del = iconButton(QStringLiteral("delete"), Palette::danger, QStringLiteral("حذف"), card);
  h->addWidget(edit);
  h->addWidget(del);
  connect(edit, &QToolButton::clicked, this, [this, row] { _openForm(row); });
  connect(del, &QToolButton::clicked, this, [this, id = json::at(row, "id")] { _deleteCompany(id); });
  return card;
}

QCoro::Task<> ShippingCompaniesScreen::_deleteCompany(Json id) {
  QPointer<ShippingCompaniesScreen> self(this);
  const bool yes = co_await askDeleteQuestion(this, QStringLiteral("تأكيد الحذف"), QStringLiteral("هل أنت متأكد من حذف شركة الشحن؟"));
  if (!self || !yes) co_return;
  const std::optional<qint64> n = lenient::n2(id);
  if (!n) {
    // Path segments come from parsed integers only: a row without a usable id cannot be deleted.
    showToast(this, QStringLiteral("⚠ فشل الحذف"), false);
    co_return;
  }
  const ApiResult answer = co_await ApiClient::getClient()->del(kPath + QLatin1Char('/') + QString::number(*n));
  if (!self) co_return;
  if (!answer.ok()) {
    showToast(this, QStringLiteral("⚠ فشل الحذف"), false);
    co_return;
  }
  showToast(this, QStringLiteral("✔ تم حذف الشركة"), true);
  reload();
}

QCoro::Task<> ShippingCompaniesScreen::_openForm(std::optional<Json> company) {
  auto* form = new ShippingCompanyForm(this, std::move(company));
  auto* sheet = new BottomSheet(this, form);
  co_await sheet->exec();
}

// ----- form --------------------------------------------------------------------------------------

ShippingCompanyForm::ShippingCompanyForm(ShippingCompaniesScreen* screen, std::optional<Json> company)
    : m_screen(screen), m_company(std::move(company)) {
  setObjectName(QStringLiteral("shippingForm"));
  setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);

  auto* header = new QFrame(this);
  header->setObjectName(QStringLiteral("shippingFormHeader"));
  header->setStyleSheet(QStringLiteral("QFrame#shippingFormHeader { background: %1; border-radius: 12px; border: none; }")
                            .arg(Palette::css(Palette::page)));
  auto* hh = new QHBoxLayout(header);
  hh->setContentsMargins(10, 8, 6, 8);
  hh->addWidget(iconBox(QStringLiteral("local_shipping"), 34, 18));
  auto* title = plainLabel(m_company ? QStringLiteral("تعديل شركة الشحن") : QStringLiteral("إنشاء شركة شحن"), header);
  title->setObjectName(QStringLiteral("formTitle"));
  title->setFont(TextStyle::font(15.5, 800));
  hh->addWidget(title, 1);
  auto* close = iconButton(QStringLiteral("close"), Palette::text, QStringLiteral("إغلاق"), header);
  close->setObjectName(QStringLiteral("formClose"));
  hh->addWidget(close);
  // Closes at any time, also while saving.
  connect(close, &QToolButton::clicked, this, [this] {
    if (auto* s = BottomSheet::of(this)) s->close(QVariant());
  });
  col->addWidget(header);

  const Json record = m_company.value_or(Json::object());
  auto numberText = [&](const char* key) {
    const Json& v = json::at(record, key);
    return v.is_null() ? QStringLiteral("0") : json::text(v);
  };
  m_name = new LabeledField(QStringLiteral("اسم الشركة"), LabeledField::Fill::White, this);
  m_name->setText(json::text(json::at(record, "name")));
  m_name->setValidator(&LabeledField::required);
  m_city = new LabeledField(QStringLiteral("المدينة"), LabeledField::Fill::White, this);
  m_city->setText(json::text(json::at(record, "city")));
  m_cost = new LabeledField(QStringLiteral("تكلفة الشحن (د.ع)"), LabeledField::Fill::White, this);
  m_cost->setNumeric(true);
  m_cost->setText(numberText("cost"));
  m_days = new LabeledField(QStringLiteral("عدد أيام التوصيل"), LabeledField::Fill::White, this);
  m_days->setNumeric(false);
  m_days->setText(numberText("days"));
  col->addWidget(m_name);
  col->addWidget(m_city);
  auto* pair = new QHBoxLayout;
  pair->setSpacing(10);
  pair->addWidget(m_cost, 1);
  pair->addWidget(m_days, 1);
  col->addLayout(pair);

  m_save = new QPushButton(appIcon(QStringLiteral("save"), Qt::white), QStringLiteral("حفظ"), this);
  m_save->setObjectName(QStringLiteral("formSave"));
  m_save->setMinimumHeight(46);
  m_spinner = new Spinner(m_save, 16, 2, Qt::white);
  m_spinner->hide();
  col->addWidget(m_save);
  connect(m_save, &QPushButton::clicked, this, [this] { save(); });
}

void ShippingCompanyForm::setSaving(bool on) {
  m_saving = on;
  m_save->setEnabled(!on);
  m_save->setText(on ? QStringLiteral("جارٍ الحفظ...") : QStringLiteral("حفظ"));
  m_save->setIcon(on ? QIcon() : appIcon(QStringLiteral("save"), Qt::white));
  m_spinner->setVisible(on);
  if (on) m_spinner->move(m_save->width() / 2 + m_save->fontMetrics().horizontalAdvance(m_save->text()) / 2 + 8,
                          (m_save->height() - m_spinner->height()) / 2);
}

QCoro::Task<> ShippingCompanyForm::save() {
  if (m_saving) co_return;
  if (!m_name->validate()) co_return;
  QPointer<ShippingCompanyForm> self(this);
  QPointer<ShippingCompaniesScreen> screen = m_screen;
  setSaving(true);
  const Json body = shipping::companyBody(m_name->text(), m_city->text(), m_cost->text(), m_days->text());
  const bool editing = m_company.has_value();
  ApiResult answer = ApiError{};
  if (editing) {
    const std::optional<qint64> id = lenient::n2(json::at(*m_company, "id"));
    if (id)
      answer = co_await ApiClient::getClient()->put(kPath + QLatin1Char('/') + QString::number(*id), body);
    else
      qCWarning(lcShipping) << "edit of a company without a usable id";
  } else {
    answer = co_await ApiClient::getClient()->post(kPath, body);
  }
  if (answer.ok()) {
    if (screen) {
      showToast(screen, editing ? QStringLiteral("✔ تم تعديل الشركة") : QStringLiteral("✔ تمت إضافة الشركة"), true);
      screen->reload();
    }
    if (self) {
      setSaving(false);
      if (auto* s = BottomSheet::of(this)) s->close(true);
    }
    co_return;
  }
  if (screen) showToast(screen, QStringLiteral("⚠ حدث خطأ أثناء الحفظ"), false);
  if (self) setSaving(false);
}
