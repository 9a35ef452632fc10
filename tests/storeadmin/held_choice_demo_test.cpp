// Against the demo backend, writes held past the client's time-out and stored late:
// - a choice of the store's currency or language: the reload after the time-out marks the old
//   choice again; once the held one landed, "حفظ" with no card touched sends nothing and says the
//   earlier choice reached the server (the page marks it), and another card picked goes at once:
//   the user's own landing is no change by another till;
// - a branch created with an empty opening balance, which the server stores as 0: "تحقق" finds it,
//   so nothing asks to send it a second time.

#include "storeadmin_fixture.h"

#include "core/api_client.h"
#include "features/store/admin_widgets.h"
#include "features/store/branch_form_screen.h"
#include "features/store/branches_screen.h"
#include "features/store/currencies_screen.h"
#include "features/store/languages_screen.h"
#include "support/demo_backend_test.h"
#include "support/held_save.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "ui/kit/list_page.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"

#include <QRegularExpression>
#include <functional>

using namespace admintest;

namespace heldchoice {

struct EndFaults {
  DemoBackend& backend;
  ~EndFaults() { backend.endFaults(); }
};

// One of the two choice screens, as the user and the server see it.
struct ChoiceRoad {
  QString fault;
  std::function<admin::ChoicePage*()> make;
  const char* cards;
  QString held, other, original;  // names on the cards
  std::function<QString()> onServer;  // the name of the server's choice
};

QString serverCurrency() {
  const Json data = testutil::serverData(QStringLiteral("/v1/store/currencies"));
  const Json& current = json::at(data, "current");
  std::optional<qint64> id = lenient::idOrNone(json::at(current, "currency_id"));
  if (!id) id = lenient::idOrNone(json::at(current, "id"));
  for (const Json& c : json::at(data, "currencies"))
    if (lenient::idOrNone(json::at(c, "id")) == id) return json::text(json::at(c, "name"));
  return {};
}

QString serverLanguage() {
  const Json data = testutil::serverData(QStringLiteral("/v1/store/languages"));
  const QString code = json::text(json::at(data, "current"));
  for (const Json& l : json::at(data, "languages"))
    if (json::text(json::at(l, "code")) == code) return json::text(json::at(l, "name"));
  return {};
}

admin::ChoiceCard* cardOf(QWidget* root, const char* objectName, const QString& name) {
  for (auto* c : root->findChildren<admin::ChoiceCard*>(objectName))
    if (c->isVisible() && testutil::hasText(c, name)) return c;
  return nullptr;
}
bool marked(QWidget* root, const char* objectName, const QString& name) {
  admin::ChoiceCard* c = cardOf(root, objectName, name);
  return c && c->findChild<admin::RadioMark*>()->isSelected();
}
bool tap(QWidget* root, const char* objectName, const QString& name) {
  admin::ChoiceCard* c = cardOf(root, objectName, name);
  if (c) QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(c->width() / 2, c->height() / 2));
  return c != nullptr;
}

}  // namespace heldchoice

class HeldChoiceDemoTest : public DemoBackendTest {
  Q_OBJECT

 private Q_SLOTS:
  void onlyWhatTheUserChoseIsSent_data() {
    QTest::addColumn<int>("road");
    QTest::newRow("currency") << 0;
    QTest::newRow("language") << 1;
  }
  void onlyWhatTheUserChoseIsSent() {
    QFETCH(int, road);
    const QList<heldchoice::ChoiceRoad> roads{
        {QStringLiteral("POST /v1/store/currencies/switch hold"), [] { return new CurrenciesScreen; }, "currencyCard",
         QStringLiteral("دولار أمريكي"), QStringLiteral("درهم إماراتي"), QStringLiteral("ريال سعودي"), heldchoice::serverCurrency},
        {QStringLiteral("POST /v1/store/languages hold"), [] { return new LanguagesScreen; }, "languageCard",
         QStringLiteral("English"), QStringLiteral("Français"), QStringLiteral("العربية"), heldchoice::serverLanguage},
    };
    const heldchoice::ChoiceRoad& r = roads.at(road);
    Window window;
    admin::ChoicePage* screen = r.make();
    window.nav->replaceAll(screen);
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && heldchoice::marked(screen, r.cards, r.original); }));
    QCOMPARE(r.onServer(), r.original);

    QVERIFY(backend->setFaults({r.fault}));
    ApiClient::setTimeouts(1500);
    const heldchoice::EndFaults restore{*backend};
    QVERIFY(heldchoice::tap(screen, r.cards, r.held));
    testutil::click(testutil::findButton(screen, QStringLiteral("حفظ")));
    // No answer in time: the reload marks the server's choice again, and the page says so.
    QVERIFY(testutil::waitUntil([&] { return !screen->saving() && testutil::hasText(screen, kit::unknown::changeNote()); }, 15000));
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && heldchoice::marked(screen, r.cards, r.original); }));
    QVERIFY2(backend->storeTheHeldWrite(), "the choice did not reach the server once");
    QCOMPARE(r.onServer(), r.held);

    // "حفظ" with no card touched: nothing goes; a read made now finds the user's own choice landed,
    // which the page now marks and names. The server keeps it.
    testutil::clearToasts();
    testutil::click(testutil::findButton(screen, QStringLiteral("حفظ")));
    QVERIFY(testutil::waitUntil([&] { return !screen->saving() && !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{kit::unknown::landedNotice()});
    QVERIFY(testutil::waitUntil([&] { return heldchoice::marked(screen, r.cards, r.held) && !heldchoice::marked(screen, r.cards, r.original); }));
    QVERIFY(!testutil::hasText(screen, kit::unknown::changeNote()));
    QVERIFY(testutil::answersHandled());  // nothing follows
    QCOMPARE(r.onServer(), r.held);

    // Another card picked: the user's own landing is no change by another till, so it goes at once.
    QVERIFY(heldchoice::tap(screen, r.cards, r.other));
    testutil::click(testutil::findButton(screen, QStringLiteral("حفظ")));
    QVERIFY(testutil::waitUntil([&] { return !screen->saving() && r.onServer() == r.other; }));
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(testutil::waitUntil([&] { return !screen->loading() && heldchoice::marked(screen, r.cards, r.other); }));
  }

  // A choice held on one page is stored late and decided while another page of the same list
  // holds a pick the user has not saved: decided at its bound by the memory's own read, each page
  // reads again once; decided by the picking page's own refresh, that read is all it reads, and
  // the sending page reads once. The pick stays, and then goes: the earlier landing was the
  // user's own.
  void pickKeptOverADecision_data() {
    QTest::addColumn<int>("road");
    QTest::addColumn<bool>("byRefresh");
    QTest::addColumn<int>("reads");
    QTest::newRow("currency, at the bound") << 0 << false << 3;
    QTest::newRow("currency, by a refresh") << 0 << true << 2;
    QTest::newRow("language, at the bound") << 1 << false << 3;
    QTest::newRow("language, by a refresh") << 1 << true << 2;
  }
  void pickKeptOverADecision() {
    QFETCH(int, road);
    QFETCH(bool, byRefresh);
    QFETCH(int, reads);
    const QList<heldchoice::ChoiceRoad> roads{
        {QStringLiteral("POST /v1/store/currencies/switch hold"), [] { return new CurrenciesScreen; }, "currencyCard",
         QStringLiteral("دولار أمريكي"), QStringLiteral("درهم إماراتي"), QStringLiteral("ريال سعودي"), heldchoice::serverCurrency},
        {QStringLiteral("POST /v1/store/languages hold"), [] { return new LanguagesScreen; }, "languageCard",
         QStringLiteral("English"), QStringLiteral("Français"), QStringLiteral("العربية"), heldchoice::serverLanguage},
    };
    heldchoice::ChoiceRoad r = roads.at(road);
    // Whatever the server holds now (an earlier test chose), and two others.
    r.original = r.onServer();
    QStringList others{roads.at(road).original, r.held, r.other};
    others.removeAll(r.original);
    r.held = others.at(0);
    r.other = others.at(1);
    const QString list = road == 0 ? QStringLiteral("GET /v1/store/currencies") : QStringLiteral("GET /v1/store/languages");
    Window sending, picking;
    admin::ChoicePage* sender = r.make();
    sending.nav->replaceAll(sender);
    admin::ChoicePage* other = r.make();
    picking.nav->replaceAll(other);
    for (admin::ChoicePage* page : {sender, other})
      QVERIFY(testutil::waitUntil([&] { return !page->loading() && heldchoice::marked(page, r.cards, r.original); }));

    QVERIFY(backend->setFaults({r.fault}));
    ApiClient::setTimeouts(1500);
    const heldchoice::EndFaults restore{*backend};
    QVERIFY(heldchoice::tap(sender, r.cards, r.held));
    testutil::click(testutil::findButton(sender, QStringLiteral("حفظ")));
    QVERIFY(testutil::waitUntil([&] { return !sender->saving() && testutil::hasText(sender, kit::unknown::changeNote()); }, 15000));
    QVERIFY(testutil::waitUntil([&] { return !sender->loading() && heldchoice::marked(sender, r.cards, r.original); }));
    QVERIFY(heldchoice::tap(other, r.cards, r.other));
    QVERIFY(testutil::answersHandled());
    QVERIFY(backend->clearRequests());
    QVERIFY2(backend->storeTheHeldWrite(), "the choice did not reach the server once");
    if (byRefresh) other->findChild<kit::ListPage*>()->reload();
    QVERIFY(testutil::waitUntil([&] { return !testutil::hasText(sender, kit::unknown::changeNote()); }, kit::landingBoundMs() + 10000));
    QVERIFY(testutil::waitUntil([&] { return !sender->loading() && heldchoice::marked(sender, r.cards, r.held); }));
    QVERIFY(testutil::answersHandled());
    const std::optional<QStringList> requests = backend->requests();
    QVERIFY(requests);
    QCOMPARE(requests->filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(list) + QStringLiteral("(\\?|$)"))).size(), reads);
    QVERIFY(!other->loading());
    QVERIFY2(heldchoice::marked(other, r.cards, r.other), "the pick was dropped");
    QVERIFY(!heldchoice::marked(other, r.cards, r.held));

    ApiClient::setTimeouts(0);
    testutil::click(testutil::findButton(other, QStringLiteral("حفظ")));
    QVERIFY(testutil::waitUntil([&] { return !other->saving() && r.onServer() == r.other; }));
    QVERIFY(!testutil::visibleConfirm());
  }

  void branchWithAnEmptyBalanceFound() {
    Window window;
    auto* list = new BranchesScreen;
    window.nav->replaceAll(list);
    QVERIFY(testutil::waitUntil([&] { return !list->loading() && !list->rows().empty(); }));
    testutil::click(list->findChild<QAbstractButton*>(QStringLiteral("addButton")));
    QPointer<BranchFormScreen> form;
    QVERIFY(testutil::waitUntil([&] {
      form = qobject_cast<BranchFormScreen*>(window.nav->top());
      return form && form->loaded();
    }));
    const QString name = QStringLiteral("فرع الجبيل");
    testutil::findField(form, QStringLiteral("اسم الفرع"))->setText(name);
    testutil::findField(form, QStringLiteral("الهاتف"))->setText(QStringLiteral("0133334444"));
    QCOMPARE(testutil::saveHeldThenCheck(*backend, form, QStringLiteral("POST /v1/store/branches hold"), QStringLiteral("تم الحفظ")),
             testutil::HeldCheck::Proven);
    int stored = 0;
    for (const Json& b : testutil::serverRows(QStringLiteral("/v1/store/branches")))
      if (json::text(json::at(b, "name")) == name) {
        ++stored;
        QCOMPARE(lenient::number(json::at(b, "branchOpeningBalance")), 0.0);
        QCOMPARE(json::text(json::at(b, "phone")), QStringLiteral("0133334444"));
      }
    QCOMPARE(stored, 1);
    // The list reads again and shows it, with no note of a create left.
    QVERIFY(testutil::waitUntil([&] { return window.nav->top() == list && !list->loading() && testutil::hasText(list, name); }));
    QVERIFY(!kit::unknownCreateIn(QStringLiteral("/v1/store/branches")));
  }
};

KESTROVA_TEST(HeldChoiceDemoTest)
#include "held_choice_demo_test.moc"
