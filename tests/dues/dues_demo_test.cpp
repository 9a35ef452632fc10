// The collect road against the demo backend: a party found in the dues list, its details, a
// collection against one invoice, the statement in the collect screen's place, and the lower
// balance back in the details and in the list. Then a change of a collection that the server holds
// past the client's time-out: found among the party's dues once stored.

#include "core/api_client.h"
#include "dues/dues_fixture.h"
#include "features/dues/collect_due_screen.h"
#include "features/dues/due_details_screen.h"
#include "features/dues/due_statement_print_screen.h"
#include "features/dues/dues_list_screen.h"
#include "features/dues/edit_collect_screen.h"
#include "ui/kit/fields.h"
#include "ui/kit/unknown_outcome.h"
#include "support/demo_backend_test.h"
#include "support/fake_printer_link.h"
#include "support/test_main.h"
#include "ui/tap_frame.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace duestest;
using testutil::click;
using testutil::waitUntil;

class DuesDemoBackendTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void collectRoad() {
    FakePrinterLink printer;  // the statement never reaches for real Bluetooth
    Window window;
    auto* list = new DuesListScreen;
    window.nav->replaceAll(list);
    QVERIFY(waitUntil([&] { return !list->loading() && !list->rows().empty(); }));
    list->searchField()->insert(QStringLiteral("الساعدي"));
    QTest::keyClick(list->searchField(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return !list->loading() && texts(list, "dueBalance") == QStringList{"85000.00"}; }));

    // The tile of the answer shown (tiles of the earlier answer may still await deletion).
    TapFrame* tile = nullptr;
    for (TapFrame* t : list->findChildren<TapFrame*>("dueTile"))
      if (t->isVisible()) tile = t;
    QVERIFY(tile);
    // The finger scroller of the list may hold a quick press back on a loaded machine: tap again
    // until the details open.
    for (int tries = 0; tries < 3 && !window.top<DueDetailsScreen>(); ++tries) {
      QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 20));
      testutil::pauseUntil([&] { return window.top<DueDetailsScreen>() != nullptr; }, 1500);
    }
    DueDetailsScreen* details = nullptr;
    QVERIFY(waitUntil([&] { return (details = window.top<DueDetailsScreen>()) && !details->loading(); }));
    QCOMPARE(texts(details, "invoiceNumber"), (QStringList{"#INV-00120", "#INV-00131"}));
    QCOMPARE(texts(details, "invoiceDue"), (QStringList{"50000.00", "35000.00"}));

    click(details->collectButton());
    CollectDueScreen* collect = nullptr;
    QVERIFY(waitUntil([&] { return (collect = window.top<CollectDueScreen>()) && collect->loaded(); }));
    click(collect->ticks()[1]);
    QTest::keyClicks(collect->amountFields()[0], "5000");
    collect->noteFields()[0]->insertPlainText(QStringLiteral("دفعة من الاختبار"));
    click(collect->saveButton());
    QVERIFY(waitUntil([&] { return window.top<DueStatementPrintScreen>() != nullptr; }));
    QVERIFY(testutil::toastTexts().contains("✔ تم تسجيل التحصيل بنجاح"));
    auto* statement = window.top<DueStatementPrintScreen>();
    QVERIFY(waitUntil([&] { return !statement->loading(); }));
    QVERIFY(!statement->preview().isEmpty());

    window.nav->pop();
    QVERIFY(waitUntil([&] { return window.nav->top() == details && !details->loading() &&
                                   texts(details, "partyBalance") == QStringList{"80000.00"}; }));
    QCOMPARE(texts(details, "invoiceDue"), (QStringList{"50000.00", "30000.00"}));
    QVERIFY(testutil::hasText(details, "ملاحظة: دفعة من الاختبار"));

    window.nav->pop();
    list->_refresh();
    QVERIFY(waitUntil([&] { return !list->loading() && texts(list, "dueBalance") == QStringList{"80000.00"}; }));
  }

  void cleanup() { backend->endFaults(); }

  void heldCollectionChangeFoundAmongThePartysDues() {
    Window window;
    auto* details = new DueDetailsScreen(106, QStringLiteral("فاطمة الزبيدي"));
    window.nav->pushPage(details);
    QVERIFY(waitUntil([&] { return !details->loading() && !details->collections().empty(); }, 10000));
    details->_openEditCollection(details->collections()[0]);
    QPointer<EditCollectScreen> edit;
    QVERIFY(waitUntil([&] { return (edit = window.top<EditCollectScreen>()) && edit->loaded(); }, 10000));
    // Less than before: the server takes it whatever the invoice still owes.
    const double before = edit->amountField()->value().value_or(0);
    QVERIFY(before > 1000);
    edit->amountField()->setText(QString::number(before - 1000, 'f', 0));
    edit->notesField()->setPlainText(QStringLiteral("تعديل بعد انقطاع"));
    QVERIFY(backend->setFaults({QStringLiteral("PUT /v1/store/dues/collect/ hold")}));
    ApiClient::setTimeouts(1500);
    click(edit->saveButton());
    QVERIFY(waitUntil([&] { return edit && !edit->saving() && edit->outcomeUnknown(); }, 10000));
    QVERIFY(!testutil::toastTexts().contains("تم تعديل التحصيل بنجاح"));
    QVERIFY(backend->storeTheHeldWrite());
    click(edit->checkButton());
    QVERIFY(waitUntil([&] { return edit.isNull(); }, 8000));
    QVERIFY(testutil::toastTexts().contains(kit::unknown::landedNotice()));
    QVERIFY(waitUntil([&] { return window.nav->top() == details && !details->loading() &&
                                   testutil::hasText(details, "ملاحظة: تعديل بعد انقطاع"); }, 8000));
  }
};
KESTROVA_TEST(DuesDemoBackendTest)
#include "dues_demo_test.moc"
