// The purchases list through its real widgets against a loopback server.

#include "features/purchasing/pos_purchase_create_screen.h"
#include "features/purchasing/pos_purchase_details_screen.h"
#include "features/purchasing/pos_purchases_list_screen.h"
#include "purchase_fixture.h"
#include "support/test_main.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QComboBox>
#include <QScrollBar>

using namespace purchasefixture;
using testutil::click;
using testutil::findButton;
using testutil::waitUntil;

namespace {
// `due` is JSON source, not a value: `0` gives the number 0 and `"250.5"` with its quotes gives a
// string, so a test can send the amount in either form.
Json row(int id, const char* due) {
  Json r = Json::parse(R"({"invoiceNumber": "PUR-1", "purchaseDate": "2024-05-01", "supplier_name": "شركة الرافدين",
                           "totalAmount": "1500", "dueAmount": 0})");
  r["id"] = id;
  r["invoiceNumber"] = "PUR-" + std::to_string(id);
  r["dueAmount"] = Json::parse(due);
  return r;
}

// Rows at even offsets owe 250.5 as text and those at odd offsets owe 0. `page(2, 2, 3, 100)`
// gives ids 100 to 102 on the last of two pages. Without `last` the answer carries no `pagination`
// key at all.
Json page(int current, std::optional<int> last, int count, int firstId) {
  Json rows = Json::array();
  for (int i = 0; i < count; ++i) rows.push_back(row(firstId + i, i % 2 ? "0" : "\"250.5\""));
  Json answer{{"status", true}, {"data", rows}};
  if (last) answer["pagination"] = Json{{"current_page", current}, {"last_page", *last}};
  return answer;
}

// Decoded for easy reading, so `%2B` and a bare plus look the same here; a check of the encoding
// has to use `rawQuery`.
QString queryOf(const RecordedRequest& r) { return r.query.toString(QUrl::FullyDecoded); }

// Opens the list on a server with two pages, 12 rows and then 3. The handler looks at `page`
// alone, so a search or filter changes the request but not the rows that come back.
struct ListFixture : Fixture {
  QPointer<PosPurchasesListScreen> list;
  explicit ListFixture(int width = 1280) : Fixture(width, 860) {
    server.onHandler("GET", "/v1/store/pos/purchases", [](const RecordedRequest& r) {
      const int p = r.query.queryItemValue("page").toInt();
      return ScriptedAnswer::json(p == 1 ? page(1, 2, 12, 1) : page(2, 2, 3, 100));
    });
    list = new PosPurchasesListScreen;
    window->replaceAll(list);
  }
  QList<RecordedRequest> pages() const { return server.requestsTo("GET", "/v1/store/pos/purchases"); }
};
}  // namespace

class PurchaseListTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { testutil::clearToasts(); }

  // Follows the first load from the filter lists to page 1, checks how a row is drawn, then
  // scrolls to the end for page 2.
  void loadsFiltersThenPagesOnScroll() {
    ListFixture f;
    QVERIFY(waitUntil([&] { return int(f.list->rows().size()) == 12; }));
    // The filter lists come first, then page 1.
    QCOMPARE(f.server.requests().first().path, QStringLiteral("/api/v1/store/pos/purchases/config"));
    QCOMPARE(queryOf(f.pages().first()), QStringLiteral("page=1"));
    QVERIFY(waitUntil([&] { return testutil::hasText(f.root(), "فاتورة #: PUR-1"); }));
    QVERIFY(testutil::hasText(f.root(), "1500.00 IQD"));
    QVERIFY(testutil::hasText(f.root(), "المورد: شركة الرافدين"));
    // Row 1 owes 250.5 and takes the warning colour; row 2 owes 0 and takes the success colour.
    const QList<QLabel*> dues = f.list->findChildren<QLabel*>(QStringLiteral("purchase_due"));
    QVERIFY(dues.size() >= 2);
    QCOMPARE(dues[0]->text(), QStringLiteral("الباقي: 250.50"));
    QVERIFY(dues[0]->styleSheet().contains(Palette::css(Palette::warning)));
    QVERIFY(dues[1]->styleSheet().contains(Palette::css(Palette::success)));

    QScrollBar* bar = f.list->scrollArea()->verticalScrollBar();
    // Until the rows are laid out the bar's maximum is 0, and setting it to its maximum would move
    // nothing and ask for no page.
    QVERIFY(waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    // 12 rows plus the 3 of page 2: the new page is added below the old one and does not replace
    // it.
    QVERIFY(waitUntil([&] { return int(f.list->rows().size()) == 15; }));
    QCOMPARE(queryOf(f.pages().last()), QStringLiteral("page=2"));
    // A second scroll to the end must send nothing, so the requests are counted after the answers
    // have been handled.
    bar->setValue(bar->maximum());
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.pages().size(), 2);  // page 2 of 2 was the last
  }

  void answerWithoutPaginationIsTheLastPage() {
    // Uses the plain fixture because `ListFixture` sends `pagination` with its answers.
    Fixture f;
    f.server.onJson("GET", "/v1/store/pos/purchases", page(1, std::nullopt, 3, 1));
    auto* list = new PosPurchasesListScreen;
    f.window->replaceAll(list);
    QVERIFY(waitUntil([&] { return int(list->rows().size()) == 3; }));
    QVERIFY(!list->hasMore());
  }

  void searchAndFilters() {
    ListFixture f;
    QVERIFY(waitUntil([&] { return int(f.list->rows().size()) == 12; }));
    QLineEdit* search = testutil::findField(f.root(), "بحث برقم الفاتورة / المورد...");
    QVERIFY(search);
    // Blanks are no search: the list stays as it is and no request carries `search`.
    search->setText(QStringLiteral("   "));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(queryOf(f.pages().last()), QStringLiteral("page=1"));
    search->setText(QStringLiteral("PUR+7"));
    QVERIFY(waitUntil([&] { return queryOf(f.pages().last()).contains("search"); }));
    // The plus must travel as `%2B`; a bare one is commonly read as a blank in a query, and the
    // search would become "PUR 7".
    QCOMPARE(f.pages().last().rawQuery, QStringLiteral("page=1&search=PUR%2B7"));

    // Reset then "إغلاق" leaves the filters as they were.
    click(findButton(f.root(), "فلاتر"));
    QVERIFY(waitUntil([&] { return f.list->filterSheet() && f.list->filterSheet()->isVisible(); }));
    auto* supplier = f.list->filterSheet()->findChild<QComboBox*>(QStringLiteral("المورد"));
    QCOMPARE(supplier->count(), 3);  // "الكل" and the two suppliers
    supplier->setCurrentIndex(2);
    // Setting the index from code does not emit `activated`, which Qt keeps for a choice by the
    // user, so the test emits it by hand. Index 2 is supplier 31, as index 0 is the "all" entry.
    Q_EMIT supplier->activated(2);
    auto* payment = f.list->filterSheet()->findChild<QComboBox*>(QStringLiteral("طريقة الدفع"));
    payment->setCurrentIndex(1);
    Q_EMIT payment->activated(1);
    click(findButton(f.list->filterSheet(), "تطبيق"));
    QVERIFY(waitUntil([&] { return queryOf(f.pages().last()).contains("supplier_id"); }));
    // Applying the filters keeps the running search and starts again at page 1.
    QCOMPARE(queryOf(f.pages().last()), QStringLiteral("page=1&search=PUR+7&supplier_id=31&payment_type=1"));
    // A reload starts at page 1, so requests for page 2 set off by scrolling are left out of the
    // count.
    auto firstPages = [&] {
      int n = 0;
      for (const RecordedRequest& r : f.pages()) n += r.query.queryItemValue("page") == "1";
      return n;
    };
    const int sent = firstPages();

    click(findButton(f.root(), "فلاتر"));
    QVERIFY(waitUntil([&] { return f.list->filterSheet() && f.list->filterSheet()->isVisible(); }));
    // The reopened sheet starts from the applied filters, which gives the reset below something to
    // undo.
    QCOMPARE(f.list->filterSheet()->findChild<QComboBox*>(QStringLiteral("المورد"))->currentIndex(), 2);
    click(findButton(f.list->filterSheet(), "تصفير"));
    click(findButton(f.list->filterSheet(), "إغلاق"));
    QVERIFY(waitUntil([&] { return !f.list->filterSheet(); }));
    // The reset changed the sheet's own choice and was dropped on closing; supplier 31 still
    // filters the list.
    QCOMPARE(f.list->filters().supplierId, std::optional<qint64>(31));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(firstPages(), sent);  // no reload
  }

  // A failed or refused load shows the failure panel with its retry, never an empty list, and the
  // rows of the earlier search never stand for a new one.
  void failedLoadsShowTheFailure() {
    Fixture f;
    ScriptedAnswer answer = ScriptedAnswer::raw("down", 503);
    // The handler holds `answer` by reference, so assigning to it below changes what the next
    // request gets without scripting the route again.
    f.server.onHandler("GET", "/v1/store/pos/purchases", [&answer](const RecordedRequest&) { return answer; });
    auto* list = new PosPurchasesListScreen;
    f.window->replaceAll(list);
    const auto loads = [&] { return f.server.count("GET", "/v1/store/pos/purchases"); };
    // The server counts a request before the screen has dealt with the answer, so the wait needs
    // both the count and the end of loading.
    QVERIFY(waitUntil([&] { return loads() == 1 && !list->loading(); }));
    QVERIFY(list->rows().empty());
    QVERIFY(testutil::hasText(list, "إعادة المحاولة"));

    answer = ScriptedAnswer::json(page(1, 1, 3, 1));
    click(findButton(list, "إعادة المحاولة"));
    QVERIFY(waitUntil([&] { return int(list->rows().size()) == 3 && !list->loading(); }));
    QVERIFY(!testutil::hasText(list, "إعادة المحاولة"));

    // A readable answer with `status` false counts as a failure, just as the 503 did.
    answer = ScriptedAnswer::json(Json{{"status", false}, {"message", "x"}});
    list->searchField()->setText(QStringLiteral("PUR-9"));
    QVERIFY(waitUntil([&] { return loads() == 3 && !list->loading(); }));
    // The three rows from the retry belong to the empty search and must be gone once the load for
    // "PUR-9" is refused.
    QVERIFY(list->rows().empty());
    QVERIFY(!testutil::hasText(list, "فاتورة #: PUR-1"));
    QVERIFY(testutil::hasText(list, "إعادة المحاولة"));
    QVERIFY(testutil::toastTexts().isEmpty());  // the list's failures stay silent
  }

  void opensDetailsAndEntryWithoutReload() {
    ListFixture f;
    f.server.onJson("GET", "/v1/store/pos/purchases/3", envelopeOf(row(3, "0")));
    QVERIFY(waitUntil([&] { return int(f.list->rows().size()) == 12; }));
    // The row data can be there before its labels are, so the test waits for the label it is going
    // to click.
    QVERIFY(waitUntil([&] { return testutil::findLabel(f.root(), "فاتورة #: PUR-3"); }));
    QLabel* third = testutil::findLabel(f.root(), "فاتورة #: PUR-3");
    QVERIFY(third);
    QTest::mouseClick(third, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return qobject_cast<PosPurchaseDetailsScreen*>(f.window->top()); }));
    QCOMPARE(qobject_cast<PosPurchaseDetailsScreen*>(f.window->top())->invoiceId(), 3);
    f.window->pop();
    QVERIFY(waitUntil([&] { return f.window->top() == f.list; }));

    // Counted after the return from the details, so the check below covers coming back from the
    // new purchase without saving.
    const int loads = f.pages().size();
    click(findButton(f.root(), "فاتورة جديدة"));
    QVERIFY(waitUntil([&] { return qobject_cast<PosPurchaseCreateScreen*>(f.window->top()); }));
    f.window->pop();
    QVERIFY(waitUntil([&] { return f.window->top() == f.list; }));
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.pages().size(), loads);
  }
};

// The `.moc` include below is needed because the `Q_OBJECT` class is defined in a source file and
// not in a header.
KESTROVA_TEST(PurchaseListTest)
#include "purchase_list_test.moc"
