#include "features/customers/customer_details_screen.h"

#include "core/collections.h"
#include "features/chat/customer_chat_screen.h"
#include "features/customers/customer_form.h"
#include "features/customers/customer_record.h"
#include "platform/url_launcher.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/kit/form_host.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/page_parts.h"
#include "ui/person_avatar.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>
#include <memory>

namespace {
const QString kNoPhone = QStringLiteral("رقم الهاتف غير متوفر");

QToolButton* barAction(const QString& icon, const QColor& color, const QString& tip, const QString& name) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setIcon(appIcon(icon, color));
  b->setIconSize(QSize(24, 24));
  b->setAutoRaise(true);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QFrame* detailsCard(QLayout* layout) {
  return glassCard(layout, std::nullopt, QMargins(14, 14, 14, 14), 16);
}

QPushButton* actionTile(const QString& icon, const QString& text, const QString& name) {
  auto* tile = new QPushButton;
  tile->setObjectName(name);
  tile->setAccessibleName(text);
  tile->setCursor(Qt::PointingHandCursor);
  tile->setMinimumHeight(74);
  tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  tile->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                          .arg(name, Palette::css(Palette::page), Palette::css(Palette::border)));
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(6, 10, 6, 10);
  column->setSpacing(6);
  auto* glyph = new QLabel;
  glyph->setPixmap(appIconPixmap(icon, 22, Palette::primary));
  glyph->setAlignment(Qt::AlignCenter);
  glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
  glyph->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  column->addWidget(glyph);
  auto* label = plainLabel(text);
  label->setAlignment(Qt::AlignCenter);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setStyleSheet(QStringLiteral("background: transparent; border: none; font-size: 12pt; color: %1;")
                           .arg(Palette::css(Palette::text)));
  column->addWidget(label);
  return tile;
}
}  // namespace

CustomerDetailsScreen::CustomerDetailsScreen(Json customer, QWidget* parent)
    : QWidget(parent), m_customer(std::move(customer)) {
  setObjectName(QStringLiteral("customerDetails"));
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#customerDetails { background: %1; }").arg(Palette::css(Palette::page)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new AppBar(this, QStringLiteral("تفاصيل العميل"));
  auto* chat = barAction(QStringLiteral("chat"), Palette::primary, QStringLiteral("محادثة"), QStringLiteral("chatAction"));
  auto* edit = barAction(QStringLiteral("edit"), Palette::information, QStringLiteral("تعديل"), QStringLiteral("editAction"));
  connect(chat, &QToolButton::clicked, this, [this] { _openChat(); });
  connect(edit, &QToolButton::clicked, this, [this] { _updateDialog(); });
  bar->addAction(chat);
  bar->addAction(edit);
  outer->addWidget(bar);

  QScrollArea* scroll = pageScroll();
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("detailsBody"));
  holder->setAttribute(Qt::WA_StyledBackground, true);
  holder->setStyleSheet(QStringLiteral("QWidget#detailsBody { background: %1; }").arg(Palette::css(Palette::page)));
  auto* centre = new QHBoxLayout(holder);
  centre->setContentsMargins(12, 12, 12, 12);
  m_content = new QWidget;
  m_content->setMaximumWidth(760);  // the cards read badly across a wide window
  m_column = new QVBoxLayout(m_content);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(12);
  centre->addWidget(m_content);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);
  redraw();
  // Opened on a customer whose last update has no known outcome: what the server holds is shown.
  if (const std::optional<qint64> id = kit::idOf(m_customer); id && kit::unknownRow(collections::customers(), *id))
    reloadCustomer();
  // An update of this customer whose answer never came, decided by a read not of this screen (the
  // list's, the memory's own at its bound): the customer reads again and shows the server's.
  if (const std::optional<qint64> id = kit::idOf(m_customer))
    kit::followDecisions(
        this, [id = *id](const kit::Decision& d) { return d.in(collections::customers()) && d.id == id; },
        [this] { reloadCustomer(); });
}

void CustomerDetailsScreen::redraw() {
  while (QLayoutItem* item = m_column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }

  // An update of this customer whose answer never came, until a read shows it.
  if (const std::optional<qint64> id = kit::idOf(m_customer)) {
    auto* note = new kit::UnknownNote;
    note->setObjectName(QStringLiteral("customerUnknownNote"));
    kit::showWhile(note, [id = *id] { return kit::unknownRow(collections::customers(), id); });
    m_column->addWidget(note);
  }

  // 1. who
  auto* who = new QHBoxLayout;
  who->setSpacing(12);
  who->addWidget(personAvatar(QStringLiteral("customerAvatar"), 44, 24), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* name = plainLabel(customer::text(m_customer, "name"));
  name->setObjectName(QStringLiteral("customerName"));
  name->setFont(TextStyle::font(15, 900));
  name->setWordWrap(true);
  texts->addWidget(name);
  for (const char* key : {"phone", "email"}) {
    const QString value = customer::text(m_customer, key);
    if (value.isEmpty()) continue;
    // One line, cut with an ellipsis: a wrapped label would align a Latin e-mail to the wrong side.
    auto* line = new ElidedLabel(value, TextStyle::font(12, 500), Palette::muted);
    line->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);  // the start of these right-to-left screens
    line->setObjectName(QString::fromLatin1(key) + QStringLiteral("Line"));
    texts->addWidget(line);
  }
  who->addLayout(texts, 1);
  m_column->addWidget(detailsCard(who));

  // 2. ways to reach them
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(10);
  QPushButton* call = actionTile(QStringLiteral("phone"), QStringLiteral("اتصال"), QStringLiteral("callTile"));
  QPushButton* whatsapp = actionTile(QStringLiteral("chat"), QStringLiteral("واتساب"), QStringLiteral("whatsappTile"));
  QPushButton* chat = actionTile(QStringLiteral("send"), QStringLiteral("محادثة"), QStringLiteral("chatTile"));
  connect(call, &QPushButton::clicked, this, [this] { _call(); });
  connect(whatsapp, &QPushButton::clicked, this, [this] { _whatsapp(); });
  connect(chat, &QPushButton::clicked, this, [this] { _openChat(); });
  tiles->addWidget(call, 1);
  tiles->addWidget(whatsapp, 1);
  tiles->addWidget(chat, 1);
  m_column->addWidget(detailsCard(tiles));

  // 3. shipping address
  auto* address = new QVBoxLayout;
  address->setSpacing(8);
  auto* heading = plainLabel(QStringLiteral("عنوان الشحن"));
  heading->setFont(TextStyle::font(14, 800));
  heading->setStyleSheet(QStringLiteral("border: none;"));
  address->addWidget(heading);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  grid->setColumnMinimumWidth(0, 110);
  grid->setColumnStretch(1, 1);
  const QList<QPair<QString, const char*>> rows = {{QStringLiteral("العنوان"), "address"},
                                                   {QStringLiteral("المدينة"), "city"},
                                                   {QStringLiteral("المحافظة"), "state"},
                                                   {QStringLiteral("الرمز البريدي"), "zip_code"},
                                                   {QStringLiteral("الدولة"), "country"}};
  for (int i = 0; i < rows.size(); ++i) {
    auto* label = plainLabel(rows[i].first + QStringLiteral(":"));
    label->setFixedWidth(110);
    label->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(Palette::css(Palette::muted)));
    auto* value = new ElidedLabel(customer::addressText(m_customer, rows[i].second), TextStyle::font(11, 700), Palette::text);
    value->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);  // the start of these right-to-left screens
    value->setObjectName(QStringLiteral("address_") + QString::fromLatin1(rows[i].second));
    grid->addWidget(label, i, 0, Qt::AlignTop);
    grid->addWidget(value, i, 1);
  }
  address->addLayout(grid);
  m_column->addWidget(detailsCard(address));
  m_column->addStretch(1);
}

void CustomerDetailsScreen::_call() {
  const std::optional<QUrl> link = customer::telLink(customer::text(m_customer, "phone"));
  if (!link) {
    showToast(this, kNoPhone, false);
    return;
  }
  UrlLauncher::instance().openExternal(*link);  // what the desktop answers changes nothing here
}

void CustomerDetailsScreen::_whatsapp() {
  const std::optional<QUrl> link = customer::whatsappLink(customer::text(m_customer, "phone"));
  if (!link) {
    showToast(this, kNoPhone, false);
    return;
  }
  UrlLauncher::instance().openExternal(*link);
}

QCoro::Task<> CustomerDetailsScreen::_openChat() {
  if (m_openingChat) co_return;
  const Json owner = json::at(m_customer, "user_id");
  if (owner.is_null()) {
    showToast(this, QStringLiteral("⚠ لا يوجد حساب مرتبط بهذا العميل"), false);
    co_return;
  }
  QPointer<CustomerDetailsScreen> alive(this);
  m_openingChat = true;
  Json body = Json::object();
  body["owner_id"] = owner;  // as the record holds it
  // Starting a conversation opens the customer's one conversation, a new or an existing one:
  // asking again after a lost answer repeats harmlessly, and nothing of it shows on this screen.
  ApiRequest request = kit::request("POST", collections::chats() + QStringLiteral("/start"), body);
  auto task = kit::send(this, std::move(request), kit::Reread::nothingShown(kit::Change::Resave));
  const kit::Sent sent = co_await task;
  if (!alive) co_return;
  m_openingChat = false;
  if (sent.skipped) co_return;
  const ApiResult& result = sent.result;
  if (!result.ok()) {
    showToast(this, kit::failedWriteText(result, QStringLiteral("فشل فتح المحادثة")), false);
    co_return;
  }
  const Json& answer = result.response().body;
  const customer::Conversation conversation = customer::conversationFrom(answer);
  if (conversation.outcome == customer::Conversation::Outcome::Unreadable) {
    showToast(this, QStringLiteral("فشل فتح المحادثة"), false);
    co_return;
  }
  // An explicit refusal opens nothing, whatever id it carries.
  if (conversation.outcome == customer::Conversation::Outcome::Missing || json::at(answer, "status") == Json(false)) {
    showToast(this, QStringLiteral("⚠ فشل إنشاء المحادثة"), false);
    co_return;
  }
  if (Navigator* nav = Navigator::of(this)) nav->pushPage(new CustomerChatScreen(m_customer, conversation.id));
}

QCoro::Task<> CustomerDetailsScreen::_updateDialog() {
  QPointer<CustomerDetailsScreen> alive(this);
  auto* form = new CustomerForm(CustomerForm::Use::Update, m_customer);
  // The row these details were opened with may be older than the server's record: the form reads
  // it first, so a save never writes old values over newer ones.
  form->loadFirst();
  auto answer = std::make_shared<Json>();
  // The answer is taken when the sheet reports its close, before it is deleted.
  connect(form, &kit::FormHost::closed, this, [form, answer](bool saved) {
    if (saved) *answer = form->answer();
  });
  QCoro::Task<bool> opened = kit::openForm(this, form);  // named: GCC 12 mishandles await temporaries
  const bool saved = co_await opened;
  if (!saved || !alive) co_return;
  Navigator::setResult(this, true);  // the list that opened these details reads the customer again
  const Json& data = json::at(*answer, "data");
  if (data.is_object()) {  // without a record in the answer the screen keeps what it shows
    m_customer = data;
    redraw();
  } else if (const std::optional<qint64> id = kit::idOf(m_customer); id && kit::unknownRow(collections::customers(), *id)) {
    // No answer came: what the server holds now is shown, and the note stays until it shows the update.
    co_await reloadCustomer();
  }
}

QCoro::Task<> CustomerDetailsScreen::reloadCustomer() {
  if (!kit::idOf(m_customer)) co_return;
  if (m_reloading) {
    // Asked again while a read is out (a decision of another read): that read may be older.
    m_reloadAgain = true;
    co_return;
  }
  QPointer<CustomerDetailsScreen> alive(this);
  m_reloading = true;
  auto reading = readCustomerNow(m_customer, this);
  const std::optional<Json> found = co_await reading;
  if (!alive) co_return;
  m_reloading = false;
  if (std::exchange(m_reloadAgain, false)) {
    // What this read shows may be older than what decided a write meanwhile: the next read shows it.
    reloadCustomer();
    co_return;
  }
  if (!found) {
    showToast(this, QStringLiteral("تعذر تحميل بيانات العميل"), false);
    co_return;
  }
  if (!found->is_object()) {
    showToast(this, kit::unknown::notFoundNotice(), false);
    co_return;
  }
  m_customer = *found;
  redraw();
}
