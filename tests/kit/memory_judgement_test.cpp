// The app's memory of writes whose answer never came, judged on what the server holds:
// - the next write to a target whose earlier write was held past the time-out: once the earlier is
//   found landed a different write goes at once and the same again is done (a switch, an edit) or
//   asked about, naming what is stored (a payment); while it may still arrive the next one waits,
//   and past the bound a read decides it and the next goes unasked;
// - an edit is landed only when every value it sent reads back, through the form's readers;
// - a delete only when the record itself is gone or every page lacks it;
// - a create only by a record absent from a read made just before it went, and none goes when that
//   read fails.

#include "core/api_client.h"
#include "support/earlier_write.h"
#include "support/held_save.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

using testutil::waitUntil;

namespace {

ScriptedAnswer held() {
  ScriptedAnswer a;
  a.hang = true;
  return a;
}

const QString kSetting = QStringLiteral("/v1/test/setting");

// A setting read alone whose `value` a write sets: landed when the setting holds what was sent.
kit::Reread settingTarget(kit::Change change, const Json& value) {
  return kit::Reread::single(change, kSetting, [value](const Json* record) {
           return record && json::at(*record, "value") == value;
         })
      .describing(QStringLiteral("القيمة %1").arg(QString::fromStdString(value.dump())));
}

struct Outcome {
  bool done = false;
  kit::Sent sent{ApiResult(ApiError{})};
};

// Sends `value` to the setting on the road; `out` gets the result.
void sendValue(QWidget* from, kit::Change change, const Json& value, std::shared_ptr<Outcome> out) {
  QCoro::connect(kit::send(from, kit::request("POST", kSetting, Json{{"value", value}}), settingTarget(change, value)), from,
                 [out](kit::Sent sent) {
                   out->sent = std::move(sent);
                   out->done = true;
                 });
}

// A form editing record 5 of "/v1/test/people": it sends a renamed key and a flat city that the
// record gives back inside an object.
class PersonForm final : public kit::FormHost {
 public:
  PersonForm() : FormHost(Shown::Dialog, {QStringLiteral("تعديل")}) {
    fields()->addWidget(m_name = new QLineEdit(QStringLiteral("سالم")));
    fields()->addWidget(m_city = new QLineEdit(QStringLiteral("بغداد")));
    readsBack(QStringLiteral("personName"), QStringLiteral("name"));
    readsBack(QStringLiteral("city"), QStringLiteral("address.city"));
  }
  QLineEdit* name() const { return m_name; }
  QLineEdit* city() const { return m_city; }

 protected:
  std::optional<ApiRequest> saveRequest() override {
    return kit::request("PUT", QStringLiteral("/v1/test/people/5"),
                        Json{{"personName", m_name->text().toStdString()}, {"city", m_city->text().toStdString()}});
  }

 private:
  QLineEdit* m_name = nullptr;
  QLineEdit* m_city = nullptr;
};

// A list page of `config` filling `window`, shown and loading, its rows as name labels.
kit::ListPage* shownList(const kit::ListConfig& config, QWidget* window) {
  window->resize(600, 500);
  auto* column = new QVBoxLayout(window);
  auto* page = new kit::ListPage(config, window);
  column->addWidget(page);
  page->setCard([](const Json& row, int) { return new QLabel(json::text(json::at(row, "name"))); });
  window->show();
  page->reload();
  return page;
}

Json person(const char* name, const Json& address) { return Json{{"id", 5}, {"name", name}, {"address", address}}; }

}  // namespace

class MemoryJudgementTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;

 private Q_SLOTS:
  void init() {
    server = testutil::freshServer();
    kit::forgetOutcomes();
    testutil::clearToasts();
    ApiClient::setTimeouts(1500);
  }
  void cleanup() {
    kit::forgetOutcomes();
    ApiClient::setTimeouts(0);
    server.reset();
  }

  // The earlier write goes unanswered; the server then holds it (`landed`) or never does. The next
  // write: the same value or another. A landed earlier write is shown by the first read, so the
  // next one never waits: a different write goes, the same again is done (a switch, an edit) or
  // asked about, naming what is stored (a payment). One never stored holds the next write back:
  // the panel says so with its seconds and nothing goes; past the bound a read decides it was not
  // stored, the user is told, and the next write goes with no question. Either way the earlier
  // write's mark ends and the server ends holding the last value sent.
  void nextWriteAfterAnEarlierOne_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("landed");
    QTest::addColumn<bool>("same");
    QTest::addColumn<QString>("question");  // none: no question
    QTest::addColumn<bool>("posted");       // the next write reached the server
    const int sw = int(kit::Change::Switch), ed = int(kit::Change::Edit), ac = int(kit::Change::Action);
    const QString none;
    QTest::newRow("switch landed, other: goes") << sw << true << false << none << true;
    QTest::newRow("switch landed, same: done") << sw << true << true << none << false;
    QTest::newRow("switch never stored, other: waits, then goes") << sw << false << false << none << true;
    QTest::newRow("edit landed, other: goes") << ed << true << false << none << true;
    QTest::newRow("edit landed, same: done") << ed << true << true << none << false;
    QTest::newRow("edit never stored, other: waits, then goes") << ed << false << false << none << true;
    QTest::newRow("payment landed, other: goes") << ac << true << false << none << true;
    QTest::newRow("payment landed, same: asked naming it") << ac << true << true
                                                          << kit::unknown::storedQuestion(false, QStringLiteral("القيمة 100")) << true;
    QTest::newRow("payment never stored, same: waits, then goes unasked") << ac << false << true << none << true;
    QTest::newRow("payment never stored, other: waits, then goes") << ac << false << false << none << true;
  }
  void nextWriteAfterAnEarlierOne() {
    QFETCH(int, change);
    QFETCH(bool, landed);
    QFETCH(bool, same);
    QFETCH(QString, question);
    QFETCH(bool, posted);
    QWidget screen;
    screen.resize(600, 400);
    screen.show();
    server->on("POST", kSetting, held());
    server->onJson("GET", kSetting, testutil::ok(Json{{"value", 1}}));
    auto first = std::make_shared<Outcome>();
    sendValue(&screen, kit::Change(change), 100, first);
    QVERIFY(waitUntil([&] { return first->done; }, 10000));
    QVERIFY(first->sent.unknown && !first->sent.landed);
    QVERIFY(kit::unknownAt(kSetting));

    server->clearScripts();
    server->onJson("POST", kSetting, Json{{"status", true}});
    server->onJson("GET", kSetting, testutil::ok(Json{{"value", landed ? 100 : 1}}));
    testutil::EarlierWriteWatch watch;
    auto next = std::make_shared<Outcome>();
    const int value = same ? 100 : 200;
    sendValue(&screen, kit::Change(change), value, next);
    if (!landed) {
      // Held back while the earlier may still arrive: said with the seconds left, nothing goes.
      QVERIFY(testutil::waitEarlierWritePanel());
      QVERIFY2(testutil::earlierWriteSeconds() > 0, qPrintable(testutil::earlierWriteText()));
      QCOMPARE(server->count("POST", kSetting), 1);
      QVERIFY(!next->done);
    }
    if (!question.isEmpty()) {
      QDialog* ask = testutil::waitConfirm(8000);
      QVERIFY(ask);
      QVERIFY2(testutil::hasText(ask, question), qPrintable(question));
      // Nothing goes before the answer.
      QCOMPARE(server->count("POST", kSetting), 1);
      QVERIFY(testutil::answerConfirm(kit::unknown::sendNew()));
    }
    QVERIFY(waitUntil([&] { return next->done; }, 15000));
    QVERIFY(!testutil::visibleConfirm());
    QVERIFY(!testutil::shownEarlierWritePanel());
    // Shown by the first read, a landed earlier write holds nothing back.
    QCOMPARE(watch.shown(), !landed);
    QCOMPARE(server->count("POST", kSetting), posted ? 2 : 1);
    if (posted) {
      QVERIFY(next->sent.result.ok() && !next->sent.skipped);
      QCOMPARE(server->requestsTo("POST", kSetting).last().json(), Json({{"value", value}}));
    } else {
      // Said done: the earlier write is there.
      QVERIFY(next->sent.skipped && next->sent.landed);
      QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
    }
    // The user is told what the read found of the earlier write (the question names it).
    QVERIFY(!question.isEmpty() || testutil::toastTexts().contains(landed ? kit::unknown::landedNotice() : kit::unknown::earlierNotStored()));
    // The earlier write was read before anything was decided, and its mark has ended.
    QVERIFY(server->count("GET", kSetting) >= 2);
    QVERIFY(!kit::unknownAt(kSetting));
    QCOMPARE(kit::knownOf(kSetting).fate, landed ? kit::Fate::Landed : kit::Fate::NotStored);
  }

  // A value no read shows (a password) held past the time-out: nothing reads it, and the next write
  // waits until its bound; then it can no longer arrive, the user is told that it is never read
  // back, its mark ends, and the next write goes with no question.
  void unshownEditEndsAtItsBound() {
    QWidget screen;
    screen.resize(600, 400);
    screen.show();
    const QString path = QStringLiteral("/v1/test/password");
    server->on("POST", path, held());
    const auto send = [&](const char* password) {
      auto out = std::make_shared<Outcome>();
      kit::Reread target = kit::Reread::single(kit::Change::Edit, path, [](const Json*) { return false; });
      target.unshowable();
      QCoro::connect(kit::send(&screen, kit::request("POST", path, Json{{"password", password}}), std::move(target)), &screen,
                     [out](kit::Sent sent) {
                       out->sent = std::move(sent);
                       out->done = true;
                     });
      return out;
    };
    auto first = send("secret1");
    QVERIFY(waitUntil([&] { return first->done; }, 10000));
    QVERIFY(first->sent.unknown && kit::unknownAt(path));
    server->clearScripts();
    server->onJson("POST", path, Json{{"status", true}});
    auto next = send("secret2");
    QVERIFY(testutil::waitEarlierWritePanel());
    QVERIFY2(testutil::earlierWriteSeconds() > 0, qPrintable(testutil::earlierWriteText()));
    QCOMPARE(server->count("POST", path), 1);
    QVERIFY(waitUntil([&] { return next->done; }, kit::landingBoundMs() + 10000));
    QVERIFY(next->sent.result.ok() && !next->sent.skipped);
    QVERIFY(testutil::toastTexts().contains(kit::unknown::earlierUnshown()));
    QVERIFY(!testutil::visibleConfirm());
    QCOMPARE(server->count("POST", path), 2);
    QCOMPARE(server->requestsTo("POST", path).last().json(), Json({{"password", "secret2"}}));
    // Nothing read it: no read shows it.
    QCOMPARE(server->count("GET", path), 0);
    QVERIFY(!kit::unknownAt(path));
    QCOMPARE(kit::knownOf(path).fate, kit::Fate::Unshown);
  }

  // A switch on a list whose rows leave the flag out: the read before shows no value it would
  // repeat, so it goes; with no answer no read can show it, and its mark ends at its bound, where
  // it can no longer arrive.
  void switchNoReadCarriesEndsAtItsBound() {
    const QString path = QStringLiteral("/v1/test/flags");
    server->onJson("GET", path, testutil::ok(Json::array({Json{{"id", 3}, {"name", "أ"}}})));
    server->on("PATCH", path + "/3/toggle", ScriptedAnswer::raw("<html></html>", 200, "text/html"));
    kit::ListConfig config;
    config.path = path;
    QWidget window;
    kit::ListPage* page = shownList(config, &window);
    QVERIFY(waitUntil([&] { return page->list()->state() == kit::RemoteList::State::Rows; }));
    auto out = std::make_shared<Outcome>();
    QCoro::connect(kit::send(page, kit::request("PATCH", path + "/3/toggle"), kit::Reread::rowFlag(page, 3, QStringLiteral("active"), true)),
                   page, [out](kit::Sent s) {
                     out->sent = std::move(s);
                     out->done = true;
                   });
    QVERIFY(waitUntil([&] { return out->done; }, 10000));
    QCOMPARE(server->count("PATCH", path + "/3/toggle"), 1);
    QVERIFY(out->sent.unknown && kit::unknownRow(path, 3));
    QVERIFY(waitUntil([&] { return !kit::unknownRow(path, 3); }, kit::landingBoundMs() + 10000));
    QCOMPARE(kit::knownOf(kit::recordKey(path, 3, QStringLiteral("active"))).fate, kit::Fate::Unshown);
  }

  // The same payment asked about once the first is found stored: "إلغاء" sends nothing.
  void storedPaymentAgainKeptByCancel() {
    QWidget screen;
    screen.show();
    server->on("POST", kSetting, held());
    auto first = std::make_shared<Outcome>();
    sendValue(&screen, kit::Change::Action, 100, first);
    QVERIFY(waitUntil([&] { return first->done; }, 10000));
    server->clearScripts();
    server->onJson("GET", kSetting, testutil::ok(Json{{"value", 100}}));
    auto next = std::make_shared<Outcome>();
    sendValue(&screen, kit::Change::Action, 100, next);
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(waitUntil([&] { return next->done; }, 8000));
    QVERIFY(next->sent.skipped && !next->sent.landed);
    QCOMPARE(server->count("POST", kSetting), 1);
  }

  // An edit held past the time-out is landed only when every value it sent reads back equal
  // through the form's readers: never on one equal value, never on a value the record does not
  // show. "تحقق" closes the form only on that proof.
  void editProvenByEveryValue_data() {
    QTest::addColumn<Json>("record");  // what the server then holds
    QTest::addColumn<bool>("saved");
    QTest::newRow("both read back, the city inside the address") << person("سالم الجديد", Json{{"city", "البصرة"}}) << true;
    QTest::newRow("the name equal, the city still old") << person("سالم الجديد", Json{{"city", "بغداد"}}) << false;
    QTest::newRow("the city not given back") << person("سالم الجديد", Json::object()) << false;
    QTest::newRow("the city null on the server") << person("سالم الجديد", Json{{"city", nullptr}}) << false;
  }
  void editProvenByEveryValue() {
    QFETCH(Json, record);
    QFETCH(bool, saved);
    server->on("PUT", QStringLiteral("/v1/test/people/5"), held());
    QWidget window;
    window.resize(700, 600);
    window.show();
    auto* form = new PersonForm;
    QPointer<PersonForm> alive(form);
    bool closed = false, closedSaved = false;
    QCoro::connect(kit::openForm(&window, form), &window, [&](bool r) {
      closed = true;
      closedSaved = r;
    });
    QVERIFY(waitUntil([&] { return form->loaded() && form->isVisible(); }));
    form->name()->setText(QStringLiteral("سالم الجديد"));
    form->city()->setText(QStringLiteral("البصرة"));
    server->onJson("GET", QStringLiteral("/v1/test/people"), testutil::ok(Json::array({person("سالم", Json{{"city", "بغداد"}})})));
    testutil::click(form->saveButton());
    QVERIFY(waitUntil([&] { return form->outcomeUnknown() && !form->saving(); }, 10000));
    QVERIFY(!testutil::toastKinds().contains(true));

    testutil::setAnswer(*server, "GET", QStringLiteral("/v1/test/people"), testutil::ok(Json::array({record})));
    const int reads = server->count("GET", QStringLiteral("/v1/test/people"));
    testutil::click(form->checkButton());
    QVERIFY(waitUntil([&] { return server->count("GET", QStringLiteral("/v1/test/people")) > reads && (closed || (alive && !alive->saving())); }, 8000));
    if (saved) {
      QVERIFY(waitUntil([&] { return closed; }));
      QVERIFY(closedSaved);
      QVERIFY(!kit::unknownRow(QStringLiteral("/v1/test/people"), 5));
    } else {
      QVERIFY(alive && !closed && alive->outcomeUnknown());
      QVERIFY(kit::unknownRow(QStringLiteral("/v1/test/people"), 5));
      QVERIFY(!testutil::toastKinds().contains(true));
      // Before its bound the check says only that it may still arrive.
      const QString note = form->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"))->text();
      QVERIFY2(testutil::mayStillArriveSaid(note), qPrintable(note));
      form->finish(false);
    }
    QCOMPARE(server->count("PUT", QStringLiteral("/v1/test/people/5")), 1);
  }

  // A form that loaded a record before an earlier edit of it landed holds older values: its save
  // goes over the record as read just before it goes. The field the user left carries the landed
  // value. The earlier edit is the user's own, found landed while this save waited for it: the
  // value it set is no other till's change, so a field the user typed again over it goes with no
  // question.
  void olderFormSavesOverALandedEdit() {
    const QString list = QStringLiteral("/v1/test/people");
    server->on("PUT", list + QStringLiteral("/5"), held());
    server->onJson("GET", list, testutil::ok(Json::array({person("سالم", Json{{"city", "بغداد"}})})));
    QWidget window;
    window.resize(700, 600);
    window.show();
    auto* first = new PersonForm;
    QCoro::connect(kit::openForm(&window, first), &window, [](bool) {});
    QVERIFY(waitUntil([&] { return first->loaded() && first->isVisible(); }));
    first->name()->setText(QStringLiteral("سالم الجديد"));
    first->city()->setText(QStringLiteral("البصرة"));
    testutil::click(first->saveButton());
    QVERIFY(waitUntil([&] { return first->outcomeUnknown() && !first->saving(); }, 10000));
    first->finish(false);

    // A second form, opened while the first edit's outcome is unknown: it shows the old values.
    auto* second = new PersonForm;
    QPointer<PersonForm> alive(second);
    QCoro::connect(kit::openForm(&window, second), &window, [](bool) {});
    QVERIFY(waitUntil([&] { return second->loaded() && second->isVisible(); }));
    // The first edit lands; the user changes the city of the older values too.
    testutil::setAnswer(*server, "GET", list, testutil::ok(Json::array({person("سالم الجديد", Json{{"city", "البصرة"}})})));
    testutil::setAnswer(*server, "PUT", list + QStringLiteral("/5"), {{"status", true}});
    second->city()->setText(QStringLiteral("الموصل"));
    testutil::click(second->saveButton());
    QVERIFY(waitUntil([&] { return server->count("PUT", list + QStringLiteral("/5")) == 2; }, 8000));
    QVERIFY(!second->conflictNote()->isVisible());
    QCOMPARE(server->requestsTo("PUT", list + QStringLiteral("/5")).back().json(),
             (Json{{"personName", "سالم الجديد"}, {"city", "الموصل"}}));
    QVERIFY(waitUntil([&] { return !alive || !alive->isVisible(); }));
  }

  // A delete held past the time-out, of a row on the second page of a list: a read of the first
  // page does not prove it; the record's own read answering 404 does.
  void deleteProvenByTheRecordItself() {
    const QString path = QStringLiteral("/v1/test/items");
    Json first = Json::array(), second = Json::array();
    for (int i = 1; i <= 10; ++i) first.push_back(Json{{"id", i}, {"name", QStringLiteral("صنف %1").arg(i).toStdString()}});
    second.push_back(Json{{"id", 11}, {"name", "صنف 11"}});
    server->onHandler("GET", path, [&](const RecordedRequest& r) {
      const bool two = r.query.queryItemValue(QStringLiteral("page")) == QLatin1String("2");
      return ScriptedAnswer::json(Json{{"status", true}, {"data", two ? second : first},
                                       {"pagination", {{"current_page", two ? 2 : 1}, {"last_page", 2}}}});
    });
    server->onJson("GET", path + "/11", testutil::ok(Json{{"id", 11}, {"name", "صنف 11"}}));
    server->on("DELETE", path + "/11", held());
    kit::ListConfig config;
    config.path = path;
    config.paging = kit::Paging::Envelope;
    config.recordsAlone = true;
    QWidget window;
    kit::ListPage* page = shownList(config, &window);
    QVERIFY(waitUntil([&] { return page->list()->state() == kit::RemoteList::State::Rows; }));
    page->list()->loadMore();
    QVERIFY(waitUntil([&] { return page->list()->count() == 11; }));

    auto out = std::make_shared<Outcome>();
    QCoro::connect(kit::send(page, kit::request("DELETE", path + "/11"), kit::Reread::rowGone(page, 11)), page, [out](kit::Sent s) {
      out->sent = std::move(s);
      out->done = true;
    });
    QVERIFY(waitUntil([&] { return out->done; }, 10000));
    // The page read itself again (its first page) and the record alone still answers: not proven.
    QVERIFY(out->sent.unknown && !out->sent.landed);
    QVERIFY(kit::unknownRow(path, 11));
    QVERIFY(!page->list()->hasMore() || page->list()->count() <= 10);
    QVERIFY(kit::unknownRow(path, 11));

    // Gone on the server: the record's own read says so.
    testutil::setAnswer(*server, "GET", path + "/11", Json{{"status", false}, {"message", "غير موجود"}}, 404);
    auto check = std::make_shared<std::optional<kit::Checked>>();
    QCoro::connect(kit::checkWrite(kit::recordKey(path, 11)), page, [check](kit::Checked c) { *check = c; });
    QVERIFY(waitUntil([&] { return check->has_value(); }, 8000));
    QCOMPARE((*check)->fate, kit::Fate::Landed);
    QVERIFY(!kit::unknownRow(path, 11));
  }

  // A read elsewhere finds an earlier edit landed while the list's first page, asked before that
  // landing, is on its way: the list asks again and shows the server's values, not the values
  // that page holds from before the landing.
  void landingFoundWhileAFirstPageIsOut() {
    const QString path = QStringLiteral("/v1/test/things");
    std::string name = "قديم";
    bool holdNext = false;
    const auto rows = [&name] { return Json{{"status", true}, {"data", Json::array({Json{{"id", 2}, {"name", name}}})}}; };
    server->onHandler("GET", path, [&](const RecordedRequest&) {
      ScriptedAnswer answer = ScriptedAnswer::json(rows());
      answer.hang = std::exchange(holdNext, false);
      return answer;
    });
    server->onHandler("GET", path + "/2", [&](const RecordedRequest&) {
      return ScriptedAnswer::json(testutil::ok(Json{{"id", 2}, {"name", name}}));
    });
    // Answered with what cannot be read: the outcome is unknown at once.
    server->on("PUT", path + "/2", ScriptedAnswer::raw("<html></html>", 200, "text/html"));
    kit::ListConfig config;
    config.path = path;
    config.recordsAlone = true;
    QWidget window;
    kit::ListPage* page = shownList(config, &window);
    QVERIFY(waitUntil([&] { return page->list()->state() == kit::RemoteList::State::Rows; }));
    const auto shownName = [&] { return json::text(json::at(json::at(page->list()->rows(), 0), "name")); };

    auto out = std::make_shared<Outcome>();
    const kit::Reread renamed = kit::Reread::row(page, kit::Change::Edit, 2, [](const Json* record) {
      return record && json::at(*record, "name") == Json("جديد");
    });
    QCoro::connect(kit::send(page, kit::request("PUT", path + "/2", Json{{"name", "جديد"}}), renamed), page,
                   [out](kit::Sent sent) {
                     out->sent = std::move(sent);
                     out->done = true;
                   });
    QVERIFY(waitUntil([&] { return out->done; }, 8000));
    QVERIFY(out->sent.unknown && !out->sent.landed);
    QVERIFY(waitUntil([&] { return !page->list()->loading(); }));

    // A first page goes out and is held; the edit lands meanwhile and a read elsewhere finds it.
    holdNext = true;
    const int loads = server->count("GET", path);
    page->reload();
    QVERIFY(server->waitFor("GET", path, loads + 1));
    name = "جديد";
    QCoro::connect(kit::readTarget(kit::recordKey(path, 2)), page, [] {});
    QVERIFY(waitUntil([&] { return !kit::unknownRow(path, 2); }, 8000));
    // The page held from before the landing answers last, with the values from before it.
    QVERIFY(server->waitFor("GET", path, loads + 2));
    server->release(ScriptedAnswer::json(Json{{"status", true}, {"data", Json::array({Json{{"id", 2}, {"name", "قديم"}}})}}));
    QVERIFY(waitUntil([&] { return !page->list()->loading() && shownName() == QStringLiteral("جديد"); }));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(shownName(), QStringLiteral("جديد"));
  }

  // An edit of a record with a read of its own, held past the time-out: while that read fails, the
  // check tries it again and never walks the record's list page by page instead (an order among
  // thousands); once it answers, it proves the edit.
  void failedRecordReadWalksNoList() {
    const QString path = QStringLiteral("/v1/test/orders");
    server->onHandler("GET", path, [](const RecordedRequest&) {
      return ScriptedAnswer::json(Json{{"status", true}, {"data", Json::array({Json{{"id", 7}, {"status", "new"}}})},
                                       {"pagination", {{"current_page", 1}, {"last_page", 40}}}});
    });
    testutil::setAnswer(*server, "GET", path + "/7", Json{{"message", "Server Error"}}, 500);
    server->on("PUT", path + "/7", held());
    QWidget window;
    kit::Reread target = kit::Reread::record(kit::Change::Edit, path, 7, [](const Json* order) {
      return order && json::text(json::at(*order, "status")) == QLatin1String("done");
    });
    target.readAlone(path + "/7");
    auto out = std::make_shared<Outcome>();
    QCoro::connect(kit::send(&window, kit::request("PUT", path + "/7", Json{{"status", "done"}}), target), &window,
                   [out](kit::Sent s) {
                     out->sent = std::move(s);
                     out->done = true;
                   });
    QVERIFY(waitUntil([&] { return out->done; }, 10000));
    QVERIFY(out->sent.unknown);
    QVERIFY(server->count("GET", path + "/7") >= 1);

    auto check = std::make_shared<std::optional<kit::Checked>>();
    QCoro::connect(kit::checkWrite(kit::recordKey(path, 7)), &window, [check](kit::Checked c) { *check = c; });
    QVERIFY(waitUntil([&] { return check->has_value(); }, 8000));
    // The read failed: nothing new is known, and nothing is said landed.
    QVERIFY((*check)->readFailed);
    QCOMPARE((*check)->fate, kit::Fate::Open);
    QCOMPARE(server->count("GET", path), 0);
    QVERIFY(kit::unknownRow(path, 7));

    testutil::setAnswer(*server, "GET", path + "/7", testutil::ok(Json{{"id", 7}, {"status", "done"}}));
    check->reset();
    QCoro::connect(kit::checkWrite(kit::recordKey(path, 7)), &window, [check](kit::Checked c) { *check = c; });
    QVERIFY(waitUntil([&] { return check->has_value(); }, 8000));
    QCOMPARE((*check)->fate, kit::Fate::Landed);
    QVERIFY(!(*check)->readFailed);
    QVERIFY(!kit::unknownRow(path, 7));
    QCOMPARE(server->count("GET", path), 0);
  }

  // A create is proven only by a record absent from a read made just before it went: an identical
  // record that another till added after the list's last load is not this one.
  void createProvenAgainstAReadJustBefore() {
    const QString path = QStringLiteral("/v1/test/names");
    Json rows = Json::array({Json{{"id", 1}, {"name", "قديم"}}});
    server->onHandler("GET", path, [&](const RecordedRequest&) { return ScriptedAnswer::json(testutil::ok(rows)); });
    kit::ListConfig config;
    config.path = path;
    QWidget window;
    kit::ListPage* page = shownList(config, &window);
    QVERIFY(waitUntil([&] { return page->list()->state() == kit::RemoteList::State::Rows; }));
    // Added elsewhere after the list's load, with the values this create will send.
    rows.push_back(Json{{"id", 2}, {"name", "جديد"}});
    server->on("POST", path, held());
    const auto named = [](const Json& row) { return json::text(json::at(row, "name")) == QStringLiteral("جديد"); };
    auto out = std::make_shared<Outcome>();
    QCoro::connect(kit::send(page, kit::request("POST", path, Json{{"name", "جديد"}}),
                             kit::Reread::created(path, QStringLiteral("جديد"), named).shownByReloading(page)),
                   page, [out](kit::Sent s) {
                     out->sent = std::move(s);
                     out->done = true;
                   });
    QVERIFY(waitUntil([&] { return out->done; }, 10000));
    // The read before the create listed record 2: it is no proof.
    QVERIFY(out->sent.unknown && !out->sent.landed);
    QVERIFY(kit::unknownCreateIn(path));
    // The create lands as record 3: the next load proves it.
    rows.push_back(Json{{"id", 3}, {"name", "جديد"}});
    page->reload();
    QVERIFY(waitUntil([&] { return !kit::unknownCreateIn(path); }, 8000));
  }

  // The list cannot be read before a create: it is read once more, and failing again nothing goes
  // (no read could ever prove it, nor tell it from another till's record of the same values): the
  // sender says so and nothing is remembered. Once the list reads, the same create goes, once.
  void createWhoseReadBeforeFailsIsNotSent() {
    const QString path = QStringLiteral("/v1/test/names");
    Json rows = Json::array({Json{{"id", 1}, {"name", "قديم"}}});
    auto failing = std::make_shared<bool>(false);
    server->onHandler("GET", path, [&rows, failing](const RecordedRequest&) {
      return *failing ? ScriptedAnswer::json(Json{{"status", false}, {"message", "Server Error"}}, 500)
                      : ScriptedAnswer::json(testutil::ok(rows));
    });
    server->onJson("POST", path, testutil::ok(Json{{"id", 2}, {"name", "جديد"}}));
    kit::ListConfig config;
    config.path = path;
    QWidget window;
    kit::ListPage* page = shownList(config, &window);
    QVERIFY(waitUntil([&] { return page->list()->state() == kit::RemoteList::State::Rows; }));
    const int loads = server->count("GET", path);
    *failing = true;
    const auto named = [](const Json& row) { return json::text(json::at(row, "name")) == QStringLiteral("جديد"); };
    const auto create = [&] {
      auto out = std::make_shared<Outcome>();
      QCoro::connect(kit::send(page, kit::request("POST", path, Json{{"name", "جديد"}}),
                               kit::Reread::created(path, QStringLiteral("جديد"), named).shownByReloading(page)),
                     page, [out](kit::Sent s) {
                       out->sent = std::move(s);
                       out->done = true;
                     });
      return out;
    };
    auto first = create();
    QVERIFY(waitUntil([&] { return first->done; }, 10000));
    QVERIFY(first->sent.skipped && first->sent.why == kit::NotSent::Stopped);
    QCOMPARE(server->count("GET", path), loads + 2);  // the read before, and once more
    QCOMPARE(server->count("POST", path), 0);
    QVERIFY(testutil::toastTexts().contains(kit::unknown::readBeforeFailed()));
    QVERIFY(!kit::unknownCreateIn(path));

    // The server reads again: the same create goes with no wait and no question.
    *failing = false;
    testutil::EarlierWriteWatch watch;
    auto second = create();
    QVERIFY(waitUntil([&] { return second->done; }, 10000));
    QVERIFY(second->sent.result.ok() && !second->sent.unknown && !second->sent.skipped);
    QCOMPARE(server->count("POST", path), 1);
    QVERIFY(!watch.shown() && !testutil::visibleConfirm());
    QVERIFY(!kit::unknownCreateIn(path));
  }
};

KESTROVA_TEST(MemoryJudgementTest)
#include "memory_judgement_test.moc"
