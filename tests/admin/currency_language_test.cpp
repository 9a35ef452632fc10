// The currency and language choice: which card is marked, which can be picked, what "حفظ"
// sends, and what a refused or accepted switch leaves on screen.

#include "admin_fixture.h"
#include "features/store/admin_widgets.h"
#include "features/store/currencies_screen.h"
#include "features/store/languages_screen.h"
#include "support/earlier_write_panel.h"
#include "support/screen_test.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/bidi_text.h"
#include "core/api_client.h"

#include <QLabel>
#include <QLineEdit>
#include <memory>

using namespace admintest;

namespace {
QString body(const RecordedRequest& r) { return QString::fromUtf8(r.body); }

// The card (of `objectName`) that shows `name`, and whether its mark is filled.
admin::ChoiceCard* card(QWidget* root, const char* objectName, const QString& name) {
  for (auto* c : root->findChildren<admin::ChoiceCard*>(objectName))
    if (c->isVisible() && testutil::hasText(c, name)) return c;
  return nullptr;
}
// Whether `label`, laid out as the app draws a label's line, shows `first` left of `then`.
bool showsBefore(QLabel* label, const QString& first, const QString& then) {
  const QString read = testutil::readFromTheLeft(label->text(), label->font());
  // A right-to-left piece reads backwards from the left: its last letter comes first.
  const auto at = [&read](const QString& piece) {
    const qsizetype forwards = read.indexOf(piece);
    if (forwards >= 0) return forwards;
    QString backwards(piece);
    std::reverse(backwards.begin(), backwards.end());
    return read.indexOf(backwards);
  };
  return at(first) >= 0 && at(then) >= 0 && at(first) < at(then);
}
bool marked(admin::ChoiceCard* c) { return c && c->findChild<admin::RadioMark*>()->isSelected(); }
void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }

Json currencies(const Json& current) {
  return {{"status", true},
          {"data",
           {{"currencies", Json::array({
                               {{"id", 2}, {"name", "دولار"}, {"code", "USD"}, {"symbol", "$"}, {"rate", 0.27}, {"status", 1}},
                               {{"id", 3}, {"name", "درهم"}, {"code", "AED"}, {"symbol", "د.إ"}, {"status", 0}, {"is_default", true}},
                               {{"id", 4}, {"name", "دينار"}, {"code", "IQD"}, {"status", "1"}},
                               {{"id", 9}, {"name", "يورو"}, {"code", "EUR"}, {"status", true}},
                           })},
            {"current", current}}}};
}
}  // namespace

class CurrenciesTest : public QObject, testutil::ScreenTest<CurrenciesScreen, Window> {
  Q_OBJECT
  admin::ChoiceCard* cardOf(const QString& name) { return card(screen, "currencyCard", name); }

 private Q_SLOTS:
  void init() { startServer(); }
  void cleanup() { closeAll(); }

  // At 400 px every information line of a card stays inside the card, wrapping as needed.
  void narrowCardsKeepTheirLines() {
    setAnswer(*server, "GET", "/v1/store/currencies", currencies(Json{{"id", 9}}));
    open();
    window->widget->resize(400, 860);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    admin::ChoiceCard* usd = cardOf("دولار");
    QVERIFY(usd);
    QCOMPARE(testutil::clippedWidgets(usd), QStringList());
    for (const char* line : {"Code: USD", "Rate: 0.27", "Symbol: $"}) {
      QLabel* l = testutil::findLabel(usd, QString::fromUtf8(line));
      QVERIFY2(l, line);
      QVERIFY2(usd->rect().contains(QRect(l->mapTo(usd, QPoint(0, 0)), l->size())), line);
    }
    // An English line reads as written with an Arabic sign in it: "Symbol: د.إ".
    QLabel* symbol = testutil::findLabel(cardOf("درهم"), QStringLiteral("Symbol: د.إ"));
    QVERIFY(symbol);
    QVERIFY(showsBefore(symbol, QStringLiteral("Symbol"), QStringLiteral("د.إ")));
  }

  void currentResolvesToASelection_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("marked");  // empty: none
    QTest::newRow("currency_id before id") << R"({"currency_id":3,"id":9})" << "درهم";
    QTest::newRow("id") << R"({"id":9})" << "يورو";
    // Read as the cards' ids are: 3.5 names no currency, never currency 3.
    QTest::newRow("currency_id that is no id") << R"({"currency_id":3.5,"id":9})" << "يورو";
    QTest::newRow("code") << R"({"code":"USD"})" << "دولار";
    QTest::newRow("no match") << R"({"code":"XXX"})" << "";
    QTest::newRow("null") << "null" << "";
  }
  void currentResolvesToASelection() {
    QFETCH(QString, current);
    QFETCH(QString, marked);
    setAnswer(*server, "GET", "/v1/store/currencies", currencies(json::parse(current.toUtf8())));
    setAnswer(*server, "POST", "/v1/store/currencies/switch", {{"status", false}});
    open();
    for (const QString name : {"دولار", "درهم", "دينار", "يورو"}) QCOMPARE(::marked(cardOf(name)), name == marked);
    testutil::click(testutil::findButton(screen, "حفظ"));
    // The mark a load puts on the server's currency is no choice to send: a read made now says the
    // server holds it (an inactive one too); with nothing marked, "حفظ" says nothing is picked.
    const QString says = marked.isEmpty() ? QStringLiteral("لم تختر شيئاً بعد: اضغط على أحد العناصر لاختياره ثم احفظ")
                                          : kit::unknown::heldAlready();
    QVERIFY(testutil::waitUntil([&] { return !screen->saving() && testutil::toastTexts().contains(says); }));
    QCOMPARE(server->count("GET", "/v1/store/currencies"), marked.isEmpty() ? 1 : 2);
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("POST", "/v1/store/currencies/switch"), 0);
    QCOMPARE(testutil::toastTexts(), QStringList{says});
  }

  // The user's own choice whose answer never came lands later: found by the read just before the
  // next choice, or by a read elsewhere (which makes the page read again), it is what the page shows,
  // and a different choice goes at once. Another till's change in its place stops the choice.
  void ownLandingIsNoChangeByAnotherTill_data() {
    QTest::addColumn<QString>("landing");  // "read before", "read elsewhere", "another till"
    QTest::newRow("found by the read before") << "read before";
    QTest::newRow("found by a read elsewhere") << "read elsewhere";
    QTest::newRow("another till's change instead") << "another till";
  }
  void ownLandingIsNoChangeByAnotherTill() {
    QFETCH(QString, landing);
    auto current = std::make_shared<qint64>(2);
    server->onHandler("GET", "/v1/store/currencies", [current](const RecordedRequest&) {
      return ScriptedAnswer::json(currencies(Json{{"id", *current}}));
    });
    auto posts = std::make_shared<int>(0);
    server->onHandler("POST", "/v1/store/currencies/switch", [posts, current](const RecordedRequest& r) {
      ScriptedAnswer answer;
      answer.hang = ++*posts == 1;  // the first goes unanswered
      if (answer.hang) return answer;
      *current = lenient::idOrNone(json::at(r.json(), "currency_id")).value_or(0);
      return ScriptedAnswer::json({{"status", true}});
    });
    open();
    QVERIFY(cardOf("يورو"));
    // Long enough for a request to reach a loaded test server.
    ApiClient::setTimeouts(2000);
    struct Restore {
      ~Restore() { ApiClient::setTimeouts(0); }
    } restore;
    tap(cardOf("يورو"));
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return *posts == 1 && !screen->saving(); }, 15000));
    QVERIFY(testutil::hasText(screen, kit::unknown::changeNote()));
    QVERIFY(::marked(cardOf("دولار")));

    // The held choice reaches the server after the client gave up, or another till's does.
    *current = landing == "another till" ? 4 : 9;
    if (landing == "read elsewhere") {
      bool read = false;
      QCoro::connect(kit::readTarget(QStringLiteral("/v1/store/currencies#current")), qApp, [&]() { read = true; });
      QVERIFY(testutil::waitUntil([&] { return read; }));
      QVERIFY(testutil::waitUntil([&] { return !screen->loading() && ::marked(cardOf("يورو")); }));
      QVERIFY(!testutil::hasText(screen, kit::unknown::changeNote()));
    }
    const QString next = landing == "another till" ? QStringLiteral("دولار") : QStringLiteral("دينار");
    QVERIFY(cardOf(next));
    tap(cardOf(next));
    testutil::click(testutil::findButton(screen, "حفظ"));
    if (landing == "another till") {
      // The first choice may still arrive: the press waits until a read past its bound finds it not
      // stored, the user is told, and the read just before stops the choice.
      QVERIFY(testutil::waitEarlierWritePanel(8000));
      QVERIFY(testutil::waitUntil([&] { return !screen->saving() && testutil::toastTexts().contains(kit::unknown::serverChangedNotice()); },
                                  kit::landingBoundMs() + 10000));
      QVERIFY(testutil::toastTexts().contains(kit::unknown::earlierNotStored()));
      QVERIFY(testutil::answersHandled());
      QCOMPARE(*posts, 1);
      QVERIFY(::marked(cardOf("دينار")));
      return;
    }
    QVERIFY(testutil::waitUntil([&] { return *posts == 2 && !screen->saving(); }, 8000));
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(!testutil::toastTexts().contains(kit::unknown::serverChangedNotice()));
    QCOMPARE(body(server->requestsTo("POST", "/v1/store/currencies/switch").last()), QStringLiteral(R"({"currency_id":4})"));
    QVERIFY(testutil::waitUntil([&] { return ::marked(cardOf("دينار")) && !::marked(cardOf("يورو")); }));
  }

  void onlyActiveCardsTakeATapAndChipsFollowFlags() {
    setAnswer(*server, "GET", "/v1/store/currencies", currencies(Json{{"id", 2}}));
    open();
    QVERIFY(testutil::hasText(cardOf("درهم"), "افتراضية"));
    QVERIFY(testutil::hasText(cardOf("درهم"), "غير فعالة"));
    QVERIFY(!testutil::hasText(cardOf("دينار"), "غير فعالة"));  // the text "1" is active
    QVERIFY(!testutil::hasText(cardOf("يورو"), "غير فعالة"));
    QVERIFY(testutil::hasText(cardOf("دولار"), "Rate: 0.27"));
    QVERIFY(testutil::hasText(cardOf("دولار"), "Symbol: $"));
    tap(cardOf("درهم"));  // an inactive card takes no tap
    QCOMPARE(screen->selectedId(), std::optional<qint64>(2));
    tap(cardOf("دينار"));
    QCOMPARE(screen->selectedId(), std::optional<qint64>(4));
    tap(cardOf("يورو"));
    QCOMPARE(screen->selectedId(), std::optional<qint64>(9));
    QVERIFY(testutil::waitUntil([&] { return ::marked(cardOf("يورو")) && !::marked(cardOf("دولار")); }));
  }

  // A refusal (any `status` but true) says "فشل تغيير العملة" and never the answer's own words; a
  // 4xx answer gives its reason as every write does, a broken server the switch's error.
  void switchRefusedKeepsChoiceAcceptedReloads_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("told");
    const QString refused = QStringLiteral("فشل تغيير العملة");
    QTest::newRow("false with a message") << 200 << QByteArray(R"({"status":false,"message":"غير مسموح"})") << refused;
    QTest::newRow("false with errors") << 200 << QByteArray(R"({"status":false,"errors":{"currency_id":["لا"]}})") << refused;
    QTest::newRow("status 1") << 200 << QByteArray(R"({"status":1,"message":"تم"})") << refused;
    QTest::newRow("422 with its reason") << 422 << QByteArray(R"({"status":false,"errors":{"currency_id":["العملة غير متاحة"]}})")
                                         << QStringLiteral("العملة غير متاحة");
    QTest::newRow("500") << 500 << QByteArray(R"({"message":"Server Error"})") << QStringLiteral("خطأ أثناء تغيير العملة");
  }
  void switchRefusedKeepsChoiceAcceptedReloads() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, told);
    // The server's currency is 2 until it takes a switch.
    auto accepted = std::make_shared<bool>(false);
    server->onHandler("GET", "/v1/store/currencies", [accepted](const RecordedRequest&) {
      return ScriptedAnswer::json(currencies(*accepted ? Json{{"currency_id", 9}} : Json{{"id", 2}}));
    });
    setAnswer(*server, "POST", "/v1/store/currencies/switch", json::parse(answer), status);
    open();
    tap(cardOf("يورو"));
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return !screen->saving() && !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(body(server->requestsTo("POST", "/v1/store/currencies/switch").first()), QStringLiteral(R"({"currency_id":9})"));
    QCOMPARE(testutil::toastTexts(), QStringList{told});
    QCOMPARE(server->count("GET", "/v1/store/currencies"), 2);  // the first load and the read just before the switch
    QVERIFY(::marked(cardOf("يورو")));

    server->onHandler("POST", "/v1/store/currencies/switch", [accepted](const RecordedRequest&) {
      *accepted = true;
      return ScriptedAnswer::json({{"status", true}});
    });
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/currencies") == 4 && !screen->saving(); }));
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("تم تغيير العملة"));
    QVERIFY(::marked(cardOf("يورو")));
  }

  void refusedLoadIsSilentMalformedLoadIsTold() {
    setAnswer(*server, "GET", "/v1/store/currencies", currencies(Json{{"id", 2}}));
    open();
    setAnswer(*server, "GET", "/v1/store/currencies", {{"status", 1}, {"data", {{"currencies", Json::array()}}}});
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/currencies") == 2 && !screen->loading(); }));
    QVERIFY(testutil::toastTexts().isEmpty());
    QVERIFY(::marked(cardOf("دولار")));

    setAnswer(*server, "GET", "/v1/store/currencies", currencies("USD"));  // current is not an object
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/currencies") == 3 && !screen->loading(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحميل العملات"});
    QCOMPARE(screen->selectedId(), std::optional<qint64>(2));
    QVERIFY(cardOf("يورو"));
  }
};

class LanguagesTest : public QObject, testutil::ScreenTest<LanguagesScreen, Window> {
  Q_OBJECT
  static Json languages(const Json& current) {
    return {{"status", true},
            {"data",
             {{"languages", Json::array({{{"code", "ar"}, {"name", "العربية"}},
                                         {{"code", "en"}, {"name", "English"}},
                                         {{"lang", "fr"}, {"label", "Français"}}})},
              {"current", current}}}};
  }
  admin::ChoiceCard* cardOf(const QString& name) { return card(screen, "languageCard", name); }
  int shown() { return static_cast<int>(screen->shown().size()); }

 private Q_SLOTS:
  void init() {
    startServer();
    setAnswer(*server, "GET", "/v1/store/languages", languages("ar"));
  }
  void cleanup() { closeAll(); }

  void searchMatchesCodeOrName() {
    open();
    QLineEdit* search = testutil::findField(screen, "بحث عن لغة (اسم أو كود)");
    search->setText("  EN ");
    QCOMPARE(shown(), 1);
    QVERIFY(cardOf("English"));
    search->setText("franç");  // only the label holds it
    QCOMPARE(shown(), 1);
    QVERIFY(testutil::hasText(cardOf("Français"), "Code: fr"));
    search->setText("zz");
    QVERIFY(testutil::hasText(screen, "لا توجد نتائج"));
    QVERIFY(search->isVisible());
    search->clear();
    QCOMPARE(shown(), 3);
  }

  void switchMovesTheCurrentChipOnlyWhenAccepted() {
    // The server's language is Arabic until it takes a switch.
    auto accepted = std::make_shared<bool>(false);
    server->onHandler("GET", "/v1/store/languages", [accepted](const RecordedRequest&) {
      return ScriptedAnswer::json(languages(*accepted ? "en" : "ar"));
    });
    setAnswer(*server, "POST", "/v1/store/languages", {{"status", false}});
    open();
    QVERIFY(testutil::hasText(cardOf("العربية"), "الحالية"));
    tap(cardOf("English"));
    QVERIFY(testutil::waitUntil([&] { return ::marked(cardOf("English")); }));
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty() && !screen->saving(); }));
    QCOMPARE(body(server->requestsTo("POST", "/v1/store/languages").first()), QStringLiteral(R"({"lang":"en"})"));
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحديث اللغة"});
    QVERIFY(testutil::hasText(cardOf("العربية"), "الحالية"));
    QVERIFY(::marked(cardOf("English")));

    server->onHandler("POST", "/v1/store/languages", [accepted](const RecordedRequest&) {
      *accepted = true;
      return ScriptedAnswer::json({{"status", true}, {"message", "تم"}});
    });
    testutil::click(testutil::findButton(screen, "حفظ"));
    // The first load, the reads just before each switch, the reload after the accepted one.
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/languages") == 4 && !screen->saving(); }));
    QVERIFY(testutil::hasText(cardOf("English"), "الحالية"));
    QVERIFY(!testutil::hasText(cardOf("العربية"), "الحالية"));
  }

  // A choice whose answer never came may still land after a later one: the later choice waits
  // while it may still arrive, and stopping sends nothing and keeps the choice marked. A read that
  // shows the first choice ends the wait at once; past the first's bound a read that does not show
  // it decides it was not stored. Either way the user is told, and the later choice goes, unasked.
  void choiceAfterAnUnansweredOneWaits_data() {
    QTest::addColumn<bool>("landed");
    QTest::newRow("the first shows on the server") << true;
    QTest::newRow("the first never arrives") << false;
  }
  void choiceAfterAnUnansweredOneWaits() {
    QFETCH(bool, landed);
    auto posts = std::make_shared<int>(0);
    server->onHandler("POST", "/v1/store/languages", [posts](const RecordedRequest&) {
      ScriptedAnswer held;
      held.hang = ++*posts == 1;  // the first goes unanswered
      if (!held.hang) held = ScriptedAnswer::json({{"status", true}});
      return held;
    });
    // Long enough for the later choice to come while the first may still arrive.
    ApiClient::setTimeouts(3000);
    struct Restore {
      ~Restore() { ApiClient::setTimeouts(0); }
    } restore;
    open();
    tap(cardOf("English"));
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return *posts == 1 && !screen->saving(); }, 10000));
    QVERIFY(testutil::hasText(screen, kit::unknown::changeNote()));

    tap(cardOf("Français"));
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::stopWaiting(8000));
    QVERIFY(testutil::waitUntil([&] { return !screen->saving(); }));
    QCOMPARE(*posts, 1);
    QVERIFY(::marked(cardOf("Français")));

    if (landed) setAnswer(*server, "GET", "/v1/store/languages", languages("en"));
    testutil::clearToasts();
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::waitUntil([&] { return *posts == 2 && !screen->saving(); }, kit::landingBoundMs() + 10000));
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(testutil::toastTexts().contains(landed ? kit::unknown::landedNotice() : kit::unknown::earlierNotStored()));
    QCOMPARE(body(server->requestsTo("POST", "/v1/store/languages").last()), QStringLiteral(R"({"lang":"fr"})"));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && !testutil::hasText(screen, kit::unknown::changeNote()); }));
  }

  void refusedLoadIsToldAndBlankCurrentSendsNothing() {
    setAnswer(*server, "GET", "/v1/store/languages", languages("  "));
    open();
    QVERIFY(!screen->currentCode());
    // Nothing picked: "حفظ" says so and sends nothing.
    testutil::click(testutil::findButton(screen, "حفظ"));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("POST", "/v1/store/languages"), 0);
    const QString nothingPicked = QStringLiteral("لم تختر شيئاً بعد: اضغط على أحد العناصر لاختياره ثم احفظ");
    QCOMPARE(testutil::toastTexts(), QStringList{nothingPicked});
    setAnswer(*server, "GET", "/v1/store/languages", {{"status", false}});
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().size() == 2; }));
    QCOMPARE(testutil::toastTexts(), (QStringList{nothingPicked, "فشل تحميل اللغات"}));
    QCOMPARE(shown(), 3);
  }
};

KESTROVA_TEST(CurrenciesTest)
KESTROVA_TEST(LanguagesTest)
#include "currency_language_test.moc"
