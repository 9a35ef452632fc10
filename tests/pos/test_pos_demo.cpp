// The road of one counter sale against the demo backend: the app and the backend agree on
// every key of the configuration, the batches, the saved sale and its record.

#include "core/api_client.h"
#include "ui/navigator.h"
#include "core/preferences.h"
#include "features/shared/pos_details_screen.h"
#include "features/pos/pos_sale_screen.h"
#include "support/demo_backend_test.h"
#include "support/fake_barcode_scanner.h"
#include "support/fake_printer_link.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QLineEdit>

using testutil::click;
using testutil::findButton;
using testutil::waitUntil;

class PosDemoBackendTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void roadAgainstDemoBackend() {
    Preferences::instance().setText(QStringLiteral("preferred_printer_mac"), QStringLiteral("00:11:22:33:44:55"));
    FakePrinterLink printer;
    FakeBarcodeScanner::install();

    Navigator window;
    auto* screen = testutil::showPage(window, {1280, 820}, new PosSaleScreen);
    QVERIFY(waitUntil([&] { return !screen->state().loading; }, 10000));
    const PosSaleState& s = screen->state();
    QVERIFY(s.config.products.size() > 100);
    QVERIFY(!s.config.customers.isEmpty() && !s.config.vats.isEmpty() && !s.config.drivers.isEmpty());
    QVERIFY(s.paymentTypeId.has_value());
    QVERIFY(s.invoiceNo.has_value());
    const QString firstInvoice = *s.invoiceNo;
    QCOMPARE(QDate::fromString(s.dateText, Qt::ISODate).isValid(), true);

    // A product with several batches, found by its printed code.
    int row = -1;
    for (size_t i = 0; i < s.config.products.size() && row < 0; ++i)
      if (s.config.products[i].id && *s.config.products[i].id % 3 == 2) row = int(i);
    QVERIFY(row >= 0);
    const SaleProductRow product = s.config.products[size_t(row)];
    click(findButton(&window, "Scan Barcode"));
    QVERIFY(waitUntil([] { return FakeBarcodeScanner::last() && FakeBarcodeScanner::last()->running(); }));
    FakeBarcodeScanner::last()->captureText(product.code);
    QVERIFY(waitUntil([&] { return findButton(&window, "Batch No: "); }, 10000));
    click(findButton(&window, "Batch No: "));
    QVERIFY(waitUntil([&] { return s.cart.lineCount() == 1; }));
    QVERIFY(waitUntil([&] { return findButton(&window, "زيادة"); }));
    click(findButton(&window, "زيادة"));
    QLineEdit* discount = testutil::findField(&window, "الخصم");
    discount->selectAll();
    discount->insert(QStringLiteral("٢٥٠"));
    click(findButton(&window, "دفع كامل المبلغ"));
    const double total = s.totals().total;
    QVERIFY(total > 0);
    click(findButton(&window, "حفظ الفاتورة"));
    QVERIFY(waitUntil([&] { return screen->resultDialog() && screen->resultDialog()->isVisible(); }, 10000));
    QVERIFY2(testutil::toastTexts().contains("تم الحفظ والطباعة ✅"), qPrintable(testutil::toastTexts().join(" | ")));
    QCOMPARE(printer.jobs.size(), 1);
    QVERIFY(printer.jobs[0].startsWith(QByteArray("\x1D\x76\x30\x00", 4)));
    QVERIFY(s.cart.isEmpty());
    QVERIFY(s.invoiceNo && *s.invoiceNo != firstInvoice);

    // The saved record reads back with what was sold.
    click(findButton(screen->resultDialog(), "فتح التفاصيل"));
    QVERIFY(waitUntil([&] { return qobject_cast<PosDetailsScreen*>(window.top()); }));
    auto* details = qobject_cast<PosDetailsScreen*>(window.top());
    QVERIFY(waitUntil([&] { return !details->loading() && details->data(); }, 10000));
    QVERIFY(testutil::hasText(details, "فاتورة #: " + firstInvoice));
    QVERIFY(testutil::hasText(details, product.name));
    QVERIFY(testutil::hasText(details, "الكمية: 2 × "));
    QVERIFY(testutil::hasText(details, "Batch: B-"));
    QVERIFY(testutil::hasText(details, "الخصم: 250.00"));
    QVERIFY(testutil::hasText(details, "الإجمالي النهائي: " + numtext::money2(total)));
    QVERIFY(testutil::hasText(details, "الباقي: 0.00"));
    FakeBarcodeScanner::uninstall();
  }
};

KESTROVA_TEST(PosDemoBackendTest)
#include "test_pos_demo.moc"
