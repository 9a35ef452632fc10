// A write to a row deep in a long list costs the list what it costs on its first page: after a save,
// after a write's time-out and after the read that decides it at its bound, the list reads the page
// in view (and the one after it where the view reaches it), never the pages above; the row at the
// top of the view stays there, and the row written shows as the server holds it. On the demo
// backend seeded large: the products (a painted list of 250 pages) and the parties (cards, 100
// pages), each scrolled thirty pages down.

#include "core/api_client.h"
#include "features/products/product_form_screen.h"
#include "features/products/products_screen.h"
#include "features/parties/store_parties_screen.h"
#include "support/demo_backend_test.h"
#include "support/list_places.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

using testutil::waitUntil;

// Named apart: this program is built in unity batches with the other kit tests.
namespace list_place {

constexpr int kClientMs = 2000;
constexpr int kLoadMs = 30000;
// How long one read may take on a loaded machine: a list follows by the bound and two reads.
constexpr int kReadMs = 8000;
constexpr int kDeepPage = 30;

// One list on the large store: its screen, where its rows are read, and its writes.
struct Deep {
  QString path;
  QString listRead;  // how the list's own page reads begin in the backend's log
  std::function<QWidget*()> screen;
  std::function<kit::ListPage*(QWidget*)> page;
  std::function<bool(QWidget* screen, const Json& row, const QString& name)> save;  // renames it
  QString nameKey;
  QString holdFault;  // holds the write below
  std::function<void(QWidget* screen, const Json& row)> write;  // a write to the row
  // Whether the row `row` as listed now (nullptr: not listed) is as the server holds it.
  std::function<bool(const Json* listed, const Json& row)> asServerHolds;
};

Json productOnServer(qint64 id) { return testutil::serverData(QStringLiteral("/v1/store/products/%1").arg(id)); }

Deep products() {
  Deep d;
  d.path = QStringLiteral("/v1/store/products");
  d.listRead = QStringLiteral("GET /v1/store/products?page=");
  d.screen = [] { return new ProductsScreen; };
  d.page = [](QWidget* s) { return static_cast<ProductsScreen*>(s)->page(); };
  d.nameKey = QStringLiteral("productName");
  d.save = [](QWidget* s, const Json& row, const QString& name) {
    static_cast<ProductsScreen*>(s)->_openForm(kit::idOf(row));
    ProductFormScreen* form = testutil::shownOne<ProductFormScreen>(kLoadMs);
    if (!form || !waitUntil([form] { return form->loaded(); }, kLoadMs)) return false;
    form->nameField()->setText(name);
    testutil::click(form->saveButton());
    return true;
  };
  d.holdFault = QStringLiteral("POST /v1/store/products hold");
  d.write = [](QWidget* s, const Json& row) { static_cast<ProductsScreen*>(s)->_toggleStatus(row, QStringLiteral("is_offer")); };
  d.asServerHolds = [](const Json* listed, const Json& row) {
    return listed &&
           lenient::flag(json::at(*listed, "is_offer")) == lenient::flag(json::at(productOnServer(kit::idOf(row).value_or(0)), "is_offer"));
  };
  return d;
}

Deep parties() {
  Deep d;
  d.path = QStringLiteral("/v1/store/parties");
  // The list's own reads name their kind; the road's seek of a record by its id reads the list
  // without filters.
  d.listRead = QStringLiteral("GET /v1/store/parties?page=");
  d.screen = [] { return new StorePartiesScreen; };
  d.page = [](QWidget* s) { return static_cast<StorePartiesScreen*>(s)->page(); };
  d.nameKey = QStringLiteral("name");
  d.save = [](QWidget* s, const Json& row, const QString& name) {
    static_cast<StorePartiesScreen*>(s)->_openPartyForm(row);
    PartyForm* form = testutil::shownOne<PartyForm>(kLoadMs);
    if (!form || !waitUntil([form] { return form->loaded(); }, kLoadMs)) return false;
    form->nameField()->setText(name);
    testutil::click(form->saveButton());
    return true;
  };
  d.holdFault = QStringLiteral("DELETE /v1/store/parties hold");
  d.write = [](QWidget* s, const Json& row) {
    static_cast<StorePartiesScreen*>(s)->_deleteParty(row);
    testutil::held(testutil::answerConfirm(QStringLiteral("حذف"), kLoadMs), "the delete question");
  };
  // Listed while the server holds it (found by its name), gone once it does not.
  d.asServerHolds = [](const Json* listed, const Json& row) {
    const Json found = testutil::serverRows(QStringLiteral("/v1/store/parties"), {{QStringLiteral("search"), json::text(json::at(row, "name"))}});
    const bool held = std::any_of(found.begin(), found.end(), [&](const Json& r) { return kit::idOf(r) == kit::idOf(row); });
    return held == (listed != nullptr);
  };
  return d;
}

// The pages the list's own reads in `log` asked for.
QList<int> pagesRead(const QStringList& log, const QString& listRead) {
  static const QRegularExpression pageOf(QStringLiteral("[?&]page=(\\d+)"));
  QList<int> pages;
  for (const QString& line : log)
    if (line.startsWith(listRead) && (!line.contains(QStringLiteral("/parties")) || line.contains(QStringLiteral("type="))))
      pages << pageOf.match(line).captured(1).toInt();
  return pages;
}

QString pagesText(const QList<int>& pages) {
  QStringList texts;
  for (int page : pages) texts << QString::number(page);
  return texts.join(QLatin1Char(','));
}

}  // namespace list_place

class ListPlaceTest : public LargeStoreTest {
  Q_OBJECT

  // The list read since the log was cleared: its own reads at most two pages, none above the page
  // in view, the place kept.
  bool costsAPage(const list_place::Deep& d, kit::ListPage* page, const testutil::TopOfView& place, const char* when) {
    using namespace list_place;
    const std::optional<QStringList> log = m_large->requests();
    if (!testutil::held(log.has_value(), "the backend's log")) return false;
    const QList<int> pages = pagesRead(*log, d.listRead);
    const bool bounded = !pages.isEmpty() && pages.size() <= 2 && *std::min_element(pages.cbegin(), pages.cend()) >= kDeepPage - 1;
    if (!bounded) qWarning("%s: the list read pages %s", when, qPrintable(pagesText(pages)));
    const testutil::TopOfView now = testutil::topOfView(page);
    if (!(now == place)) qWarning("%s: the view's top is row %lld, %d px in, not %lld, %d px in", when, now.id, now.into, place.id, place.into);
    return bounded && now == place;
  }

 private Q_SLOTS:
  void aWriteDeepInAListCostsAPage_data() {
    QTest::addColumn<bool>("cards");
    QTest::addColumn<bool>("held");  // the write's answer never comes: its time-out, then the read at its bound
    QTest::newRow("painted, a save") << false << false;
    QTest::newRow("painted, a time-out and the decision at its bound") << false << true;
    QTest::newRow("cards, a save") << true << false;
    QTest::newRow("cards, a time-out and the decision at its bound") << true << true;
  }
  void aWriteDeepInAListCostsAPage() {
    using namespace list_place;
    QFETCH(bool, cards);
    QFETCH(bool, held);
    QVERIFY2(large(), DemoBackend::kNotStarted);
    kit::forgetOutcomes();
    const Deep d = cards ? parties() : products();
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    QWidget* screen = testutil::showPage(window, {1366, 768}, d.screen());
    kit::ListPage* page = d.page(screen);
    kit::RemoteList* list = page->list();
    const auto settled = [list] { return !list->loading() && !list->loadingMore(); };
    QVERIFY(waitUntil([&] { return settled() && !list->allRows().empty(); }, kLoadMs));
    const int perPage = int(list->allRows().size());
    while (int(list->allRows().size()) < kDeepPage * perPage) {
      list->loadMore();
      QVERIFY(waitUntil(settled, kLoadMs));
    }
    // A row of the thirtieth page at the top of the view, one of its own for each row of the table.
    const int index = (kDeepPage - 1) * perPage + (held ? 6 : 2);
    QVERIFY(testutil::putAtTop(page, index, 10));
    QVERIFY(testutil::answersHandled(kLoadMs));
    const testutil::TopOfView place = testutil::topOfView(page);
    const Json row = json::at(list->rows(), std::size_t(index));
    const qint64 id = kit::idOf(row).value_or(0);
    const qint64 next = kit::idOf(json::at(list->rows(), std::size_t(index) + 1)).value_or(0);
    QCOMPARE(place.id, id);
    const auto listed = [&]() -> const Json* {
      for (const Json& r : list->allRows())
        if (kit::idOf(r) == id) return &r;
      return nullptr;
    };
    QVERIFY(m_large->clearRequests());

    if (!held) {
      const QString name = QStringLiteral("محفوظ في العمق %1").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
      QVERIFY(d.save(screen, row, name));
      const auto shownSaved = [&] {
        const Json* now = listed();
        return now && json::text(json::at(*now, d.nameKey.toUtf8().constData())) == name;
      };
      QVERIFY2(waitUntil([&] { return window.top() == screen && settled() && shownSaved(); }, kLoadMs),
               "the list does not show the saved name");
      QVERIFY(testutil::answersHandled(kLoadMs));
      QVERIFY(costsAPage(d, page, place, "after the save"));
      QVERIFY(shownSaved());
      return;
    }

    QVERIFY(m_large->setFaults({d.holdFault}));
    ApiClient::setTimeouts(kClientMs);
    d.write(screen, row);
    QVERIFY(waitUntil([&] { return kit::unknownRow(d.path, id); }, kLoadMs));
    QVERIFY(waitUntil(settled, kLoadMs));
    QVERIFY(testutil::answersHandled(kLoadMs));
    QVERIFY(costsAPage(d, page, place, "after the time-out"));
    QVERIFY2(d.asServerHolds(listed(), row), "the row is not as the server holds it");

    // Stored late: the app's own read at the bound finds it, and the list follows.
    QVERIFY(m_large->clearRequests());
    QVERIFY(m_large->storeTheHeldWrite());
    QVERIFY2(waitUntil([&] { return !kit::unknownRow(d.path, id); }, kit::landingBoundMs() + kReadMs), "the write is still marked");
    QCOMPARE(kit::knownOf(kit::recordKey(d.path, id)).fate, kit::Fate::Landed);
    QVERIFY(waitUntil([&] { return settled() && d.asServerHolds(listed(), row); }, kReadMs));
    QVERIFY(testutil::answersHandled(kLoadMs));
    // A row gone from the top of the view leaves the one after it there.
    testutil::TopOfView kept = place;
    if (!listed()) kept.id = next;
    QVERIFY(costsAPage(d, page, kept, "after the decision"));
  }
};

KESTROVA_TEST(ListPlaceTest)
#include "list_place_test.moc"
