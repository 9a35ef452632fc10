// The party road against the demo backend: both tabs with their balances, paging, search, and a
// party added, edited and deleted through the sheet, each write checked by reading the list back.
// Then writes whose answer never comes or comes cut off (the server holds the request past the
// client's time-out, or answers half a body): an edit is saved only when every value it sent reads
// back, a customer's address through `shipping_address`; a create is not proven by a record of the
// same name that was there before it went.

#include "core/api_client.h"
#include "features/customers/customer_form.h"
#include "features/customers/customers_screen.h"
#include "features/parties/store_parties_screen.h"
#include "support/held_save.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "support/cards.h"
#include "support/test_writes.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/navigator.h"
#include "support/demo_backend_test.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QPushButton>
#include <QToolButton>
#include <QCoro/QCoroTask>

using testutil::click;
using testutil::waitUntil;

namespace {
QStringList names(const Json& rows) {
  QStringList out;
  for (const Json& row : rows) out << json::text(json::at(row, "name"));
  return out;
}
bool demoTrigger(QWidget* root, const QString& card, const QString& item) {
  for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("cardName"))) {
    if (label->text() != card) continue;
    for (QWidget* p = label->parentWidget(); p; p = p->parentWidget())
      if (auto* b = p->findChild<QToolButton*>(QStringLiteral("optionsButton"))) {
        for (QAction* a : b->menu()->actions())
          if (a->text() == item) {
            a->trigger();
            return true;
          }
      }
  }
  return false;
}
// The client gives up after this; a held write waits on the server until the test lets it go.
constexpr int kClientMs = 1500;

// A record as the server holds it now, read past the screens (every row of the list, unpaged or
// the first pages of a paged one).
Json serverRow(const QString& path, qint64 id, QueryItems query = {}) {
  const Json rows = testutil::serverData(path, query);
  for (const Json& row : rows)
    if (kit::idOf(row) == id) return row;
  return Json();
}
using testutil::shownOne;
bool toastSaid(const QString& text) { return testutil::toastTexts().contains(text); }
QString heldNote(QWidget* form) { return form->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"))->text(); }
// A record stored directly, as another device would.
QCoro::Task<bool> added(QString path, Json body) {
  const ApiResult r = co_await ApiClient::getClient()->send(TestWrites::access(), kit::request("POST", path, body));
  co_return r.ok();
}
}  // namespace

class PartiesDemoBackendTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void partyRoad() {
    Navigator window;
    auto* screen = testutil::showPage(window, {900, 700}, new StorePartiesScreen);
    QVERIFY(waitUntil([&] { return !screen->loading(); }, 10000));

    // More customers than one page: the rest come as the list is scrolled to its end.
    QCOMPARE(int(screen->rows().size()), 10);
    for (int i = 0; i < 5 && screen->rows().size() < 13; ++i) {
      QScrollBar* bar = screen->page()->scrollArea()->verticalScrollBar();
      bar->setValue(bar->maximum());
      testutil::pauseUntil([&] { return !screen->loadingMore() && screen->rows().size() >= 13; }, 3000);
    }
    QCOMPARE(int(screen->rows().size()), 13);
    QVERIFY(testutil::hasText(screen, "المديونية: 85000.00"));
    QVERIFY(testutil::hasText(screen, "المديونية: 12500.50"));

    click(screen->findChild<QAbstractButton*>("suppliersTab"));
    QVERIFY(waitUntil([&] { return !screen->loading(); }, 10000));
    for (const Json& row : screen->rows()) QCOMPARE(json::text(json::at(row, "type")), QStringLiteral("Supplier"));
    QVERIFY(names(screen->rows()).contains("مؤسسة دجلة للتجارة"));
    QVERIFY(testutil::hasText(screen, "المحفظة: 250000.00"));

    // Add a supplier.
    click(screen->findChild<QAbstractButton*>("addAction"));
    PartyForm* form = nullptr;
    QVERIFY(waitUntil([&] { return (form = window.findChild<PartyForm*>()) && form->isVisible() && form->loaded(); }));
    testutil::findField(form, "الاسم")->setText(QStringLiteral("  شركة النهرين للتوزيع "));
    testutil::findField(form, "الهاتف")->setText(QStringLiteral("07700001111"));
    testutil::findField(form, "البريد الإلكتروني (اختياري)")->setText(QStringLiteral("nahrain@example.com"));
    testutil::findField(form, "الرصيد الافتتاحي")->setText(QStringLiteral("50000"));
    click(testutil::findButton(form, "حفظ الطرف"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("تم الإنشاء بنجاح"); }, 10000));
    QVERIFY(waitUntil([&] { return !screen->loading() && names(screen->rows()).contains("شركة النهرين للتوزيع"); }, 10000));
    QVERIFY(testutil::hasText(screen, "المديونية: 50000.00"));

    // The server refuses a malformed e-mail (422, a failed request): the sheet keeps the text and
    // shows why, under the field too.
    QVERIFY(demoTrigger(screen, "شركة النهرين للتوزيع", "تعديل"));
    QVERIFY(waitUntil([&] { return (form = window.findChild<PartyForm*>()) && form->isVisible() && form->loaded(); }));
    testutil::findField(form, "البريد الإلكتروني (اختياري)")->setText(QStringLiteral("not-an-email"));
    click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("البريد الإلكتروني غير صالح"); }, 10000));
    QVERIFY(testutil::hasText(form, "البريد الإلكتروني غير صالح"));
    QCOMPARE(testutil::findField(form, "البريد الإلكتروني (اختياري)")->text(), QStringLiteral("not-an-email"));
    testutil::findField(form, "البريد الإلكتروني (اختياري)")->setText(QString());
    testutil::findField(form, "حد الائتمان (اختياري)")->setText(QStringLiteral("750000"));
    click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("تم التحديث بنجاح"); }, 10000));
    // The notice comes before the reload's answer: wait for the row as the server now has it.
    Json saved;
    auto savedRow = [&] {
      saved = Json();
      for (const Json& row : screen->rows())
        if (json::text(json::at(row, "name")) == "شركة النهرين للتوزيع") saved = row;
      return !screen->loading() && json::text(json::at(saved, "credit_limit")) == QStringLiteral("750000");
    };
    QVERIFY(waitUntil(savedRow, 10000));
    QVERIFY(json::at(saved, "email").is_null());

    // Search by phone, then delete.
    screen->searchField()->setText(QStringLiteral("0770000"));
    QVERIFY(waitUntil([&] { return !screen->loading() && names(screen->rows()) == QStringList{"شركة النهرين للتوزيع"}; }, 10000));
    QVERIFY(demoTrigger(screen, "شركة النهرين للتوزيع", "حذف"));
    QDialog* dialog = nullptr;
    QVERIFY(waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) dialog = d;
      return dialog != nullptr;
    }));
    click(testutil::findButton(dialog, "حذف"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("تم حذف الطرف بنجاح"); }, 10000));
    QVERIFY(waitUntil([&] { return !screen->loading() && screen->rows().empty(); }, 10000));
  }

  void cleanup() { backend->endFaults(); }

  // A customer's address goes flat and comes back inside `shipping_address`: an edit is saved
  // only when the server shows every value it sent there. A password, which no read shows, is
  // proven by the city changed with it; alone, it is settled by "تحقق" once the rest reads back.
  void customerEditIsSavedOnlyWhenItsValuesReadBack_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("password");
    QTest::addColumn<bool>("changeCity");
    QTest::addColumn<bool>("proven");
    QTest::newRow("held, then stored") << "hold" << false << true << false;
    QTest::newRow("cut answer, address read back") << "cut" << false << true << true;
    QTest::newRow("cut answer with a password") << "cut" << true << true << true;
    QTest::newRow("cut answer, the password alone") << "cut" << true << false << false;
    QTest::newRow("unreadable answer, nothing stored") << "html" << false << true << false;
  }
  void customerEditIsSavedOnlyWhenItsValuesReadBack() {
    QFETCH(QString, fault);
    QFETCH(bool, password);
    QFETCH(bool, changeCity);
    QFETCH(bool, proven);
    const QString customers = QStringLiteral("/v1/store/customers");
    const QString city = QStringLiteral("الزبير %1").arg(QTest::currentDataTag());
    Navigator window;
    auto* screen = testutil::showPage(window, {1100, 860}, new CustomersScreen);
    QVERIFY(waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }, 10000));
    click(testutil::cardButton(screen, QStringLiteral("فهد المطيري"), "editButton"));
    QPointer<CustomerForm> form = shownOne<CustomerForm>();
    QVERIFY(form && waitUntil([&] { return form->loaded(); }, 10000));
    const QString cityBefore = form->field(QStringLiteral("المدينة"))->text();
    if (changeCity) form->field(QStringLiteral("المدينة"))->setText(city);
    if (password) form->field(QStringLiteral("كلمة المرور (اختياري)"))->setText(QStringLiteral("secret12"));
    QVERIFY(backend->setFaults({QStringLiteral("PUT /v1/store/customers/35 ") + fault}));
    ApiClient::setTimeouts(kClientMs);
    click(form->saveButton());
    if (proven) {
      // The read after the broken answer shows every value sent: saved.
      QVERIFY(waitUntil([&] { return form.isNull(); }, 10000));
      QVERIFY(toastSaid(QStringLiteral("تم الحفظ بنجاح")));
      QVERIFY(waitUntil([&] { return !screen->loading() && testutil::cardButton(screen, QStringLiteral("فهد المطيري"), "editButton"); }));
      QCOMPARE(json::text(json::at(json::at(serverRow(customers, 35), "shipping_address"), "city")), changeCity ? city : cityBefore);
      return;
    }
    QVERIFY(waitUntil([&] { return form && !form->saving() && form->outcomeUnknown(); }, 10000));
    QVERIFY(!toastSaid(QStringLiteral("تم الحفظ بنجاح")));
    QVERIFY(form->isVisible());
    QCOMPARE(form->field(QStringLiteral("المدينة"))->text(), changeCity ? city : cityBefore);
    if (fault == QLatin1String("hold")) {
      QVERIFY(json::text(json::at(json::at(serverRow(customers, 35), "shipping_address"), "city")) != city);
      QVERIFY(backend->storeTheHeldWrite());
      QVERIFY(waitUntil([&] { return json::text(json::at(json::at(serverRow(customers, 35), "shipping_address"), "city")) == city; }, 8000));
      // "تحقق" reads the customer: every value sent is there now.
      click(form->checkButton());
      QVERIFY(waitUntil([&] { return form.isNull(); }, 8000));
      QVERIFY(toastSaid(kit::unknown::landedNotice()));
    } else if (fault == QLatin1String("html")) {
      // Nothing reached the server: "تحقق" finds the old values and can only say the edit may still
      // arrive; the form stays as sent.
      QVERIFY(json::text(json::at(json::at(serverRow(customers, 35), "shipping_address"), "city")) != city);
      click(form->checkButton());
      QVERIFY(waitUntil([&] { return form && !form->saving() && testutil::mayStillArriveSaid(heldNote(form)); }, 8000));
      QVERIFY(form->isVisible() && form->outcomeUnknown());
      // The app's own read past the bound finds it not stored: the form is the user's again, says
      // so, and keeps what was typed; "حفظ" sends it, with no question.
      QVERIFY(waitUntil([&] { return form && !form->outcomeUnknown(); }, kit::landingBoundMs() + 10000));
      QCOMPARE(heldNote(form), kit::unknown::checkNotStored());
      QCOMPARE(form->field(QStringLiteral("المدينة"))->text(), city);
      backend->endFaults();
      click(form->saveButton());
      QVERIFY(waitUntil([&] { return form.isNull(); }, 10000));
      QVERIFY(!testutil::visibleConfirm());
      QCOMPARE(json::text(json::at(json::at(serverRow(customers, 35), "shipping_address"), "city")), city);
    } else {
      // Stored, but only the password changed, which no read gives back: "تحقق" finds every other
      // value, and before the bound can only say it may still arrive. Past its bound the app's own
      // read ends the mark: the form is the user's again with the password as typed, saying it
      // could not be confirmed, never that it arrived.
      QCOMPARE(json::text(json::at(json::at(serverRow(customers, 35), "shipping_address"), "city")), cityBefore);
      click(form->checkButton());
      QVERIFY(waitUntil([&] { return form && !form->saving() && testutil::mayStillArriveSaid(heldNote(form)); }, 8000));
      QVERIFY(waitUntil([&] { return form && !form->outcomeUnknown(); }, kit::landingBoundMs() + 10000));
      QVERIFY(form->isVisible() && form->saveButton()->isEnabled());
      QCOMPARE(heldNote(form), kit::unknown::unconfirmedNote(QStringLiteral("كلمة المرور"), false));
      QVERIFY(!toastSaid(kit::unknown::landedNotice()));
      // Settled once: the customer is no longer marked, so a later edit does not wait for it.
      QVERIFY(waitUntil([&] { return !kit::unknownRow(customers, 35); }));
    }
  }

  // A party's e-mail and credit limit are null on the server until the edit lands: the edit stays
  // held, never "تم التحديث بنجاح", until a read shows both.
  void partyEditHeldUntilEveryValueReadsBack() {
    const QString parties = QStringLiteral("/v1/store/parties");
    Navigator window;
    auto* screen = testutil::showPage(window, {900, 700}, new StorePartiesScreen);
    QVERIFY(waitUntil([&] { return !screen->loading(); }, 10000));
    screen->searchField()->setText(QStringLiteral("مرتضى الجبوري"));
    QVERIFY(waitUntil([&] { return !screen->loading() && names(screen->rows()) == QStringList{"مرتضى الجبوري"}; }, 10000));
    const qint64 id = kit::idOf(screen->rows()[0]).value_or(0);
    QVERIFY(json::at(serverRow(parties, id, {{QStringLiteral("search"), QStringLiteral("مرتضى")}}), "email").is_null());
    QVERIFY(demoTrigger(screen, "مرتضى الجبوري", "تعديل"));
    QPointer<PartyForm> form = shownOne<PartyForm>();
    QVERIFY(form && waitUntil([&] { return form->loaded(); }, 10000));
    testutil::findField(form, "البريد الإلكتروني (اختياري)")->setText(QStringLiteral("murtada@example.com"));
    testutil::findField(form, "حد الائتمان (اختياري)")->setText(QStringLiteral("400000"));
    QVERIFY(backend->setFaults({QStringLiteral("PUT /v1/store/parties/%1 hold").arg(id)}));
    ApiClient::setTimeouts(kClientMs);
    click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(waitUntil([&] { return form && !form->saving() && form->outcomeUnknown(); }, 10000));
    QVERIFY(!toastSaid(QStringLiteral("تم التحديث بنجاح")));
    // "تحقق" while it is held: not there yet, it may still arrive, the form stays as sent.
    click(form->checkButton());
    QVERIFY(waitUntil([&] { return form && !form->saving() && testutil::mayStillArriveSaid(heldNote(form)); }, 8000));
    QVERIFY(backend->storeTheHeldWrite());
    const auto stored = [&] {
      const Json row = serverRow(parties, id, {{QStringLiteral("search"), QStringLiteral("مرتضى")}});
      return json::text(json::at(row, "email")) == QStringLiteral("murtada@example.com") &&
             lenient::number(json::at(row, "credit_limit")) == 400000;
    };
    QVERIFY(waitUntil(stored, 8000));
    click(form->checkButton());
    QVERIFY(waitUntil([&] { return form.isNull(); }, 8000));
    QVERIFY(toastSaid(kit::unknown::landedNotice()));
    QVERIFY(!toastSaid(QStringLiteral("تم التحديث بنجاح")));
  }

  // A customer of the same name added elsewhere while the sheet was open is no proof of this one,
  // which never reached the server: the sheet stays held with what was typed until a read past its
  // bound finds it not stored; "حفظ" then stores it once, with no question.
  void sameNameAddedElsewhereIsNoProof() {
    const QString customers = QStringLiteral("/v1/store/customers");
    const QString name = QStringLiteral("عميل مكرر الاسم");
    Navigator window;
    auto* screen = testutil::showPage(window, {1100, 860}, new CustomersScreen);
    QVERIFY(waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }, 10000));
    click(screen->findChild<QPushButton*>(QStringLiteral("addButton")));
    QPointer<CustomerForm> form = shownOne<CustomerForm>();
    QVERIFY(form && waitUntil([&] { return form->loaded(); }, 10000));
    form->field(QStringLiteral("اسم العميل"))->setText(name);
    // Another device adds a customer of that name after the list was loaded.
    Json body = Json::object();
    body["name"] = name.toStdString();
    QVERIFY(QCoro::waitFor(added(customers, body)));
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/customers lost")}));
    ApiClient::setTimeouts(kClientMs);
    click(form->saveButton());
    QVERIFY(waitUntil([&] { return form && !form->saving() && form->outcomeUnknown(); }, 10000));
    QVERIFY(!toastSaid(QStringLiteral("تم الحفظ بنجاح")));
    click(form->checkButton());
    QVERIFY(waitUntil([&] { return form && !form->saving() && testutil::mayStillArriveSaid(heldNote(form)); }, 8000));
    QVERIFY(form->isVisible() && form->outcomeUnknown());
    QCOMPARE(form->field(QStringLiteral("اسم العميل"))->text(), name);
    QVERIFY(waitUntil([&] { return form && !form->outcomeUnknown(); }, kit::landingBoundMs() + 10000));
    QCOMPARE(heldNote(form), kit::unknown::checkNotStored());
    QCOMPARE(form->field(QStringLiteral("اسم العميل"))->text(), name);
    backend->endFaults();
    click(form->saveButton());
    QVERIFY(waitUntil([&] { return form.isNull(); }, 10000));
    QVERIFY(!testutil::visibleConfirm());
    int named = 0;
    for (const Json& row : testutil::serverRows(customers))
      named += json::text(json::at(row, "name")) == name;
    QCOMPARE(named, 2);  // the other device's and this one, once
  }
};

KESTROVA_TEST(PartiesDemoBackendTest)
#include "parties_demo_test.moc"
