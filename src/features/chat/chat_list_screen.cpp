#include "features/chat/chat_list_screen.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/chat/chat_rules.h"
#include "features/chat/chat_widgets.h"
#include "features/chat/customer_chat_screen.h"
#include "features/dashboard/dashboard_widgets.h"
#include "features/shell/shell_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcChatList, "kestrova.chat.list")

KESTROVA_REGISTER_SCREEN("chat_list", [] { return new ChatListScreen; });

namespace {
const QString kLoadFailed = QStringLiteral("فشل تحميل المحادثات");
constexpr Qt::Alignment kStart = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
}

ChatListScreen::ChatListScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ChatListScreen"));
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#ChatListScreen { background: %1; }").arg(Palette::css(Palette::page)));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* bar = new AppBar(this, QStringLiteral("المحادثات"));
  bar->addRefreshAction();
  connect(bar, &AppBar::refreshRequested, this, [this] { loadConversations(); });
  outer->addWidget(bar);

  // The search belongs to the bar: same white band under the title.
  auto* searchBand = new QFrame;
  searchBand->setObjectName(QStringLiteral("chatSearchBand"));
  searchBand->setStyleSheet(QStringLiteral("QFrame#chatSearchBand { background: white; border-bottom: 1px solid %1; }")
                                .arg(Palette::css(Palette::border)));
  auto* searchRow = new QHBoxLayout(searchBand);
  searchRow->setContentsMargins(12, 4, 12, 10);
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("chatSearch"));
  m_search->setPlaceholderText(QStringLiteral("بحث بالاسم أو الهاتف أو الرسالة..."));
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  m_search->setClearButtonEnabled(true);
  m_search->setMinimumHeight(40);
  searchRow->addWidget(m_search);
  outer->addWidget(searchBand);

  m_body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  auto* spinnerLayout = new QVBoxLayout(spinnerPage);
  spinnerLayout->addWidget(new Spinner(spinnerPage, 30, 2.8, Palette::primary), 0, Qt::AlignCenter);
  m_body->addWidget(spinnerPage);

  auto* empty = plainLabel(QStringLiteral("لا توجد محادثات"));
  empty->setObjectName(QStringLiteral("chatListEmpty"));
  empty->setAlignment(Qt::AlignCenter);
  empty->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  m_body->addWidget(empty);

  m_scroll = new QScrollArea;
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  m_listHost = new QWidget;
  m_listHost->setObjectName(QStringLiteral("chatListHost"));
  m_listHost->setStyleSheet(QStringLiteral("QWidget#chatListHost { background: %1; }").arg(Palette::css(Palette::page)));
  m_list = new QVBoxLayout(m_listHost);
  m_list->setContentsMargins(0, 6, 0, 6);
  m_list->setSpacing(0);
  m_scroll->setWidget(m_listHost);
  m_body->addWidget(m_scroll);
  outer->addWidget(m_body, 1);

  connect(m_search, &QLineEdit::textChanged, this, [this] { _applySearch(); });
  redraw();
  loadConversations();
}

ChatListScreen::~ChatListScreen() = default;

QCoro::Task<> ChatListScreen::loadConversations() {
  QPointer<ChatListScreen> self(this);
  m_loading = true;
  redraw();

  const auto client = ApiClient::getClient();
  const ApiResult result = co_await client->get(QStringLiteral("/v1/store/chats"));
  if (!self) co_return;

  if (!result.ok()) {
    qCWarning(lcChatList) << "conversations load failed:" << result.error().detail;
    showToast(this, kLoadFailed, false);
  } else {
    const Json& answer = result.response().body;
    const Json& status = json::at(answer, "status");
    if (answer.is_object() && status.is_boolean() && !status.get<bool>()) {
      showToast(this, envelope::refusalM1(answer, kLoadFailed), false);
    } else {
      m_all = chat::conversationsFrom(answer);
      m_shown = m_all;
      _applySearch();
    }
  }
  // The first load to end clears the flag, as any later one does.
  m_loading = false;
  redraw();
}

void ChatListScreen::_applySearch() {
  const QString search = m_search->text();
  Json shown = Json::array();
  for (const Json& row : m_all) {
    if (chat::matchesSearch(row, search)) shown.push_back(row);
  }
  m_shown = std::move(shown);
  redraw();
}

void ChatListScreen::redraw() {
  while (QLayoutItem* item = m_list->takeAt(0)) {
    // Never called from a row's own signal: rows can go at once.
    delete item->widget();
    delete item;
  }
  if (m_loading) {
    m_body->setCurrentIndex(0);
    return;
  }
  if (m_shown.empty()) {
    m_body->setCurrentIndex(1);
    return;
  }
  int index = 0;
  for (const Json& row : m_shown) m_list->addWidget(_chatTile(row, index++));
  m_list->addStretch(1);
  m_body->setCurrentIndex(2);
}

QWidget* ChatListScreen::_chatTile(const Json& conversation, int shownIndex) {
  using dashboard::ElidedLabel;
  const Json& customer = json::at(conversation, "customer");
  const qint64 unread = chat::unreadCount(json::at(conversation, "unread"));
  const bool hasUnread = unread > 0;

  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* avatar = new ChatAvatar(24, json::text(json::at(customer, "image")));
  row->addWidget(avatar, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  auto* name = new ElidedLabel(chat::customerName(conversation), TextStyle::font(14, 800), Palette::text);
  name->setObjectName(QStringLiteral("chatName"));
  // Right to left, whatever direction the label picked up on its own.
  name->setAlignment(kStart);
  first->addWidget(name, 1);
  auto* time = plainLabel(chat::timeHHmm(json::at(conversation, "updated_at")));
  time->setObjectName(QStringLiteral("chatTime"));
  dashboard::styleLabel(time, TextStyle::font(12, 700), hasUnread ? Palette::primary : Palette::muted);
  first->addWidget(time);
  column->addLayout(first);

  const QString phone = json::text(json::at(customer, "phone"));
  if (!phone.isEmpty()) {
    auto* phoneLabel = new ElidedLabel(phone, TextStyle::font(12.5, 500), Palette::muted);
    phoneLabel->setObjectName(QStringLiteral("chatPhone"));
    phoneLabel->setAlignment(kStart);
    column->addWidget(phoneLabel);
  }

  auto* third = new QHBoxLayout;
  third->setSpacing(8);
  QString last = json::text(json::at(conversation, "last_message"));
  if (last.isEmpty()) last = QStringLiteral("— لا توجد رسائل —");
  auto* lastLabel = new ElidedLabel(last, TextStyle::font(13, hasUnread ? 800 : 500),
                                    hasUnread ? Palette::text : Palette::muted);
  lastLabel->setObjectName(QStringLiteral("chatLastMessage"));
  lastLabel->setAlignment(kStart);
  third->addWidget(lastLabel, 1);
  if (hasUnread) {
    auto* pill = new dashboard::PillFrame(Palette::primary, Palette::primary);
    pill->setObjectName(QStringLiteral("chatUnread"));
    auto* pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(8, 2, 8, 2);
    auto* count = plainLabel(chat::unreadBadge(unread));
    dashboard::styleLabel(count, TextStyle::font(11, 800), Qt::white);
    pillLayout->addWidget(count);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    third->addWidget(pill);
  }
  column->addLayout(third);
  row->addLayout(column, 1);

  auto* tile = new ClickableTile;
  tile->setObjectName(QStringLiteral("chatTile"));
  auto* tileLayout = new QVBoxLayout(tile);
  tileLayout->setContentsMargins(0, 0, 0, 0);
  tileLayout->addWidget(glassCard(row, QMargins(12, 6, 12, 6), QMargins(12, 12, 12, 12)));
  connect(tile, &ClickableTile::clicked, this, [this, shownIndex] { openConversation(shownIndex); });
  return tile;
}

QCoro::Task<> ChatListScreen::openConversation(int shownIndex) {
  const Json conversation = json::at(m_shown, shownIndex);
  const std::optional<qint64> id = chat::conversationId(json::at(conversation, "id"));
  if (!id) {
    showToast(this, QStringLiteral("⚠ رقم المحادثة غير صالح"), false);
    co_return;
  }
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  QPointer<ChatListScreen> self(this);
  co_await nav->push(new CustomerChatScreen(chat::chatCustomer(conversation), *id));
  if (!self) co_return;
  // Whatever the chat returns: unread counts and last messages are stale now.
  loadConversations();
}
