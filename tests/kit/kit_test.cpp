// The list-and-form kit against the loopback server: latest-wins search, both paging forms with a
// failed further page asked again, refusal / empty / error states and retry, a failed load never
// shown as data (no empty text, no rows or figures of another query, kept rows marked), a pushed
// screen's change reloading its list, record actions and their notices, the id rule, a form that
// loads before it saves, and the pull-to-refresh gesture.

#include "ui/elided_label.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/write_road.h"
#include "ui/leave_guard.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "support/earlier_write.h"
#include "support/held_save.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QScroller>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kPath = QStringLiteral("/v1/test/items");

Json rowsNamed(int from, int count) {
  Json rows = Json::array();
  for (int i = from; i < from + count; ++i) rows.push_back({{"id", i}, {"name", "صنف " + std::to_string(i)}});
  return rows;
}

Json envelopePage(int page, int last, int perPage) {
  return {{"status", true},
          {"data", rowsNamed((page - 1) * perPage + 1, perPage)},
          {"pagination", {{"current_page", page}, {"last_page", last}}}};
}

QStringList names(const kit::RemoteList& list) {
  QStringList out;
  for (const Json& row : list.rows()) out << json::text(json::at(row, "name"));
  return out;
}

// The answer for method + path from now on, replacing any earlier one.
void answer(TestServer& server, const QByteArray& method, const QString& path, const ScriptedAnswer& a) {
  server.onHandler(method, path, [a](const RecordedRequest&) { return a; });
}

int pageAsked(const RecordedRequest& r) { return r.query.queryItemValue(QStringLiteral("page")).toInt(); }

// A card: one label with the row's name.
QWidget* nameCard(const Json& row, int) {
  auto* card = plainLabel(json::text(json::at(row, "name")));
  card->setObjectName(QStringLiteral("rowCard"));
  card->setMinimumHeight(60);
  return card;
}

// A form that loads its record first: GET the record, then PUT the name back.
class RecordForm final : public kit::FormHost {
 public:
  explicit RecordForm(Shown shown) : FormHost(shown, texts()) {
    m_name = new LabeledField(QStringLiteral("الاسم"), QStringLiteral("text_fields"));
    m_name->setValidator(LabeledField::required);
    fields()->addWidget(m_name);
  }
  LabeledField* name() const { return m_name; }

 protected:
  QCoro::Task<bool> loadRecord() override {
    QPointer<RecordForm> self(this);
    const ApiResult result = co_await ApiClient::getClient()->get(QStringLiteral("/v1/test/record/5"));
    if (!self || !result.ok()) co_return false;
    m_record = envelope::payloadObject(result.response().body);
    m_name->setText(json::text(json::at(m_record, "name")));
    co_return true;
  }
  bool validate() override { return m_name->validate(); }
  std::optional<ApiRequest> saveRequest() override {
    Json body = Json::object();
    body["name"] = m_name->text().trimmed().toStdString();
    return kit::recordRequest("PUT", QStringLiteral("/v1/test/record"), m_record, body);
  }

 private:
  static kit::FormTexts texts() {
    kit::FormTexts t;
    t.title = QStringLiteral("تعديل");
    t.notices = {QStringLiteral("تم الحفظ"), QStringLiteral("فشل الحفظ"), QStringLiteral("خطأ أثناء الحفظ"), true};
    t.notices.refusal = kit::Refusal::MessageOrFirstError;
    return t;
  }
  LabeledField* m_name;
  Json m_record;
};

// A create: every press of save may store one more record.
class CreateForm final : public kit::FormHost {
 public:
  explicit CreateForm(Shown shown) : FormHost(shown, texts()) {
    m_name = new LabeledField(QStringLiteral("الاسم"), QStringLiteral("text_fields"));
    fields()->addWidget(m_name);
  }
  LabeledField* name() const { return m_name; }

 protected:
  std::optional<ApiRequest> saveRequest() override {
    Json body = Json::object();
    body["name"] = m_name->text().toStdString();
    return kit::request("POST", QStringLiteral("/v1/test/records"), body);
  }

 private:
  static kit::FormTexts texts() {
    kit::FormTexts t;
    t.title = QStringLiteral("إضافة");
    t.notices = {QStringLiteral("تم الحفظ"), QStringLiteral("فشل الحفظ"), QStringLiteral("خطأ أثناء الحفظ")};
    return t;
  }
  LabeledField* m_name;
};

ScriptedAnswer kitHanging() {
  ScriptedAnswer a;
  a.hang = true;
  return a;
}

// A tall form of twelve fields, each one the server can name ("f0" to "f11").
class TallForm final : public kit::FormHost {
 public:
  explicit TallForm(Shown shown) : FormHost(shown, texts()) {
    for (int i = 0; i < 12; ++i) {
      auto* field = new LabeledField(QStringLiteral("حقل %1").arg(i));
      field->setText(QStringLiteral("قيمة %1").arg(i));
      fields()->addWidget(field);
      serverField(QStringLiteral("f%1").arg(i), field);
      m_fields.append(field);
    }
  }
  LabeledField* field(int i) const { return m_fields.at(i); }

 protected:
  std::optional<ApiRequest> saveRequest() override {
    Json body = Json::object();
    for (int i = 0; i < m_fields.size(); ++i) body["f" + std::to_string(i)] = m_fields[i]->text().toStdString();
    return kit::request("POST", QStringLiteral("/v1/test/tall"), body);
  }

 private:
  static kit::FormTexts texts() {
    kit::FormTexts t;
    t.title = QStringLiteral("نموذج");
    t.notices = {QStringLiteral("تم الحفظ"), QStringLiteral("فشل الحفظ"), QStringLiteral("خطأ أثناء الحفظ")};
    t.notices.refusal = kit::Refusal::Fixed;
    return t;
  }
  QList<LabeledField*> m_fields;
};

}  // namespace

class KitListTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  std::unique_ptr<QWidget> window;

  kit::ListPage* openPage(kit::ListConfig config, QSize size = {500, 600}) {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new kit::ListPage(std::move(config), window.get());
    layout->addWidget(page);
    page->setCard(nameCard);
    window->resize(size);
    window->show();
    return page;
  }
  static kit::ListConfig config() {
    kit::ListConfig s;
    s.path = kPath;
    s.texts = {QStringLiteral("أصناف"), QStringLiteral("لا توجد أصناف"), QStringLiteral("فشل تحميل الأصناف"),
               QStringLiteral("رفض الخادم")};
    return s;
  }
  bool settled(kit::RemoteList* list) {
    return testutil::waitUntil([&] { return !list->loading() && !list->loadingMore(); });
  }

 private Q_SLOTS:
  void init() { server = testutil::freshServer(); }
  void cleanup() {
    window.reset();
    server.reset();
  }

  void overtakenSearchAnswerIsDropped() {
    kit::ListConfig s = config();
    s.search = kit::Search::EveryKey;
    kit::RemoteList list(s);
    server->defer("GET", kPath);
    list.setSearchTerm(QStringLiteral("ح"));
    list.setSearchTerm(QStringLiteral(" حل "));
    QVERIFY(server->waitFor("GET", kPath, 2));
    QCOMPARE(server->requests().at(0).query.queryItemValue("q"), QStringLiteral("ح"));
    QCOMPARE(server->requests().at(1).query.queryItemValue("q"), QStringLiteral("حل"));
    server->release(ScriptedAnswer::json({{"status", true}, {"data", {{{"name", "قديم"}}}}}));
    QVERIFY(testutil::onlyHeldOut(*server));
    QVERIFY(list.loading());
    QVERIFY(list.rows().empty());
    server->release(ScriptedAnswer::json({{"status", true}, {"data", {{{"name", "حليب"}}}}}));
    QVERIFY(settled(&list));
    QCOMPARE(names(list), QStringList{"حليب"});
  }

  void searchModes() {
    server->onJson("GET", kPath, {{"status", true}, {"data", {{{"name", "حليب"}}, {{"name", "خبز"}}}}});
    {
      // After a pause: one request with the last term.
      kit::ListConfig s = config();
      s.search = kit::Search::AfterPause;
      s.pauseMs = 350;
      s.searchKey = QStringLiteral("search");
      kit::RemoteList list(s);
      QElapsedTimer typed;
      typed.start();
      for (const char* t : {"خ", "خب", "خبز"}) list.setSearchTerm(QString::fromUtf8(t));
      QVERIFY(server->waitFor("GET", kPath, 1));
      // Not before the pause: a slow machine only makes it later (a coarse timer may be 5 % early).
      QVERIFY2(typed.elapsed() >= s.pauseMs * 95 / 100, qPrintable(QString::number(typed.elapsed())));
      testutil::pause(400);  // longer than the typing pause: a second search would have gone
      QVERIFY(testutil::answersHandled());
      QCOMPARE(server->count("GET", kPath), 1);
      QCOMPARE(server->requests().last().rawQuery, QStringLiteral("search=%D8%AE%D8%A8%D8%B2"));
    }
    server->clearRequests();
    {
      // On submit: typing asks nothing.
      kit::ListConfig s = config();
      s.search = kit::Search::OnSubmit;
      kit::RemoteList list(s);
      list.setSearchTerm(QStringLiteral("خبز"));
      QVERIFY(testutil::answersHandled());
      QCOMPARE(server->count("GET", kPath), 0);
      list.submitSearch();
      QVERIFY(server->waitFor("GET", kPath, 1));
    }
    server->clearRequests();
    {
      // Local: filters what was loaded, any case, no request.
      kit::ListConfig s = config();
      s.search = kit::Search::Local;
      kit::RemoteList list(s);
      list.reload();
      QVERIFY(settled(&list));
      list.setSearchTerm(QStringLiteral("خب"));
      QCOMPARE(names(list), QStringList{"خبز"});
      list.setSearchTerm(QStringLiteral("zz"));
      QCOMPARE(list.state(), kit::RemoteList::State::Empty);
      list.setSearchTerm({});
      QCOMPARE(list.count(), 2);
      QCOMPARE(server->count("GET", kPath), 1);
    }
  }

  void envelopePagingAsksAFailedPageAgain() {
    int page2Calls = 0;
    server->onHandler("GET", kPath, [&](const RecordedRequest& r) {
      const int page = pageAsked(r);
      if (page == 2 && ++page2Calls == 1) return ScriptedAnswer::json({{"message", "down"}}, 500);
      return ScriptedAnswer::json(envelopePage(page, 3, 20));
    });
    kit::ListConfig s = config();
    s.paging = kit::Paging::Envelope;
    s.query = [] { return QueryItems{{QStringLiteral("status"), QStringLiteral("active")}}; };
    kit::ListPage* page = openPage(std::move(s), {500, 500});
    kit::RemoteList* list = page->list();
    // The machine stalls as rows arrive, past any delay a check of whether they fill the view
    // might wait: the check waits for the view laid out, so rows that fill it ask nothing more.
    const auto stall = [] { QThread::msleep(150); };
    connect(list, &kit::RemoteList::rowsReset, page, stall);
    connect(list, &kit::RemoteList::rowsAppended, page, stall);
    page->reload();
    QVERIFY(settled(list));
    QCoreApplication::sendPostedEvents();
    QVERIFY(!list->loadingMore());
    QCOMPARE(server->requests().first().rawQuery, QStringLiteral("page=1&status=active"));
    QCOMPARE(list->count(), 20);

    auto scrollToEnd = [&] {
      QCoreApplication::processEvents();
      QScrollBar* bar = page->scrollArea()->verticalScrollBar();
      bar->setValue(bar->maximum());
    };
    scrollToEnd();
    QVERIFY(server->waitFor("GET", kPath, 2));
    QVERIFY(settled(list));
    QCOMPARE(list->count(), 20);
    QCOMPARE(list->nextPage(), 2);
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحميل الأصناف"});
    // Not asked again however the layout settles after the failure, nor by scrolling: by the
    // retry at the end of the rows.
    testutil::settleLayouts();
    page->scrollArea()->verticalScrollBar()->setValue(0);
    scrollToEnd();
    QVERIFY(!list->loadingMore());
    QCOMPARE(server->count("GET", kPath), 2);
    QVERIFY(page->moreRetryButton()->isVisible());
    testutil::click(page->moreRetryButton());
    QVERIFY(server->waitFor("GET", kPath, 3));
    QVERIFY(settled(list));
    QCOMPARE(pageAsked(server->requests().at(2)), 2);
    QCOMPARE(list->count(), 40);
    QStringList built;  // appended, not built twice
    for (QLabel* card : page->findChildren<QLabel*>("rowCard")) built << card->text();
    QCOMPARE(QSet<QString>(built.cbegin(), built.cend()).size(), built.size());
    QCoreApplication::sendPostedEvents();
    QVERIFY(!list->loadingMore());

    scrollToEnd();
    QVERIFY(server->waitFor("GET", kPath, 4));
    QVERIFY(settled(list));
    QCOMPARE(list->count(), 60);
    QVERIFY(!list->hasMore());
    scrollToEnd();
    QVERIFY(!list->loadingMore());
    QCOMPARE(server->count("GET", kPath), 4);
  }

  void rowsShorterThanTheViewportAskForTheNextPage() {
    // Nothing to scroll, so no scroll can ask for page 2: the list asks once the rows are laid out
    // in a view on screen, not while the view is hidden.
    server->onHandler("GET", kPath, [](const RecordedRequest& r) { return ScriptedAnswer::json(envelopePage(pageAsked(r), 2, 3)); });
    kit::ListConfig s = config();
    s.paging = kit::Paging::Envelope;
    kit::ListPage* page = openPage(std::move(s), {500, 700});
    kit::RemoteList* list = page->list();
    window->hide();
    page->reload();
    QVERIFY(settled(list));
    QCoreApplication::sendPostedEvents();
    QVERIFY(!list->loadingMore());
    QCOMPARE(server->count("GET", kPath), 1);
    window->show();
    QVERIFY(server->waitFor("GET", kPath, 2));
    QVERIFY(settled(list));
    QCOMPARE(list->count(), 6);
    QCoreApplication::sendPostedEvents();
    QVERIFY(!list->loadingMore());  // the last page: nothing more is asked
    QCOMPARE(server->count("GET", kPath), 2);
  }

  void paginatorStopsAtFirstEmptyPageAndRefreshStartsOver() {
    server->onHandler("GET", kPath, [](const RecordedRequest& r) {
      const int page = pageAsked(r);
      return ScriptedAnswer::json({{"status", true}, {"data", {{"data", page <= 2 ? rowsNamed(page * 10, 2) : Json::array()}}}});
    });
    kit::ListConfig s = config();
    s.paging = kit::Paging::Paginator;
    kit::ListPage* page = openPage(std::move(s));
    page->setMoreButton(true);
    kit::RemoteList* list = page->list();
    page->reload();
    QVERIFY(settled(list));
    for (int expected : {4, 4}) {
      QAbstractButton* more = page->moreButton();
      QVERIFY(more->isVisible());
      testutil::click(more);
      QVERIFY(settled(list));
      QCOMPARE(list->count(), expected);
    }
    QVERIFY(!list->hasMore());
    QVERIFY(!page->moreButton()->isVisible());
    testutil::click(page->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(settled(list));
    QCOMPARE(pageAsked(server->requests().last()), 1);
    QCOMPARE(list->count(), 2);
    QVERIFY(list->hasMore());
  }

  void reloadDuringPagingDropsTheFurtherPage() {
    server->onHandler("GET", kPath, [](const RecordedRequest& r) { return ScriptedAnswer::json(envelopePage(pageAsked(r), 5, 3)); });
    kit::ListConfig s = config();
    s.paging = kit::Paging::Envelope;
    kit::RemoteList list(s);
    list.reload();
    QVERIFY(settled(&list));
    server->defer("GET", kPath);
    list.loadMore();
    QVERIFY(server->waitFor("GET", kPath, 2));
    list.reload();
    QVERIFY(server->waitFor("GET", kPath, 3));
    server->release(ScriptedAnswer::json(envelopePage(2, 5, 3)));  // the overtaken further page
    server->release(ScriptedAnswer::json(envelopePage(1, 5, 3)));
    QVERIFY(settled(&list));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.nextPage(), 2);
  }

  // Rows are a list, or missing; any other shape on the way to them is unreadable.
  void rowReadersRefuseOtherShapes() {
    const kit::RowsReader items = kit::rowsAt({QStringLiteral("data"), QStringLiteral("items")});
    const Json rows = Json::array({Json{{"id", 1}}});
    QCOMPARE(items(Json{{"data", {{"items", rows}}}}), std::optional<Json>(rows));
    QCOMPARE(items(Json{{"data", nullptr}}), std::optional<Json>(Json::array()));
    QCOMPARE(items(Json{{"data", Json::object()}}), std::optional<Json>(Json::array()));
    QVERIFY(!items(Json{{"data", rows}}));                // a level that is a list
    QVERIFY(!items(Json{{"data", "text"}}));              // a level that is a text
    QVERIFY(!items(Json{{"data", {{"items", {{"id", 1}}}}}}));  // rows that are an object
    QVERIFY(!kit::rowsInData()(rows));                    // a bare list where an envelope is read
    QVERIFY(!kit::rowsInDataOrPaginator()(Json{{"data", {{"data", "x"}}}}));
  }

  void states_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("onRefusal");
    QTest::addColumn<bool>("keepRows");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("toasts");
    using S = kit::RemoteList::State;
    QTest::newRow("empty") << 200 << QByteArray(R"({"status":true,"data":[]})") << int(kit::Show::Nothing) << false
                           << int(S::Empty) << "لا توجد أصناف" << QStringList{};
    QTest::newRow("data missing") << 200 << QByteArray(R"({"status":true})") << int(kit::Show::Nothing) << false
                                  << int(S::Empty) << "لا توجد أصناف" << QStringList{};
    // A refusal is a failed load, never "nothing here": the panel shows the server's reason.
    QTest::newRow("refused, cleared silently") << 200 << QByteArray(R"({"status":false,"message":"لا"})")
                                               << int(kit::Show::Nothing) << false << int(S::Failed) << "لا"
                                               << QStringList{};
    QTest::newRow("refused, kept, told") << 200 << QByteArray(R"({"status":false,"message":"ممنوع"})")
                                         << int(kit::Show::Notice) << true << int(S::Rows) << "صنف 1"
                                         << QStringList{"ممنوع"};
    QTest::newRow("refused in the body") << 200 << QByteArray(R"({"status":1})") << int(kit::Show::Body) << false
                                         << int(S::Failed) << "رفض الخادم" << QStringList{};
    QTest::newRow("data not a list") << 200 << QByteArray(R"({"status":true,"data":{"x":1}})") << int(kit::Show::Nothing)
                                     << false << int(S::Failed) << "فشل تحميل الأصناف" << QStringList{};
    // An answer that cannot be read is never an empty list.
    QTest::newRow("HTML with 200") << 200 << QByteArray("<html><body>OK</body></html>") << int(kit::Show::Nothing)
                                   << false << int(S::Failed) << "فشل تحميل الأصناف" << QStringList{};
    QTest::newRow("cut list") << 200 << QByteArray(R"({"status":true,"data":[{"id":1,"name":"صنف 1"},{"id")")
                              << int(kit::Show::Nothing) << false << int(S::Failed) << "فشل تحميل الأصناف" << QStringList{};
    QTest::newRow("server error") << 500 << QByteArray(R"({"message":"x"})") << int(kit::Show::Nothing) << false
                                  << int(S::Failed) << "فشل تحميل الأصناف" << QStringList{};
  }
  void states() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, onRefusal);
    QFETCH(bool, keepRows);
    QFETCH(int, state);
    QFETCH(QString, shown);
    QFETCH(QStringList, toasts);
    answer(*server, "GET", kPath, ScriptedAnswer::json({{"status", true}, {"data", rowsNamed(1, 2)}}));
    kit::ListConfig s = config();
    s.onRefusal = kit::Show(onRefusal);
    s.clearRowsOnRefusal = !keepRows;
    s.onFailure = kit::Show::Body;
    kit::ListPage* page = openPage(std::move(s));
    page->reload();
    QVERIFY(settled(page->list()));
    answer(*server, "GET", kPath, ScriptedAnswer::raw(body, status, "application/json"));
    testutil::click(page->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(server->waitFor("GET", kPath, 2));
    QVERIFY(settled(page->list()));
    QCOMPARE(int(page->list()->state()), state);
    QVERIFY2(testutil::hasText(page, shown), qPrintable(shown));
    QCOMPARE(testutil::toastTexts(), toasts);
    // Rows kept from the same query say that they are not updated.
    QCOMPARE(page->staleShown(), keepRows && state == int(kit::RemoteList::State::Rows));

    if (page->list()->state() == kit::RemoteList::State::Failed) {
      QVERIFY(!testutil::hasText(page, "لا توجد أصناف"));
      answer(*server, "GET", kPath, ScriptedAnswer::json({{"status", true}, {"data", rowsNamed(1, 1)}}));
      testutil::click(testutil::findButton(page, "إعادة المحاولة"));
      QVERIFY(server->waitFor("GET", kPath, 3));
      QVERIFY(settled(page->list()));
      QVERIFY(testutil::hasText(page, "صنف 1"));
    }
  }

  void failedFirstLoadShowsTheFailurePanel_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("server error") << 500 << QByteArray(R"({"message":"x"})") << "فشل تحميل الأصناف";
    QTest::newRow("refused") << 200 << QByteArray(R"({"status":false,"message":"الخدمة متوقفة"})") << "الخدمة متوقفة";
    QTest::newRow("rows not a list") << 200 << QByteArray(R"({"status":true,"data":"x"})") << "فشل تحميل الأصناف";
  }
  void failedFirstLoadShowsTheFailurePanel() {
    // Whatever the screen asks to be told (here nothing), the body shows the failure, and the
    // figures of the list are not shown for it.
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    answer(*server, "GET", kPath, ScriptedAnswer::raw(body, status, "application/json"));
    kit::ListConfig s = config();
    s.onRefusal = s.onFailure = kit::Show::Nothing;
    kit::ListPage* page = openPage(std::move(s));
    auto* total = plainLabel(QStringLiteral("الإجمالي: 0"));
    page->addFigures(total);
    page->reload();
    QVERIFY(server->waitFor("GET", kPath));
    QVERIFY(settled(page->list()));
    QCOMPARE(page->list()->state(), kit::RemoteList::State::Failed);
    QVERIFY2(testutil::hasText(page, shown), qPrintable(shown));
    QVERIFY(!testutil::hasText(page, "لا توجد أصناف"));
    QVERIFY(!total->isVisibleTo(page));
    QVERIFY(testutil::toastTexts().isEmpty());

    answer(*server, "GET", kPath, ScriptedAnswer::json({{"status", true}, {"data", rowsNamed(1, 2)}}));
    testutil::click(testutil::findButton(page, "إعادة المحاولة"));
    QVERIFY(server->waitFor("GET", kPath, 2));
    QVERIFY(settled(page->list()));
    QVERIFY(testutil::hasText(page, "صنف 2"));
    QVERIFY(total->isVisibleTo(page));
  }

  void failedReloadNeverShowsOldRowsAsCurrent() {
    QString status = QStringLiteral("active");
    server->onHandler("GET", kPath, [&](const RecordedRequest& r) {
      if (r.query.queryItemValue("status") == "closed") return ScriptedAnswer::json({{"message", "down"}}, 500);
      return ScriptedAnswer::json({{"status", true}, {"data", rowsNamed(1, 3)}});
    });
    kit::ListConfig s = config();
    s.query = [&status] { return QueryItems{{QStringLiteral("status"), status}}; };
    s.onFailure = kit::Show::Notice;
    kit::ListPage* page = openPage(std::move(s));
    auto* total = plainLabel(QStringLiteral("الإجمالي: 3"));
    page->addFigures(total);
    page->reload();
    QVERIFY(settled(page->list()));
    QVERIFY(testutil::hasText(page, "صنف 3"));

    // Another filter that fails: the rows and the figure of the first filter do not stand for it.
    status = QStringLiteral("closed");
    page->reload();
    QVERIFY(server->waitFor("GET", kPath, 2));
    QVERIFY(settled(page->list()));
    QCOMPARE(page->list()->state(), kit::RemoteList::State::Failed);
    QVERIFY(!testutil::hasText(page, "صنف 3"));
    QVERIFY(!total->isVisibleTo(page));
    QVERIFY(!page->staleShown());
    QVERIFY(testutil::hasText(page, "فشل تحميل الأصناف"));
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحميل الأصناف"});

    // The same filter again after a failure: the rows stay, marked as not updated.
    status = QStringLiteral("active");
    page->reload();
    QVERIFY(settled(page->list()));
    QVERIFY(!page->staleShown());
    answer(*server, "GET", kPath, ScriptedAnswer::json({{"message", "down"}}, 503));
    testutil::click(page->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(server->waitFor("GET", kPath, 4));
    QVERIFY(settled(page->list()));
    QCOMPARE(page->list()->state(), kit::RemoteList::State::Rows);
    QVERIFY(page->list()->stale());
    QVERIFY(page->staleShown());
    QVERIFY(testutil::hasText(page, "البيانات المعروضة غير محدّثة"));
    QVERIFY(testutil::hasText(page, "صنف 3"));
    QVERIFY(total->isVisibleTo(page));  // the figure belongs to the rows kept, and is marked with them

    answer(*server, "GET", kPath, ScriptedAnswer::json({{"status", true}, {"data", rowsNamed(7, 1)}}));
    testutil::click(page->findChild<QAbstractButton*>("staleRetry"));
    QVERIFY(server->waitFor("GET", kPath, 5));
    QVERIFY(settled(page->list()));
    QVERIFY(testutil::hasText(page, "صنف 7"));
    QVERIFY(!page->staleShown());
  }

  void pushedScreenReportingAChangeReloadsTheList() {
    server->onJson("GET", kPath, {{"status", true}, {"data", rowsNamed(1, 2)}});
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* nav = new Navigator(window.get());
    layout->addWidget(nav);
    auto* page = new kit::ListPage(config());
    page->setCard(nameCard);
    nav->replaceAll(page);
    window->resize(500, 600);
    window->show();
    page->reload();
    QVERIFY(settled(page->list()));
    QCOMPARE(server->count("GET", kPath), 1);

    // Opened and closed without a change: nothing is asked again.
    auto* details = new QWidget;
    page->open(details);
    QCOMPARE(nav->top(), details);
    Navigator::closeScreen(details);
    QVERIFY(testutil::waitUntil([&] { return nav->top() == page; }));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(server->count("GET", kPath), 1);

    // A screen that changed a record says so; its back arrow closes it with that result.
    auto* edited = new QWidget;
    auto* inner = new QWidget(edited);
    page->open(edited);
    Navigator::setResult(inner, true);
    Navigator::closeScreen(edited);
    QVERIFY(server->waitFor("GET", kPath, 2));
    QVERIFY(settled(page->list()));
  }

  void closedPageIgnoresItsAnswer() {
    server->defer("GET", kPath);
    QPointer<kit::ListPage> page = openPage(config());
    page->reload();
    QVERIFY(server->waitFor("GET", kPath));
    const qsizetype closedAt = server->requests().size();
    window.reset();  // the screen closes while its answer is held back
    QVERIFY(testutil::waitUntil([&] { return !page; }));
    server->release(ScriptedAnswer::json({{"status", true}, {"data", rowsNamed(1, 3)}}));
    QVERIFY(testutil::answersHandled(*server));
    QCOMPARE(server->writesFrom(closedAt), QStringList());
  }

  void modelBodyAppendsRows() {
    server->onHandler("GET", kPath, [](const RecordedRequest& r) { return ScriptedAnswer::json(envelopePage(pageAsked(r), 2, 50)); });
    kit::ListConfig s = config();
    s.paging = kit::Paging::Envelope;
    kit::ListPage* page = openPage(std::move(s), {500, 400});
    QStringList clicked;
    page->setDelegate(new kit::RowDelegate(
        48, [](QPainter* p, const QRect& r, const Json& row, bool) { p->drawText(r, json::text(json::at(row, "name"))); },
        [&](const Json& row, int, const QPoint&, const QRect&) { clicked << json::text(json::at(row, "name")); }));
    page->reload();
    QVERIFY(settled(page->list()));
    QCOMPARE(page->view()->model()->rowCount(), 50);
    page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
    QVERIFY(server->waitFor("GET", kPath, 2));
    QVERIFY(settled(page->list()));
    QCOMPARE(page->view()->model()->rowCount(), 100);
    page->view()->scrollToTop();
    QCoreApplication::processEvents();
    const QRect first = page->view()->visualRect(page->view()->model()->index(0, 0));
    QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(clicked, QStringList{"صنف 1"});
  }

  // Rows of a new filter or search open at the top; a refresh, a further page and a changed row
  // keep the place.
  void newFilterOrSearchStartsAtTheTop_data() {
    QTest::addColumn<bool>("delegate");
    QTest::newRow("cards") << false;
    QTest::newRow("painted rows") << true;
  }
  void newFilterOrSearchStartsAtTheTop() {
    QFETCH(bool, delegate);
    server->onHandler("GET", kPath, [](const RecordedRequest& r) { return ScriptedAnswer::json(envelopePage(pageAsked(r), 3, 30)); });
    auto low = std::make_shared<bool>(false);
    kit::ListConfig s = config();
    s.paging = kit::Paging::Envelope;
    s.search = kit::Search::EveryKey;
    s.query = [low] { return *low ? QueryItems{{QStringLiteral("alert_qty"), QStringLiteral("1")}} : QueryItems{}; };
    kit::ListPage* page = openPage(std::move(s), {500, 500});
    if (delegate)
      page->setDelegate(new kit::RowDelegate(
          60, [](QPainter* p, const QRect& r, const Json& row, bool) { p->drawText(r, json::text(json::at(row, "name"))); }, {}));
    kit::RemoteList* list = page->list();
    page->reload();
    QVERIFY(settled(list));
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 1000);
    const int middle = bar->maximum() / 2;
    bar->setValue(middle);

    testutil::click(page->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(server->waitFor("GET", kPath, 2));
    QVERIFY(settled(list));
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), middle);

    list->setRow(3, rowsNamed(99, 1)[0]);
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), middle);

    bar->setValue(bar->maximum());  // the next page joins the end
    QVERIFY(server->waitFor("GET", kPath, 3));
    QVERIFY(settled(list));
    QCOMPARE(list->count(), 60);
    QVERIFY(bar->value() > middle);

    *low = true;  // a filter switched on
    page->reload();
    QVERIFY(settled(list));
    QCOMPARE(server->requests().last().query.queryItemValue(QStringLiteral("alert_qty")), QStringLiteral("1"));
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 0);

    bar->setValue(middle);
    list->setSearchTerm(QStringLiteral("صنف"));
    QVERIFY(server->waitFor("GET", kPath, 5));
    QVERIFY(settled(list));
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 0);
  }

  void pullPastTheTopRefreshes() {
    server->onJson("GET", kPath, {{"status", true}, {"data", rowsNamed(1, 30)}});
    kit::ListPage* page = openPage(config(), {500, 500});
    page->reload();
    QVERIFY(settled(page->list()));
    QCOMPARE(server->count("GET", kPath), 1);
    server->defer("GET", kPath);

    // The finger is fed to the viewport's own scroller with fixed time stamps, so the drag
    // does not depend on how fast a loaded machine delivers events.
    QScroller* scroller = QScroller::scroller(page->scrollArea()->viewport());
    const QPointF start(page->scrollArea()->viewport()->width() / 2.0, 40);
    qint64 t = 1000;
    scroller->handleInput(QScroller::InputPress, start, t);
    QCOMPARE(scroller->state(), QScroller::Pressed);
    for (int dy = 10; dy <= 260; dy += 10) scroller->handleInput(QScroller::InputMove, start + QPointF(0, dy), t += 16);
    // Held down past the top until the list shows it will refresh, as a user waits for the
    // indicator (the scroller moves the content on its own timer, late on a loaded machine).
    QVERIFY(testutil::waitUntil([&] { return page->findChild<QWidget*>("pullIndicator")->isVisible(); }));
    scroller->handleInput(QScroller::InputRelease, start + QPointF(0, 260), t += 16);
    QVERIFY(server->waitFor("GET", kPath, 2));
    QVERIFY(page->pulling());
    QVERIFY(page->findChild<QWidget*>("pullIndicator")->isVisible());
    QVERIFY(testutil::hasText(page, "صنف 1"));  // the rows stay in view under the indicator
    server->release(ScriptedAnswer::json({{"status", true}, {"data", rowsNamed(100, 2)}}));
    QVERIFY(testutil::waitUntil([&] { return !page->pulling(); }));
    QVERIFY(!page->findChild<QWidget*>("pullIndicator")->isVisible());
    QVERIFY(testutil::hasText(page, "صنف 100"));
  }
};

class KitActionsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  std::unique_ptr<QWidget> owner;

 private Q_SLOTS:
  void init() {
    server = testutil::freshServer();
    owner = std::make_unique<QWidget>();
    owner->show();
  }
  void cleanup() {
    owner.reset();
    server.reset();
  }

  void idRule_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("path");
    QTest::newRow("integer") << QByteArray(R"({"id":7})") << "/v1/x/7";
    QTest::newRow("integer text") << QByteArray(R"({"id":"12"})") << "/v1/x/12";
    QTest::newRow("whole real") << QByteArray(R"({"id":8.0})") << "/v1/x/8";
    QTest::newRow("bare id") << QByteArray("9") << "/v1/x/9";
    QTest::newRow("missing") << QByteArray(R"({"name":"a"})") << QString();
    QTest::newRow("zero") << QByteArray(R"({"id":0})") << QString();
    QTest::newRow("negative") << QByteArray(R"({"id":-3})") << QString();
    QTest::newRow("fraction") << QByteArray(R"({"id":12.5})") << QString();
    QTest::newRow("fraction text") << QByteArray(R"({"id":"12.5"})") << QString();
    QTest::newRow("letters") << QByteArray(R"({"id":"abc"})") << QString();
    QTest::newRow("list") << QByteArray(R"({"id":[1]})") << QString();
    QTest::newRow("null") << QByteArray(R"({"id":null})") << QString();
  }
  void idRule() {
    QFETCH(QByteArray, record);
    QFETCH(QString, path);
    QCOMPARE(kit::recordPath(QStringLiteral("/v1/x"), json::parse(record)).value_or(QString()), path);
  }

  void notices_data() {
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("rule");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("toast");
    const int s1 = int(kit::Success::StatusTrue), any = int(kit::Success::NotFalse);
    QTest::newRow("true") << 200 << QByteArray(R"({"status":true})") << s1 << true << "تم";
    QTest::newRow("2xx false with message") << 200 << QByteArray(R"({"status":false,"message":"مستخدم"})") << s1 << false << "مستخدم";
    QTest::newRow("2xx false, blank message") << 201 << QByteArray(R"({"status":false,"message":" "})") << any << false << "رُفض";
    QTest::newRow("no status, strict") << 200 << QByteArray(R"({})") << s1 << false << "رُفض";
    QTest::newRow("no status, lenient") << 200 << QByteArray(R"({})") << any << true << "تم";
    QTest::newRow("1 under the lenient rule") << 200 << QByteArray(R"({"status":1})") << any << true << "تم";
    QTest::newRow("refused with a reason") << 422 << QByteArray(R"({"status":false,"message":"x"})") << any << false << "x";
    QTest::newRow("refused, first of errors") << 422 << QByteArray(R"({"message":"m","errors":{"a":["أ"]}})") << any << false << "أ";
    QTest::newRow("server error") << 500 << QByteArray(R"({"status":false,"message":"x"})") << any << false << "خطأ";
    // An answer that cannot be read never passes for success, whatever the screen's rule: the
    // write may have been done, so its outcome is unknown.
    QTest::newRow("not json") << 200 << QByteArray("<html>") << any << false << kit::unknown::changeNote();
    QTest::newRow("cut json") << 200 << QByteArray(R"({"status":tr)") << any << false << kit::unknown::changeNote();
  }
  void notices() {
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, answer);
    QFETCH(int, rule);
    QFETCH(bool, ok);
    QFETCH(QString, toast);
    server->on("POST", "/v1/x/4/status", ScriptedAnswer::raw(answer, httpStatus, "application/json"));
    kit::ActTexts texts{QStringLiteral("تم"), QStringLiteral("رُفض"), QStringLiteral("خطأ")};
    texts.success = kit::Success(rule);
    auto task = kit::act(owner.get(), kit::recordRequest("POST", "/v1/x", Json{{"id", 4}}, Json{{"status", 1}}, "/status"), texts,
                         kit::Reread::nothingShown());
    bool done = false, result = false;
    QCoro::connect(std::move(task), owner.get(), [&](const kit::ActResult& r) {
      done = true;
      result = r.ok;
    });
    QVERIFY(testutil::waitUntil([&] { return done; }));
    QCOMPARE(result, ok);
    QCOMPARE(testutil::toastTexts(), QStringList{toast});
    QCOMPARE(testutil::toastKinds(), QList<bool>{ok});
  }

  void recordWithoutIdSendsNothing() {
    bool done = false;
    QCoro::connect(kit::act(owner.get(), kit::recordRequest("DELETE", "/v1/x", Json{{"id", 0}}),
                            {QStringLiteral("تم"), QStringLiteral("رُفض"), QStringLiteral("فشل الحذف")}, kit::Reread::nothingShown()),
                   owner.get(), [&](const kit::ActResult&) { done = true; });
    QVERIFY(testutil::waitUntil([&] { return done; }));
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل الحذف"});
    QVERIFY(server->requests().isEmpty());
  }

  void askUsesTheScreensTexts() {
    bool done = false, yes = true;
    QCoro::connect(kit::ask(owner.get(), {QStringLiteral("حذف الوحدة؟"), QStringLiteral("تأكيد الحذف"), QStringLiteral("حذف")}),
                   owner.get(), [&](bool r) {
                     done = true;
                     yes = r;
                   });
    QDialog* dialog = nullptr;
    QVERIFY(testutil::waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "confirmDialog" && w->isVisible()) dialog = qobject_cast<QDialog*>(w);
      return dialog != nullptr;
    }));
    QVERIFY(testutil::hasText(dialog, "تأكيد الحذف") && testutil::hasText(dialog, "حذف الوحدة؟"));
    QVERIFY(testutil::findButton(dialog, "إلغاء"));
    dialog->reject();  // dismissed: no
    QVERIFY(testutil::waitUntil([&] { return done; }));
    QVERIFY(!yes);
  }
};

class KitFormTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;

 private Q_SLOTS:
  void init() { server = testutil::freshServer(); }
  void cleanup() { server.reset(); }

  void saveWaitsForTheRecordAndKeepsTypedTextOnRefusal() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* nav = new Navigator;
    layout->addWidget(nav);
    auto* opener = new QWidget;
    nav->replaceAll(opener);
    window.resize(700, 600);
    window.show();

    server->defer("GET", "/v1/test/record/5");
    auto* form = new RecordForm(kit::FormHost::Shown::Page);
    bool closed = false, saved = false;
    QCoro::connect(kit::openForm(opener, form), opener, [&](bool r) {
      closed = true;
      saved = r;
    });
    QVERIFY(server->waitFor("GET", "/v1/test/record/5"));
    QVERIFY(!form->saveButton()->isEnabled());
    testutil::click(form->saveButton());
    QCOMPARE(server->count("PUT", "/v1/test/record/5"), 0);

    // A failed load offers a retry; the save stays disabled.
    server->release(ScriptedAnswer::raw("down", 503));
    QVERIFY(testutil::waitUntil([&] { return testutil::findButton(form, "إعادة المحاولة") != nullptr; }));
    QVERIFY(!form->loaded());
    server->clearScripts();
    server->onJson("GET", "/v1/test/record/5", {{"status", true}, {"data", {{"id", 5}, {"name", "قديم"}}}});
    // The list the record belongs to, read just before a save goes.
    server->onJson("GET", "/v1/test/record", {{"status", true}, {"data", Json::array({{{"id", 5}, {"name", "قديم"}}})}});
    testutil::click(testutil::findButton(form, "إعادة المحاولة"));
    QVERIFY(testutil::waitUntil([&] { return form->loaded(); }));
    QVERIFY(form->saveButton()->isEnabled());
    QCOMPARE(form->name()->text(), QStringLiteral("قديم"));

    // A refusal shows the first of `errors` and keeps what was typed; a second press while
    // saving sends nothing more.
    form->name()->setText(QStringLiteral("  جديد "));
    server->defer("PUT", "/v1/test/record/5");
    testutil::click(form->saveButton());
    QVERIFY(server->waitFor("PUT", "/v1/test/record/5"));
    QVERIFY(form->saving());
    form->save();
    QVERIFY(testutil::onlyHeldOut(*server));
    QCOMPARE(server->count("PUT", "/v1/test/record/5"), 1);
    server->release(ScriptedAnswer::json({{"status", false}, {"errors", {{"name", {"الاسم مستخدم", "ثانية"}}, {"code", {"x"}}}}}));
    QVERIFY(testutil::waitUntil([&] { return !form->saving(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"الاسم مستخدم"});
    QCOMPARE(form->name()->text(), QStringLiteral("  جديد "));
    QCOMPARE(nav->top(), form);
    QVERIFY(!closed);

    // A network failure keeps it too.
    server->clearScripts();  // ends the deferral
    server->onJson("GET", "/v1/test/record/5", {{"status", true}, {"data", {{"id", 5}, {"name", "قديم"}}}});
    server->onJson("GET", "/v1/test/record", {{"status", true}, {"data", Json::array({{{"id", 5}, {"name", "قديم"}}})}});
    answer(*server, "PUT", "/v1/test/record/5", ScriptedAnswer::raw("bad gateway", 502));
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().size() == 2; }));
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("خطأ أثناء الحفظ"));
    QCOMPARE(form->name()->text(), QStringLiteral("  جديد "));

    answer(*server, "PUT", "/v1/test/record/5", ScriptedAnswer::json({{"status", true}, {"message", "تم التعديل"}}));
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return closed; }));
    QVERIFY(saved);
    QCOMPARE(server->requestsTo("PUT", "/v1/test/record/5").last().body, QByteArray(R"({"name":"جديد"})"));
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("تم التعديل"));
    QCOMPARE(nav->top(), opener);
  }

  // A write that does not succeed shows why, as the server says it: the first of `errors`, else
  // `message`, else `error`, for a refusal and for a 4xx answer; a 5xx answer or one that cannot
  // be read shows the screen's text. Everything typed stays.
  void failedSaveShowsTheServersReason_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("marked");  // the field marked with the toast's text, -1 for none
    QTest::newRow("422 with errors") << 422
                                     << QByteArray(R"({"message":"The given data was invalid.","errors":{"f10":["الاسم مستخدم","x"],"other":["y"]}})")
                                     << "الاسم مستخدم" << 10;
    QTest::newRow("422 with a message") << 422 << QByteArray(R"({"message":"لا يمكن الحفظ الآن"})") << "لا يمكن الحفظ الآن" << -1;
    QTest::newRow("403 with an error") << 403 << QByteArray(R"({"error":"غير مسموح"})") << "غير مسموح" << -1;
    QTest::newRow("422 naming no field here") << 422 << QByteArray(R"({"errors":{"other":"القيمة خاطئة"}})") << "القيمة خاطئة" << -1;
    QTest::newRow("refusal with errors") << 200 << QByteArray(R"({"status":false,"message":"فشل","errors":{"f11":["مكرر"]}})")
                                         << "مكرر" << 11;
    QTest::newRow("refusal without a reason") << 200 << QByteArray(R"({"status":false})") << "فشل الحفظ" << -1;
    QTest::newRow("500 keeps the screen's text") << 500 << QByteArray(R"({"message":"SQLSTATE[23000]"})") << "خطأ أثناء الحفظ" << -1;
    // A success answer that cannot be read may have stored the record: its outcome is unknown.
    QTest::newRow("HTML with 200") << 200 << QByteArray("<html><body>OK</body></html>") << kit::unknown::changeNote() << -1;
    QTest::newRow("cut JSON") << 200 << QByteArray("{\"status\":true,\"data\":{\"id") << kit::unknown::changeNote() << -1;
  }
  void failedSaveShowsTheServersReason() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, toast);
    QFETCH(int, marked);
    // A short time-out: a save whose outcome is unknown is decided a few seconds after it went.
    ApiClient::setTimeouts(1500);
    for (const auto shown : {kit::FormHost::Shown::Page, kit::FormHost::Shown::Sheet}) {
      testutil::clearToasts();
      failedSaveIn(shown, status, body, toast, marked);
      if (QTest::currentTestFailed()) break;
    }
    ApiClient::setTimeouts(0);
  }
  void failedSaveIn(kit::FormHost::Shown shown, int status, const QByteArray& body, const QString& toast, int marked) {
    Navigator nav;
    auto* opener = testutil::showPage(nav, {480, 360}, new QWidget);
    auto* form = new TallForm(shown);
    bool closed = false;
    QCoro::connect(kit::openForm(opener, form), opener, [&](bool) { closed = true; });
    QVERIFY(testutil::waitUntil([&] { return form->loaded() && form->isVisible(); }));
    // A page scrolls inside the form, a sheet around it.
    QScrollArea* area = form->findChild<QScrollArea*>();
    for (QWidget* p = form->parentWidget(); !area && p; p = p->parentWidget()) area = qobject_cast<QScrollArea*>(p);
    QVERIFY(area);
    // The user is at the end of the form, in its last field.
    QScrollBar* bar = area->verticalScrollBar();
    QVERIFY(testutil::waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    form->field(11)->edit()->setFocus();
    form->field(11)->setText(QStringLiteral("ما كُتب"));
    const int before = bar->value();

    // The create reads its list before it goes (nothing like it there yet).
    testutil::setAnswer(*server, "GET", "/v1/test/tall", testutil::ok(Json::array()));
    answer(*server, "POST", "/v1/test/tall", ScriptedAnswer::raw(body, status, "application/json"));
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty() && !form->saving(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{toast});
    QVERIFY(!closed);
    // The notice keeps clear of the save button, back in place of its spinner.
    QWidget* bubble = nav.findChild<QWidget*>(QStringLiteral("toast"));
    QVERIFY(bubble && bubble->isVisible());
    const QRect notice(bubble->mapTo(&nav, QPoint()), bubble->size());
    QAbstractButton* save = form->saveButton();
    QVERIFY(save->isVisible());
    const QRect saveAt(save->mapTo(&nav, QPoint()), save->size());
    QVERIFY2(!notice.intersects(saveAt), qPrintable(QStringLiteral("notice at y %1-%2, save at y %3-%4")
                                                       .arg(notice.top()).arg(notice.bottom())
                                                       .arg(saveAt.top()).arg(saveAt.bottom())));
    QCOMPARE(form->field(11)->text(), QStringLiteral("ما كُتب"));
    for (int i = 0; i < 12; ++i) QCOMPARE(form->field(i)->error(), i == marked ? toast : QString());
    if (marked >= 0) {
      // The form shows the field the server named, with the focus in it.
      LabeledField* field = form->field(marked);
      const QRect shown(field->mapTo(area->viewport(), QPoint(0, 0)), field->size());
      QVERIFY(area->viewport()->rect().contains(shown));
      QCOMPARE(QApplication::focusWidget(), field->edit());
    } else if (form->outcomeUnknown()) {
      // A success answer that cannot be read may have stored the record: the note that says so
      // is in view, with the way to check and the way to send again.
      auto* note = form->findChild<QWidget*>(QStringLiteral("unknownOutcomeNote"));
      QVERIFY(note && note->isVisible());
      const QRect noteAt(note->mapToGlobal(QPoint(0, 0)), note->size());
      const QRect viewAt(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
      const QRect formAt(form->mapToGlobal(QPoint(0, 0)), form->size());
      QVERIFY(viewAt.intersects(noteAt) || (!area->isAncestorOf(note) && formAt.contains(noteAt)));
    } else {
      // It stays where the user was, the focus where it was when the save went (the button).
      QCOMPARE(bar->value(), before);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->saveButton()));
    }

    // The next save starts without the server's marks; its success closes the form. A success
    // answer that cannot be read may have stored the record: sent again, that save waits until a
    // read past its bound finds it not stored, and goes then, the same.
    answer(*server, "POST", "/v1/test/tall", ScriptedAnswer::json({{"status", true}}));
    const bool unknown = form->outcomeUnknown();
    testutil::click(form->saveButton());
    if (unknown) QVERIFY(testutil::waitEarlierWritePanel());
    QVERIFY(testutil::waitUntil([&] { return closed; }));
    QVERIFY(!testutil::visibleConfirm());
    const auto posts = server->requestsTo("POST", "/v1/test/tall");
    QCOMPARE(posts.last().body, posts[posts.size() - 2].body);
  }

  void pageAndSheetGoneUnansweredResumeTheirOpener() {
    // An opener awaiting a page or a sheet whose window goes away resumes with no result, so its
    // coroutine is not stranded (and its frame not leaked).
    auto* nav = new Navigator;
    auto* host = new QWidget;
    host->resize(400, 600);
    bool pageDone = false, sheetDone = false;
    QVariant pageResult = 1, sheetResult = 1;
    auto awaitPage = [](Navigator* n, bool* done, QVariant* out) -> QCoro::Task<> {
      QCoro::Task<QVariant> page = n->push(new QWidget);
      *out = co_await page;
      *done = true;
    };
    auto awaitSheet = [](BottomSheet* sheet, bool* done, QVariant* out) -> QCoro::Task<> {
      QCoro::Task<QVariant> closed = sheet->exec();
      *out = co_await closed;
      *done = true;
    };
    awaitPage(nav, &pageDone, &pageResult);
    awaitSheet(new BottomSheet(host, new QWidget), &sheetDone, &sheetResult);
    delete nav;
    delete host;
    QVERIFY(testutil::waitUntil([&] { return pageDone && sheetDone; }));
    QVERIFY(!pageResult.isValid());
    QVERIFY(!sheetResult.isValid());
  }

  void dialogsGoneUnansweredResumeTheirOpener() {
    // The same for a confirmation dialog and a form shown as a dialog, both over a window that
    // goes away before either is answered.
    server->onJson("GET", "/v1/test/record/5", {{"status", true}, {"data", {{"id", 5}, {"name", "أ"}}}});
    auto* window = new QWidget;
    window->resize(700, 600);
    window->show();
    bool askDone = false, formDone = false;
    std::optional<bool> asked = true;
    bool saved = true;
    auto awaitAsk = [](QWidget* w, bool* done, std::optional<bool>* out) -> QCoro::Task<> {
      QCoro::Task<std::optional<bool>> ask = showConfirmDialog(w, QStringLiteral("حذف"), QStringLiteral("متأكد؟"));
      *out = co_await ask;
      *done = true;
    };
    auto awaitForm = [](QWidget* w, bool* done, bool* out) -> QCoro::Task<> {
      QCoro::Task<bool> form = kit::openForm(w, new RecordForm(kit::FormHost::Shown::Dialog));
      *out = co_await form;
      *done = true;
    };
    awaitAsk(window, &askDone, &asked);
    awaitForm(window, &formDone, &saved);
    QVERIFY(testutil::waitUntil([&] { return window->findChildren<QDialog*>().size() == 1; }));
    delete window;
    QVERIFY(testutil::waitUntil([&] { return askDone && formDone; }));
    QVERIFY(!asked.has_value());
    QVERIFY(!saved);
  }

  void sheetAndDialogCloseWithTheirResult() {
    server->onJson("GET", "/v1/test/record/5", {{"status", true}, {"data", {{"id", 5}, {"name", "أ"}}}});
    server->onJson("GET", "/v1/test/record", {{"status", true}, {"data", Json::array({{{"id", 5}, {"name", "أ"}}})}});
    server->onJson("PUT", "/v1/test/record/5", {{"status", true}});
    QWidget window;
    window.resize(700, 600);
    window.show();
    for (auto shown : {kit::FormHost::Shown::Sheet, kit::FormHost::Shown::Dialog}) {
      auto* form = new RecordForm(shown);
      QPointer<RecordForm> watch(form);
      bool closed = false, saved = true;
      QCoro::connect(kit::openForm(&window, form), &window, [&](bool r) {
        closed = true;
        saved = r;
      });
      QVERIFY(testutil::waitUntil([&] { return form->loaded() && form->isVisible(); }));
      if (shown == kit::FormHost::Shown::Dialog) {
        QVERIFY(form->isWindow());
        testutil::click(form->cancelButton());
        QVERIFY(testutil::waitUntil([&] { return closed; }));
        QVERIFY(!saved);
        QVERIFY(testutil::waitUntil([&] { return watch.isNull(); }));
        continue;
      }
      testutil::click(form->saveButton());
      QVERIFY(testutil::waitUntil([&] { return closed; }));
      QVERIFY(saved);
    }
  }

  // Every way out of a sheet pressed while it saves (its backdrop, Escape) waits for the answer and
  // says that it waits, so the opener learns that the record was saved.
  void sheetWaysOutWaitWhileSaving() {
    server->onJson("GET", "/v1/test/record/5", {{"status", true}, {"data", {{"id", 5}, {"name", "أ"}}}});
    server->onJson("GET", "/v1/test/record", {{"status", true}, {"data", Json::array({{{"id", 5}, {"name", "أ"}}})}});
    server->defer("PUT", "/v1/test/record/5");
    QWidget window;
    window.resize(700, 600);
    window.show();
    auto* form = new RecordForm(kit::FormHost::Shown::Sheet);
    bool closed = false, saved = false;
    QCoro::connect(kit::openForm(&window, form), &window, [&](bool r) {
      closed = true;
      saved = r;
    });
    QVERIFY(testutil::waitUntil([&] { return form->loaded() && form->isVisible(); }));
    BottomSheet* sheet = BottomSheet::of(form);
    QVERIFY(sheet);
    form->name()->setText(QStringLiteral("ب"));  // an untouched save sends nothing
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return server->deferredCount() == 1; }));
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(testutil::waitUntil([&] {
      auto* notice = window.findChild<QLabel*>(QStringLiteral("leaveWaitNotice"));
      return notice && notice->isVisible();
    }));
    QVERIFY(!closed);
    server->release(ScriptedAnswer::json(Json{{"status", true}}));
    QVERIFY(testutil::waitUntil([&] { return closed; }));
    QVERIFY(saved);
    QVERIFY(testutil::waitUntil([&] { return !window.findChild<QLabel*>(QStringLiteral("leaveWaitNotice")); }));
  }

  // A way out waits on a save no longer than the write and the read after it could take: past that
  // it asks instead of waiting on, and "مغادرة" leaves.
  void wayOutStopsWaitingAndAsks() {
    ApiClient::setTimeouts(500);  // the wait's limit: three time-outs, at least 3 s
    QWidget screen;
    screen.resize(500, 400);
    screen.show();
    new LeaveGuard(&screen, kDiscardChangesText, [] { return Held::Saving; });
    bool left = false;
    leaveThen(&screen, [&] { left = true; });
    QVERIFY(testutil::waitUntil([&] { return screen.findChild<QLabel*>(QStringLiteral("leaveWaitNotice")); }));
    QDialog* ask = testutil::waitConfirm(10000);
    QVERIFY(ask && testutil::hasText(ask, kLeaveUnknownText));
    // The wait is over once the question shows: its notice is not left under it.
    QVERIFY(!screen.findChild<QLabel*>(QStringLiteral("leaveWaitNotice")));
    QVERIFY(!left);
    QVERIFY(testutil::answerConfirm(QStringLiteral("مغادرة")));
    QVERIFY(testutil::waitUntil([&] { return left; }));
    ApiClient::setTimeouts(0);
  }

  // Whether a save may store a second record when sent twice: the default every form gets.
  void mayCreateByDefault_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("override");  // "query", "json" or "form": `_method` carried there
    QTest::addColumn<bool>("creates");
    QTest::newRow("POST create") << QByteArray("POST") << "/v1/store/units" << "" << true;
    QTest::newRow("POST credit of a record") << QByteArray("POST") << "/v1/store/wallets/23/credit" << "" << true;
    QTest::newRow("PUT by id") << QByteArray("PUT") << "/v1/store/units/4" << "" << false;
    QTest::newRow("PATCH") << QByteArray("PATCH") << "/v1/store/faqs/4/toggle" << "" << false;
    QTest::newRow("DELETE") << QByteArray("DELETE") << "/v1/store/units/4" << "" << false;
    QTest::newRow("POST to the record itself") << QByteArray("POST") << "/v1/drivers/12" << "" << false;
    QTest::newRow("_method in the query") << QByteArray("POST") << "/v1/store/categories" << "query" << false;
    QTest::newRow("_method in the JSON body") << QByteArray("POST") << "/v1/store/categories" << "json" << false;
    QTest::newRow("_method in the form") << QByteArray("POST") << "/v1/store/categories" << "form" << false;
  }
  void mayCreateByDefault() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, override);
    QFETCH(bool, creates);
    ApiRequest r = kit::request(method, path, Json{{"name", "x"}});
    if (override == "query") r.query.append({QStringLiteral("_method"), QStringLiteral("PUT")});
    if (override == "json") (*r.json)["_method"] = "patch";
    if (override == "form") {
      r.json.reset();
      r.form = MultipartForm().add(QStringLiteral("name"), QStringLiteral("x")).add(QStringLiteral("_method"), QStringLiteral("PUT"));
    }
    QCOMPARE(kit::mayCreate(r), creates);
  }

  // A create whose answer never came stays held as it was sent, with the note, a check and a
  // send-again. Sent again while the first may still arrive, it waits: the panel says so with the
  // seconds left, and stopping sends nothing and keeps the form held as it went. A read that shows
  // the first ends the wait and the form closes as saved with nothing more sent; past the bound a
  // read that does not show it says it was not stored, and exactly one more request goes, the same.
  void unansweredCreateWaitsForTheEarlier_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("lands");  // the first is stored while the second waits
    QTest::newRow("dialog, never stored") << int(kit::FormHost::Shown::Dialog) << false;
    QTest::newRow("sheet, never stored") << int(kit::FormHost::Shown::Sheet) << false;
    QTest::newRow("dialog, stored while waiting") << int(kit::FormHost::Shown::Dialog) << true;
  }
  void unansweredCreateWaitsForTheEarlier() {
    QFETCH(int, shown);
    QFETCH(bool, lands);
    ApiClient::setTimeouts(1500);
    answer(*server, "POST", "/v1/test/records", kitHanging());
    Json rows = Json::array({Json{{"id", 1}, {"name", "غيره"}}});
    testutil::setAnswer(*server, "GET", "/v1/test/records", testutil::ok(rows));
    QWidget window;
    window.resize(700, 600);
    window.show();
    auto* form = new CreateForm(kit::FormHost::Shown(shown));
    QPointer<CreateForm> alive(form);
    bool closed = false, saved = false;
    QCoro::connect(kit::openForm(&window, form), &window, [&](bool r) {
      closed = true;
      saved = r;
    });
    QVERIFY(testutil::waitUntil([&] { return form->loaded() && form->isVisible(); }));
    form->name()->setText(QStringLiteral("مستودع"));
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return form->outcomeUnknown() && !form->saving(); }, 10000));
    QVERIFY(!form->name()->isEnabled());
    QVERIFY(testutil::hasText(form, kit::unknown::note()));
    QVERIFY(form->checkButton()->isVisible());
    QCOMPARE(form->saveButton()->text(), kit::unknown::sendAgain());
    QVERIFY(form->saveButton()->isEnabled());

    // Sent again at once: it waits, says how long, and asks nothing.
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitEarlierWritePanel());
    QVERIFY2(testutil::earlierWriteSeconds() > 0, qPrintable(testutil::earlierWriteText()));
    QVERIFY(!testutil::visibleConfirm());
    QCOMPARE(server->count("POST", "/v1/test/records"), 1);
    // Stopped: nothing more goes, and the form stays as it was sent.
    QVERIFY(testutil::stopWaitingUntilDropped());
    QVERIFY(alive && form->outcomeUnknown() && !closed);
    QCOMPARE(form->name()->text(), QStringLiteral("مستودع"));
    QCOMPARE(form->saveButton()->text(), kit::unknown::sendAgain());
    QCOMPARE(server->count("POST", "/v1/test/records"), 1);

    answer(*server, "POST", "/v1/test/records", ScriptedAnswer::json({{"status", true}}));
    testutil::clearToasts();
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitEarlierWritePanel());
    if (lands) {
      rows.push_back(Json{{"id", 2}, {"name", "مستودع"}});
      testutil::setAnswer(*server, "GET", "/v1/test/records", testutil::ok(rows));
    }
    QVERIFY(testutil::waitUntil([&] { return closed; }, 15000));
    QVERIFY(saved);
    QVERIFY(!testutil::shownEarlierWritePanel());
    QVERIFY(testutil::toastTexts().contains(lands ? kit::unknown::landedNotice() : kit::unknown::earlierNotStored()));
    const auto posts = server->requestsTo("POST", "/v1/test/records");
    QCOMPARE(posts.size(), lands ? 1 : 2);
    QCOMPARE(posts.last().body, posts.first().body);
    QVERIFY(!kit::unknownCreateIn(QStringLiteral("/v1/test/records")));
    ApiClient::setTimeouts(0);
  }

  // A save whose read just before it fails twice sends nothing: a create's read of its list (its
  // proof), an edit's read of the record (what it goes over). The form says so and keeps what was
  // typed, with nothing held; once the server reads, the same save goes, once.
  void saveWhoseReadBeforeFailsSendsNothing_data() {
    QTest::addColumn<bool>("create");
    QTest::newRow("create") << true;
    QTest::newRow("edit") << false;
  }
  void saveWhoseReadBeforeFailsSendsNothing() {
    QFETCH(bool, create);
    const QString list = create ? QStringLiteral("/v1/test/records") : QStringLiteral("/v1/test/record");
    const QString write = create ? list : QStringLiteral("/v1/test/record/5");
    auto failing = std::make_shared<bool>(false);
    server->onHandler("GET", list, [failing, create](const RecordedRequest&) {
      if (*failing) return ScriptedAnswer::json(Json{{"status", false}, {"message", "Server Error"}}, 500);
      return ScriptedAnswer::json(testutil::ok(create ? Json::array() : Json::array({Json{{"id", 5}, {"name", "أ"}}})));
    });
    server->onJson("GET", "/v1/test/record/5", {{"status", true}, {"data", {{"id", 5}, {"name", "أ"}}}});
    answer(*server, create ? "POST" : "PUT", write, ScriptedAnswer::json({{"status", true}}));
    QWidget window;
    window.resize(700, 600);
    window.show();
    kit::FormHost* form = create ? static_cast<kit::FormHost*>(new CreateForm(kit::FormHost::Shown::Dialog))
                                 : static_cast<kit::FormHost*>(new RecordForm(kit::FormHost::Shown::Dialog));
    QPointer<kit::FormHost> alive(form);
    bool closed = false;
    QCoro::connect(kit::openForm(&window, form), &window, [&](bool) { closed = true; });
    QVERIFY(testutil::waitUntil([&] { return form->loaded() && form->isVisible(); }));
    auto* name = form->findChild<LabeledField*>();
    QVERIFY(name);
    name->setText(QStringLiteral("ب"));
    *failing = true;
    const int reads = server->count("GET", list);
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().contains(kit::unknown::readBeforeFailed()) && !form->saving(); }));
    // A create's read of its list is tried once more; an edit's failed search walks no pages.
    QCOMPARE(server->count("GET", list), reads + (create ? 2 : 1));
    QCOMPARE(server->count(create ? "POST" : "PUT", write), 0);
    QVERIFY(alive && !closed && !form->outcomeUnknown());
    QCOMPARE(name->text(), QStringLiteral("ب"));
    QVERIFY(name->isEnabled());

    *failing = false;
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return closed; }));
    QCOMPARE(server->count(create ? "POST" : "PUT", write), 1);
    QCOMPARE(server->requestsTo(create ? "POST" : "PUT", write).last().json(), Json({{"name", "ب"}}));
  }

  // "تحقق" sends nothing: it reads the list the create went to and says only what the read shows.
  // Found, the form closes with true so its opener loads the list again. Not found before the
  // bound, the create may still arrive: the form stays held with what was typed and says when a
  // read can tell. The app's own read at the bound then finds it not stored: the form is the
  // user's again, says so, and never calls it saved; "حفظ" sends it as new, with no wait.
  void checkSaysWhatTheReadShows_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored: closes") << true;
    QTest::newRow("not there: may arrive, then not stored") << false;
  }
  void checkSaysWhatTheReadShows() {
    QFETCH(bool, stored);
    ApiClient::setTimeouts(1500);
    answer(*server, "POST", "/v1/test/records", kitHanging());
    QWidget window;
    window.resize(700, 600);
    window.show();
    auto* form = new CreateForm(kit::FormHost::Shown::Dialog);
    QPointer<CreateForm> alive(form);
    bool closed = false, saved = false;
    QCoro::connect(kit::openForm(&window, form), &window, [&](bool r) {
      closed = true;
      saved = r;
    });
    QVERIFY(testutil::waitUntil([&] { return form->loaded() && form->isVisible(); }));
    // Opened alone, the form reads the list before its create goes: an older record with the same
    // values is no proof that this one landed.
    const Json others = Json::array({Json{{"id", 1}, {"name", "غيره"}}, Json{{"id", 3}, {"name", "سجل"}}});
    testutil::setAnswer(*server, "GET", "/v1/test/records", Json{{"status", true}, {"data", others}});
    form->name()->setText(QStringLiteral("سجل"));
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return form->outcomeUnknown() && !form->saving(); }, 10000));
    Json rows = others;
    if (stored) rows.push_back(Json{{"id", 4}, {"name", "سجل"}});
    testutil::setAnswer(*server, "GET", "/v1/test/records", Json{{"status", true}, {"data", rows}});
    testutil::clearToasts();
    const int reads = server->count("GET", "/v1/test/records");
    testutil::click(form->checkButton());
    auto* note = form->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"));
    QVERIFY(note);
    if (stored) {
      QVERIFY(testutil::waitUntil([&] { return closed; }));
      QVERIFY(saved);
      QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
      QCOMPARE(server->count("POST", "/v1/test/records"), 1);
      ApiClient::setTimeouts(0);
      return;
    }
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", "/v1/test/records") > reads && !form->saving(); }));
    QVERIFY(alive && !closed && form->outcomeUnknown());
    QCOMPARE(form->name()->text(), QStringLiteral("سجل"));
    QVERIFY(note->isVisible());
    QVERIFY2(testutil::mayStillArriveSaid(note->text()), qPrintable(note->text()));
    QVERIFY(!testutil::toastKinds().contains(true));

    // The app's own read at the bound decides it, and the form follows.
    QVERIFY(testutil::waitUntil([&] { return !form->outcomeUnknown(); }, kit::landingBoundMs() + 10000));
    QVERIFY(alive && !closed);
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), kit::unknown::checkNotStored());
    QVERIFY(!form->checkButton()->isVisible());
    QVERIFY(form->name()->isEnabled());
    QVERIFY(form->saveButton()->text() != kit::unknown::sendAgain());
    QVERIFY(!testutil::toastTexts().contains(kit::unknown::landedNotice()));
    QVERIFY(!kit::unknownCreateIn(QStringLiteral("/v1/test/records")));

    answer(*server, "POST", "/v1/test/records", ScriptedAnswer::json({{"status", true}}));
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return closed; }));
    QVERIFY(saved);
    QVERIFY(!testutil::visibleConfirm());
    const auto posts = server->requestsTo("POST", "/v1/test/records");
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts[1].body, posts[0].body);
    ApiClient::setTimeouts(0);
  }

  // An edit by id whose answer never came is held as it went. Saved again, it waits while the
  // first may still arrive. A read that shows the first edit ends the wait: the form closes as
  // saved and nothing more goes. Never stored, past the bound the read says so and the edit goes
  // once more, over the record as that read found it.
  void unansweredEditWaitsForTheEarlier_data() {
    QTest::addColumn<bool>("lands");
    QTest::newRow("lands while waiting") << true;
    QTest::newRow("never stored") << false;
  }
  void unansweredEditWaitsForTheEarlier() {
    QFETCH(bool, lands);
    ApiClient::setTimeouts(1500);
    server->onJson("GET", "/v1/test/record/5", {{"status", true}, {"data", {{"id", 5}, {"name", "أ"}}}});
    testutil::setAnswer(*server, "GET", "/v1/test/record", {{"status", true}, {"data", Json::array({Json{{"id", 5}, {"name", "أ"}}})}});
    answer(*server, "PUT", "/v1/test/record/5", kitHanging());
    QWidget window;
    window.resize(700, 600);
    window.show();
    auto* form = new RecordForm(kit::FormHost::Shown::Dialog);
    bool closed = false, saved = false;
    QCoro::connect(kit::openForm(&window, form), &window, [&](bool r) {
      closed = true;
      saved = r;
    });
    QVERIFY(testutil::waitUntil([&] { return form->loaded() && form->isVisible(); }));
    form->name()->setText(QStringLiteral("ب"));
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] { return server->count("PUT", "/v1/test/record/5") == 1 && form->outcomeUnknown() && !form->saving(); }, 10000));
    QVERIFY(!form->name()->isEnabled());
    QVERIFY(form->checkButton()->isVisible());
    QVERIFY(kit::unknownRow(QStringLiteral("/v1/test/record"), 5));
    answer(*server, "PUT", "/v1/test/record/5", ScriptedAnswer::json({{"status", true}}));
    testutil::clearToasts();
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitEarlierWritePanel());
    QVERIFY2(testutil::earlierWriteSeconds() > 0, qPrintable(testutil::earlierWriteText()));
    QVERIFY(!testutil::visibleConfirm());
    QCOMPARE(server->count("PUT", "/v1/test/record/5"), 1);
    if (lands)
      testutil::setAnswer(*server, "GET", "/v1/test/record", {{"status", true}, {"data", Json::array({Json{{"id", 5}, {"name", "ب"}}})}});
    QVERIFY(testutil::waitUntil([&] { return closed; }, 15000));
    QVERIFY(saved);
    QVERIFY(!testutil::shownEarlierWritePanel());
    QVERIFY(testutil::toastTexts().contains(lands ? kit::unknown::landedNotice() : kit::unknown::earlierNotStored()));
    QCOMPARE(server->count("PUT", "/v1/test/record/5"), lands ? 1 : 2);
    QCOMPARE(server->requestsTo("PUT", "/v1/test/record/5").last().json(), Json({{"name", "ب"}}));
    QVERIFY(!kit::unknownRow(QStringLiteral("/v1/test/record"), 5));
    ApiClient::setTimeouts(0);
  }

  void elidedLabelKeepsToTheStartOfItsLine() {
    // Start-aligned text in a right-to-left label wider than its text sits on the right, whether
    // the alignment is left to the label or given as a side.
    for (const Qt::Alignment align : {Qt::Alignment(), Qt::Alignment(Qt::AlignLeft), Qt::AlignRight | Qt::AlignAbsolute}) {
      ElidedLabel label(QStringLiteral("قصير"), TextStyle::font(12, 700), Qt::black);
      label.setLayoutDirection(Qt::RightToLeft);
      if (align) label.setAlignment(align);
      label.resize(300, 30);
      QImage shot(label.size(), QImage::Format_ARGB32);
      shot.fill(Qt::white);
      label.render(&shot);
      int left = 0, right = 0;
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          if (qGray(shot.pixel(x, y)) < 128) ++(x < 150 ? left : right);
      QVERIFY2(right > 0 && left == 0, qPrintable(QStringLiteral("left %1 right %2").arg(left).arg(right)));
    }
  }

  void fields() {
    NumberField number(QStringLiteral("السعر"));
    number.setText(QStringLiteral("١٬٢٠٠٫٥"));
    QVERIFY(number.validate());
    QCOMPARE(number.value(), std::optional<double>(1200.5));
    QCOMPARE(number.normalized(), QStringLiteral("1200.5"));
    QCOMPARE(json::dump(number.number()), QByteArray("1200.5"));
    // Refused values mark the field with their reason and give nothing to send.
    for (const auto& [typed, reason] : {std::pair{"12a", "رقم غير صحيح"}, std::pair{"1e3", "رقم غير صحيح"},
                                        std::pair{"-500", "لا يقبل قيمة سالبة"}}) {
      number.setText(QString::fromUtf8(typed));
      QVERIFY(!number.validate());
      QCOMPARE(number.error(), QString::fromUtf8(reason));
      QVERIFY(number.edit()->property("invalid").toBool());
      QCOMPARE(number.value(), std::nullopt);
      QVERIFY(number.number().is_null());
    }
    // Empty: valid and null unless required.
    number.setText(QStringLiteral("  "));
    QVERIFY(number.validate());
    QVERIFY(!number.edit()->property("invalid").toBool());
    QVERIFY(number.number().is_null());
    number.setRequired(true);
    QVERIFY(!number.validate());
    QCOMPARE(number.error(), QStringLiteral("مطلوب"));
    // A count: whole, bounded, sent as an integer.
    NumberField count(QStringLiteral("العدد"), LabeledField::Fill::Page);
    count.setRule(NumberField::Rule::count(120));
    count.setText(QStringLiteral("٣"));
    QVERIFY(count.validate());
    QCOMPARE(json::dump(count.number()), QByteArray("3"));
    QCOMPARE(count.whole(), std::optional<qint64>(3));
    count.setText(QStringLiteral("121"));
    QVERIFY(!count.validate());
    QCOMPARE(count.error(), QStringLiteral("أكبر قيمة مسموحة 120"));
    // A server amount shows its raw value for editing.
    count.setNumber(Json{{"raw", 250}, {"formatted", "250 د.ع"}});
    QCOMPARE(count.text(), QStringLiteral("250"));
    count.setNumber(Json());
    QCOMPARE(count.text(), QString());
    // The mark follows the corrections once a save has shown it.
    NumberField marked(QStringLiteral("السعر"));
    marked.setText(QStringLiteral("12a"));
    QVERIFY(!marked.validate());
    marked.setText(QStringLiteral("12b"));
    QCOMPARE(marked.error(), QStringLiteral("رقم غير صحيح"));
    marked.setText(QStringLiteral("12"));
    QCOMPARE(marked.error(), QString());
    QCOMPARE(marked.edit()->property("invalid").toBool(), false);
    marked.setText(QStringLiteral("1x"));  // not marked any more: nothing shows until the next save
    QCOMPARE(marked.error(), QString());

    DropDownField drop(QStringLiteral("الوحدة"), QStringLiteral("اختر"));
    drop.setItems({LookupItem::from({{"id", 1}, {"name", "قطعة"}}), LookupItem::from({{"id", 2}, {"name", "كرتون"}})});
    drop.setCurrentId(9);  // not in the list: kept
    QCOMPARE(drop.currentId(), std::optional<qint64>(9));
    QCOMPARE(drop.box()->currentText(), QStringLiteral("#9"));
    QList<std::optional<qint64>> picks;
    connect(&drop, &DropDownField::picked, this, [&](std::optional<qint64> id) { picks << id; });
    const int kartoon = drop.box()->findText(QStringLiteral("كرتون"));
    drop.box()->setCurrentIndex(kartoon);
    Q_EMIT drop.box()->activated(kartoon);
    Q_EMIT drop.box()->activated(kartoon);  // the same entry again still counts
    QCOMPARE(picks.size(), 2);
    QCOMPARE(drop.currentId(), std::optional<qint64>(2));
    drop.setCurrentId(std::nullopt);
    QVERIFY(!drop.validate(QStringLiteral("مطلوب")));
    QCOMPARE(drop.error(), QStringLiteral("مطلوب"));
  }
};

KESTROVA_TEST(KitListTest)
KESTROVA_TEST(KitActionsTest)
KESTROVA_TEST(KitFormTest)
#include "kit_test.moc"
