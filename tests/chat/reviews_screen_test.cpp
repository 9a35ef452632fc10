// The reviews screen through its real widgets against a loopback server.

#include "core/api_client.h"
#include "ui/navigator.h"
#include "features/reviews/reviews_screen.h"
#include "ui/kit/unknown_outcome.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>

using testutil::waitUntil;

namespace {

Json reviewsAnswer() {
  return {{"status", true},
          {"data",
           {{{"id", 1}, {"user", {{"name", "أحمد"}}}, {"product", {{"name", "عسل"}}}, {"rating", 5}, {"comment", "ممتاز"}, {"approved", true}},
            {{"id", "x"}, {"product", {{"name", "   "}}}, {"comment", "  "}, {"approved", "1"}},
            {{"id", "3"}, {"user", {{"name", "نورة"}}}, {"rating", 4.5}, {"approved", 1}},
            {{"id", 4}, {"user", {{"name", "ريم"}}}, {"approved", 0}}}}};
}

QList<QCheckBox*> switches(QWidget* root) { return root->findChildren<QCheckBox*>(QStringLiteral("reviewApprove")); }

QList<QToolButton*> deletes(QWidget* root) { return root->findChildren<QToolButton*>(QStringLiteral("reviewDelete")); }

QDialog* openDialog() {
  QDialog* found = nullptr;
  return waitUntil([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) found = d;
    return found != nullptr;
  }) ? found : nullptr;
}

}  // namespace

class ReviewsScreenTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  std::unique_ptr<ReviewsScreen> screen;
  int patchStatus = 200;
  int deleteStatus = 200;
  Json deleteAnswer;

  void open() {
    screen = std::make_unique<ReviewsScreen>();
    screen->resize(900, 800);
    screen->show();
    QVERIFY(waitUntil([&] { return !screen->loading(); }));
  }
  int gets() const { return server->count("GET", "/v1/store/reviews"); }
  QString lastQuery() const { return server->requestsTo("GET", "/v1/store/reviews").last().rawQuery; }

 private Q_SLOTS:
  void init() {
    server = testutil::freshServer();
    server->onJson("GET", "/v1/store/reviews", reviewsAnswer());
    patchStatus = deleteStatus = 200;
    deleteAnswer = {{"status", true}};
    server->onPrefix("PATCH", "/v1/store/reviews/",
                     [this](const RecordedRequest&) { return ScriptedAnswer::json({{"status", true}}, patchStatus); });
    server->onPrefix("DELETE", "/v1/store/reviews/",
                     [this](const RecordedRequest&) { return ScriptedAnswer::json(deleteAnswer, deleteStatus); });
  }
  void cleanup() {
    screen.reset();
    server.reset();
  }

  void cardsReadEveryShape() {
    open();
    QCOMPARE(lastQuery(), QStringLiteral("q="));
    const QList<QCheckBox*> sw = switches(screen.get());
    QCOMPARE(sw.size(), 4);
    // true, 1 and the text "1" are approved; 0 is pending.
    QCOMPARE((QList<bool>{sw[0]->isChecked(), sw[1]->isChecked(), sw[2]->isChecked(), sw[3]->isChecked()}),
             (QList<bool>{true, true, true, false}));
    QCOMPARE(testutil::labelsContaining(screen.get(), "معلق").size(), 1);
    QVERIFY(testutil::hasText(screen.get(), "مستخدم"));      // no user
    QVERIFY(testutil::hasText(screen.get(), "المنتج: عسل"));
    QCOMPARE(testutil::labelsContaining(screen.get(), "المنتج:").size(), 1);  // blank product hidden
    QVERIFY(testutil::hasText(screen.get(), "4.5"));
    QStringList ratings;  // a missing rating shows 0
    for (QWidget* chip : screen->findChildren<QWidget*>(QStringLiteral("reviewRating")))
      for (QLabel* l : chip->findChildren<QLabel*>())
        if (!l->text().isEmpty()) ratings << l->text();
    QCOMPARE(ratings, (QStringList{"5", "0", "4.5", "0"}));
  }

  void searchSendsAsTypedRefreshTrimmed() {
    open();
    auto* search = screen->findChild<QLineEdit*>(QStringLiteral("reviewsSearch"));
    search->setText("عسل ");
    QVERIFY(waitUntil([&] { return gets() == 2 && !screen->loading(); }));
    QCOMPARE(server->requestsTo("GET", "/v1/store/reviews").last().query.queryItemValue("q", QUrl::FullyDecoded),
             QStringLiteral("عسل "));
    testutil::click(testutil::findButton(screen.get(), "تحديث"));
    QVERIFY(waitUntil([&] { return gets() == 3 && !screen->loading(); }));
    QCOMPARE(server->requestsTo("GET", "/v1/store/reviews").last().query.queryItemValue("q", QUrl::FullyDecoded),
             QStringLiteral("عسل"));

    server->clearScripts();
    server->on("GET", "/v1/store/reviews", ScriptedAnswer::json({{"message", "x"}}, 500));
    search->setText("x");
    QVERIFY(waitUntil([&] { return gets() == 4 && !screen->loading(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ فشل تحميل التقييمات"});
    // The rows of the earlier search do not stand for this one: the failure panel instead.
    QCOMPARE(switches(screen.get()).size(), 0);
    QVERIFY(testutil::hasText(screen.get(), "إعادة المحاولة"));
  }

  void overtakenSearchAnswerIsDropped() {
    open();
    server->defer("GET", "/v1/store/reviews");
    auto* search = screen->findChild<QLineEdit*>(QStringLiteral("reviewsSearch"));
    search->setText("ع");
    search->setText("عس");
    QVERIFY(server->waitFor("GET", "/v1/store/reviews", 3));
    // The answer to the first search arrives after the second was sent: it shows nothing.
    server->release(ScriptedAnswer::json({{"data", Json::array({{{"id", 9}, {"approved", true}}})}}));
    QVERIFY(testutil::onlyHeldOut(*server));
    QVERIFY(screen->loading());
    QCOMPARE(switches(screen.get()).size(), 4);
    server->release(ScriptedAnswer::json({{"data", Json::array()}}));
    QVERIFY(waitUntil([&] { return !screen->loading(); }));
    QVERIFY(testutil::hasText(screen.get(), "لا توجد تقييمات حالياً"));
  }

  void refusedWritesAndLoadsShowTheirFailure() {
    // An explicit false status is a refusal: no success notice, no reload.
    deleteAnswer = {{"status", false}};
    open();
    deletes(screen.get()).at(0)->click();
    testutil::click(testutil::findButton(openDialog(), "حذف"));
    QVERIFY(server->waitFor("DELETE", "/v1/store/reviews/1"));
    QVERIFY(waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ فشل الحذف"});
    QCOMPARE(gets(), 1);

    testutil::clearToasts();
    server->clearScripts();
    server->onJson("GET", "/v1/store/reviews", {{"status", false}, {"data", Json::array()}});
    testutil::click(testutil::findButton(screen.get(), "تحديث"));
    QVERIFY(waitUntil([&] { return gets() == 2 && !screen->loading(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ فشل تحميل التقييمات"});
    QCOMPARE(switches(screen.get()).size(), 4);  // the rows of the same search stay, marked as not updated
    QVERIFY(testutil::hasText(screen.get(), "البيانات المعروضة غير محدّثة"));
  }

  void toggleFlipsOnServerAndReloads() {
    open();
    QCheckBox* pending = switches(screen.get()).at(3);
    pending->click();
    QVERIFY(!pending->isChecked());  // the old state until the reload
    QVERIFY(server->waitFor("PATCH", "/v1/store/reviews/4/toggle"));
    QCOMPARE(server->requestsTo("PATCH", "/v1/store/reviews/4/toggle").at(0).body, QByteArray());
    // The list read just before the switch, then again after it.
    QVERIFY(waitUntil([&] { return gets() == 3; }));

    // An id that holds no whole number sends nothing and is told as a failure; nothing reloads.
    QVERIFY(waitUntil([&] { return !screen->loading(); }));
    switches(screen.get()).at(1)->click();
    QVERIFY(waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ فشل تحديث الحالة"});
    QCOMPARE(server->requestsTo("PATCH", "/v1/store/reviews/0/toggle").size(), 0);
    QCOMPARE(gets(), 3);

    // A refused toggle reloads nothing.
    patchStatus = 500;
    testutil::clearToasts();
    switches(screen.get()).at(0)->click();
    QVERIFY(waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ فشل تحديث الحالة"});
    QCOMPARE(gets(), 4);  // its read just before, no reload after a failure
  }

  // A toggle whose answer never came, found stored later: pressed again while the card still shows
  // the old state it means the same (it is done, nothing is sent); pressed once the list shows the
  // new state it means the other way and goes at once, with no question.
  void heldToggleThenTheNextIsJudgedByWhatItWants_data() {
    QTest::addColumn<bool>("reloaded");
    QTest::newRow("pressed again before a load shows it") << false;
    QTest::newRow("pressed again once the list shows it") << true;
  }
  void heldToggleThenTheNextIsJudgedByWhatItWants() {
    QFETCH(bool, reloaded);
    ApiClient::setTimeouts(2000);  // long enough for the request to reach a loaded test server
    int patches = 0;
    Json listed = reviewsAnswer();
    server->clearScripts();
    server->onHandler("GET", "/v1/store/reviews", [&listed](const RecordedRequest&) { return ScriptedAnswer::json(listed); });
    server->onPrefix("PATCH", "/v1/store/reviews/", [&patches](const RecordedRequest&) {
      ScriptedAnswer a = ScriptedAnswer::json({{"status", true}});
      a.hang = ++patches == 1;
      return a;
    });
    open();
    switches(screen.get()).at(3)->click();
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains(kit::unknown::changeNote()); }, 10000));
    QVERIFY(waitUntil([&] { return !screen->loading(); }));
    QVERIFY(!switches(screen.get()).at(3)->isChecked());  // the read after it still shows it pending
    // Stored after the client gave up.
    listed["data"][3]["approved"] = 1;
    testutil::clearToasts();
    if (reloaded) {
      testutil::click(testutil::findButton(screen.get(), "تحديث"));
      QVERIFY(waitUntil([&] { return !screen->loading() && switches(screen.get()).at(3)->isChecked(); }));
    }
    const int loads = gets();
    switches(screen.get()).at(3)->click();
    if (reloaded) {
      QVERIFY(waitUntil([&] { return patches == 2; }));
      QVERIFY(!testutil::visibleConfirm());
      QVERIFY(!testutil::toastTexts().contains(kit::unknown::landedNotice()));
    } else {
      QVERIFY(waitUntil([&] { return testutil::toastTexts().contains(kit::unknown::landedNotice()); }, 8000));
      QVERIFY(waitUntil([&] { return gets() > loads && !screen->loading(); }));  // the road's read
      QVERIFY(testutil::answersHandled());
      QCOMPARE(patches, 1);
      QVERIFY(switches(screen.get()).at(3)->isChecked());
    }
  }

  void deleteAsksFirst() {
    open();
    // Cancelled: nothing is sent.
    deletes(screen.get()).at(0)->click();
    QDialog* dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(testutil::hasText(dialog, "هل أنت متأكد من حذف التقييم؟"));
    testutil::click(testutil::findButton(dialog, "إلغاء"));
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(server->requestsTo("DELETE", "/v1/store/reviews/1").size(), 0);

    deletes(screen.get()).at(0)->click();
    dialog = openDialog();
    testutil::click(testutil::findButton(dialog, "حذف"));
    QVERIFY(server->waitFor("DELETE", "/v1/store/reviews/1"));
    QVERIFY(waitUntil([&] { return gets() == 2; }));
    QCOMPARE(testutil::toastTexts(), QStringList{"✅ تم الحذف بنجاح"});

    QVERIFY(waitUntil([&] { return !screen->loading(); }));
    // A review without a readable id sends no delete.
    testutil::clearToasts();
    deletes(screen.get()).at(1)->click();
    testutil::click(testutil::findButton(openDialog(), "حذف"));
    QVERIFY(waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ فشل الحذف"});
    QCOMPARE(server->requestsTo("DELETE", "/v1/store/reviews/0").size(), 0);

    // A refused delete is told as a failure.
    QVERIFY(waitUntil([&] { return !screen->loading(); }));
    deleteStatus = 404;
    testutil::clearToasts();
    deletes(screen.get()).at(2)->click();
    testutil::click(testutil::findButton(openDialog(), "حذف"));
    QVERIFY(waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"⚠️ فشل الحذف"});
  }
};

KESTROVA_TEST(ReviewsScreenTest)
#include "reviews_screen_test.moc"
