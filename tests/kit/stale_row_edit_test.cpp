// An edit opened from a row kept under the "not updated" strip (the list's last load failed) starts
// from the record as the server now holds it: the list is loaded again first, so the form never
// shows, nor saves back, the older values of the row. A record the load cannot give opens nothing
// and says why.

#include "features/categories/categories_screen.h"
#include "features/customers/customers_screen.h"
#include "features/drivers/drivers_screen.h"
#include "features/finance/payment_methods_screen.h"
#include "features/parties/store_parties_screen.h"
#include "features/shipping/shipping_companies_screen.h"
#include "features/store/advertisements_screen.h"
#include "features/store/faqs_screen.h"
#include "features/store/payment_types_screen.h"
#include "features/store/staff_users_screen.h"
#include "features/store/store_pages_screen.h"
#include "features/store/vats_screen.h"
#include "features/units/units_screen.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/remote_list.h"
#include "ui/ui_components.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

using MakeScreen = std::function<QWidget*()>;

// A list of one record whose name the test changes on the server, and whose loads it can fail.
struct OneRecordList {
  QString nameKey;
  std::string name = "الاسم القديم";
  bool failing = false;

  ScriptedAnswer answer() const {
    if (failing) return ScriptedAnswer::json({{"message", "down"}}, 500);
    Json row{{"id", 7}, {nameKey.toStdString(), name}, {"status", 1}, {"rate", 5}, {"type", "Retailer"}};
    return ScriptedAnswer::json({{"status", true}, {"data", Json::array({row})}});
  }
};

// The card's "تعديل": its own button, or the item of its options menu.
bool pressEdit(QWidget* screen) {
  if (QAbstractButton* edit = testutil::findButton(screen, QStringLiteral("تعديل"))) {
    testutil::click(edit);
    return true;
  }
  for (auto* options : screen->findChildren<QToolButton*>(QStringLiteral("optionsButton"))) {
    if (!options->isVisible() || !options->menu()) continue;
    for (QAction* action : options->menu()->actions())
      if (action->text() == QStringLiteral("تعديل")) {
        action->trigger();
        return true;
      }
  }
  return false;
}

// The shown form with a field holding `text`, if any.
kit::FormHost* formShowing(const QString& text) {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* form = qobject_cast<kit::FormHost*>(w);
    if (!form || !form->isVisible() || !form->loaded()) continue;
    for (auto* line : form->findChildren<QLineEdit*>())
      if (line->text() == text) return form;
    for (auto* plain : form->findChildren<QPlainTextEdit*>())
      if (plain->toPlainText() == text) return form;
    for (auto* rich : form->findChildren<QTextEdit*>())
      if (rich->toPlainText() == text) return form;
  }
  return nullptr;
}

bool anyFormShown() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* form = qobject_cast<kit::FormHost*>(w); form && form->isVisible()) return true;
  return false;
}

}  // namespace

Q_DECLARE_METATYPE(MakeScreen)

class StaleRowEditTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  std::unique_ptr<testutil::PageWindow> window;
  OneRecordList record;

 private Q_SLOTS:
  void init() {
    server = testutil::freshServer();
    record = OneRecordList();
  }
  void cleanup() {
    window.reset();
    server.reset();
  }

  // Every list whose edit form is filled from its row: the form shows the record as the server
  // holds it when the form opens, never the row as the list last read it.
  void editFromStaleRowShowsTheNewerRecord_data() {
    QTest::addColumn<MakeScreen>("make");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("nameKey");
    QTest::addColumn<bool>("stale");
    auto row = [](const char* name, MakeScreen make, const char* path, const char* key, bool stale = true) {
      QTest::newRow(name) << make << QString::fromLatin1(path) << QString::fromLatin1(key) << stale;
    };
    row("parties", [] { return new StorePartiesScreen; }, "/v1/store/parties", "name");
    row("parties, rows up to date", [] { return new StorePartiesScreen; }, "/v1/store/parties", "name", false);
    row("customers", [] { return new CustomersScreen; }, "/v1/store/customers", "name");
    row("customers, rows up to date", [] { return new CustomersScreen; }, "/v1/store/customers", "name", false);
    row("categories", [] { return new CategoriesScreen; }, "/v1/store/categories", "name");
    row("units", [] { return new UnitsScreen; }, "/v1/store/units", "name");
    row("units, rows up to date", [] { return new UnitsScreen; }, "/v1/store/units", "name", false);
    row("payment methods", [] { return new PaymentMethodsScreen; }, "/v1/store/payment-methods", "name");
    row("shipping companies", [] { return new ShippingCompaniesScreen; }, "/v1/store/shipping-companies", "name");
    row("drivers", [] { return new DriversScreen; }, "/v1/store/drivers", "name");
    row("store pages", [] { return new StorePagesScreen; }, "/v1/store/pages", "title");
    row("advertisements", [] { return new AdvertisementsScreen; }, "/v1/store/ads", "title");
    row("staff users", [] { return new StaffUsersScreen; }, "/v1/store/staff-users", "name");
    row("questions", [] { return new FaqsScreen; }, "/v1/store/faqs", "question");
    row("payment types", [] { return new PaymentTypesScreen; }, "/v1/store/payment-types", "name");
    row("VAT rates", [] { return new VatsScreen; }, "/v1/store/vats", "name");
    row("VAT rates, rows up to date", [] { return new VatsScreen; }, "/v1/store/vats", "name", false);
  }
  void editFromStaleRowShowsTheNewerRecord() {
    QFETCH(MakeScreen, make);
    QFETCH(QString, path);
    QFETCH(QString, nameKey);
    QFETCH(bool, stale);
    record.nameKey = nameKey;
    server->onHandler("GET", path, [this](const RecordedRequest&) { return record.answer(); });
    window = std::make_unique<testutil::PageWindow>();
    QWidget* screen = make();
    window->nav->replaceAll(screen);
    auto* page = screen->findChild<kit::ListPage*>();
    QVERIFY(page);
    kit::RemoteList* list = page->list();
    QVERIFY(testutil::waitUntil([&] { return list->state() == kit::RemoteList::State::Rows; }));

    if (stale) {
      record.failing = true;
      list->reload();
      QVERIFY(testutil::waitUntil([&] { return !list->loading() && list->stale(); }));
      record.failing = false;
    }
    // The record changes on the server after the list read it, whether that read went well or not.
    record.name = "الاسم الأحدث";
    const int loads = server->count("GET", path);
    QVERIFY(pressEdit(screen));
    QVERIFY2(testutil::waitUntil([&] { return formShowing(QStringLiteral("الاسم الأحدث")) != nullptr; }), qPrintable(path));
    QVERIFY(!formShowing(QStringLiteral("الاسم القديم")));
    QVERIFY(server->count("GET", path) > loads);
  }

  // The kit's step on its own: a load that fails again or no longer lists the record gives no
  // record and says why; a record further down a paged list is read down to where it stood.
  void rowToEditWithoutTheRecord_data() {
    QTest::addColumn<QString>("after");  // what the server does once the rows are stale
    QTest::addColumn<int>("id");         // the row pressed
    QTest::addColumn<QString>("shown");  // the name the record comes back with, or empty
    QTest::addColumn<QString>("notice");
    QTest::newRow("load fails again") << "fail" << 3 << QString() << "تعذر تحديث البيانات قبل التعديل";
    QTest::newRow("record deleted") << "delete" << 3 << QString() << "لم يعد هذا السجل في القائمة";
    QTest::newRow("record on page 2") << "rename" << 11 << "سجل أحدث" << QString();
  }
  void rowToEditWithoutTheRecord() {
    QFETCH(QString, after);
    QFETCH(int, id);
    QFETCH(QString, shown);
    QFETCH(QString, notice);
    const QString path = QStringLiteral("/v1/test/records");
    // Twelve records, eight a page; `renamed` is the record whose name changed on the server.
    struct Records {
      QList<int> ids;
      bool failing = false;
      int renamed = 0;
    };
    auto records = std::make_shared<Records>();
    for (int i = 1; i <= 12; ++i) records->ids << i;
    server->onHandler("GET", path, [records](const RecordedRequest& r) {
      if (records->failing) return ScriptedAnswer::json({{"message", "down"}}, 500);
      const int p = r.query.queryItemValue(QStringLiteral("page")).toInt();
      Json rows = Json::array();
      for (int i = (p - 1) * 8; i < std::min(int(records->ids.size()), p * 8); ++i) {
        const int rowId = records->ids[i];
        rows.push_back({{"id", rowId}, {"name", rowId == records->renamed ? "سجل أحدث" : "سجل " + std::to_string(rowId)}});
      }
      return ScriptedAnswer::json({{"status", true}, {"data", rows}, {"pagination", {{"current_page", p}, {"last_page", 2}}}});
    });
    kit::ListConfig config;
    config.path = path;
    config.paging = kit::Paging::Envelope;
    config.onFailure = kit::Show::Nothing;  // the notice looked at is the step's own
    config.texts = {QStringLiteral("سجلات"), QStringLiteral("لا توجد سجلات"), QStringLiteral("فشل تحميل السجلات"), {}};
    auto holder = std::make_unique<QWidget>();
    auto* page = new kit::ListPage(std::move(config), holder.get());
    (new QVBoxLayout(holder.get()))->addWidget(page);
    page->setCard([](const Json& row, int) { return plainLabel(json::text(json::at(row, "name"))); });
    holder->resize(480, 2000);  // every row in view: both pages load
    holder->show();
    kit::RemoteList* list = page->list();
    page->reload();
    QVERIFY(testutil::waitUntil([&] { return list->count() == 12 && !list->loadingMore(); }));
    records->failing = true;
    list->reload();
    QVERIFY(testutil::waitUntil([&] { return !list->loading() && list->stale(); }));
    records->failing = after == "fail";
    if (after == "delete") records->ids.removeOne(id);
    if (after == "rename") records->renamed = id;
    holder->resize(480, 300);  // the first page alone fills the view now
    testutil::clearToasts();

    bool done = false;
    std::optional<Json> got;
    QCoro::connect(page->rowToEdit(Json{{"id", id}, {"name", "سجل قديم"}}), page, [&](std::optional<Json> r) {
      done = true;
      got = std::move(r);
    });
    QVERIFY(testutil::waitUntil([&] { return done; }));
    QCOMPARE(got.has_value(), !shown.isEmpty());
    if (got) QCOMPARE(json::text(json::at(*got, "name")), shown);
    QCOMPARE(testutil::toastTexts(), notice.isEmpty() ? QStringList() : QStringList{notice});
    QVERIFY(!anyFormShown());
  }
};

KESTROVA_TEST(StaleRowEditTest)
#include "stale_row_edit_test.moc"
