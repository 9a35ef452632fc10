#include "features/reviews/reviews_screen.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/dashboard/dashboard_widgets.h"
#include "ui/toggle_switch.h"
#include "features/shell/shell_registry.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

Q_LOGGING_CATEGORY(lcReviews, "kestrova.reviews")

KESTROVA_REGISTER_SCREEN("reviews", [] { return new ReviewsScreen; });

namespace {

using dashboard::styleLabel;

QWidget* pill(const QString& text, const QColor& color, const QColor& fill, const QColor& border, const QString& icon = {}) {
  auto* chip = new dashboard::PillFrame(fill, border);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(10, 4, 10, 4);
  row->setSpacing(4);
  if (!icon.isEmpty()) {
    auto* glyph = new QLabel;
    glyph->setPixmap(appIconPixmap(icon, 14, color));
    row->addWidget(glyph);
  }
  auto* label = plainLabel(text);
  styleLabel(label, TextStyle::font(text.size() > 3 ? 12.2 : 12.4, 900), color);
  row->addWidget(label);
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return chip;
}

QWidget* statusBadge(bool approved) {
  if (approved)
    return pill(QStringLiteral("مقبول"), Palette::success, Palette::tint(Palette::success, 0.10),
                Palette::tint(Palette::success, 0.30));
  return pill(QStringLiteral("معلق"), Palette::muted, Palette::page, Palette::tint(Palette::muted, 0.30));
}

// The delete confirmation: true only for "حذف".
QCoro::Task<bool> confirmDelete(QWidget* context) {
  auto* dialog = new QDialog(context->window());
  dialog->setObjectName(QString::fromUtf8("reviewDeleteDialog"));
  dialog->setLayoutDirection(Qt::RightToLeft);
  dialog->setWindowTitle(QString::fromUtf8("تأكيد الحذف"));
  dialog->setStyleSheet(QString::fromUtf8("QDialog#reviewDeleteDialog { background: white; border: 1px solid %1; border-radius: 14px; }")
                            .arg(Palette::css(Palette::border)));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(20, 18, 20, 14);
  column->setSpacing(12);
  auto* title = plainLabel(QString::fromUtf8("تأكيد الحذف"));
  styleLabel(title, TextStyle::font(16, 800), Palette::text);
  column->addWidget(title);
  auto* text = plainLabel(QString::fromUtf8("هل أنت متأكد من حذف التقييم؟"));
  styleLabel(text, TextStyle::font(14, 500), Palette::text);
  column->addWidget(text);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(QString::fromUtf8("إلغاء"));
  cancel->setObjectName(QString::fromUtf8("reviewDeleteCancel"));
  cancel->setFlat(true);
  cancel->setStyleSheet(QString::fromUtf8("QPushButton { color: %1; border: none; padding: 8px 14px; }").arg(Palette::css(Palette::muted)));
  auto* confirm = new QPushButton(QString::fromUtf8("حذف"));
  confirm->setObjectName(QString::fromUtf8("reviewDeleteConfirm"));
  confirm->setStyleSheet(QString::fromUtf8("QPushButton { background: %1; color: white; border: none; border-radius: 10px; padding: 8px 18px; }")
                             .arg(Palette::css(Palette::danger)));
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  column->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  dialog->setModal(true);
  dialog->open();
  // The dialog stays alive until its signal is delivered; deleted after.
  const int result = co_await qCoro(dialog, &QDialog::finished);
  dialog->deleteLater();
  co_return result == QDialog::Accepted;
}

// Built outside the coroutine: GCC 12 miscompiles braced literals inside one. Always sent, empty or not.
QueryItems searchQuery(const QString& q) { return QueryItems{{QStringLiteral("q"), q}}; }

}  // namespace

ReviewsScreen::ReviewsScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ReviewsScreen"));
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#ReviewsScreen { background: %1; }").arg(Palette::css(Palette::page)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* bar = new AppBar(this, QStringLiteral("التقييمات"));
  bar->addRefreshAction();
  connect(bar, &AppBar::refreshRequested, this, [this] { _fetchReviews(trimmedSearch()); });
  outer->addWidget(bar);

  auto* searchWrap = new QWidget;
  auto* searchRow = new QHBoxLayout(searchWrap);
  searchRow->setContentsMargins(12, 12, 12, 4);
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("reviewsSearch"));
  m_search->setPlaceholderText(QStringLiteral("بحث في التقييمات..."));
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  m_search->setMinimumHeight(42);
  m_search->setStyleSheet(QStringLiteral("QLineEdit#reviewsSearch { background: white; border: 1px solid %1; border-radius: 12px; padding: 0 8px; }")
                              .arg(Palette::css(Palette::border)));
  searchRow->addWidget(m_search);
  outer->addWidget(searchWrap);

  m_body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  auto* spinnerLayout = new QVBoxLayout(spinnerPage);
  spinnerLayout->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
  m_body->addWidget(spinnerPage);
  auto* empty = plainLabel(QStringLiteral("لا توجد تقييمات حالياً"));
  empty->setAlignment(Qt::AlignCenter);
  empty->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  m_body->addWidget(empty);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* host = new QWidget;
  host->setObjectName(QStringLiteral("reviewsHost"));
  host->setStyleSheet(QStringLiteral("QWidget#reviewsHost { background: %1; }").arg(Palette::css(Palette::page)));
  m_list = new QVBoxLayout(host);
  m_list->setContentsMargins(12, 8, 12, 12);
  m_list->setSpacing(8);
  scroll->setWidget(host);
  m_body->addWidget(scroll);
  outer->addWidget(m_body, 1);

  // Every keystroke asks the server, with the text as typed.
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { _fetchReviews(text); });
  redraw();
  _fetchReviews();
}

ReviewsScreen::~ReviewsScreen() = default;

qint64 ReviewsScreen::reviewId(const Json& review) {
  bool ok = false;
  const qint64 id = json::text(json::at(review, "id")).trimmed().toLongLong(&ok);
  return ok ? id : 0;
}

bool ReviewsScreen::isApproved(const Json& review) {
  const Json& v = json::at(review, "approved");
  if (v.is_boolean()) return v.get<bool>();
  return v.is_number_integer() && v.get<qint64>() == 1;
}

QString ReviewsScreen::trimmedSearch() const { return m_search->text().trimmed(); }

QCoro::Task<> ReviewsScreen::_fetchReviews(QString q) {
  QPointer<ReviewsScreen> self(this);
  m_loading = true;
  redraw();
  const auto client = ApiClient::getClient();
  const ApiResult result = co_await client->get(QString::fromUtf8("/v1/store/reviews"), searchQuery(q));
  if (!self) co_return;
  const Json& data = result.ok() ? json::at(result.response().body, "data") : Json();
  if (result.ok() && (data.is_array() || data.is_null())) {
    m_rows = data.is_array() ? data : Json::array();
  } else {
    qCWarning(lcReviews) << "reviews load failed" << (result.ok() ? QString::fromUtf8("data is not a list") : result.error().detail);
    showToast(this, QString::fromUtf8("⚠️ فشل تحميل التقييمات"), false);
  }
  m_loading = false;
  redraw();
}

QCoro::Task<> ReviewsScreen::_toggle(qint64 id) {
  QPointer<ReviewsScreen> self(this);
  const auto client = ApiClient::getClient();
  const ApiResult result = co_await client->patch(QString::fromUtf8("/v1/store/reviews/%1/toggle").arg(id), nullptr);
  if (!self) co_return;
  if (!result.ok()) {
    showToast(this, QString::fromUtf8("⚠️ فشل تحديث الحالة"), false);
    co_return;
  }
  _fetchReviews(trimmedSearch());
}

QCoro::Task<> ReviewsScreen::_delete(qint64 id) {
  QPointer<ReviewsScreen> self(this);
  const bool confirmed = co_await confirmDelete(this);
  if (!self || !confirmed) co_return;
  const auto client = ApiClient::getClient();
  const ApiResult result = co_await client->del(QString::fromUtf8("/v1/store/reviews/%1").arg(id));
  if (!self) co_return;
  if (!result.ok()) {
    showToast(this, QString::fromUtf8("⚠️ فشل الحذف"), false);
    co_return;
  }
  showToast(this, QString::fromUtf8("✅ تم الحذف بنجاح"), true);
  _fetchReviews(trimmedSearch());
}

void ReviewsScreen::redraw() {
  while (QLayoutItem* item = m_list->takeAt(0)) {
    // Never called from a row's own signal: rows can go at once.
    delete item->widget();
    delete item;
  }
  if (m_loading) {
    m_body->setCurrentIndex(0);
    return;
  }
  if (m_rows.empty()) {
    m_body->setCurrentIndex(1);
    return;
  }
  for (const Json& review : m_rows) m_list->addWidget(card(review));
  m_list->addStretch(1);
  m_body->setCurrentIndex(2);
}

QWidget* ReviewsScreen::card(const Json& review) {
  const qint64 id = reviewId(review);
  const bool approved = isApproved(review);

  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("reviewCard"));
  frame->setStyleSheet(QStringLiteral("QFrame#reviewCard { background: white; border: 1px solid %1; border-radius: 12px; }")
                           .arg(Palette::css(Palette::border)));
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("reviewIcon"));
  icon->setFixedSize(38, 38);
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(appIconPixmap(QStringLiteral("person"), 20, Palette::primary));
  icon->setStyleSheet(QStringLiteral("QLabel#reviewIcon { background: %1; border-radius: 10px; }")
                          .arg(Palette::css(Palette::tint(Palette::primary, 0.10))));
  header->addWidget(icon, 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  const Json& user = json::at(review, "user");
  const QString author = json::has(user, "name") ? json::text(json::at(user, "name")) : QStringLiteral("مستخدم");
  auto* authorLabel = new dashboard::ElidedLabel(author, TextStyle::font(13.8, 900), Palette::text);
  authorLabel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  names->addWidget(authorLabel);
  const QString product = json::text(json::at(json::at(review, "product"), "name"));
  if (!product.trimmed().isEmpty()) {
    auto* productLabel = new dashboard::ElidedLabel(QStringLiteral("المنتج: ") + product, TextStyle::font(12.2, 500), Palette::muted);
    productLabel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    names->addWidget(productLabel);
  }
  header->addLayout(names, 1);
  const Json& rating = json::at(review, "rating");
  auto* chip = pill(json::has(review, "rating") ? json::text(rating) : QStringLiteral("0"), Palette::warning,
                    Palette::tint(Palette::warning, 0.10), Palette::tint(Palette::warning, 0.30), QStringLiteral("star"));
  chip->setObjectName(QStringLiteral("reviewRating"));
  header->addWidget(chip, 0, Qt::AlignTop);
  header->addSpacing(8);
  QWidget* badge = statusBadge(approved);
  badge->setObjectName(QStringLiteral("reviewStatus"));
  header->addWidget(badge, 0, Qt::AlignTop);
  column->addLayout(header);

  const QString comment = json::text(json::at(review, "comment"));
  if (!comment.trimmed().isEmpty()) {
    column->addSpacing(10);
    auto* text = plainLabel(comment);
    text->setObjectName(QStringLiteral("reviewComment"));
    text->setWordWrap(true);
    styleLabel(text, TextStyle::font(12.8, 500), Palette::text);
    column->addWidget(text);
  }

  column->addSpacing(12);
  auto* divider = new QFrame;
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Palette::css(Palette::border)));
  column->addWidget(divider);
  column->addSpacing(10);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("reviewSwitchPanel"));
  panel->setStyleSheet(QStringLiteral("QFrame#reviewSwitchPanel { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  auto* panelRow = new QHBoxLayout(panel);
  panelRow->setContentsMargins(10, 6, 10, 6);
  auto* toggle = new ToggleSwitch(QStringLiteral("مقبول"));
  toggle->setObjectName(QStringLiteral("reviewApprove"));
  toggle->setChecked(approved);
  toggle->setStyleSheet(QStringLiteral("QCheckBox { background: transparent; color: %1; }").arg(Palette::css(Palette::text)));
  panelRow->addWidget(toggle);
  panelRow->addStretch(1);
  // The server flips the state; until the reload the switch shows what it showed before.
  connect(toggle, &QCheckBox::clicked, this, [this, toggle, id, approved] {
    toggle->setChecked(approved);
    _toggle(id);
  });
  bottom->addWidget(panel, 1);
  auto* remove = new QToolButton;
  remove->setObjectName(QStringLiteral("reviewDelete"));
  remove->setIcon(appIcon(QStringLiteral("delete"), Palette::danger));
  remove->setIconSize(QSize(22, 22));
  remove->setAutoRaise(true);
  remove->setToolTip(QStringLiteral("حذف"));
  remove->setAccessibleName(QStringLiteral("حذف"));
  connect(remove, &QToolButton::clicked, this, [this, id] { _delete(id); });
  bottom->addWidget(remove);
  column->addLayout(bottom);
  return frame;
}
