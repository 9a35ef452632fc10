// Reading rules of the chat list and the conversation.

#include "features/chat/chat_rules.h"
#include "support/test_main.h"

#include <QtTest>

// Feeds small JSON values straight to the functions in the chat namespace and compares the
// results, with no widget or server involved. The first three tests are table-driven: Qt Test runs
// each _data slot first, then the slot of the same name once per row, which fetches the columns by
// name. The later tests hold their cases inline. Json has to be a metatype to serve as a column
// type.
Q_DECLARE_METATYPE(Json)

class ChatRulesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void unread_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("badge");  // empty: no unread messages
    QTest::newRow("true") << Json(true) << "1";
    QTest::newRow("text 7") << Json("7") << "7";
    QTest::newRow("99") << Json(99) << "99";
    // The badge stops at two digits: 99 is shown as it is, 100 becomes "99+".
    QTest::newRow("100") << Json(100) << "99+";
    // A floating-point value is no count even when it is whole, while text holding a whole number
    // is one.
    QTest::newRow("2.0") << Json(2.0) << "";
    QTest::newRow("text 2.5") << Json("2.5") << "";
    QTest::newRow("false") << Json(false) << "";
    QTest::newRow("null") << Json(nullptr) << "";
    QTest::newRow("0") << Json(0) << "";
    QTest::newRow("negative") << Json(-4) << "";
    QTest::newRow("object") << Json{{"n", 3}} << "";
    QTest::newRow("text without a number") << Json("abc") << "";
  }
  void unread() {
    QFETCH(Json, value);
    QFETCH(QString, badge);
    const qint64 count = chat::unreadCount(value);
    // The badge is asked for only when the count is positive, so an empty expectation means a
    // count of zero or less.
    QCOMPARE(count > 0 ? chat::unreadBadge(count) : QString(), badge);
  }

  void tileTime_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("time");
    QTest::newRow("blank-separated") << Json("2024-05-01 14:07:00") << "14:07";
    QTest::newRow("iso, no zone") << Json("2024-05-01T09:05:59") << "09:05";
    QTest::newRow("utc") << Json("2024-05-01T14:07:00.000000Z") << "14:07";
    // Text with an offset is converted: 14:07 at +03:00 is 11:07 in UTC. Text without a zone keeps
    // its hour as written.
    QTest::newRow("offset shows utc") << Json("2024-05-01T14:07:00+03:00") << "11:07";
    QTest::newRow("empty") << Json("") << "--:--";
    QTest::newRow("blank") << Json("   ") << "--:--";
    QTest::newRow("missing") << Json(nullptr) << "--:--";
    QTest::newRow("not a date") << Json("أمس") << "--:--";
    // A bare number is not taken as a time and gives the same placeholder as a missing value.
    QTest::newRow("number") << Json(1714572420) << "--:--";
  }
  void tileTime() {
    QFETCH(Json, value);
    QFETCH(QString, time);
    QCOMPARE(chat::timeHHmm(value), time);
  }

  void conversationIds_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<qint64>("id");  // -1: none
    // The cast matters: Qt Test checks each streamed value against the column's type, and a plain
    // int does not match qint64.
    QTest::newRow("number") << Json(12) << qint64(12);
    QTest::newRow("text") << Json("12") << qint64(12);
    QTest::newRow("fraction") << Json(12.5) << qint64(-1);
    QTest::newRow("text, no number") << Json("x12") << qint64(-1);
    QTest::newRow("missing") << Json(nullptr) << qint64(-1);
    // Unlike the unread count, where true reads as 1, a flag is no id.
    QTest::newRow("flag") << Json(true) << qint64(-1);
    // The customer details read the same id: conversation 0 is none there too.
    QTest::newRow("zero") << Json(0) << qint64(-1);
    QTest::newRow("negative text") << Json("-3") << qint64(-1);
  }
  void conversationIds() {
    QFETCH(Json, value);
    QFETCH(qint64, id);
    // An empty result is folded into -1 to fit the column.
    QCOMPARE(chat::conversationId(value).value_or(-1), id);
  }

  void listShapes() {
    const Json a{{"id", 1}}, b{{"id", 2}};
    // With both keys present the rows under "conversations" win over those under "data".
    QCOMPARE(chat::conversationsFrom(Json{{"data", {a}}, {"conversations", {b}}}), Json::array({b}));
    QCOMPARE(chat::conversationsFrom(Json{{"data", {a}}}), Json::array({a}));
    QCOMPARE(chat::conversationsFrom(Json::array({a, b})), Json::array({a, b}));
    // An object with neither key is a readable answer with no rows, unlike the shapes below, which
    // give no result.
    QCOMPARE(chat::conversationsFrom(Json{{"message", "ok"}}), Json::array());
    // Rows that are no list are unreadable, never an empty list.
    QVERIFY(!chat::conversationsFrom(Json{{"data", {{"data", {a}}}}}));  // a paginator
    QVERIFY(!chat::conversationsFrom(Json{{"data", "x"}}));
    QVERIFY(!chat::conversationsFrom(Json("x")));
  }

  void searchAndNames() {
    const Json noCustomer{{"customer", nullptr}, {"last_message", "Hello ABC"}};
    QCOMPARE(chat::customerName(noCustomer), QStringLiteral("مستخدم"));
    // The fallback name is for display only; searching for it does not find the row.
    QVERIFY(!chat::matchesSearch(noCustomer, QStringLiteral("مستخدم")));
    // The query is trimmed and case is ignored, so "  abc " finds "Hello ABC".
    QVERIFY(chat::matchesSearch(noCustomer, QStringLiteral("  abc ")));
    // An empty name stays empty; the fallback stands in for a null customer.
    QCOMPARE(chat::customerName(Json{{"customer", {{"name", ""}}}}), QString());
    const Json phone{{"customer", {{"name", "سعد"}, {"phone", 555123}}}};
    // A phone stored as a number is searched by its digits: 555123 contains "5123".
    QVERIFY(chat::matchesSearch(phone, QStringLiteral("5123")));
    // The chat page gets five keys, null where missing, and the tile's name.
    QCOMPARE(chat::chatCustomer(noCustomer).dump(),
             std::string(R"({"id":null,"name":"مستخدم","user_id":null,"phone":null,"image":null})"));
  }

  void messages() {
    QCOMPARE(chat::messageTime(Json{{"created_at", "2024-05-01 14:07:00"}}), QStringLiteral("14:07"));
    QCOMPARE(chat::messageTime(Json{{"created_at", "2024-05-01T14:07:00Z"}}), QStringLiteral("14:07"));
    // Without minutes a message's time is empty, not the "--:--" of the list tile.
    QCOMPARE(chat::messageTime(Json{{"created_at", "2024-05-01 14"}}), QString());
    QVERIFY(chat::isOwnMessage(Json{{"sender_id", 5}}, 5));
    // The sender must be a number: the text "5" does not match user 5, though conversation ids do
    // accept text.
    QVERIFY(!chat::isOwnMessage(Json{{"sender_id", "5"}}, 5));
    QVERIFY(!chat::isOwnMessage(Json{{"sender_id", 6}}, 5));
    // Comparing the dump also pins the key order: the id comes first although it was given last,
    // "extra" is dropped and missing keys become null.
    QCOMPARE(chat::liveMessage(Json{{"body", "x"}, {"extra", 1}, {"id", 9}}).dump(),
             std::string(R"({"id":9,"sender_id":null,"body":"x","image":null,"created_at":null})"));
    // Input that is no object still yields all five keys.
    QCOMPARE(chat::liveMessage(Json("not an object")).size(), 5u);
  }
};

KESTROVA_TEST(ChatRulesTest)
#include "chat_rules_test.moc"
