// The delete of a listed record as every list takes it: the question first ("إلغاء" or a dismissed
// dialog sends nothing), then the delete with the screen's notices; the screen's own step after it
// (a reload, a row taken out) runs only when the row may still be on screen, not after a refusal
// nor once a read of the list has shown it gone (a 404, an answer that never came).

#include "core/api_client.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/list_page.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/ui_components.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kItemsPath = QStringLiteral("/v1/test/items");
const QString kItemPath = QStringLiteral("/v1/test/items/2");

enum class Reply { Dismissed, Deleted, AlreadyGone, Refused, UnansweredButStored };

}  // namespace

Q_DECLARE_METATYPE(Reply)

class KitDeleteTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  std::unique_ptr<QWidget> window;
  QList<int> listed{1, 2, 3};

  kit::ListPage* openPage() {
    kit::ListConfig config;
    config.path = kItemsPath;
    config.texts = {QStringLiteral("أصناف"), QStringLiteral("لا توجد أصناف"), QStringLiteral("فشل تحميل الأصناف"), {}};
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    auto* page = new kit::ListPage(std::move(config), window.get());
    layout->addWidget(page);
    page->setCard([](const Json& row, int) { return plainLabel(json::text(json::at(row, "name"))); });
    window->resize(480, 500);
    window->show();
    return page;
  }

 private Q_SLOTS:
  void init() {
    server = testutil::freshServer();
    listed = {1, 2, 3};
    server->onHandler("GET", kItemsPath, [this](const RecordedRequest&) {
      Json rows = Json::array();
      for (int id : listed) rows.push_back({{"id", id}, {"name", "صنف " + std::to_string(id)}});
      return ScriptedAnswer::json({{"status", true}, {"data", rows}});
    });
  }
  void cleanup() {
    window.reset();
    server.reset();
  }

  void confirmDelete_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("sent");
    QTest::addColumn<bool>("readAgain");  // the list was read again after the delete
    QTest::addColumn<bool>("afterward");  // the screen's own step ran
    QTest::addColumn<QStringList>("toasts");
    QTest::newRow("dismissed: nothing sent") << Reply::Dismissed << 0 << false << false << QStringList{};
    QTest::newRow("deleted") << Reply::Deleted << 1 << false << true << QStringList{"تم الحذف"};
    QTest::newRow("404: the list is read again") << Reply::AlreadyGone << 1 << true << false << QStringList{"فشل الحذف"};
    QTest::newRow("refused: the row stays") << Reply::Refused << 1 << false << false << QStringList{"رُفض"};
    QTest::newRow("unanswered, found gone by the read")
        << Reply::UnansweredButStored << 1 << true << false << QStringList{"تم الحذف"};
  }
  void confirmDelete() {
    QFETCH(Reply, reply);
    QFETCH(int, sent);
    QFETCH(bool, readAgain);
    QFETCH(bool, afterward);
    QFETCH(QStringList, toasts);
    if (reply == Reply::UnansweredButStored) ApiClient::setTimeouts(2000);  // reached by a loaded test server
    server->onHandler("DELETE", kItemPath, [this, reply](const RecordedRequest&) {
      switch (reply) {
        case Reply::Deleted: return ScriptedAnswer::json({{"status", true}});
        case Reply::AlreadyGone: listed.removeOne(2); return ScriptedAnswer::json(Json::object(), 404);
        case Reply::Refused: return ScriptedAnswer::json({{"status", false}});
        default: break;
      }
      listed.removeOne(2);  // stored, but the answer never comes
      ScriptedAnswer held;
      held.hang = true;
      return held;
    });
    kit::ListPage* page = openPage();
    page->reload();
    QVERIFY(testutil::waitUntil([&] { return !page->list()->loading() && page->list()->count() == 3; }));
    const int loads = server->count("GET", kItemsPath);
    testutil::clearToasts();

    int ran = 0;
    bool done = false;
    kit::ActResult result;
    const Json record{{"id", 2}, {"name", "صنف 2"}};
    QCoro::connect(kit::confirmDelete(page, page, kItemsPath, record,
                                      {QStringLiteral("حذف الصنف؟"), QStringLiteral("تأكيد الحذف"), QStringLiteral("حذف")},
                                      {QStringLiteral("تم الحذف"), QStringLiteral("رُفض"), QStringLiteral("فشل الحذف")},
                                      [&ran] { ++ran; }),
                   page, [&](const kit::ActResult& r) {
                     done = true;
                     result = r;
                   });
    QDialog* question = testutil::waitConfirm();
    QVERIFY(question);
    QVERIFY(testutil::hasText(question, "حذف الصنف؟"));
    if (reply == Reply::Dismissed) question->reject();
    else QVERIFY(testutil::answerConfirm(QStringLiteral("حذف")));
    QVERIFY(testutil::waitUntil([&] { return done; }, 10000));

    QCOMPARE(server->count("DELETE", kItemPath), sent);
    QCOMPARE(server->count("GET", kItemsPath) > loads, readAgain);
    QCOMPARE(ran, afterward ? 1 : 0);
    QCOMPARE(testutil::toastTexts(), toasts);
    QCOMPARE(result.skipped, reply == Reply::Dismissed);
    QCOMPARE(kit::stillListed(result), afterward);
    // A read after the delete shows what the server holds.
    if (readAgain) QVERIFY(testutil::waitUntil([&] { return page->list()->count() == 2; }));
  }

  // A second "تأكيد" of the same delete while the first is out sends nothing and says the delete is
  // under way.
  void secondConfirmWhileOutSaysSo() {
    server->defer("DELETE", kItemPath);
    kit::ListPage* page = openPage();
    page->reload();
    QVERIFY(testutil::waitUntil([&] { return !page->list()->loading() && page->list()->count() == 3; }));
    testutil::clearToasts();
    const Json record{{"id", 2}, {"name", "صنف 2"}};
    const kit::Question question{QStringLiteral("حذف الصنف؟"), QStringLiteral("تأكيد الحذف"), QStringLiteral("حذف")};
    const kit::ActTexts texts{QStringLiteral("تم الحذف"), QStringLiteral("رُفض"), QStringLiteral("فشل الحذف")};
    int ended = 0;
    for (int press = 0; press < 2; ++press) {
      QCoro::connect(kit::confirmDelete(page, page, kItemsPath, record, question, texts), page,
                     [&ended](const kit::ActResult&) { ++ended; });
      QVERIFY(testutil::answerConfirm(QStringLiteral("حذف")));
      if (press == 0) QVERIFY(server->waitFor("DELETE", kItemPath));
    }
    QVERIFY(testutil::waitUntil([&] { return ended == 1; }));
    QCOMPARE(testutil::toastTexts(), QStringList{kit::unknown::deleteUnderWay()});
    server->release(ScriptedAnswer::json({{"status", true}}));
    QVERIFY(testutil::waitUntil([&] { return ended == 2; }));
    QCOMPARE(server->count("DELETE", kItemPath), 1);
  }

  // A question about the same record left open while its earlier delete is answered: its "حذف"
  // sends nothing (a second delete would only come back not found) and says the record is gone.
  void questionLeftOpenWhileTheSameDeleteEnds() {
    server->defer("DELETE", kItemPath);
    kit::ListPage* page = openPage();
    page->reload();
    QVERIFY(testutil::waitUntil([&] { return !page->list()->loading() && page->list()->count() == 3; }));
    const Json record{{"id", 2}, {"name", "صنف 2"}};
    const kit::Question question{QStringLiteral("حذف الصنف؟"), QStringLiteral("تأكيد الحذف"), QStringLiteral("حذف")};
    const kit::ActTexts texts{QStringLiteral("تم الحذف"), QStringLiteral("رُفض"), QStringLiteral("غير موجود")};
    QList<kit::ActResult> ended;
    const auto asked = [&] {
      QCoro::connect(kit::confirmDelete(page, page, kItemsPath, record, question, texts), page,
                     [&ended](const kit::ActResult& r) { ended << r; });
    };
    // The first question is answered; the second is asked while that delete is out, and stays open.
    asked();
    QVERIFY(testutil::answerConfirm(QStringLiteral("حذف")));
    QVERIFY(server->waitFor("DELETE", kItemPath));
    asked();
    QVERIFY(testutil::waitConfirm());
    listed.removeOne(2);
    server->release(ScriptedAnswer::json({{"status", true}}));
    QVERIFY(testutil::waitUntil([&] { return ended.size() == 1; }));
    QVERIFY(ended[0].ok);
    testutil::clearToasts();
    QVERIFY(testutil::answerConfirm(QStringLiteral("حذف")));
    QVERIFY(testutil::waitUntil([&] { return ended.size() == 2; }));
    QVERIFY(ended[1].skipped);
    QCOMPARE(ended[1].why, kit::NotSent::Done);
    QCOMPARE(testutil::toastTexts(), QStringList{kit::unknown::goneNotice()});
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("DELETE", kItemPath), 1);
  }
};

KESTROVA_TEST(KitDeleteTest)
#include "delete_action_test.moc"
