// Sign-in screen driven through its widgets against the loopback server.

#include "core/api_client.h"
#include "ui/navigator.h"
#include "core/preferences.h"
#include "features/auth/login_screen.h"
#include "features/shell/store_shell_erp.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace testutil;

namespace {

// Each test that uses this gets its own server, navigator and sign-in screen. Members are
// destroyed in reverse order, so the navigator goes before the server its screens talk to. The
// screen is held by a QPointer because a successful sign-in or a replaced page can delete it; the
// pointer then reads null instead of dangling.
struct LoginFixture {
  TestServer server;
  Navigator nav;
  QPointer<LoginScreen> screen;
  // The app is reset before the screen is built, so nothing the screen reads while being
  // constructed dates from an earlier test.
  LoginFixture() {
    resetApp(&server);
    screen = testutil::showPage(nav, {1000, 760}, new LoginScreen);
  }
  // setText replaces the whole content and sends no key events; typing by keyboard is tested
  // apart, in typingStartsInTheEmailAndEnterSignsIn.
  void fill(const QString& email, const QString& password) {
    findField(screen, QStringLiteral("email"))->setText(email);
    findField(screen, QStringLiteral("password"))->setText(password);
  }
  // Only clicks. The answer arrives later through the event loop, so callers wait on the server,
  // on busy() or on the error box before they check anything.
  void submit() { click(qobject_cast<QPushButton*>(findButton(screen, QStringLiteral("loginButton")))); }
  // The index counts the errors that are showing, not the fields: if only the password were
  // missing, its error would be at index 0. Past the end it returns a null string, which lets a
  // caller check that there is no further error.
  QString fieldError(int index) const {
    // The two error lines under the fields, in order.
    QStringList errors;
    // isVisibleTo asks whether the label would show once the screen does, so a label hidden by
    // itself or by a parent inside the screen is left out.
    for (QLabel* l : screen->findChildren<QLabel*>())
      if (l->isVisibleTo(screen) && (l->text() == QStringLiteral("البريد الإلكتروني مطلوب") ||
                                     l->text() == QStringLiteral("بريد غير صحيح") ||
                                     l->text() == QStringLiteral("كلمة المرور مطلوبة")))
        errors << l->text();
    return index < errors.size() ? errors[index] : QString();
  }
  // False both when the label does not exist and when it or a parent inside the screen is hidden.
  bool errorBoxShown() const {
    auto* l = screen->findChild<QLabel*>(QStringLiteral("loginErrorText"));
    return l && l->isVisibleTo(screen);
  }
};

// The full envelope of an accepted sign-in. storedKeys sends "data" alone, and that signs in as
// well.
Json signInOk(const Json& data) { return Json{{"status", true}, {"message", "ok"}, {"data", data}}; }

}  // namespace

class LoginTests : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void validation_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<bool>("sent");
    QTest::newRow("both empty") << "" << "" << QStringList{"البريد الإلكتروني مطلوب", "كلمة المرور مطلوبة"} << false;
    QTest::newRow("blank e-mail") << "   " << "x" << QStringList{"البريد الإلكتروني مطلوب"} << false;
    QTest::newRow("no dot") << "a@b" << "x" << QStringList{"بريد غير صحيح"} << false;
    QTest::newRow("no at") << "a.b.com" << "x" << QStringList{"بريد غير صحيح"} << false;
    QTest::newRow("blank password passes") << "a@b.com" << "   " << QStringList{} << true;
    QTest::newRow("valid") << " a@b.com " << "secret" << QStringList{} << true;
  }
  void validation() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QStringList, errors);
    QFETCH(bool, sent);
    LoginFixture f;
    // Refused for every row, so a request that does go out leaves the sign-in screen in place and
    // its field errors can still be read below.
    f.server.onJson("POST", "/v1/sign-in", Json{{"message", "لا"}}, 401);
    f.fill(email, password);
    f.submit();
    if (sent) {
      QVERIFY(f.server.waitFor("POST", "/v1/sign-in"));
    } else {
      // Pending work gets its turn first; a count of zero read straight after the click could
      // simply be too early.
      QVERIFY(answersHandled());
      QCOMPARE(f.server.count("POST", "/v1/sign-in"), 0);
      QVERIFY(!f.screen->busy());
    }
    // value() gives an empty string past the end of the list, and fieldError does the same. For
    // "a@b" index 0 must be the format error and index 1 must be empty on both sides; for the
    // valid rows both are empty.
    QCOMPARE(f.fieldError(0), errors.value(0));
    QCOMPARE(f.fieldError(1), errors.value(1));
  }

  void sendsTrimmedEmailAndPasswordAsTyped() {
    LoginFixture f;
    // The answer is held back until release(), which keeps the screen in its busy state long
    // enough to look at it.
    f.server.defer("POST", "/v1/sign-in");
    f.fill(QStringLiteral("  manager@store.iq \t"), QStringLiteral(" pa ss "));
    f.submit();
    QVERIFY(f.server.waitFor("POST", "/v1/sign-in"));
    // Busy while the request runs.
    QVERIFY(f.screen->busy());
    QVERIFY(findButton(f.screen, QStringLiteral("جاري تسجيل الدخول...")));
    QVERIFY(!findButton(f.screen, QStringLiteral("نسيت كلمة المرور؟"))->isEnabled());
    const RecordedRequest req = f.server.requestsTo("POST", "/v1/sign-in").first();
    // Compared byte for byte, so key order and spacing count too. The blanks and the tab around
    // the e-mail are gone, while the password keeps its outer and inner spaces.
    QCOMPARE(req.body, QByteArray(R"({"email":"manager@store.iq","password":" pa ss "})"));
    QVERIFY(!req.hasHeader("authorization"));
    f.server.release(ScriptedAnswer::json(Json{{"message", "x"}}, 401));
    QVERIFY(waitUntil([&] { return !f.screen->busy(); }));
  }

  void oldSignInIsDroppedBeforeTheAttempt() {
    LoginFixture f;
    Preferences::instance().setText(Preferences::kToken, QStringLiteral("old-token"));
    Preferences::instance().setText(QStringLiteral("business_id"), QStringLiteral("9"));
    Preferences::instance().setInteger(QStringLiteral("user_id"), 4);
    // The client is asked for after the old token is stored. Otherwise the missing authorization
    // header below could come from a client that never had the token, and would prove nothing.
    ApiClient::getClient(true);
    f.server.onJson("POST", "/v1/sign-in", Json{{"message", "مرفوض"}}, 401);
    f.fill(QStringLiteral("a@b.com"), QStringLiteral("p"));
    f.submit();
    QVERIFY(waitUntil([&] { return f.errorBoxShown(); }));
    const RecordedRequest req = f.server.requestsTo("POST", "/v1/sign-in").first();
    QVERIFY(!req.hasHeader("authorization"));
    // The token may be either removed or left blank; the two ids must be gone altogether.
    QVERIFY(!Preferences::instance().contains(Preferences::kToken) ||
            Preferences::instance().text(Preferences::kToken).isEmpty());
    QVERIFY(!Preferences::instance().contains(QStringLiteral("business_id")));
    QVERIFY(!Preferences::instance().contains(QStringLiteral("user_id")));
    // A refused 401 never starts a token refresh.
    QCOMPARE(f.server.count("POST", "/refresh-token"), 0);
  }

  // Only a 200 whose data holds a token signs in. Any other answer shows its message if that is
  // not blank, and otherwise a text that depends on the status.
  void failures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("200 without token, message")
        << 200 << QByteArray(R"({"status":false,"message":"الحساب موقوف","data":{}})") << "الحساب موقوف";
    QTest::newRow("200 without token, no message")
        << 200 << QByteArray(R"({"data":{"user":{"id":1}}})") << "فشل تسجيل الدخول (كود: 200)";
    // A blank message is no reason, as everywhere a refusal is read.
    QTest::newRow("200 without token, blank message")
        << 200 << QByteArray(R"({"message":"  ","data":{}})") << "فشل تسجيل الدخول (كود: 200)";
    QTest::newRow("200, data not an object") << 200 << QByteArray(R"({"data":"token"})") << "فشل تسجيل الدخول (كود: 200)";
    // A token is not enough: with status 201 the attempt still counts as failed, and the fallback
    // text carries that code.
    QTest::newRow("201 with token") << 201 << QByteArray(R"({"data":{"token":"t"}})") << "فشل تسجيل الدخول (كود: 201)";
    QTest::newRow("201 with token and message")
        << 201 << QByteArray(R"({"message":"تم","data":{"token":"t"}})") << "تم";
    QTest::newRow("401 message") << 401 << QByteArray(R"({"message":"كلمة المرور غير صحيحة"})")
                                 << "كلمة المرور غير صحيحة";
    // Without a message an error status shows its body as it came, whereas the 200 and 201 rows
    // above show the fallback with the code. An empty body, as in the last row, leads to the
    // fallback as well.
    QTest::newRow("422 errors only") << 422 << QByteArray(R"({"errors":{"email":["x"]}})")
                                     << R"({"errors":{"email":["x"]}})";
    QTest::newRow("500 text") << 500 << QByteArray("Server Error") << "Server Error";
    QTest::newRow("500 empty") << 500 << QByteArray("") << "فشل تسجيل الدخول (كود: 500)";
  }
  void failures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    LoginFixture f;
    // Sent raw and labelled as JSON even where it is not, so "Server Error" also covers a body
    // that cannot be parsed.
    f.server.on("POST", "/v1/sign-in", ScriptedAnswer::raw(body, status, "application/json"));
    f.fill(QStringLiteral(" a@b.com"), QStringLiteral("my pass"));
    f.submit();
    QVERIFY(waitUntil([&] { return f.errorBoxShown() && !f.screen->busy(); }));
    QCOMPARE(f.screen->errorMessage(), shown);
    QVERIFY(findLabel(f.screen, shown));
    // Nothing typed is lost, nobody is signed in, no notice, still on the sign-in page.
    QCOMPARE(findField(f.screen, QStringLiteral("email"))->text(), QStringLiteral(" a@b.com"));
    QCOMPARE(findField(f.screen, QStringLiteral("password"))->text(), QStringLiteral("my pass"));
    QVERIFY(Preferences::instance().text(Preferences::kToken).isEmpty());
    QVERIFY(!Preferences::instance().contains(QStringLiteral("user_id")));
    QVERIFY(toastTexts().isEmpty());
    QCOMPARE(f.nav.top(), f.screen.data());
    QVERIFY(findButton(f.screen, QStringLiteral("تسجيل الدخول"))->isEnabled());
  }

  void noConnection() {
    LoginFixture f;
    // Comes after the fixture, whose constructor had pointed the app at its own server.
    resetApp(nullptr);  // nothing listens there
    f.fill(QStringLiteral("a@b.com"), QStringLiteral("p"));
    f.submit();
    QVERIFY(waitUntil([&] { return f.errorBoxShown(); }, 10000));
    QCOMPARE(f.screen->errorMessage(), QStringLiteral("تعذر الاتصال بالخادم، تحقق من الإنترنت أو رابط الـ API"));
    // A second attempt clears the box first and may succeed.
    f.server.onJson("POST", "/v1/sign-in", signInOk(Json{{"token", "t1"}}));
    // The address changes while the screen is open, so the second attempt has to use the current
    // one. The fields are not filled again: they must still hold what was typed.
    ApiClient::setBaseUrl(f.server.apiUrl());
    f.submit();
    QVERIFY(waitUntil([&] { return qobject_cast<StoreShellERP*>(f.nav.top()) != nullptr; }));
  }

  void storedKeys_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("businessId");  // null: not stored
    QTest::addColumn<int>("userId");          // -1: not stored
    QTest::newRow("all in data") << QByteArray(R"({"token":"abc","business_id":5,"user":{"id":17,"business_id":6}})")
                                 << "5" << 17;
    // Ids may come as text: "17" is stored as the number 17. The business id is taken from the
    // user when data has none of its own.
    QTest::newRow("from user") << QByteArray(R"({"token":"abc","user":{"id":"17","business_id":"6"}})") << "6" << 17;
    // A user id that is no number, here "x", is not stored, and the sign-in still succeeds.
    QTest::newRow("from business") << QByteArray(R"({"token":"abc","business":{"id":7},"user":{"id":"x"}})") << "7"
                                   << -1;
    // A business_id present in data wins even when blank: it is not stored, and the user's 6 is
    // not used in its place.
    QTest::newRow("blank id not stored") << QByteArray(R"({"token":"abc","business_id":"  ","user":{"business_id":6}})")
                                         << QString() << -1;
    QTest::newRow("none") << QByteArray(R"({"token":123})") << QString() << -1;
  }
  void storedKeys() {
    QFETCH(QByteArray, data);
    QFETCH(QString, businessId);
    QFETCH(int, userId);
    LoginFixture f;
    f.server.onJson("POST", "/v1/sign-in", Json{{"data", json::parse(data)}});
    f.server.onJson("GET", "/v1/store/profile", Json{{"data", Json::object()}});
    f.fill(QStringLiteral("a@b.com"), QStringLiteral("p"));
    f.submit();
    QVERIFY(waitUntil([&] { return qobject_cast<StoreShellERP*>(f.nav.top()) != nullptr; }));
    auto& prefs = Preferences::instance();
    const QString token = json::text(json::at(json::parse(data), "token"));
    QCOMPARE(prefs.text(Preferences::kToken), token);
    // A null expected value means the key must be absent, not merely empty; the value itself is
    // compared only when one is expected.
    QCOMPARE(prefs.contains(QStringLiteral("business_id")), !businessId.isNull());
    if (!businessId.isNull()) QCOMPARE(prefs.text(QStringLiteral("business_id")), businessId);
    QCOMPARE(prefs.contains(QStringLiteral("user_id")), userId >= 0);
    if (userId >= 0) QCOMPARE(prefs.integer(QStringLiteral("user_id")), userId);
    QCOMPARE(toastTexts(), QStringList{QStringLiteral("تم تسجيل الدخول بنجاح")});
    // The rebuilt client carries the new token to the shell's first request.
    QVERIFY(f.server.waitFor("GET", "/v1/store/profile"));
    const RecordedRequest profile = f.server.requestsTo("GET", "/v1/store/profile").first();
    QCOMPARE(profile.header("authorization"), QByteArray("Bearer ") + token.toUtf8());
  }

  // The keyboard starts in the e-mail field, also when the sign-in replaces a page that had the
  // focus (sign-out); Enter in the password field signs in.
  void typingStartsInTheEmailAndEnterSignsIn() {
    // Built without LoginFixture, because another page has to hold the focus before the sign-in
    // screen exists.
    TestServer server;
    resetApp(&server);
    server.defer("POST", "/v1/sign-in");
    Navigator nav;
    auto* before = new QLineEdit;
    testutil::showPage(nav, {1000, 760}, before);
    nav.activateWindow();
    // Qt reports no focus widget while the window is inactive, so the focus checks need it active
    // first.
    QVERIFY(QTest::qWaitForWindowActive(&nav));
    before->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), before);

    auto* screen = new LoginScreen;
    nav.replaceAll(screen);
    QLineEdit* email = findField(screen, QStringLiteral("email"));
    QTRY_COMPARE(QApplication::focusWidget(), email);
    // The keys go to whatever has the focus, not to the e-mail field by name, so a wrong starting
    // focus would show in the next check.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("m@store.iq"));
    QCOMPARE(email->text(), QStringLiteral("m@store.iq"));

    QLineEdit* password = findField(screen, QStringLiteral("password"));
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("secret"));
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(server.waitFor("POST", "/v1/sign-in"));
    QCOMPARE(server.requestsTo("POST", "/v1/sign-in").first().body, QByteArray(R"({"email":"m@store.iq","password":"secret"})"));
    server.release(ScriptedAnswer::json(Json{{"message", "x"}}, 401));
    QVERIFY(waitUntil([&] { return !screen->busy(); }));
  }

  void eyeToggle() {
    LoginFixture f;
    QLineEdit* password = findField(f.screen, QStringLiteral("password"));
    auto* eye = f.screen->findChild<QAction*>(QStringLiteral("passwordToggle"));
    QVERIFY(eye);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The tooltip names what the next click does, so it reads "show" while the password is hidden.
    QCOMPARE(eye->toolTip(), QStringLiteral("إظهار"));
    eye->trigger();
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QCOMPARE(eye->toolTip(), QStringLiteral("إخفاء"));
    eye->trigger();
    QCOMPARE(password->echoMode(), QLineEdit::Password);
  }

  void closedWhileSigningIn() {
    LoginFixture f;
    f.server.defer("POST", "/v1/sign-in");
    f.fill(QStringLiteral("a@b.com"), QStringLiteral("p"));
    f.submit();
    QVERIFY(f.server.waitFor("POST", "/v1/sign-in"));
    auto* other = new QWidget;
    f.nav.replaceAll(other);
    // The late answer is released only once the screen is really gone. Deletion may need the event
    // loop, which QTRY_VERIFY keeps running.
    QTRY_VERIFY(f.screen.isNull());
    // A success on purpose: handled by a live screen it would open the shell and show a notice,
    // and neither may happen here.
    f.server.release(ScriptedAnswer::json(signInOk(Json{{"token", "late"}})));
    QVERIFY(answersHandled());
    QCOMPARE(f.nav.top(), other);
    QVERIFY(toastTexts().isEmpty());
  }
};

// The class has Q_OBJECT inside a .cpp, so the moc output is included after it; without that
// include its meta-object would be undefined at link time.
KESTROVA_TEST(LoginTests)
#include "login_tests.moc"
