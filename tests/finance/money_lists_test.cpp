// The expenses list (one request, search, dates, delete in place, the form's return) and the
// incomes list (pages on scroll, a failed further page asked again, currency, filters, delete).

#include "finance_fixture.h"
#include "features/finance/expenses_screen.h"
#include "features/finance/incomes_screen.h"
#include "features/finance/money_form_screen.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <memory>

using namespace financetest;

namespace {
const QString kExpenses = QStringLiteral("/v1/store/expenses");
const QString kIncomes = QStringLiteral("/v1/store/incomes");

// The amount is a Json, so one row can carry raw and formatted while another carries a bare
// number.
Json expense(int id, const Json& amount, const char* purpose) {
  return {{"id", id},        {"amount", amount},      {"category", "إيجار"},     {"payment_type", "نقداً"},
          {"branch", nullptr}, {"expenseDate", "2026-12-01"}, {"expenseFor", purpose}, {"referenceNo", ""}};
}

// The amount is 100 plus the id, so the text on a card tells which row it is: id 1 shows 101 and
// id 11 shows 111. The result is a bare list; callers wrap it in a further "data" object to form a
// paginator.
Json incomePage(int first, int count) {
  Json rows = Json::array();
  for (int i = 0; i < count; ++i)
    rows.push_back({{"id", first + i}, {"amount", 100 + first + i}, {"incomeFor", "دخل " + std::to_string(first + i)},
                    {"incomeDate", "2026-12-01"}, {"category", "خدمات"}, {"payment_type", "نقداً"}, {"branch", nullptr},
                    {"note", ""}});
  return rows;
}

// Return is what submits the term. Setting the text alone leaves it typed but not submitted, a
// difference that other tests here rely on.
void submitSearch(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  QTest::keyClick(edit, Qt::Key_Return);
}
}  // namespace

// Follows the expenses screen by counting its list requests and reading the query of the newest
// one. The counts run on through a whole test, starting with the request that opening the screen
// makes.
class ExpensesListTest : public QObject, testutil::ScreenTest<ExpensesScreen, Window> {
  Q_OBJECT
  int loads() { return server->count("GET", kExpenses); }
  // The raw query is compared as it was sent, so the order of the parameters and their
  // percent-encoding matter too. At least one request must have been made.
  QString lastQuery() { return server->requestsTo("GET", kExpenses).last().rawQuery; }
  // n is the total number of list requests so far, not the number of new ones, so each further
  // reload in a test needs the next number. Waiting for loading() to end as well means the answer
  // has been applied before the rows or toasts are read.
  bool loaded(int n) { return server->waitFor("GET", kExpenses, n) && testutil::waitUntil([&] { return !screen->loading(); }); }

 private Q_SLOTS:
  // Two of the three rows share id 1, which the delete test needs. Row 2 has a blank formatted
  // text, so its card can be found only by its raw 75.
  void init() {
    startServer();
    setAnswer(*server, "GET", kExpenses,
              ok(Json::array({expense(1, {{"raw", 4500}, {"formatted", "4,500.00"}}, "إيجار"),
                              expense(2, {{"raw", 75}, {"formatted", " "}}, ""), expense(1, 9, "نسخة")})));
  }
  void cleanup() { closeAll(); }

  void filtersGoOnlyWhenSet() {
    open();
    QCOMPARE(lastQuery(), QString());
    QVERIFY(testutil::hasText(screen, "4,500.00"));
    QVERIFY(testutil::hasText(screen, "75"));  // a blank formatted shows raw
    // A term of blanks still triggers a reload but is sent as no term at all.
    submitSearch(screen->searchInput(), "   ");
    QVERIFY(loaded(2));
    QCOMPARE(lastQuery(), QString());
    // A from-date alone; a cancelled picker still reloads.
    QTest::mouseClick(screen->fromInput(), Qt::LeftButton);
    QVERIFY(pickDay(screen, QDate(2026, 1, 2)));
    QVERIFY(loaded(3));
    QCOMPARE(lastQuery(), QStringLiteral("from_date=2026-01-02"));
    QTest::mouseClick(screen->toInput(), Qt::LeftButton);
    // The invalid date makes pickDay reject the dialog. The start date chosen before must survive,
    // and no to_date may appear.
    QVERIFY(pickDay(screen, QDate()));
    QVERIFY(loaded(4));
    QCOMPARE(lastQuery(), QStringLiteral("from_date=2026-01-02"));
    // The term is trimmed to REF and joins the date already set; q goes first although it was
    // entered last.
    submitSearch(screen->searchInput(), " REF ");
    QVERIFY(loaded(5));
    QCOMPARE(lastQuery(), QStringLiteral("q=REF&from_date=2026-01-02"));
    // One click drops the term and the date together and costs a single reload.
    testutil::click(testutil::findButton(screen, "مسح الفلاتر"));
    QVERIFY(loaded(6));
    QCOMPARE(lastQuery(), QString());
  }

  void refusedAndFailedLoadsKeepRows() {
    open();
    setAnswer(*server, "GET", kExpenses, {{"status", false}, {"message", "غير مسموح"}});
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(loaded(2));
    // The error text is taken from the body under "error" even with a 500, where the refusal
    // before it used "message".
    setAnswer(*server, "GET", kExpenses, {{"error", "انتهت الجلسة"}}, 500);
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(loaded(3));
    // This answer is a paginator with the rows one level deeper and a last_page of 3. The screen
    // has to unwrap it and still not ask for pages 2 and 3, which the final count of 4 confirms.
    setAnswer(*server, "GET", kExpenses, ok({{"data", Json::array({expense(5, 1, "صفحة")})}, {"last_page", 3}}));
    testutil::click(screen->findChild<QAbstractButton*>("refreshAction"));
    QVERIFY(loaded(4));
    // Three refreshes but two toasts: the third one succeeded.
    QCOMPARE(testutil::toastTexts(), (QStringList{"غير مسموح", "انتهت الجلسة"}));
    QCOMPARE(int(screen->rows().size()), 1);  // the paginator's rows, no further page
    QVERIFY(testutil::answersHandled());
    QCOMPARE(loads(), 4);
  }

  void deleteRemovesEveryRowWithTheIdWithoutReload() {
    setAnswer(*server, "DELETE", kExpenses + "/1", {{"status", true}});
    open();
    QVERIFY(admintest::trigger(screen, "4,500.00", "حذف"));
    QVERIFY(answerConfirm(true));
    // The rows had ids 1, 2 and 1. Both with id 1 go, leaving the one with id 2.
    QVERIFY(testutil::waitUntil([&] { return screen->rows().size() == 1; }));
    QCOMPARE(testutil::toastTexts(), QStringList{"تم حذف المصروف"});
    // The only load is still the one from opening, so the rows were removed in place.
    QCOMPARE(loads(), 1);
    // A refusal by status code shows the body's error text and keeps the row.
    setAnswer(*server, "DELETE", kExpenses + "/2", {{"error", "مرتبط بقيود"}}, 409);
    QVERIFY(admintest::trigger(screen, "75", "حذف"));
    QVERIFY(answerConfirm(true));
    // The success toast of the first delete is still counted, so the refusal is the second one.
    QVERIFY(testutil::waitUntil([&] { return testutil::toastTexts().size() == 2; }));
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("مرتبط بقيود"));
    QCOMPARE(int(screen->rows().size()), 1);
  }

  void formReturnReloadsWithFilters() {
    // Has no branches list, and the form must load all the same.
    setAnswer(*server, "GET", "/v1/store/expenses/dropdowns",
              ok({{"categories", Json::array({{{"id", 3}, {"name", "إيجار"}}})},
                  {"payment_types", Json::array({{{"id", 1}, {"name", "نقداً"}}})}}));
    setAnswer(*server, "POST", kExpenses, {{"status", true}});
    open();
    screen->searchInput()->setText("إيجار");  // typed, not submitted: the reload still reads it
    screen->_openForm();
    auto* form = topAs<ExpenseFormScreen>(*window);
    QVERIFY(form);
    QVERIFY(testutil::waitUntil([&] { return form->loaded(); }));
    // Leaving without saving reloads nothing.
    window->nav->pop();
    QVERIFY(testutil::answersHandled());
    // Checked before the form is opened again, so that a reload caused by the cancelled form
    // cannot be mistaken for a later one.
    QCOMPARE(loads(), 1);
    screen->_openForm();
    form = topAs<ExpenseFormScreen>(*window);
    QVERIFY(testutil::waitUntil([&] { return form->loaded(); }));
    form->amountField()->setText("20");
    // Index 0 is a real entry here: these two boxes have no "none" choice, unlike the branch box.
    testutil::choose(form->categoryField()->box(), 0);
    testutil::choose(form->paymentTypeField()->box(), 0);
    testutil::click(form->saveButton());
    // Just before the create went, the expenses of its date were read; the list reloads after it.
    QVERIFY(loaded(3));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Index 0 is the load on opening, 1 the read made before the create and 2 the reload after it.
    // The read in the middle covers one day, with today as both bounds, and leaves out the list's
    // own search term.
    QCOMPARE(server->requestsTo("GET", kExpenses)[1].rawQuery,
             QStringLiteral("page=1&from_date=%1&to_date=%1").arg(today));
    // This is the typed term in percent-encoded UTF-8, two bytes for each of its five letters; the
    // first one gives D8 A5.
    QCOMPARE(lastQuery(), QStringLiteral("q=%D8%A5%D9%8A%D8%AC%D8%A7%D8%B1"));
  }
};

// Follows the incomes screen, which loads further pages as it is scrolled. Progress is measured by
// the number of list requests, the rows held and the list's loadingMore state.
class IncomesListTest : public QObject, testutil::ScreenTest<IncomesScreen, Window> {
  Q_OBJECT
  QList<int> pages;  // pages asked for

  void open() {
    window = std::make_unique<Window>();
    // Paging depends on how much of the list fits the window, so the size is fixed for each test.
    window->widget->resize(900, 700);
    screen = new IncomesScreen;
    window->nav->replaceAll(screen);
    QVERIFY(testutil::waitUntil([&] { return server->count("GET", kIncomes) >= 1 && !screen->loading(); }));
  }
  QList<RecordedRequest> listRequests() { return server->requestsTo("GET", kIncomes); }
  // Scrolls to the end (again as appended cards are laid out) until `pages` pages were asked.
  bool scrollUntilAsked(int pages) {
    // Compares for equality, so a screen that asks for more pages than expected never meets the
    // condition and the test fails.
    return testutil::scrollToEndUntil(screen->page()->scrollArea(),
                                      [&] { return server->count("GET", kIncomes) == pages; });
  }

 private Q_SLOTS:
  void init() {
    startServer();
    setAnswer(*server, "GET", kIncomes + "/dropdowns",
              ok({{"categories", Json::array({{{"id", 5}, {"name", "خدمات"}}})},
                  {"branches", Json::array({{{"id", 2}, {"name", "فرع جدة"}}})}}));
    // Answers by page number: page 1 has ids 1 to 10, page 2 has 11 to 20, and later pages are
    // empty. Page 1 alone carries the currency, so the screen has to remember it for the rows that
    // follow.
    server->onHandler("GET", kIncomes, [](const RecordedRequest& r) {
      const int page = r.query.queryItemValue("page").toInt();
      if (page == 1) return ScriptedAnswer::json({{"status", true}, {"data", {{"data", incomePage(1, 10)}}}, {"currency", {{"symbol", "$"}, {"code", "USD"}}}});
      if (page == 2) return ScriptedAnswer::json({{"status", true}, {"data", {{"data", incomePage(11, 10)}}}});
      return ScriptedAnswer::json({{"status", true}, {"data", {{"data", Json::array()}}}});
    });
  }
  void cleanup() { closeAll(); }

  void pagesOnScrollUntilAnEmptyPage() {
    open();
    QCOMPARE(listRequests().first().rawQuery, QStringLiteral("page=1"));
    QVERIFY(testutil::hasText(screen, "المبلغ: $ 101"));
    QVERIFY(scrollUntilAsked(2));
    QVERIFY(testutil::waitUntil([&] { return screen->rows().size() == 20; }));
    QCOMPARE(listRequests().last().rawQuery, QStringLiteral("page=2"));
    QVERIFY(testutil::hasText(screen, "المبلغ: $ 111"));  // the currency kept from page 1
    QVERIFY(scrollUntilAsked(3));
    QVERIFY(testutil::waitUntil([&] { return !screen->page()->list()->loadingMore(); }));
    // The bar's maximum is right only once the cards are laid out. Without this the next step
    // might stop short of the end and prove nothing.
    testutil::settleLayouts();
    QScrollBar* bar = screen->page()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY(!screen->page()->list()->loadingMore());  // the empty page ended the list
    QCOMPARE(server->count("GET", kIncomes), 3);
  }

  void failedFurtherPageIsAskedAgainByItsRetry() {
    int failures = 1;
    server->onHandler("GET", kIncomes, [&failures](const RecordedRequest& r) {
      const int page = r.query.queryItemValue("page").toInt();
      // The page is tested first, so page 1 does not use up the failure. The first ask for page 2
      // takes the counter from 1 to 0, and the retry then gets its rows.
      if (page == 2 && failures-- > 0) return ScriptedAnswer::json({{"message", "boom"}}, 500);
      // The first id of a page is page * 10 - 9, so page 2 starts at 11.
      return ScriptedAnswer::json({{"status", true}, {"data", {{"data", incomePage(page * 10 - 9, 10)}}}});
    });
    open();
    QVERIFY(scrollUntilAsked(2));
    QVERIFY(testutil::waitUntil([&] { return !screen->page()->list()->loadingMore(); }));
    QVERIFY(testutil::toastTexts().isEmpty());  // no notice for a further page
    QCOMPARE(int(screen->rows().size()), 10);
    testutil::settleLayouts();
    QVERIFY(screen->page()->moreRetryButton()->isVisible());
    testutil::click(screen->page()->moreRetryButton());
    QVERIFY(server->waitFor("GET", kIncomes, 3));
    // The retry repeats page 2 instead of moving on to 3, so the ten rows that failed are not
    // skipped.
    QCOMPARE(listRequests().last().rawQuery, QStringLiteral("page=2"));
    QVERIFY(testutil::waitUntil([&] { return screen->rows().size() == 20; }));
  }

  // A delete while a further page is out, against a server whose pages close up over the deleted
  // row: every remaining income is listed exactly once by the end of the list, and paging goes on.
  void deleteWhileAFurtherPageIsOut() {
    // Shared by the page and delete handlers and by the test itself, so a delete at once changes
    // what each later page holds.
    auto held = std::make_shared<QList<int>>();  // the server's incomes, in its order
    for (int id = 1; id <= 30; ++id) held->append(id);
    // Page p covers positions (p - 1) * 10 up to p * 10, cut off at the end of the list. Once id 3
    // is gone, page 1 holds 1, 2 and 4 to 11, and page 2 holds 12 to 21. A screen that simply
    // appended that page 2 would never list 11.
    const auto pageOf = [held](int page) {
      Json rows = Json::array();
      for (int i = (page - 1) * 10; i < std::min(int(held->size()), page * 10); ++i) rows.push_back(incomePage(held->at(i), 1)[0]);
      Json answer{{"status", true}, {"data", {{"data", rows}}}};
      if (page == 1) answer["currency"] = {{"symbol", "$"}, {"code", "USD"}};
      return ScriptedAnswer::json(answer);
    };
    // Kept as a function because the same handlers are registered again after clearScripts. The
    // incomes live outside it, so the deleted row stays deleted.
    const auto serve = [&] {
      server->onHandler("GET", kIncomes, [pageOf](const RecordedRequest& r) { return pageOf(r.query.queryItemValue("page").toInt()); });
      server->onHandler("DELETE", kIncomes + "/3", [held](const RecordedRequest&) {
        held->removeAll(3);
        return ScriptedAnswer::json({{"status", true}});
      });
    };
    serve();
    open();
    // Set only after open, so page 1 is answered at once and the requests from page 2 on are held.
    server->defer("GET", kIncomes);
    QVERIFY(scrollUntilAsked(2));
    QVERIFY(screen->page()->list()->loadingMore());
    QVERIFY(admintest::trigger(screen, "المبلغ: $ 103", "حذف"));
    QVERIFY(answerConfirm(true));
    // Ten rows less the deleted one; the held page has added nothing yet.
    QVERIFY(testutil::waitUntil([&] { return screen->rows().size() == 9; }));
    // The held pages are answered as the server holds them now, the one asked before the delete too.
    while (testutil::waitUntil([&] { return server->deferredCount() > 0; }, 500)) {
      // The number of requests less those still held gives the index of the oldest held one: with
      // 2 asked and 1 held that is index 1. The loop ends when nothing new is held for the given
      // 500 ms, which also lets it answer requests the screen makes in response.
      const QList<RecordedRequest> asked = listRequests();
      server->release(pageOf(asked[asked.size() - server->deferredCount()].query.queryItemValue("page").toInt()));
    }
    server->clearScripts();
    serve();
    QVERIFY(testutil::scrollToEndUntil(screen->page()->scrollArea(), [&] {
      return !screen->page()->list()->hasMore() && !screen->page()->list()->loadingMore();
    }));
    QList<int> listed;
    for (const Json& row : screen->rows()) listed.append(int(lenient::integerOrZero(json::at(row, "id"))));
    // Compares the ids in order, so a skipped row, a doubled row or one out of place fails. A row
    // without a usable id would read as 0 and fail too.
    QCOMPARE(listed, *held);
  }

  void filtersUseTheLastSubmittedTerm() {
    open();
    screen->searchInput()->setText("أجرة");  // typed only
    // The reload must not pick up the term that is typed but not submitted, unlike the expenses
    // list, where a reload reads the box.
    QVERIFY(admintest::choose(screen, "فئة الإيراد", "خدمات"));
    QVERIFY(server->waitFor("GET", kIncomes, 2));
    QCOMPARE(listRequests().last().rawQuery, QStringLiteral("page=1&category_id=5"));
    QTest::keyClick(screen->searchInput(), Qt::Key_Return);
    QVERIFY(server->waitFor("GET", kIncomes, 3));
    QVERIFY(admintest::choose(screen, "الفرع", "فرع جدة"));
    QVERIFY(server->waitFor("GET", kIncomes, 4));
    // The query has a fixed order of its own: the branch was chosen after the category but goes
    // before it. Decoding it first lets the Arabic term be compared as plain text.
    QCOMPARE(listRequests().last().query.toString(QUrl::FullyDecoded), QStringLiteral("page=1&q=أجرة&branch_id=2&category_id=5"));
    // Choosing "الكل" removes the parameter altogether instead of sending an empty one.
    QVERIFY(admintest::choose(screen, "فئة الإيراد", "الكل"));
    QVERIFY(server->waitFor("GET", kIncomes, 5));
    QCOMPARE(listRequests().last().query.toString(QUrl::FullyDecoded), QStringLiteral("page=1&q=أجرة&branch_id=2"));
    testutil::click(testutil::findButton(screen, "مسح الفلاتر"));
    QVERIFY(server->waitFor("GET", kIncomes, 6));
    QCOMPARE(listRequests().last().rawQuery, QStringLiteral("page=1"));
    // The clear button has to reset the boxes as well as the query, or the screen would show a
    // filter that is no longer applied.
    QCOMPARE(screen->branchBox()->currentText(), QStringLiteral("الكل"));
  }

  // First a successful answer in the wrong shape, which has to count as a failed load, then a
  // delete that is refused and tried again.
  void malformedFirstPageAndRefusedDelete() {
    server->onHandler("GET", kIncomes, [](const RecordedRequest&) {
      return ScriptedAnswer::json({{"status", true}, {"data", incomePage(1, 2)}});  // a plain list, not a paginator
    });
    open();
    QCOMPARE(testutil::toastTexts(), QStringList{"فشل تحميل الإيرادات"});
    QVERIFY(!testutil::hasText(screen, "لا توجد إيرادات"));  // a failed load, not an empty list
    QVERIFY(testutil::hasText(screen, "إعادة المحاولة"));

    server->onHandler("GET", kIncomes, [](const RecordedRequest&) {
      return ScriptedAnswer::json({{"status", true}, {"data", {{"data", incomePage(1, 2)}}}});
    });
    // The load failure's toast would otherwise satisfy the wait for the refusal's toast before the
    // answer is in.
    testutil::clearToasts();
    screen->_loadIncomes();
    QVERIFY(testutil::waitUntil([&] { return screen->rows().size() == 2; }));
    setAnswer(*server, "DELETE", kIncomes + "/1", {{"status", false}, {"message", "لا يمكن"}});
    // This answer has no currency, so the card shows the bare 101, which is 100 plus id 1.
    QVERIFY(admintest::trigger(screen, "المبلغ: 101", "حذف"));
    QVERIFY(answerConfirm(true));
    QVERIFY(testutil::waitUntil([&] { return !testutil::toastTexts().isEmpty(); }));
    QCOMPARE(testutil::toastTexts(), QStringList{"لا يمكن"});  // the server's reason
    setAnswer(*server, "DELETE", kIncomes + "/1", {{"status", true}});
    // Finding the same card again shows that the refused delete left the row in place.
    QVERIFY(admintest::trigger(screen, "المبلغ: 101", "حذف"));
    QVERIFY(answerConfirm(true));
    QVERIFY(testutil::waitUntil([&] { return screen->rows().size() == 1; }));
    QCOMPARE(testutil::toastTexts().last(), QStringLiteral("تم حذف الإيراد"));
  }
};

KESTROVA_TEST(ExpensesListTest)
KESTROVA_TEST(IncomesListTest)
#include "money_lists_test.moc"
