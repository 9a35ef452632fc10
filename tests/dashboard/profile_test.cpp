// The profile screen: its checks, loading, saving with and without a picked picture, and the
// password change, against a loopback server and a scripted image picker.

#include "core/api_client.h"
#include "ui/leave_guard.h"
#include "ui/navigator.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/ui_components.h"
#include "features/account/edit_profile_screen.h"
#include "features/account/profile_rules.h"
#include "features/account/profile_widgets.h"
#include "support/earlier_write_panel.h"
#include "support/fake_image_picker.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

using namespace profile;

class ProfileTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  std::unique_ptr<EditProfileScreen> screen;
  FakeImagePicker* picker = nullptr;
  QTemporaryDir dir;
  QString picture;

  void open() {
    screen = std::make_unique<EditProfileScreen>();
    screen->resize(900, 900);
    screen->show();
    QVERIFY(testutil::waitUntil([&] { return !screen->loading(); }));
  }
  QLineEdit* field(const char* label) { return testutil::findField(screen.get(), QString::fromUtf8(label)); }
  void click(const char* text) { testutil::click(testutil::findButton(screen.get(), QString::fromUtf8(text))); }
  AvatarView* avatar() { return screen->findChild<AvatarView*>(); }

 private Q_SLOTS:
  void initTestCase() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    picture = dir.filePath("picked.jpg");
    QVERIFY(image.save(picture, "JPEG"));
  }
  void init() {
    server = testutil::freshServer();
    picker = FakeImagePicker::install();
    server->onJson("GET", "/v1/store/profile",
                   {{"status", true}, {"data", {{"name", "سارة"}, {"email", "sara@example.com"}, {"image", ""}}}});
  }
  void cleanup() {
    screen.reset();
    server.reset();
    ImagePicker::setInstance(nullptr);
  }

  void validators_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("name blank") << "name" << "   " << "الاسم مطلوب";
    QTest::newRow("name ok") << "name" << " سارة " << "";
    QTest::newRow("email blank") << "email" << " " << "البريد مطلوب";
    QTest::newRow("email without dot") << "email" << "a@b" << "بريد غير صحيح";
    QTest::newRow("email without at") << "email" << "a.b" << "بريد غير صحيح";
    QTest::newRow("email dot before at") << "email" << "a.b@c" << "";
    QTest::newRow("email ok") << "email" << " a@b.c " << "";
    QTest::newRow("current blank") << "current" << "  " << "كلمة المرور الحالية مطلوبة";
    QTest::newRow("current ok") << "current" << "x" << "";
    QTest::newRow("new blank") << "new" << "" << "كلمة المرور الجديدة مطلوبة";
    QTest::newRow("new five") << "new" << "12345" << "على الأقل 6 أحرف";
    QTest::newRow("new five padded") << "new" << "  12345  " << "على الأقل 6 أحرف";
    QTest::newRow("new six padded") << "new" << "  123456  " << "";
  }
  void validators() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    const auto check = field == "name"      ? validateName
                       : field == "email"   ? validateEmail
                       : field == "current" ? validateCurrentPassword
                                            : validateNewPassword;
    QCOMPARE(check(value), message);
  }

  void loadsTheProfile() {
    open();
    QCOMPARE(field("الاسم")->text(), QStringLiteral("سارة"));
    QCOMPARE(field("البريد الإلكتروني")->text(), QStringLiteral("sara@example.com"));
    QVERIFY(!screen->storedPicture());
    QVERIFY(!avatar()->showsPicture());
  }

  // A load that failed, was refused or carried no record shows why with a retry, never empty
  // fields to save over the account; the password change needs nothing loaded and stays usable.
  void loadFailureShowsWhyAndRetries_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    QTest::newRow("server error") << QByteArray(R"({"message":"down"})") << 500 << "⚠️ فشل تحميل البيانات";
    QTest::newRow("refused with message") << QByteArray(R"({"status":false,"message":"الحساب موقوف"})") << 200 << "الحساب موقوف";
    QTest::newRow("refused bare") << QByteArray(R"({"status":false})") << 200 << "⚠️ فشل تحميل البيانات";
    QTest::newRow("no record") << QByteArray(R"({"status":true,"data":{}})") << 200 << "⚠️ فشل تحميل البيانات";
  }
  void loadFailureShowsWhyAndRetries() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, shown);
    server->clearScripts();
    server->on("GET", "/v1/store/profile", ScriptedAnswer::raw(answer, status, "application/json"));
    server->onJson("GET", "/v1/store/profile",
                   {{"status", true}, {"data", {{"name", "سارة"}, {"email", "sara@example.com"}, {"image", ""}}}});
    open();
    QCOMPARE(testutil::toastTexts(), QStringList{shown});
    auto* failure = screen->findChild<QWidget*>("profileLoadFailed");
    QVERIFY(failure && failure->isVisible());
    QVERIFY(testutil::hasText(failure, shown));
    QVERIFY(!field("الاسم")->isVisible());
    QVERIFY(testutil::findButton(screen.get(), "تغيير كلمة المرور")->isEnabled());

    testutil::click(testutil::findButton(failure, "إعادة المحاولة"));
    QVERIFY(testutil::waitUntil([&] { return screen->loaded() && !screen->loading(); }));
    QVERIFY(!failure->isVisible());
    QCOMPARE(field("الاسم")->text(), QStringLiteral("سارة"));
  }

  // A save whose answer never came reads the profile again: found there, it counts as saved and
  // leaves no work behind.
  void unansweredSaveFoundOnTheServerIsSaved() {
    server->defer("POST", "/v1/store/profile");
    // The load and the read just before the save show the old name; the save is stored meanwhile.
    auto reads = std::make_shared<int>(0);
    server->onHandler("GET", "/v1/store/profile", [reads](const RecordedRequest&) {
      const char* name = ++*reads <= 2 ? "سارة" : "Sara Ali";
      return ScriptedAnswer::json({{"status", true}, {"data", {{"name", name}, {"email", "sara@example.com"}, {"image", ""}}}});
    });
    open();
    ApiClient::setTimeouts(2000);  // long enough for the read just before to reach a loaded test server
    field("الاسم")->clear();
    QTest::keyClicks(field("الاسم"), "Sara Ali");
    click("حفظ التعديلات");
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/store/profile") == 3 && !screen->saving(); }));
    ApiClient::setTimeouts(0);
    QCOMPARE(testutil::toastTexts(), QStringList{"تم حفظ التعديلات"});
    QCOMPARE(heldUnder(screen.get()), Held::Nothing);
    server->release(ScriptedAnswer::raw(R"({"status":true})", 200, "application/json"));
  }

  // A password change whose answer never came keeps what was typed and says the change may have
  // happened; the next change waits while it may still arrive (stopping sends nothing). No read
  // shows a password: past its bound it can no longer arrive, its mark ends, and the change goes
  // again with no question, the user told that a password is never read back.
  void unansweredPasswordChangeWaitsUntilItCanNoLongerArrive() {
    server->defer("POST", "/v1/store/profile/change-password");
    open();
    ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
    struct Restore {
      ~Restore() { ApiClient::setTimeouts(0); }
    } restore;
    field("كلمة المرور الحالية")->setText("old-pass");
    field("كلمة المرور الجديدة")->setText("123456");
    click("تغيير كلمة المرور");
    auto* note = screen->findChild<QWidget*>("passwordUnknownNote");
    QVERIFY(testutil::waitUntil([&] { return note->isVisible() && !screen->changingPassword(); }));
    QCOMPARE(field("كلمة المرور الجديدة")->text(), QStringLiteral("123456"));
    click("تغيير كلمة المرور");
    QVERIFY(testutil::stopWaiting());
    QVERIFY(testutil::waitUntil([&] { return !screen->changingPassword(); }));
    QCOMPARE(server->count("POST", "/v1/store/profile/change-password"), 1);
    QVERIFY(note->isVisible());
    QCOMPARE(field("كلمة المرور الجديدة")->text(), QStringLiteral("123456"));

    // Past its bound the mark ends by itself, and the user is told a password is never read back.
    QVERIFY(testutil::waitUntil([&] { return !note->isVisible(); }, kit::landingBoundMs() + 10000));
    QVERIFY(testutil::toastTexts().contains(kit::unknown::earlierUnshown()));
    server->release(ScriptedAnswer::raw(R"({"status":true})", 200, "application/json"));
    server->clearScripts();
    server->onJson("POST", "/v1/store/profile/change-password", {{"status", true}, {"message", "تم تغيير كلمة المرور"}});
    testutil::clearToasts();
    click("تغيير كلمة المرور");
    QVERIFY(testutil::waitUntil([&] { return server->count("POST", "/v1/store/profile/change-password") == 2 && !screen->changingPassword(); }));
    QVERIFY(!testutil::visibleConfirm());
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("تم تغيير كلمة المرور")});
    QVERIFY(field("كلمة المرور الجديدة")->text().isEmpty());
  }

  void invalidFormSendsNothing() {
    open();
    field("الاسم")->setText("  ");
    field("البريد الإلكتروني")->setText("a@b");
    click("حفظ التعديلات");
    QVERIFY(testutil::hasText(screen.get(), "الاسم مطلوب"));
    QVERIFY(testutil::hasText(screen.get(), "بريد غير صحيح"));
    QCOMPARE(server->count("POST", "/v1/store/profile"), 0);
  }

  void saveWithoutPictureSendsTwoFields() {
    server->onJson("POST", "/v1/store/profile",
                   {{"status", true}, {"message", "تم التحديث"}, {"data", {{"name", "x"}}}});
    open();
    field("الاسم")->setText("  سارة علي ");
    click("حفظ التعديلات");
    QVERIFY(server->waitFor("POST", "/v1/store/profile"));
    const RecordedRequest request = server->requestsTo("POST", "/v1/store/profile").first();
    QCOMPARE(request.parts.size(), 2);
    QCOMPARE(request.parts[0].name, QStringLiteral("name"));
    QCOMPARE(QString::fromUtf8(request.parts[0].data), QStringLiteral("سارة علي"));
    QCOMPARE(request.parts[1].name, QStringLiteral("email"));
    QCOMPARE(QString::fromUtf8(request.parts[1].data), QStringLiteral("sara@example.com"));
    QVERIFY(testutil::waitUntil([&] { return !screen->saving(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"تم التحديث"});
    // No image in the answer: the circle shows the person icon.
    QVERIFY(!avatar()->showsPicture());
    // The rest of a quick triple click, once the save is done: nothing changed since, nothing more goes.
    click("حفظ التعديلات");
    click("حفظ التعديلات");
    QVERIFY(testutil::answersHandled());  // nothing more follows
    QCOMPARE(server->count("POST", "/v1/store/profile"), 1);
    // The server now holds the saved name, and a change goes again.
    testutil::setAnswer(*server, "GET", "/v1/store/profile",
                        {{"status", true}, {"data", {{"name", "سارة علي"}, {"email", "sara@example.com"}, {"image", ""}}}});
    field("الاسم")->setText("سارة أحمد");
    click("حفظ التعديلات");
    QVERIFY2(server->waitFor("POST", "/v1/store/profile", 2), qPrintable(testutil::toastTexts().join(" | ")));
  }

  void refusedSaveKeepsThePickedPicture() {
    server->onJson("POST", "/v1/store/profile", {{"status", false}, {"message", "رفض الخادم"}});
    picker->results = {picture, std::nullopt};
    open();
    click("معرض");
    QVERIFY(testutil::waitUntil([&] { return screen->pickedPicture().has_value(); }));
    QVERIFY(avatar()->showsPicture());
    QCOMPARE(picker->qualities, QList<int>{80});
    // A cancelled second pick keeps the first.
    click("معرض");
    QVERIFY(testutil::waitUntil([&] { return picker->calls.size() == 2; }));
    QCOMPARE(screen->pickedPicture(), std::optional<QString>(picture));

    click("حفظ التعديلات");
    QVERIFY(testutil::waitUntil([&] { return server->count("POST", "/v1/store/profile") == 1 && !screen->saving(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"رفض الخادم"});
    QCOMPARE(screen->pickedPicture(), std::optional<QString>(picture));

    // The next save sends the picture again, under its fixed file name.
    server->clearScripts();
    server->onJson("GET", "/v1/store/profile",
                   {{"status", true}, {"data", {{"name", "سارة"}, {"email", "sara@example.com"}, {"image", ""}}}});
    server->onJson("POST", "/v1/store/profile",
                   {{"status", true}, {"data", {{"image", "http://127.0.0.1:9/p.jpg"}}}});
    click("حفظ التعديلات");
    QVERIFY(testutil::waitUntil([&] { return server->count("POST", "/v1/store/profile") == 2 && !screen->saving(); }));
    const RecordedRequest second = server->requestsTo("POST", "/v1/store/profile").last();
    QCOMPARE(second.parts.size(), 3);
    const RecordedPart* image = second.part("image");
    QVERIFY(image);
    QCOMPARE(image->fileName, QStringLiteral("profile.jpg"));
    QCOMPARE(image->data.size(), QFile(picture).size());
    QVERIFY(!screen->pickedPicture());
    QCOMPARE(screen->storedPicture(), std::optional<QString>("http://127.0.0.1:9/p.jpg"));
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("تم حفظ التعديلات"));
  }

  void saveFailureKeepsTheForm() {
    server->onJson("POST", "/v1/store/profile", {{"message", "البريد مستخدم"}}, 422);
    open();
    field("الاسم")->setText("اسم جديد");
    click("حفظ التعديلات");
    QVERIFY(testutil::waitUntil([&] { return server->count("POST", "/v1/store/profile") == 1 && !screen->saving(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"البريد مستخدم"});
    QCOMPARE(field("الاسم")->text(), QStringLiteral("اسم جديد"));
  }

  void noCameraDisablesTheChoice() {
    picker = FakeImagePicker::install(false);
    open();
    QVERIFY(!testutil::findButton(screen.get(), "كاميرا")->isEnabled());
    QVERIFY(testutil::hasText(screen.get(), "لا توجد كاميرا"));
  }

  void pushedPageHasAWayBack() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* nav = new Navigator;
    layout->addWidget(nav);
    nav->pushPage(new QWidget);
    auto* pushed = new EditProfileScreen;
    nav->pushPage(pushed);
    window.resize(400, 800);
    window.show();
    QVERIFY(testutil::waitUntil([&] { return !pushed->loading(); }));
    QAbstractButton* back = testutil::findButton(pushed, "رجوع");
    QVERIFY(back && back->isVisible());
    testutil::click(back);
    QVERIFY(testutil::waitUntil([&] { return nav->depth() == 1; }));

    // Embedded (not a page of the stack): no back row.
    open();
    QVERIFY(!testutil::findButton(screen.get(), "رجوع"));
  }

  void changePassword_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("done") << QByteArray(R"({"status":true})") << 200 << "تم تغيير كلمة المرور" << true;
    QTest::newRow("refused with message") << QByteArray(R"({"status":false,"message":"كلمة المرور الحالية غير صحيحة"})")
                                          << 200 << "كلمة المرور الحالية غير صحيحة" << false;
    QTest::newRow("refused bare") << QByteArray(R"({"status":false})") << 200 << "⚠️ فشل تغيير كلمة المرور" << false;
    QTest::newRow("server error") << QByteArray(R"({"message":"x"})") << 500 << "⚠️ فشل تغيير كلمة المرور" << false;
  }
  void changePassword() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, toast);
    QFETCH(bool, cleared);
    server->on("POST", "/v1/store/profile/change-password", ScriptedAnswer::raw(answer, status, "application/json"));
    open();
    // Typed, as the user does: the typing is work until the change goes through.
    QTest::keyClicks(field("كلمة المرور الحالية"), " old-pass ");
    QTest::keyClicks(field("كلمة المرور الجديدة"), "  123456  ");
    QCOMPARE(heldUnder(screen.get()), Held::Work);
    click("تغيير كلمة المرور");
    QVERIFY(testutil::waitUntil([&] {
      return server->count("POST", "/v1/store/profile/change-password") == 1 && !screen->changingPassword();
    }));
    QCOMPARE(server->requestsTo("POST", "/v1/store/profile/change-password").first().body,
             QByteArray(R"({"current_password":"old-pass","password":"123456"})"));
    QCOMPARE(testutil::toastTexts(), QStringList{toast});
    QCOMPARE(field("كلمة المرور الجديدة")->text().isEmpty(), cleared);
    // A changed password leaves nothing to lose; a refused one keeps what was typed, asked about.
    QCOMPARE(heldUnder(screen.get()), cleared ? Held::Nothing : Held::Work);
  }
};

KESTROVA_TEST(ProfileTest)
#include "profile_test.moc"
