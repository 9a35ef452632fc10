// The chat list and the customer chat through their real widgets against a loopback server, and
// the live side against the real Socket.IO peer.

#include "core/api_client.h"
#include "ui/navigator.h"
#include "core/preferences.h"
#include "core/realtime_service.h"
#include "features/chat/chat_list_screen.h"
#include "features/chat/chat_widgets.h"
#include "features/chat/customer_chat_screen.h"
#include "features/dashboard/dashboard_widgets.h"
#include "ui/ui_components.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "realtime/socketio_peer.h"
#include "support/earlier_write_panel.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/test_writes.h"
#include "support/widget_helpers.h"

#include <QCoro/QCoroTask>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QThread>
#include <memory>

using testutil::waitUntil;

namespace {

const QString kEvent = QStringLiteral("App\\Events\\message\\sent");

Json conversation(Json id, Json customer, const char* last, Json unread, const char* updated = "2024-05-01 14:07:00") {
  return {{"id", id}, {"customer", customer}, {"last_message", last}, {"updated_at", updated}, {"unread", unread}};
}

Json listAnswer() {
  return {{"status", true},
          {"data",
           {conversation(11, {{"id", 31}, {"name", "أحمد الشمري"}, {"phone", "0551112233"}, {"user_id", 101}}, "هل الطلب جاهز؟",
                         100),
            conversation("12", nullptr, "Hello ABC", false, ""),
            conversation("x", {{"name", "نورة"}}, "", 2.0)}}};
}

// Visible texts of one kind of labelled piece, in order.
QStringList texts(QWidget* root, const char* objectName) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(QString::fromLatin1(objectName))) out << l->text();
  return out;
}

QList<ClickableTile*> tiles(QWidget* root) {
  return root->findChildren<ClickableTile*>();
}

// Once the rows are laid out (a tile has no height before).
void clickTile(ClickableTile* tile) {
  QVERIFY(waitUntil([&] { return tile->height() > 0; }));
  QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
}

Json history() {
  return {{"status", true},
          {"data",
           {{{"id", 1}, {"sender_id", 101}, {"body", "السلام عليكم"}, {"created_at", "2024-05-01 14:07:00"}},
            {{"id", 2}, {"sender_id", 7}, {"body", "وعليكم السلام"}, {"created_at", "2024-05-01T14:09:00.000000Z"}},
            {{"id", 3}, {"sender_id", "7"}, {"body", "نص"}, {"created_at", "short"}}}}};
}

// Types `text` key by key as a keyboard does (keyClicks takes Latin-1 only).
void typeText(QWidget* w, const QString& text) {
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

bool flushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return true;
}

}  // namespace

class ChatScreensTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  std::unique_ptr<Navigator> nav;
  SocketIoPeer peer;
  bool peerUp = false;
  QString peerError;  // why the peer did not start, for the test that needs it

  ChatListScreen* openList() {
    auto* list = new ChatListScreen;
    nav->replaceAll(list);
    return list;
  }
  CustomerChatScreen* openChat(qint64 id = 11, Json customer = {{"name", "أحمد"}}) {
    auto* chat = new CustomerChatScreen(customer, id);
    nav->pushPage(chat);
    return chat;
  }
  // History and read mark; sends are scripted by the tests that send.
  void serveChat(qint64 id, const Json& messages, int status = 200) {
    const QString base = QStringLiteral("/v1/store/chats/%1/").arg(id);
    server->on("GET", base + "messages", ScriptedAnswer::json(messages, status));
    server->onJson("POST", base + "read", {{"status", true}});
  }
  // Conversation 11 with no history, open and marked read, and `text` sent with its answer held.
  CustomerChatScreen* sendingInEmptyChat(const QString& text) {
    serveChat(11, {{"status", true}, {"data", Json::array()}});
    CustomerChatScreen* chat = openChat();
    if (!server->waitFor("POST", "/v1/store/chats/11/read")) return nullptr;
    server->defer("POST", "/v1/store/chats/11/send");
    chat->messageField()->setPlainText(text);
    testutil::click(chat->findChild<QPushButton*>(QStringLiteral("chatSend")));
    return chat;
  }
  bool closed(QPointer<QWidget> w) {
    return waitUntil([&] { return flushDeletes() && !w; });
  }

 private Q_SLOTS:
  void initTestCase() {
    peerError = peer.start();
    peerUp = peerError.isEmpty();
    if (peerUp) RealtimeService::setUrl(peer.url());
  }
  void init() {
    server = testutil::freshServer();
    Preferences::instance().setInteger(QStringLiteral("user_id"), 7);
    if (peerUp) QVERIFY(peer.reset());
    nav = std::make_unique<Navigator>();
    nav->setLayoutDirection(Qt::RightToLeft);
    nav->resize(900, 700);
    nav->replaceAll(new QWidget);
    static_cast<QWidget*>(nav.get())->show();
  }
  void cleanup() {
    nav.reset();
    flushDeletes();
    RealtimeService::instance().disposeRealtime();
    server.reset();
  }

  // ---- chat list ----

  void listShowsTilesAndFilters() {
    server->onJson("GET", "/v1/store/chats", listAnswer());
    ChatListScreen* list = openList();
    QVERIFY(waitUntil([&] { return !list->loading(); }));
    QCOMPARE(server->requestsTo("GET", "/v1/store/chats").at(0).rawQuery, QString());
    QCOMPARE(tiles(list).size(), 3);
    QCOMPARE(texts(list, "chatTime"), (QStringList{"14:07", "--:--", "14:07"}));
    QCOMPARE(list->findChildren<dashboard::PillFrame*>(QStringLiteral("chatUnread")).size(), 1);
    QVERIFY(testutil::hasText(list, "99+"));
    QVERIFY(testutil::hasText(list, "— لا توجد رسائل —"));
    QVERIFY(testutil::hasText(list, "0551112233"));
    // A null customer: the fallback name, no phone line, the person icon.
    QVERIFY(testutil::hasText(list, "مستخدم"));
    QCOMPARE(texts(list, "chatPhone"), QStringList{"0551112233"});
    QVERIFY(!tiles(list).at(1)->findChild<ChatAvatar*>()->hasPicture());

    auto* search = list->findChild<QLineEdit*>(QStringLiteral("chatSearch"));
    search->setText("abc");
    QCOMPARE(list->shown().size(), 1u);
    QCOMPARE(tiles(list).size(), 1);
    search->setText("مستخدم");
    QVERIFY(testutil::hasText(list, "لا توجد محادثات"));
    search->setText("");
    QCOMPARE(tiles(list).size(), 3);
    QCOMPARE(server->count("GET", "/v1/store/chats"), 1);  // searching asks nothing

    // A reload keeps the search text and filters the new rows by it.
    search->setText("نورة");
    server->onJson("GET", "/v1/store/chats", Json{{"conversations", listAnswer()["data"]}, {"data", Json::array()}});
    testutil::click(testutil::findButton(list, "تحديث"));
    QVERIFY(waitUntil([&] { return server->count("GET", "/v1/store/chats") == 2 && !list->loading(); }));
    QCOMPARE(list->conversations().size(), 3u);
    QCOMPARE(list->shown().size(), 1u);
  }

  void listFailuresKeepRows() {
    server->onJson("GET", "/v1/store/chats", listAnswer());
    ChatListScreen* list = openList();
    QVERIFY(waitUntil([&] { return !list->loading(); }));

    struct Case {
      ScriptedAnswer answer;
      QString toast;
    };
    // An answer that cannot be read is a failure like any other, never an empty list.
    const QList<Case> cases = {
        {ScriptedAnswer::json({{"status", false}, {"message", "غير مصرح"}}), "غير مصرح"},
        {ScriptedAnswer::json({{"status", false}}), "فشل تحميل المحادثات"},
        {ScriptedAnswer::json({{"message", "x"}}, 500), "فشل تحميل المحادثات"},
        {ScriptedAnswer::raw("<html>", 200, "text/html"), "فشل تحميل المحادثات"},
        {ScriptedAnswer::json({{"data", {{"data", Json::array()}}}}), "فشل تحميل المحادثات"},  // a paginator
    };
    for (const Case& c : cases) {
      testutil::clearToasts();
      server->clearScripts();
      server->on("GET", "/v1/store/chats", c.answer);
      const int before = server->count("GET", "/v1/store/chats");
      list->loadConversations();
      QVERIFY(waitUntil([&] { return server->count("GET", "/v1/store/chats") == before + 1 && !list->loading(); }));
      QCOMPARE(testutil::toastTexts(), QStringList{c.toast});
      QCOMPARE(tiles(list).size(), 3);
    }
  }

  // Only the latest load applies: an earlier answer that arrives after a newer load started is
  // dropped. A load asked again while the first is out, with nothing written since, shares it; one
  // asked after a write (a message sent in a chat while the list was loading) reads again.
  void overtakenLoadIsDropped() {
    server->onJson("GET", "/v1/store/chats", listAnswer());
    server->onJson("POST", "/v1/store/chats/11/send", Json{{"status", true}});
    ChatListScreen* list = openList();
    QVERIFY(waitUntil([&] { return !list->loading(); }));
    server->defer("GET", "/v1/store/chats");
    list->loadConversations();
    QVERIFY(waitUntil([&] { return server->deferredCount() == 1; }));
    list->loadConversations();
    QVERIFY(testutil::onlyHeldOut(*server));  // the same load is not asked twice
    QCOMPARE(server->deferredCount(), 1);
    std::optional<bool> wrote;
    QCoro::connect(ApiClient::getClient()->post(TestWrites::access(), "/v1/store/chats/11/send", Json{{"message", "x"}}),
                   qApp, [&](ApiResult r) { wrote = r.ok(); });
    QVERIFY(waitUntil([&] { return wrote.has_value(); }));
    QVERIFY(*wrote);
    list->loadConversations();
    QVERIFY(waitUntil([&] { return server->deferredCount() == 2; }));
    server->release(ScriptedAnswer::json({{"data", Json::array({listAnswer()["data"][0]})}}));
    QVERIFY(testutil::onlyHeldOut(*server));
    QVERIFY(list->loading());
    QCOMPARE(list->conversations().size(), 3u);
    server->release(ScriptedAnswer::json({{"data", Json::array({listAnswer()["data"][0], listAnswer()["data"][1]})}}));
    QVERIFY(waitUntil([&] { return !list->loading(); }));
    QCOMPARE(list->conversations().size(), 2u);
    QCOMPARE(tiles(list).size(), 2);
  }

  void tileOpensChatAndReloadsOnClose() {
    server->onJson("GET", "/v1/store/chats", listAnswer());
    serveChat(12, {{"status", true}, {"data", Json::array()}});
    ChatListScreen* list = openList();
    QVERIFY(waitUntil([&] { return !list->loading(); }));

    // An id that holds no whole number opens nothing.
    clickTile(tiles(list).at(2));
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠ رقم المحادثة غير صالح"});
    QCOMPARE(nav->depth(), 1);

    // The text "12" opens conversation 12, with the five-key customer.
    clickTile(tiles(list).at(1));
    QVERIFY(waitUntil([&] { return nav->depth() == 2; }));
    auto* chat = qobject_cast<CustomerChatScreen*>(nav->top());
    QVERIFY(chat);
    QCOMPARE(chat->conversationId(), 12);
    QVERIFY(testutil::hasText(chat, "مستخدم"));
    QVERIFY(server->waitFor("POST", "/v1/store/chats/12/read"));

    // Closing it, with nothing changed, loads the list again.
    QPointer<QWidget> page(chat);
    Navigator::closeScreen(chat);
    QVERIFY(closed(page));
    QVERIFY(server->waitFor("GET", "/v1/store/chats", 2));
  }

  // ---- customer chat ----

  void chatLoadsHistoryMarksReadAndPlacesBubbles() {
    serveChat(11, history());
    CustomerChatScreen* chat = openChat();
    QVERIFY(server->waitFor("POST", "/v1/store/chats/11/read"));
    QVERIFY(!chat->loading());
    // The read mark comes after the history and carries no body.
    const auto& reqs = server->requests();
    QCOMPARE(reqs.at(0).path, QStringLiteral("/api/v1/store/chats/11/messages"));
    QCOMPARE(reqs.at(1).body, QByteArray());
    QVERIFY(testutil::hasText(chat, "أحمد"));

    const QList<ChatBubble*> bubbles = chat->bubbles();
    QCOMPARE(bubbles.size(), 3);
    QCOMPARE(bubbles.at(0)->time(), QStringLiteral("14:07"));
    QCOMPARE(bubbles.at(1)->time(), QStringLiteral("14:09"));
    QCOMPARE(bubbles.at(2)->time(), QString());
    QVERIFY(!bubbles.at(0)->isOwn());
    QVERIFY(bubbles.at(1)->isOwn());
    QVERIFY(!bubbles.at(2)->isOwn());  // the text "7" is not the id 7
    // Own bubbles at the right edge, the customer's at the left, in this right-to-left page.
    QVERIFY(waitUntil([&] { return bubbles.at(1)->geometry().right() > bubbles.at(0)->geometry().right(); }));
    QVERIFY(bubbles.at(0)->geometry().left() < 40);
    QVERIFY(bubbles.at(1)->maximumWidth() <= int(nav->width() * 0.78));
  }

  // A history that did not load is a failure with retry, never "no messages yet", and nothing is
  // marked read until the messages have been shown.
  void chatHistoryRefusedOrMissing_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    const QByteArray data = QByteArray::fromStdString(history()["data"].dump());
    QTest::newRow("status false") << (R"({"status":false,"data":)" + data + "}") << 200 << "تعذر تحميل الرسائل";
    QTest::newRow("status false, reason") << QByteArray(R"({"status":false,"message":"المحادثة مغلقة"})") << 200
                                          << "المحادثة مغلقة";
    QTest::newRow("no status") << (R"({"data":)" + data + "}") << 200 << "تعذر تحميل الرسائل";
    QTest::newRow("status 1") << (R"({"status":1,"data":)" + data + "}") << 200 << "تعذر تحميل الرسائل";
    QTest::newRow("data not a list") << QByteArray(R"({"status":true,"data":{"id":1}})") << 200 << "تعذر تحميل الرسائل";
    QTest::newRow("server error") << QByteArray(R"({"message":"x"})") << 500 << "تعذر تحميل الرسائل";
    QTest::newRow("html") << QByteArray("<html><body>OK</body></html>") << 200 << "تعذر تحميل الرسائل";
    QTest::newRow("cut off") << QByteArray(R"({"status":true,"data":[{"id":1,)") << 200 << "تعذر تحميل الرسائل";
  }
  void chatHistoryRefusedOrMissing() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, text);
    server->on("GET", "/v1/store/chats/11/messages", ScriptedAnswer::raw(answer, status, "application/json"));
    server->onJson("POST", "/v1/store/chats/11/read", {{"status", true}});
    CustomerChatScreen* chat = openChat();
    QVERIFY(waitUntil([&] { return chat->failed(); }));
    auto* panel = chat->findChild<ErrorPanel*>(QStringLiteral("chatFailure"));
    QVERIFY(panel && panel->isVisibleTo(chat));
    QVERIFY(testutil::hasText(panel, text));
    QVERIFY(!testutil::hasText(chat, "لا توجد رسائل بعد"));
    QCOMPARE(server->count("POST", "/v1/store/chats/11/read"), 0);
    QVERIFY(!chat->listening());

    // The retry loads again; once the messages show they are marked read.
    server->clearScripts();
    serveChat(11, history());
    testutil::click(testutil::findButton(panel, "إعادة المحاولة"));
    QVERIFY(server->waitFor("POST", "/v1/store/chats/11/read"));
    QCOMPARE(chat->bubbles().size(), 3);
    QVERIFY(!chat->failed());
    QVERIFY(!panel->isVisibleTo(chat));

    // A refresh that fails over the shown history keeps it and says so.
    server->clearScripts();
    serveChat(11, {{"message", "x"}}, 500);
    chat->_refresh();
    QVERIFY(waitUntil([] { return testutil::toastTexts().contains("تعذر تحميل الرسائل"); }));
    QCOMPARE(chat->bubbles().size(), 3);
    QCOMPARE(server->count("POST", "/v1/store/chats/11/read"), 1);
  }

  void sendShowsAtOnceAndPostsTrimmed() {
    serveChat(11, {{"status", true}, {"data", Json::array()}});
    CustomerChatScreen* chat = openChat();
    QVERIFY(server->waitFor("POST", "/v1/store/chats/11/read"));
    auto* field = chat->findChild<QPlainTextEdit*>(QStringLiteral("chatField"));
    auto* send = chat->findChild<QPushButton*>(QStringLiteral("chatSend"));

    // Blanks send nothing and stay in the field.
    field->setPlainText("   ");
    testutil::click(send);
    QCOMPARE(field->toPlainText(), QStringLiteral("   "));
    QCOMPARE(chat->bubbles().size(), 0);

    server->defer("POST", "/v1/store/chats/11/send");
    field->setPlainText("  مرحبا بك\n ");
    testutil::click(send);
    QCOMPARE(field->toPlainText(), QString());
    // Shown before the server answers, as the own message, now.
    QCOMPARE(chat->bubbles().size(), 1);
    QVERIFY(chat->bubbles().at(0)->isOwn());
    QCOMPARE(chat->bubbles().at(0)->body(), QStringLiteral("مرحبا بك"));
    QCOMPARE(chat->bubbles().at(0)->time(), QTime::currentTime().toString("HH:mm"));
    const Json appended = chat->messages().back();
    QCOMPARE(appended["sender_id"], Json(7));
    // On its way until the server takes it.
    QCOMPARE(chat->bubbles().at(0)->delivery(), ChatBubble::Delivery::Sending);
    QVERIFY(testutil::hasText(chat->bubbles().at(0), "جارٍ الإرسال…"));
    QVERIFY(server->waitFor("POST", "/v1/store/chats/11/send"));
    QCOMPARE(server->requestsTo("POST", "/v1/store/chats/11/send").at(0).body,
             QByteArray(R"({"body":"مرحبا بك"})"));
    server->release(ScriptedAnswer::json({{"status", true}}));
    QVERIFY(server->waitFor("POST", "/v1/store/chats/11/read", 2));  // each send is followed by a read mark
    QCOMPARE(chat->bubbles().at(0)->delivery(), ChatBubble::Delivery::Sent);
    QVERIFY(!chat->bubbles().at(0)->findChild<QLabel*>(QStringLiteral("chatBubbleStatus"))->isVisibleTo(chat));
  }

  // The server broadcasts a sent message back on the channel. The echo takes the place of the
  // bubble added at the send (its id and time), whether it comes before or after the send's
  // answer; two identical texts stay two messages (the second goes once the first is answered),
  // each replaced by its own echo.
  void ownEchoReplacesTheSentMessage_data() {
    QTest::addColumn<bool>("echoFirst");
    QTest::newRow("echo before the answer") << true;
    QTest::newRow("echo after the answer") << false;
  }
  void ownEchoReplacesTheSentMessage() {
    QFETCH(bool, echoFirst);
    serveChat(11, {{"status", true}, {"data", Json::array()}});
    CustomerChatScreen* chat = openChat();
    QVERIFY(server->waitFor("POST", "/v1/store/chats/11/read"));
    server->defer("POST", "/v1/store/chats/11/send");
    for (int i = 0; i < 2; ++i) {
      chat->messageField()->setPlainText("تم");
      testutil::click(chat->findChild<QPushButton*>(QStringLiteral("chatSend")));
    }
    const auto echo = [](int id, int sender, const char* at) {
      return Json{{"id", id}, {"sender_id", sender}, {"body", "تم"}, {"created_at", at}};
    };
    // The answer to the send out now; each is followed by a read mark.
    const auto answerSend = [&](int sent) {
      QVERIFY(waitUntil([&] { return server->deferredCount() == 1 && server->count("POST", "/v1/store/chats/11/send") == sent; }));
      server->release(ScriptedAnswer::json({{"status", true}}));
      QVERIFY(server->waitFor("POST", "/v1/store/chats/11/read", 1 + sent));
      QCOMPARE(chat->bubbles().at(sent - 1)->delivery(), ChatBubble::Delivery::Sent);
    };
    // The first echo, in place of the first bubble; the second waits for its own.
    const auto firstEcho = [&] {
      chat->onMessage(echo(501, 7, "2024-05-01 09:15:00"));
      QCOMPARE(chat->bubbles().size(), 2);
      QCOMPARE(chat->messages().at(0).dump(),
               std::string(R"({"id":501,"sender_id":7,"body":"تم","image":null,"created_at":"2024-05-01 09:15:00"})"));
      QCOMPARE(chat->bubbles().at(0)->time(), QStringLiteral("09:15"));
      QVERIFY(!chat->messages().at(1).contains("id"));
    };
    const auto secondEcho = [&] {
      chat->onMessage(echo(502, 7, "2024-05-01 09:16:00"));
      QCOMPARE(chat->bubbles().size(), 2);
      QCOMPARE(chat->messages().at(1)["id"], Json(502));
      QCOMPARE(chat->bubbles().at(1)->time(), QStringLiteral("09:16"));
      QVERIFY(chat->bubbles().at(1)->isOwn());
    };
    if (echoFirst) {
      // Each echo before its send's answer (the second is sent once the first is answered).
      QVERIFY(waitUntil([&] { return server->deferredCount() == 1; }));
      firstEcho();
      answerSend(1);
      QVERIFY(waitUntil([&] { return server->count("POST", "/v1/store/chats/11/send") == 2; }));
      secondEcho();
      answerSend(2);
    } else {
      answerSend(1);
      answerSend(2);
      firstEcho();
      secondEcho();
    }
    if (QTest::currentTestFailed()) return;

    // Nothing sent from here is left to replace: the same text written elsewhere, and the
    // customer's, are appended.
    chat->onMessage(echo(503, 7, "2024-05-01 09:17:00"));
    chat->onMessage(echo(504, 101, "2024-05-01 09:18:00"));
    QCOMPARE(chat->bubbles().size(), 4);
    QVERIFY(chat->bubbles().at(2)->isOwn() && !chat->bubbles().at(3)->isOwn());
    QCOMPARE(chat->messages().size(), 4u);
  }

  // The history read again while a message is on its way builds its bubble anew: that bubble
  // shows the message sent once its echo arrives (before the answer, or with no answer at all) or
  // its send is answered, and the message shows once.
  void sentShowsAfterTheHistoryReloaded_data() {
    QTest::addColumn<bool>("echo");
    QTest::addColumn<bool>("answer");
    QTest::newRow("echo, then the answer") << true << true;
    QTest::newRow("echo, the answer still out") << true << false;
    QTest::newRow("the answer alone") << false << true;
  }
  void sentShowsAfterTheHistoryReloaded() {
    QFETCH(bool, echo);
    QFETCH(bool, answer);
    CustomerChatScreen* chat = sendingInEmptyChat(QStringLiteral("وصلت الطلبية؟"));
    QVERIFY(chat);
    QVERIFY(waitUntil([&] { return server->deferredCount() == 1; }));
    testutil::click(chat->findChild<QAbstractButton*>(QStringLiteral("refreshAction")));
    QVERIFY(server->waitFor("GET", "/v1/store/chats/11/messages", 2));
    QVERIFY(waitUntil([&] { return !chat->loading() && server->count("POST", "/v1/store/chats/11/read") == 2; }));
    QCOMPARE(chat->bubbles().size(), 1);
    QCOMPARE(chat->bubbles().at(0)->delivery(), ChatBubble::Delivery::Sending);

    if (echo) {
      chat->onMessage({{"id", 601}, {"sender_id", 7}, {"body", "وصلت الطلبية؟"}, {"created_at", "2024-05-01 09:20:00"}});
      QCOMPARE(chat->bubbles().size(), 1);
      QCOMPARE(chat->bubbles().at(0)->delivery(), ChatBubble::Delivery::Sent);
    }
    if (answer) {
      server->release(ScriptedAnswer::json({{"status", true}}));
      QVERIFY(server->waitFor("POST", "/v1/store/chats/11/read", 3));
    }
    QCOMPARE(chat->bubbles().size(), 1);
    QCOMPARE(chat->bubbles().at(0)->delivery(), ChatBubble::Delivery::Sent);
    QVERIFY(!testutil::hasText(chat, "جارٍ الإرسال…"));
  }

  // A send that fails, or that the server refuses with "status": false, is never shown as sent:
  // its bubble says so and its text goes back to the field, ahead of anything typed meanwhile.
  // Sent again from there, the message shows once.
  void failedSendIsMarkedAndGivesTheTextBack_data() {
    QTest::addColumn<Json>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("typedMeanwhile");
    QTest::addColumn<QString>("fieldAfter");
    QTest::addColumn<QString>("toast");
    QTest::newRow("server error") << Json{{"message", "x"}} << 500 << "" << "ثانية" << "فشل إرسال الرسالة";
    QTest::newRow("status false") << Json{{"status", false}} << 200 << "" << "ثانية" << "فشل إرسال الرسالة";
    QTest::newRow("typed meanwhile") << Json{{"message", "المحادثة مغلقة"}} << 422 << "وثالثة" << "ثانية\nوثالثة"
                                     << "المحادثة مغلقة";
  }
  void failedSendIsMarkedAndGivesTheTextBack() {
    QFETCH(Json, answer);
    QFETCH(int, status);
    QFETCH(QString, typedMeanwhile);
    QFETCH(QString, fieldAfter);
    CustomerChatScreen* chat = sendingInEmptyChat(QStringLiteral("ثانية"));
    QVERIFY(chat);
    QVERIFY(server->waitFor("POST", "/v1/store/chats/11/send"));
    chat->messageField()->setPlainText(typedMeanwhile);
    server->release(ScriptedAnswer::json(answer, status));
    QVERIFY(waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QFETCH(QString, toast);
    QCOMPARE(testutil::toastTexts(), QStringList{toast});
    QCOMPARE(testutil::toastKinds(), QList<bool>{false});
    QCOMPARE(chat->bubbles().size(), 1);
    QCOMPARE(chat->bubbles().at(0)->delivery(), ChatBubble::Delivery::Failed);
    QVERIFY(testutil::hasText(chat->bubbles().at(0), "⚠️ لم تُرسل"));
    QCOMPARE(chat->messageField()->toPlainText(), fieldAfter);
    QCOMPARE(server->count("POST", "/v1/store/chats/11/read"), 1);  // no read mark after a failed send

    // Sent again as given back, it takes the failed one's place: one bubble, on its way, then sent.
    testutil::clearToasts();
    server->defer("POST", "/v1/store/chats/11/send");
    testutil::click(chat->findChild<QPushButton*>(QStringLiteral("chatSend")));
    QVERIFY(server->waitFor("POST", "/v1/store/chats/11/send", 2));
    QCOMPARE(chat->bubbles().size(), 1);
    QCOMPARE(chat->bubbles().at(0)->delivery(), ChatBubble::Delivery::Sending);
    server->release(ScriptedAnswer::json({{"status", true}}));
    QVERIFY(server->waitFor("POST", "/v1/store/chats/11/read", 2));
    QCOMPARE(chat->bubbles().size(), 1);
    QCOMPARE(chat->messages().size(), 1u);
    QCOMPARE(chat->bubbles().at(0)->body(), fieldAfter);
    QCOMPARE(chat->bubbles().at(0)->delivery(), ChatBubble::Delivery::Sent);
    QVERIFY(!testutil::hasText(chat, "⚠️ لم تُرسل"));
    QVERIFY(testutil::toastTexts().isEmpty());
  }

  // A send whose answer never came may still be stored: no failure is shown and its text is not
  // handed back for a blind resend. The history is read again; the bubble says the outcome is
  // unknown until the history shows the message (an own message with the same text sent earlier
  // is not this one). Rows: stored before the first read; stored later and seen at the next live
  // event; the natural retry (the same text sent again) waits while the first may still arrive,
  // and goes once a read of the history past the first's bound did not show it; never stored, the
  // app's own read at the bound decides it and the conversation says it was not sent and gives its
  // text back, whether the user stayed or left and came back once it was decided.
  void unansweredSendReadsTheHistory_data() {
    QTest::addColumn<QString>("row");
    QTest::newRow("stored at once") << "stored";
    QTest::newRow("stored later") << "later";
    QTest::newRow("sent again") << "retry";
    QTest::newRow("not stored, stayed") << "stayed";
    QTest::newRow("not stored, left and back") << "left";
  }
  void unansweredSendReadsTheHistory() {
    QFETCH(QString, row);
    const QString messages = QStringLiteral("/v1/store/chats/11/messages");
    const QString send = QStringLiteral("/v1/store/chats/11/send");
    Json history = Json::array({Json{{"id", 1}, {"sender_id", 7}, {"body", "مرحبا"}, {"created_at", "2024-05-01 14:07:00"}}});
    const Json mine{{"id", 2}, {"sender_id", 7}, {"body", "مرحبا"}, {"created_at", "2024-05-01 14:09:00"}};
    server->onHandler("GET", messages, [&history](const RecordedRequest&) {
      return ScriptedAnswer::json({{"status", true}, {"data", history}});
    });
    server->onJson("POST", "/v1/store/chats/11/read", {{"status", true}});
    // The first send is held past the client's time-out; any later one is answered.
    server->onHandler("POST", send, [this, send](const RecordedRequest&) {
      ScriptedAnswer a = ScriptedAnswer::json({{"status", true}});
      a.hang = server->count("POST", send) == 1;
      return a;
    });
    ApiClient::setTimeouts(2000);  // the retry comes while the first may still arrive
    CustomerChatScreen* chat = openChat();
    QVERIFY(server->waitFor("POST", "/v1/store/chats/11/read"));
    chat->messageField()->setPlainText("مرحبا");
    testutil::click(chat->findChild<QPushButton*>(QStringLiteral("chatSend")));
    if (row == "stored") {
      // Stored while its answer is held (after the read of the history made just before it went).
      QVERIFY(server->waitFor("POST", send));
      history.push_back(mine);
      QVERIFY(waitUntil([&] { return server->count("POST", "/v1/store/chats/11/read") == 2; }, 10000));
      QCOMPARE(chat->bubbles().size(), 2);
      QCOMPARE(chat->bubbles().at(1)->delivery(), ChatBubble::Delivery::Sent);
      QVERIFY(chat->messageField()->toPlainText().isEmpty());
      QVERIFY(testutil::toastTexts().isEmpty());
      QCOMPARE(server->count("POST", send), 1);
      return;
    }
    QVERIFY(waitUntil([&] {
      return chat->bubbles().size() == 2 && chat->bubbles().at(1)->delivery() == ChatBubble::Delivery::Unknown;
    }, 10000));
    QVERIFY(testutil::hasText(chat->bubbles().at(1), "لم يصل رد الخادم؛ ربما أُرسلت"));
    QVERIFY(chat->messageField()->toPlainText().isEmpty());
    QVERIFY(!testutil::toastKinds().contains(false));

    if (row == "later") {
      // Stored once the client gave up; the next live event reads the history, which shows it.
      history.push_back(mine);
      const Json customer{{"id", 3}, {"sender_id", 101}, {"body", "شكراً"}, {"created_at", "2024-05-01 14:10:00"}};
      history.push_back(customer);
      const int reads = server->count("GET", messages);
      chat->onMessage(customer);
      QVERIFY(server->waitFor("GET", messages, reads + 1));
      QVERIFY(waitUntil([&] { return chat->bubbles().size() == 3 && chat->bubbles().at(1)->delivery() == ChatBubble::Delivery::Sent; }));
      QCOMPARE(chat->bubbles().at(2)->body(), QStringLiteral("شكراً"));
      QCOMPARE(server->count("POST", send), 1);
      return;
    }

    if (row == "stayed" || row == "left") {
      if (row == "left") {
        QPointer<QWidget> page(chat);
        Navigator::leaveScreen(chat);
        QVERIFY(closed(page));
        QVERIFY(waitUntil([&] { return !kit::unknownIn(messages); }, kit::landingBoundMs() + 10000));
        chat = openChat();
      }
      const auto notSent = [&] {
        const QList<ChatBubble*> shown = chat->bubbles();
        return shown.size() == 2 && shown.at(1)->delivery() == ChatBubble::Delivery::Failed;
      };
      QVERIFY(waitUntil(notSent, kit::landingBoundMs() + 10000));
      QVERIFY(testutil::hasText(chat->bubbles().at(1), "⚠️ لم تُرسل"));
      QCOMPARE(chat->bubbles().at(1)->body(), QStringLiteral("مرحبا"));
      QCOMPARE(chat->messageField()->toPlainText(), QStringLiteral("مرحبا"));
      QCOMPARE(server->count("POST", send), 1);
      return;
    }

    // The same text sent again waits while the first may still arrive; stopping sends nothing and
    // gives the text back.
    chat->messageField()->setPlainText("مرحبا");
    testutil::click(chat->findChild<QPushButton*>(QStringLiteral("chatSend")));
    QVERIFY(testutil::stopWaiting());
    QVERIFY(waitUntil([&] { return chat->messageField()->toPlainText() == QStringLiteral("مرحبا"); }));
    QCOMPARE(server->count("POST", send), 1);
    QCOMPARE(chat->bubbles().size(), 2);
    QCOMPARE(chat->bubbles().at(1)->delivery(), ChatBubble::Delivery::Unknown);
    // Past the first's bound the history does not show it: the user is told it was not stored,
    // and the text goes once more, unasked, in the unanswered one's place.
    testutil::click(chat->findChild<QPushButton*>(QStringLiteral("chatSend")));
    QVERIFY(waitUntil([&] { return server->count("POST", send) == 2; }, kit::landingBoundMs() + 10000));
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(testutil::toastTexts().contains(kit::unknown::earlierNotStored()));
    QVERIFY(waitUntil([&] {
      return chat->bubbles().size() == 2 && chat->bubbles().at(1)->delivery() == ChatBubble::Delivery::Sent;
    }));
    QVERIFY(chat->messageField()->toPlainText().isEmpty());
  }

  // Inside a bubble the lines keep to the page's direction, whatever their own text: in a right
  // to left page own lines end at the left, the customer's start at the right.
  void bubbleLinesFollowThePageDirection_data() {
    QTest::addColumn<qint64>("senderId");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("inkAtLeft");
    // Short bodies, so the time line is the wider one and each line's side shows.
    QTest::newRow("own, Latin") << qint64(7) << "OK" << true;
    QTest::newRow("own, Arabic") << qint64(7) << "تم" << true;
    QTest::newRow("customer, Latin") << qint64(101) << "Hi" << false;
    QTest::newRow("customer, Arabic") << qint64(101) << "نعم" << false;
  }
  void bubbleLinesFollowThePageDirection() {
    QFETCH(qint64, senderId);
    QFETCH(QString, body);
    QFETCH(bool, inkAtLeft);
    serveChat(11, {{"status", true},
                   {"data", Json::array({Json{{"id", 1}, {"sender_id", senderId}, {"body", body.toStdString()},
                                              {"created_at", "2024-05-01 14:07:00"}}})}});
    CustomerChatScreen* chat = openChat();
    QVERIFY(waitUntil([&] { return chat->bubbles().size() == 1 && chat->bubbles().at(0)->isVisible(); }));
    testutil::settleLayouts();
    ChatBubble* bubble = chat->bubbles().at(0);
    // Where the ink of a label lies within the bubble's inner width.
    const auto inkSpan = [&](const char* name) {
      auto* label = bubble->findChild<QLabel*>(QLatin1String(name));
      const QImage img = label->grab().toImage();
      int first = img.width(), last = -1;
      for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
          if (qGray(img.pixel(x, y)) < 200) {
            first = std::min(first, x);
            last = std::max(last, x);
          }
      const QPoint origin = label->mapTo(bubble, QPoint(0, 0));
      return QPair<int, int>(origin.x() + first * label->width() / std::max(1, img.width()),
                             origin.x() + (last + 1) * label->width() / std::max(1, img.width()));
    };
    const QRect inner = bubble->contentsRect().marginsRemoved(bubble->layout()->contentsMargins());
    for (const char* name : {"chatBubbleTime", "chatBubbleBody"}) {
      const auto [from, to] = inkSpan(name);
      QVERIFY2(to > from, name);
      if (inkAtLeft)
        QVERIFY2(from - inner.left() <= 4, qPrintable(QStringLiteral("%1 starts at %2 of %3").arg(name).arg(from).arg(inner.left())));
      else
        QVERIFY2(inner.right() + 1 - to <= 4, qPrintable(QStringLiteral("%1 ends at %2 of %3").arg(name).arg(to).arg(inner.right())));
    }
  }

  // The newest message shows after the pause. On a busy machine the pause may run out before the
  // new bubble is laid out (the thread is held past it, so both come in one turn of the loop): the
  // scroll still ends at the bottom with the bubble.
  void scrollsToNewestAfterDelay_data() {
    QTest::addColumn<bool>("busy");
    QTest::newRow("idle") << false;
    QTest::newRow("busy past the pause") << true;
  }
  void scrollsToNewestAfterDelay() {
    QFETCH(bool, busy);
    Json many = Json::array();
    for (int i = 0; i < 40; ++i) many.push_back({{"id", i}, {"sender_id", 101}, {"body", "رسالة"}, {"created_at", ""}});
    serveChat(11, {{"status", true}, {"data", many}});
    CustomerChatScreen* chat = openChat();
    QScrollBar* bar = chat->messageScroll()->verticalScrollBar();
    QVERIFY(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    bar->setValue(0);
    chat->onMessage({{"id", 99}, {"sender_id", 101}, {"body", "جديدة"}});
    QCOMPARE(bar->value(), 0);  // not before the pause
    if (busy) QThread::msleep(CustomerChatScreen::kScrollDelayMs + 100);
    QVERIFY(waitUntil([&] { return bar->value() > 0 && bar->value() == bar->maximum(); }));
  }

  // A typed message not sent yet is asked about by the back arrow and by the window's close:
  // "إلغاء" stays with the text, "تجاهل" leaves. Nothing typed (or blanks only) leaves at once.
  void unsentTextAsksBeforeLeaving_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("typed");
    QTest::newRow("back, typed") << "back" << " هل الطلب جاهز؟ ";
    QTest::newRow("back, blanks") << "back" << "  ";
    QTest::newRow("close, typed") << "close" << "تم الشحن";
    QTest::newRow("close, nothing") << "close" << "";
  }
  void unsentTextAsksBeforeLeaving() {
    QFETCH(QString, way);
    QFETCH(QString, typed);
    serveChat(11, history());
    CustomerChatScreen* chat = openChat();
    QVERIFY(waitUntil([&] { return !chat->loading(); }));
    QVERIFY(server->waitFor("POST", "/v1/store/chats/11/read"));
    QPointer<QWidget> page(chat);
    auto leave = [&] {
      if (way == QLatin1String("back")) testutil::click(chat->findChild<QAbstractButton*>(QStringLiteral("chatBack")));
      else nav->close();
    };
    auto left = [&] { return way == QLatin1String("back") ? closed(page) : waitUntil([&] { return !nav->isVisible(); }); };
    chat->messageField()->setFocus();
    typeText(chat->messageField(), typed);
    QCOMPARE(chat->messageField()->toPlainText(), typed);

    if (typed.trimmed().isEmpty()) {
      leave();
      QVERIFY(left());
      QVERIFY(!testutil::visibleConfirm());
      return;
    }
    leave();
    QDialog* ask = testutil::waitConfirm();
    QVERIFY(ask && testutil::hasText(ask, "تجاهل الرسالة غير المرسلة؟"));
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QTest::qWait(50);
    QVERIFY(page && chat->isVisible() && nav->isVisible());
    QCOMPARE(chat->messageField()->toPlainText(), typed);
    leave();
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(left());
    QCOMPARE(server->count("POST", "/v1/store/chats/11/send"), 0);
  }

  void answersAfterCloseAreDropped() {
    Preferences::instance().setText(Preferences::kToken, "tok-1");
    serveChat(11, history());
    server->defer("GET", "/v1/store/chats/11/messages");
    QPointer<QWidget> chat(openChat());
    QVERIFY(waitUntil([&] { return server->deferredCount() == 1; }));
    Navigator::closeScreen(chat);
    QVERIFY(closed(chat));
    server->release(ScriptedAnswer::json(history()));
    // The opening sequence stops: no read mark, and no listener for the closed page.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("POST", "/v1/store/chats/11/read"), 0);
    QVERIFY(!RealtimeService::instance().isConnected());
  }

  void liveMessagesWhileOpenOnly() {
    QVERIFY2(peerUp, qPrintable(QStringLiteral("the realtime peer did not start: ") + peerError));
    Preferences::instance().setText(Preferences::kToken, "tok-1");
    serveChat(11, history());
    CustomerChatScreen* chat = openChat();
    QVERIFY(waitUntil([&] { return chat->listening(); }));
    QVERIFY(waitUntil([&] { return peer.channelNames("subscribe") == QStringList{"private-chat.11"}; }));

    const Json payload{{"id", 500}, {"sender_id", 7}, {"body", "وصلت"}, {"created_at", "2024-05-01T15:30:00Z"}, {"x", 1}};
    QVERIFY(peer.broadcast("private-chat.11", kEvent, payload));
    QVERIFY(waitUntil([&] { return chat->bubbles().size() == 4; }));
    QCOMPARE(chat->messages().back().dump(),
             std::string(R"({"id":500,"sender_id":7,"body":"وصلت","image":null,"created_at":"2024-05-01T15:30:00Z"})"));
    QVERIFY(chat->bubbles().back()->isOwn());
    QCOMPARE(chat->bubbles().back()->time(), QStringLiteral("15:30"));
    // An own message this page did not send (written elsewhere) is appended each time it comes;
    // no read mark for it.
    const int reads = server->count("POST", "/v1/store/chats/11/read");
    QVERIFY(peer.broadcast("private-chat.11", kEvent, payload));
    QVERIFY(waitUntil([&] { return chat->bubbles().size() == 5; }));
    QCOMPARE(server->count("POST", "/v1/store/chats/11/read"), reads);

    // Refresh: the server's history replaces what came live; the listener is not registered again.
    testutil::click(testutil::findButton(chat, "تحديث"));
    QVERIFY(waitUntil([&] { return server->count("POST", "/v1/store/chats/11/read") == reads + 1; }));
    QCOMPARE(chat->bubbles().size(), 3);
    QCOMPARE(peer.channelRequests("subscribe").size(), 1u);

    // Closing leaves the channel; opening again joins it again.
    QPointer<QWidget> page(chat);
    Navigator::closeScreen(chat);
    QVERIFY(closed(page));
    QVERIFY(waitUntil([&] { return peer.channelNames("unsubscribe") == QStringList{"private-chat.11"}; }));
    CustomerChatScreen* again = openChat();
    QVERIFY(waitUntil([&] { return peer.channelRequests("subscribe").size() == 2; }));
    QVERIFY(waitUntil([&] { return again->listening(); }));
    QVERIFY(peer.broadcast("private-chat.11", kEvent, payload));
    QVERIFY(waitUntil([&] { return again->bubbles().size() == 4; }));
  }
};

KESTROVA_TEST(ChatScreensTest)
#include "chat_screens_test.moc"
