/*
 * Lists the store's conversations with a search over the loaded rows, and opens a chat from a
 * tapped tile. The constructor gives kit's list page a path, a row reader and a matcher, adds the
 * search band, sets the tile builder and then loads. A tile holds the position of its row among
 * the shown ones, and openConversation() reads the record from there at the tap. That coroutine
 * waits for the pushed chat to close and then loads the list again, so the screen may be gone when
 * it resumes.
 */
#include "features/chat/chat_list_screen.h"

#include "core/collections.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/chat/chat_rules.h"
#include "features/chat/chat_widgets.h"
#include "features/chat/customer_chat_screen.h"
#include "ui/elided_label.h"
#include "features/shell/shell_registry.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/not_false.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

KESTROVA_REGISTER_SCREEN("chat_list", [] { return new ChatListScreen; });

namespace {
const QString kChatListLoadFailed = QStringLiteral("فشل تحميل المحادثات");
// Without AlignAbsolute Qt would mirror the right side to the left in a right-to-left widget.
constexpr Qt::Alignment kStart = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
}

ChatListScreen::ChatListScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ChatListScreen"));
  setLayoutDirection(Qt::RightToLeft);

  kit::ListConfig config;
  config.path = collections::chats();
  // Only a boolean false refuses; rows that cannot be read fail the load.
  kit::keepRowsOnRefusal(config);
  config.rows = [](const Json& answer) -> std::optional<Json> { return chat::conversationsFrom(answer); };
  config.search = kit::Search::Local;
  config.matches = [](const Json& row, const QString& term) { return chat::matchesSearch(row, term); };
  config.texts = {QStringLiteral("المحادثات"), QStringLiteral("لا توجد محادثات"), kChatListLoadFailed, kChatListLoadFailed};

  // `config` is moved from here and must not be read again; the code below needs the page for its
  // layout, app bar and list.
  m_page = kit::fillWithListPage(this, std::move(config));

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
  // The cast is unchecked: the page's layout has to be a QVBoxLayout. With the app bar at index 0
  // the band goes in at 1, straight below it.
  auto* pageColumn = static_cast<QVBoxLayout*>(m_page->layout());
  pageColumn->insertWidget(pageColumn->indexOf(m_page->appBar()) + 1, searchBand);
  connect(m_search, &QLineEdit::textChanged, m_page->list(), &kit::RemoteList::setSearchTerm);

  m_page->setCard([this](const Json& row, int index) { return _chatTile(row, index); }, 0);
  m_page->setBodyMargins(0, 6, 0, 6);
  loadConversations();
}

void ChatListScreen::loadConversations() { m_page->reload(); }
bool ChatListScreen::loading() const { return m_page->list()->loading(); }
const Json& ChatListScreen::conversations() const { return m_page->list()->allRows(); }
// The rows left by the search, where conversations() gives the whole load: tile indexes count
// here, so 0 is the first match and not the first conversation.
const Json& ChatListScreen::shown() const { return m_page->list()->rows(); }

// Builds one tile of up to three lines: name and time, phone, last message. A count above 0
// changes the time's colour and the weight and colour of the last message, and adds the pill; 0 or
// less leaves the tile plain.
QWidget* ChatListScreen::_chatTile(const Json& conversation, int shownIndex) {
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
  styleLabel(time, TextStyle::font(12, 700), hasUnread ? Palette::primary : Palette::muted);
  first->addWidget(time);
  column->addLayout(first);

  const QString phone = json::text(json::at(customer, "phone"));
  // No phone, no line: an empty label would still take its height and the column's spacing.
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
    auto* pill = new PillFrame(Palette::primary, Palette::primary);
    pill->setObjectName(QStringLiteral("chatUnread"));
    auto* pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(8, 2, 8, 2);
    auto* count = plainLabel(chat::unreadBadge(unread));
    styleLabel(count, TextStyle::font(11, 800), Qt::white);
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
  // The index is fixed when the tile is built, so it holds as long as the shown rows keep the
  // order they had then.
  connect(tile, &ClickableTile::clicked, this, [this, shownIndex] { openConversation(shownIndex); });
  return tile;
}

QCoro::Task<> ChatListScreen::openConversation(int shownIndex) {
  const Json conversation = json::at(shown(), shownIndex);
  const std::optional<qint64> id = chat::conversationId(json::at(conversation, "id"));
  if (!id) {
    showToast(this, QStringLiteral("⚠ رقم المحادثة غير صالح"), false);
    co_return;
  }
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  // The screen can be destroyed while the chat is open; this pointer then turns null, and the code
  // after the wait returns before it touches a member.
  QPointer<ChatListScreen> self(this);
  // Built after both early returns: a page made sooner would have no owner when they are taken.
  auto* page = new CustomerChatScreen(chat::chatCustomer(conversation), *id);
  QCoro::Task<QVariant> pushed = nav->push(page);  // named: GCC 12 mishandles awaited temporaries
  co_await pushed;
  if (!self) co_return;
  // Whatever the chat returns: unread counts and last messages are stale now.
  loadConversations();
}
