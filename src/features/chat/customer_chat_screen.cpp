#include "features/chat/customer_chat_screen.h"
#include "core/loose_text.h"
#include "ui/kit/edit_merge.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "core/collections.h"
#include "core/preferences.h"
#include "core/realtime_service.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/chat/chat_rules.h"
#include "features/chat/chat_widgets.h"
#include "ui/elided_label.h"
#include "ui/entry/entry_fields.h"
#include "ui/leave_guard.h"
#include "ui/person_avatar.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

// Ids and counts only: message texts never reach the log.
Q_LOGGING_CATEGORY(lcChat, "kestrova.chat")

namespace {

QToolButton* barButton(const QString& icon, const QString& tip, const QColor& color) {
  return entryui::iconButton(icon, color, tip, 22);
}

// The composer grows with its text from one line to four.
void fitComposer(QPlainTextEdit* field) {
  int lines = 0;
  for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next()) {
    lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
  }
  lines = std::clamp(lines, 1, 4);
  const int lineHeight = field->fontMetrics().lineSpacing();
  field->setFixedHeight(lineHeight * lines + 22);
}

const QString kHistoryFailed = QStringLiteral("تعذر تحميل الرسائل");

// Built outside the coroutine: GCC 12 miscompiles braced literals inside one.
Json sendBody(const QString& text) { return Json{{"body", text.toStdString()}}; }

// A message whose answer had not come when its page closed, by conversation. The app's memory
// decides it later, with no page to say so: the next page of the conversation takes it over, so
// that one found not stored is shown as not sent, its text offered again, rather than vanishing.
struct LeftMessage {
  QString text;
  std::shared_ptr<int> heldBefore;  // as its own read before it went left it
  Json message;                     // as it was shown
  qint64 sender = 0;                // the user who sent it
};
QHash<qint64, QList<LeftMessage>>& leftMessages() {
  static QHash<qint64, QList<LeftMessage>> left;
  return left;
}

}  // namespace

namespace {
// The history read again after a send whose answer never came (or before one is sent again);
// what it holds is judged by the app's memory as it is read.
QCoro::Task<kit::Seen> readHistory(QPointer<CustomerChatScreen> chat) {
  if (!chat) co_return kit::Seen::Unread;
  const bool read = co_await chat->_loadMessages();
  co_return chat && read ? kit::Seen::NotYet : kit::Seen::Unread;
}
}  // namespace

CustomerChatScreen::CustomerChatScreen(Json customer, qint64 conversationId, QWidget* parent)
    : QWidget(parent), m_customer(std::move(customer)), m_conversationId(conversationId) {
  setObjectName(QStringLiteral("CustomerChatScreen"));
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#CustomerChatScreen { background: %1; }").arg(Palette::css(Palette::page)));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // App bar: white and flat.
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("chatBar"));
  bar->setStyleSheet(QStringLiteral("QFrame#chatBar { background: white; border: none; }"));
  bar->setFixedHeight(58);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(10, 6, 10, 6);
  barRow->setSpacing(10);
  auto* back = barButton(QStringLiteral("arrow_forward"), QStringLiteral("رجوع"), Palette::text);
  back->setObjectName(QStringLiteral("chatBack"));
  connect(back, &QToolButton::clicked, this, [this] { Navigator::leaveScreen(this); });
  barRow->addWidget(back);
  barRow->addWidget(personAvatar(QStringLiteral("chatBarAvatar"), 36, 20));
  QString title = json::text(json::at(m_customer, "name"));
  if (!json::has(m_customer, "name")) title = QStringLiteral("العميل");
  auto* name = new ElidedLabel(title, TextStyle::font(16, 800), Palette::text);
  name->setObjectName(QStringLiteral("chatTitle"));
  name->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  barRow->addWidget(name, 1);
  auto* refresh = barButton(QStringLiteral("refresh"), QStringLiteral("تحديث"), Palette::primary);
  refresh->setObjectName(QStringLiteral("refreshAction"));
  connect(refresh, &QToolButton::clicked, this, [this] { _refresh(); });
  auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
  f5->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f5, &QShortcut::activated, this, [this] { _refresh(); });
  barRow->addWidget(refresh);
  outer->addWidget(bar);
  // The back button only makes sense on a pushed page.
  QTimer::singleShot(0, back, [this, back] { back->setVisible(Navigator::isPushed(this)); });

  // Messages.
  m_body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  auto* spinnerLayout = new QVBoxLayout(spinnerPage);
  spinnerLayout->addWidget(new Spinner(spinnerPage, 30, 2.8, Palette::primary), 0, Qt::AlignCenter);
  m_body->addWidget(spinnerPage);
  auto* empty = plainLabel(QStringLiteral("لا توجد رسائل بعد"));
  empty->setObjectName(QStringLiteral("chatEmpty"));
  empty->setAlignment(Qt::AlignCenter);
  empty->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  m_body->addWidget(empty);
  m_scroll = new QScrollArea;
  m_scroll->setObjectName(QStringLiteral("chatMessages"));
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* host = new QWidget;
  host->setObjectName(QStringLiteral("chatMessageHost"));
  host->setStyleSheet(QStringLiteral("QWidget#chatMessageHost { background: %1; }").arg(Palette::css(Palette::page)));
  m_list = new QVBoxLayout(host);
  m_list->setContentsMargins(12, 7, 12, 7);
  m_list->setSpacing(10);
  m_list->addStretch(1);
  m_scroll->setWidget(host);
  m_body->addWidget(m_scroll);
  m_failure = new ErrorPanel(kHistoryFailed);
  m_failure->setObjectName(QStringLiteral("chatFailure"));
  connect(m_failure, &ErrorPanel::retry, this, [this] { _refresh(); });
  m_body->addWidget(m_failure);
  outer->addWidget(m_body, 1);
  // A message of this conversation whose answer never came (from this screen or one before it),
  // until the history shows it.
  auto* unsure = new kit::UnknownNote(nullptr, QStringLiteral("لم يصل رد الخادم على رسالة سابقة في هذه المحادثة؛ ربما وصلت. يتم التحقق عند كل تحديث"));
  unsure->setObjectName(QStringLiteral("chatUnknownNote"));
  auto* unsureRow = new QWidget;
  (new QVBoxLayout(unsureRow))->addWidget(unsure);
  unsure->show();
  kit::showWhile(unsureRow, [path = path("messages")] { return kit::unknownIn(path); });
  outer->addWidget(unsureRow);
  connect(&kit::OutcomeEvents::instance(), &kit::OutcomeEvents::changed, this, [this] { followUnknown(); });

  // Composer.
  auto* composer = new QFrame;
  composer->setObjectName(QStringLiteral("chatComposer"));
  composer->setStyleSheet(QStringLiteral("QFrame#chatComposer { background: white; border-top: 1px solid %1; }")
                              .arg(Palette::css(Palette::border)));
  auto* composerRow = new QHBoxLayout(composer);
  composerRow->setContentsMargins(12, 10, 12, 10);
  composerRow->setSpacing(10);
  m_field = new QPlainTextEdit;
  m_field->setObjectName(QStringLiteral("chatField"));
  m_field->setPlaceholderText(QStringLiteral("اكتب رسالة..."));
  m_field->setTabChangesFocus(true);
  m_field->setStyleSheet(QStringLiteral("QPlainTextEdit#chatField { background: %1; border: 1px solid %2; border-radius: 12px;"
                                        " padding: 4px 8px; }"
                                        "QPlainTextEdit#chatField:focus { border: 1px solid %3; }")
                             .arg(Palette::css(Palette::page), Palette::css(Palette::border), Palette::css(Palette::primary)));
  connect(m_field->document(), &QTextDocument::contentsChanged, m_field, [this] { fitComposer(m_field); });
  fitComposer(m_field);
  composerRow->addWidget(m_field, 1, Qt::AlignBottom);
  m_send = new QPushButton;
  m_send->setObjectName(QStringLiteral("chatSend"));
  m_send->setFixedSize(46, 46);
  m_send->setCursor(Qt::PointingHandCursor);
  m_send->setToolTip(QStringLiteral("إرسال"));
  m_send->setAccessibleName(QStringLiteral("إرسال"));
  // The arrow points the way the text runs.
  m_send->setIcon(QIcon(appIconPixmap(QStringLiteral("send"), 22, Qt::white).transformed(QTransform().scale(-1, 1))));
  m_send->setIconSize(QSize(22, 22));
  m_send->setStyleSheet(QStringLiteral("QPushButton#chatSend { background: %1; border: none; border-radius: 12px; }"
                                       "QPushButton#chatSend:pressed { background: %2; }")
                            .arg(Palette::css(Palette::primary), Palette::css(Palette::primary.darker(120))));
  connect(m_send, &QPushButton::clicked, this, [this] { _sendMessage(); });
  composerRow->addWidget(m_send, 0, Qt::AlignBottom);
  outer->addWidget(composer);

  m_scrollAnimation = new QVariantAnimation(this);
  m_scrollAnimation->setDuration(kScrollAnimationMs);
  m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { m_scroll->verticalScrollBar()->setValue(v.toInt()); });
  // On a busy machine the pause may end before the new bubble is laid out: the scroll then ends at
  // the bottom the list has once it is, not at the one it had when the scroll began.
  connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
    if (m_scrollAnimation->state() == QAbstractAnimation::Running) m_scrollAnimation->setEndValue(max);
  });

  // A typed message not sent yet is the user's work: every way out asks before it goes. A message
  // already sent, or one that may still arrive, is no draft.
  new LeaveGuard(this, QStringLiteral("تجاهل الرسالة غير المرسلة؟"), [field = QPointer<QPlainTextEdit>(m_field)] {
    return field && !field->toPlainText().trimmed().isEmpty() ? Held::Work : Held::Nothing;
  });

  redraw();
  _initAndLoad();
}

CustomerChatScreen::~CustomerChatScreen() {
  for (const Local& l : std::as_const(m_local))
    if (l.delivery == ChatBubble::Delivery::Unknown || l.delivery == ChatBubble::Delivery::Sending)
      leftMessages()[m_conversationId].append({l.text, l.heldBefore, l.message, m_ownUserId});
  // From here on no live message reaches this page; errors are the service's own to swallow.
  try {
    RealtimeService::instance().unlistenChat(m_conversationId);
  } catch (...) {
  }
}

QString CustomerChatScreen::path(const char* last) const {
  return (collections::chats() + QStringLiteral("/%1/%2")).arg(m_conversationId).arg(QLatin1String(last));
}

QCoro::Task<> CustomerChatScreen::_initAndLoad() {
  m_ownUserId = Preferences::instance().integer(QString::fromUtf8("user_id"), 0);
  takeOverLeft();
  co_await _refresh();
}

void CustomerChatScreen::takeOverLeft() {
  const QList<LeftMessage> left = leftMessages().take(m_conversationId);
  for (const LeftMessage& m : left) {
    const kit::Checked known = kit::knownOf(targetOf(m.text));
    // Answered after its page closed (or signed out since): nothing is left to tell. Found stored:
    // the history shows it.
    if (m.sender != m_ownUserId || known.unknownWrite || known.fate == kit::Fate::Landed) continue;
    Local entry;
    entry.serial = ++m_serial;
    entry.text = m.text;
    if (m.heldBefore) entry.heldBefore = m.heldBefore;
    entry.delivery = ChatBubble::Delivery::Unknown;
    entry.message = m.message.is_object() ? m.message : Json::object();
    entry.message["sender_id"] = m_ownUserId;
    entry.message["body"] = m.text.toStdString();
    entry.message["local"] = entry.serial;
    // Shown after the history once it loads, and decided there (followUnknown()).
    m_local.append(std::move(entry));
  }
}

QCoro::Task<> CustomerChatScreen::_refresh() {
  QPointer<CustomerChatScreen> self(this);
  const bool shown = co_await _loadMessages();
  // Messages that were never shown are not marked read: the customer's unread ones would be
  // cleared unseen.
  if (!self || !shown) co_return;
  co_await _markRead();
  // A page closed meanwhile registers nothing: its listener would hold the channel for good.
  if (!self || m_listening) co_return;
  m_listening = true;
  RealtimeService::instance().listenChat(m_conversationId, this, [this](const Json& payload) { onMessage(payload); });
}

QCoro::Task<bool> CustomerChatScreen::_loadMessages() {
  QPointer<CustomerChatScreen> self(this);
  // A history already shown stays on screen while it loads again.
  m_loading = !m_historyShown;
  redraw();
  const auto client = ApiClient::getClient();
  const ApiResult result = co_await client->get(path("messages"));
  if (!self) co_return false;
  const Json& body = result.body();
  const Json& data = json::at(body, "data");
  // Anything but `"status": true` with a list (or no `data`) is a failure, never an empty history.
  const bool accepted = result.ok() && envelope::statusTrue(body) && (data.is_array() || data.is_null());
  if (!accepted) {
    qCInfo(lcChat) << "history load failed for conversation" << m_conversationId
                   << (result.ok() ? QStringLiteral("unreadable answer") : result.error().detail);
    const QString text = result.ok() && json::at(body, "status") == Json(false)
                             ? envelope::messageOr(body, kHistoryFailed)
                             : kHistoryFailed;
    m_failure->setMessage(text);
    // Over a history already shown the failure is a notice; otherwise it takes the body.
    if (m_historyShown) showToast(this, text, false);
    else m_failed = true;
    m_loading = false;
    redraw();
    co_return false;
  }
  m_messages = data.is_array() ? data : Json::array();
  // Messages sent from here stay after the history until it holds them: one answered as sent is
  // in it now, a refused one is gone, and an unanswered one stays marked until the history shows it.
  for (auto it = m_local.begin(); it != m_local.end();) {
    const bool settled = it->delivery == ChatBubble::Delivery::Sent || it->delivery == ChatBubble::Delivery::Failed ||
                         (it->delivery == ChatBubble::Delivery::Unknown && *it->heldBefore >= 0 && ownWithText(it->text) > *it->heldBefore);
    if (settled) {
      it = m_local.erase(it);
      continue;
    }
    m_messages.push_back(it->message);
    ++it;
  }
  rebuildBubbles();
  const bool first = !m_historyShown;
  m_historyShown = true;
  m_failed = false;
  // The list shows before the scroll fires.
  m_loading = false;
  redraw();
  _scrollToEnd();
  // What the history now holds settles the messages whose answers never came.
  kit::sawRows(path("messages"), data.is_array() ? data : Json::array(), true);
  // Those taken over from a page that closed may have been decided while none was open.
  if (first && self) followUnknown();
  co_return true;
}

QCoro::Task<> CustomerChatScreen::_markRead() {
  // The page may be gone when the answer comes: keep what the log line needs.
  const qint64 id = m_conversationId;
  // A read mark shows nothing and repeats harmlessly; each goes, even while an earlier one is out.
  const kit::Sent sent = co_await kit::send(this, kit::request("POST", path("read")),
                                            kit::Reread::nothingShown(kit::Change::Resave).target(QStringLiteral("chat read %1").arg(++m_serial)));
  if (!sent.skipped && !sent.result.ok()) qCInfo(lcChat) << "read mark failed for conversation" << id;
}

QCoro::Task<> CustomerChatScreen::_sendMessage() {
  const QString text = m_field->toPlainText().trimmed();
  if (text.isEmpty()) co_return;
  QPointer<CustomerChatScreen> self(this);
  m_field->clear();
  // A message that failed went back to the field: sent from there (on lines of its own, ahead of
  // anything typed since) it is that message again, and this bubble takes the place of its own.
  const QString sentLines = QLatin1Char('\n') + text + QLatin1Char('\n');
  QList<int> retried;
  for (const Local& l : m_local)
    if (l.delivery == ChatBubble::Delivery::Failed && sentLines.contains(QLatin1Char('\n') + l.text + QLatin1Char('\n')))
      retried << l.serial;
  for (int serial : std::as_const(retried)) dropLocal(serial);
  Local entry;
  entry.serial = ++m_serial;
  entry.text = text;
  // The text of a message whose answer never came, sent again, is a resend of that message: the
  // road reads the history first and asks before it goes.
  int resent = 0;
  for (const Local& l : m_local)
    if (l.delivery == ChatBubble::Delivery::Unknown && l.text == text) resent = l.serial;
  // A message is a target by its conversation and text, so that the same text sent again (from
  // this screen or a new one) is asked about while an earlier one may still arrive. Two of the same
  // text sent at once are two messages: the second waits for the first's answer, and each is
  // proven against its own read of the history made just before it went.
  const QString target = targetOf(text);
  Json message = Json::object();
  message["sender_id"] = m_ownUserId;
  message["body"] = text.toStdString();
  message["created_at"] = QDateTime::currentDateTime().toString(QString::fromUtf8("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
  message["local"] = entry.serial;
  entry.message = message;
  m_messages.push_back(message);
  entry.bubble = appendBubble(message);
  entry.bubble->setDelivery(ChatBubble::Delivery::Sending);
  const int serial = entry.serial;
  const std::shared_ptr<int> before = entry.heldBefore;
  // It landed once the history holds more of the user's own messages with that text (as a server
  // may keep it) than the read made just before it went, whoever reads it. One more of the user's
  // own with another text could be it, kept otherwise by the server: that cannot tell.
  const qint64 own = m_ownUserId;
  const QString wanted = loose::text(text);
  const auto ownWith = [own, wanted](const Json& rows) {
    int n = 0;
    for (const Json& m : rows)
      if (chat::isOwnMessage(m, own) && loose::text(json::text(json::at(m, "body"))) == wanted) ++n;
    return n;
  };
  const auto ownAll = [own](const Json& rows) {
    int n = 0;
    for (const Json& m : rows) n += chat::isOwnMessage(m, own);
    return n;
  };
  auto allBefore = std::make_shared<int>(-1);
  kit::Reread reread = kit::Reread::inRows(kit::Change::Action, path("messages"), target, [ownWith, ownAll, before, allBefore](const Json& rows) {
    if (*before < 0) return kit::Seen::Unread;
    if (ownWith(rows) > *before) return kit::Seen::Landed;
    return *allBefore >= 0 && ownAll(rows) > *allBefore ? kit::Seen::Unread : kit::Seen::NotYet;
  });
  reread.readFirst([messages = path("messages"), ownWith, ownAll, before, allBefore]() -> QCoro::Task<bool> {
    auto reading = ApiClient::getClient()->get(messages);
    const ApiResult r = co_await reading;
    const Json& data = json::at(r.body(), "data");
    if (!r.ok() || !envelope::statusTrue(r.body()) || !(data.is_array() || data.is_null())) co_return false;
    *before = data.is_array() ? ownWith(data) : 0;
    *allBefore = data.is_array() ? ownAll(data) : 0;
    co_return true;
  });
  reread.shownBy([self] { return readHistory(self); }).describing(QStringLiteral("الرسالة «%1»").arg(text));
  m_local.append(std::move(entry));
  redraw();
  _scrollToEnd();
  qCInfo(lcChat) << "sending a message in conversation" << m_conversationId;

  const kit::Sent sent = co_await kit::send(this, kit::request("POST", path("send"), sendBody(text)), std::move(reread));
  if (!self) co_return;
  if (sent.skipped) {
    // Nothing went: the user said "إلغاء" to a question (the same text may still arrive, or is
    // stored already) and has the text back.
    dropLocal(serial);
    if (!sent.landed) restoreUnsent(text);
    co_return;
  }
  // This one went in place of the unanswered message it resent.
  if (resent) dropLocal(resent);
  if (!local(serial)) {
    // Broadcast back already: the server holds it, and its echo showed it sent.
    if (m_historyShown) co_await _markRead();
    co_return;
  }
  const ApiResult& result = sent.result;
  if (sent.unknown) {
    if (sent.landed) {
      // The history read after the time-out holds it, in its place.
      dropLocal(serial);
      co_await _markRead();
      co_return;
    }
    // No answer, and the history does not show it (yet): the bubble says the outcome is unknown
    // until a read of the history shows it. The text is not offered again: the same text sent
    // again reads the history and asks first.
    qCInfo(lcChat) << "send unanswered for conversation" << m_conversationId;
    setDelivery(serial, ChatBubble::Delivery::Unknown);
    co_return;
  }
  // An explicit "status": false is a refusal too, though it comes as 2xx.
  if (!result.ok() || json::at(result.body(), "status") == Json(false)) {
    qCInfo(lcChat) << "send failed for conversation" << m_conversationId
                   << (result.ok() ? QStringLiteral("refused") : result.error().detail);
    setDelivery(serial, ChatBubble::Delivery::Failed);
    restoreUnsent(text);
    showToast(this, kit::failedWriteText(result, QString::fromUtf8("فشل إرسال الرسالة")), false);
    co_return;
  }
  setDelivery(serial, ChatBubble::Delivery::Sent);
  if (m_historyShown) co_await _markRead();
}

CustomerChatScreen::Local* CustomerChatScreen::local(int serial) {
  for (Local& l : m_local)
    if (l.serial == serial) return &l;
  return nullptr;
}

int CustomerChatScreen::indexOfLocal(int serial) const {
  for (size_t i = 0; i < m_messages.size(); ++i)
    if (lenient::integerOrNone(json::at(m_messages.at(i), "local")) == serial) return int(i);
  return -1;
}

void CustomerChatScreen::dropLocal(int serial) {
  const int index = indexOfLocal(serial);
  if (index >= 0) {
    const QList<ChatBubble*> shown = bubbles();
    m_messages.erase(m_messages.begin() + index);
    if (index < shown.size()) {
      ChatBubble* b = shown.at(index);
      m_list->removeWidget(b);
      b->hide();
      b->deleteLater();
    }
  }
  m_local.removeIf([serial](const Local& l) { return l.serial == serial; });
  redraw();
}

QString CustomerChatScreen::targetOf(const QString& text) const {
  return QStringLiteral("chat %1 message %2").arg(m_conversationId).arg(text);
}

void CustomerChatScreen::followUnknown() {
  // A read of the memory's own (at the bound, or while a later message waited) decided a message
  // whose answer never came: its bubble follows, so that its mark ends.
  QList<int> landed;
  QList<int> notStored;
  for (const Local& l : std::as_const(m_local)) {
    if (l.delivery != ChatBubble::Delivery::Unknown) continue;
    const kit::Checked known = kit::knownOf(targetOf(l.text));
    if (known.unknownWrite || known.fate == kit::Fate::Open) continue;
    (known.fate == kit::Fate::Landed ? landed : notStored) << l.serial;
  }
  for (int serial : std::as_const(notStored)) {
    // It can no longer arrive: not sent, and its text is offered again unless it is going again.
    const Local* l = local(serial);
    const QString text = l->text;
    const bool going = std::any_of(m_local.cbegin(), m_local.cend(), [&](const Local& o) {
      return o.serial != serial && o.text == text && o.delivery == ChatBubble::Delivery::Sending;
    });
    setDelivery(serial, ChatBubble::Delivery::Failed);
    if (!going) restoreUnsent(text);
  }
  // Found stored: sent, and the history shows it in its place.
  for (int serial : std::as_const(landed)) setDelivery(serial, ChatBubble::Delivery::Sent);
  if (!landed.isEmpty()) _loadMessages();
}

void CustomerChatScreen::setDelivery(int serial, ChatBubble::Delivery delivery) {
  Local* l = local(serial);
  if (!l) return;
  l->delivery = delivery;
  if (l->bubble) l->bubble->setDelivery(delivery);
}

// The text of a failed send goes back to the field, ahead of anything typed since.
void CustomerChatScreen::restoreUnsent(const QString& text) {
  const QString typed = m_field->toPlainText();
  m_field->setPlainText(typed.trimmed().isEmpty() ? text : text + QLatin1Char('\n') + typed);
  m_field->moveCursor(QTextCursor::End);
}

int CustomerChatScreen::ownWithText(const QString& text) const {
  int n = 0;
  for (const Json& m : m_messages) {
    if (!chat::isOwnMessage(m, m_ownUserId) || loose::text(json::text(json::at(m, "body"))) != loose::text(text)) continue;
    // One sent from here counts once the server answered that it took it.
    if (const std::optional<qint64> serial = lenient::integerOrNone(json::at(m, "local"))) {
      const auto it = std::find_if(m_local.begin(), m_local.end(), [&](const Local& l) { return l.serial == *serial; });
      if (it == m_local.end() || it->delivery != ChatBubble::Delivery::Sent) continue;
    }
    ++n;
  }
  return n;
}

void CustomerChatScreen::_scrollToEnd() {
  QTimer::singleShot(kScrollDelayMs, this, [this] {
    // Only the list scrolls: nothing to do while the spinner or the empty text shows.
    if (m_body->currentWidget() != m_scroll) return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(bar->maximum());
    m_scrollAnimation->start();
  });
}

void CustomerChatScreen::onMessage(const Json& payload) {
  const Json message = chat::liveMessage(payload);
  const bool unsettled = std::any_of(m_local.begin(), m_local.end(),
                                     [](const Local& l) { return l.delivery == ChatBubble::Delivery::Unknown; });
  // The server broadcasts a message back to its sender too. That echo takes the place of the
  // oldest own message sent from here with the same text (its id and time) rather than showing
  // it twice; anything else is appended.
  bool replaced = false;
  if (chat::isOwnMessage(message, m_ownUserId)) {
    const QString body = json::text(json::at(message, "body"));
    for (auto it = m_local.begin(); it != m_local.end(); ++it) {
      const int index = indexOfLocal(it->serial);
      if (index < 0 || it->delivery == ChatBubble::Delivery::Failed || it->text != body) continue;
      // Broadcast back, it is stored: sent, whether its own answer came, is still out or never
      // comes. The bubble is the one shown now (a history read since may have built it anew).
      if (it->bubble) {
        it->bubble->setTime(message);
        it->bubble->setDelivery(ChatBubble::Delivery::Sent);
      }
      m_messages.at(size_t(index)) = message;
      m_local.erase(it);
      replaced = true;
      break;
    }
  }
  if (!replaced) {
    m_messages.push_back(message);
    appendBubble(message);
    redraw();
    _scrollToEnd();
  }
  // A message whose answer never came is settled by the history, read again at the next event.
  if (unsettled) _loadMessages();
}

QList<ChatBubble*> CustomerChatScreen::bubbles() const {
  QList<ChatBubble*> out;
  for (int i = 0; i < m_list->count(); ++i) {
    if (auto* b = qobject_cast<ChatBubble*>(m_list->itemAt(i)->widget())) out << b;
  }
  return out;
}

ChatBubble* CustomerChatScreen::appendBubble(const Json& message) {
  const bool own = chat::isOwnMessage(message, m_ownUserId);
  auto* bubble = new ChatBubble(message, own);
  // Physical sides, whatever the reading direction.
  m_list->addWidget(bubble, 0, (own ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
  fitBubbles();
  return bubble;
}

void CustomerChatScreen::redraw() {
  if (m_loading) {
    m_body->setCurrentIndex(0);
    return;
  }
  if (m_failed && m_messages.empty()) {
    m_body->setCurrentWidget(m_failure);
    return;
  }
  m_body->setCurrentIndex(m_messages.empty() ? 1 : 2);
}

void CustomerChatScreen::rebuildBubbles() {
  for (ChatBubble* b : bubbles()) {
    m_list->removeWidget(b);
    b->hide();
    b->deleteLater();
  }
  for (const Json& message : m_messages) {
    ChatBubble* bubble = appendBubble(message);
    if (const std::optional<qint64> serial = lenient::integerOrNone(json::at(message, "local"))) {
      if (Local* l = local(int(*serial))) {
        l->bubble = bubble;
        bubble->setDelivery(l->delivery);
      }
    }
  }
}

void CustomerChatScreen::fitBubbles() {
  const int cap = std::max(120, int(window()->width() * 0.78));
  for (ChatBubble* b : bubbles()) b->setCap(cap);
}

void CustomerChatScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  fitBubbles();
}
