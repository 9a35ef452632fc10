// The server's receipt page inside the app: which links it opens, its bar, and (when the web
// engine can start here) that the page loads without the sign-in headers.

#include "ui/navigator.h"
#include "features/reports/invoice_print_web_view.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <memory>

class PrintWebViewTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void onlyWebLinksAreLoadable_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("loadable");
    QTest::newRow("http") << "http://127.0.0.1:8080/print/dues/7" << true;
    QTest::newRow("https") << "https://shop.example/p?id=1&t=abc" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://shop.example/p" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("no scheme") << "shop.example/p" << false;
    QTest::newRow("no host") << "http:///p" << false;
    QTest::newRow("blank") << "   " << false;
  }
  void onlyWebLinksAreLoadable() {
    QFETCH(QString, url);
    QFETCH(bool, loadable);
    QCOMPARE(InvoicePrintWebView::isLoadable(QUrl(url.trimmed(), QUrl::StrictMode)), loadable);
  }

  void refusedLinkShowsANoticeAndNoEngine() {
    Navigator window;
    window.resize(600, 500);
    auto* page = new InvoicePrintWebView(QStringLiteral("file:///etc/passwd"));
    window.replaceAll(page);
    window.QWidget::show();
    QCOMPARE(page->view(), nullptr);
    QVERIFY(testutil::hasText(&window, QStringLiteral("طباعة السند")));
    QVERIFY(testutil::hasText(&window, QStringLiteral("رابط الطباعة غير صالح")));
    QCOMPARE(page->printUrl(), QStringLiteral("file:///etc/passwd"));
  }

  void loadsThePageWithoutSignInHeaders() {
    // The engine's sandboxed processes do not start under the address sanitizer or without a
    // display in every setup; only run where it was asked for.
    if (qEnvironmentVariableIsEmpty("KESTROVA_WEBENGINE_TESTS"))
      QSKIP("web engine tests run only with KESTROVA_WEBENGINE_TESTS=1");
    TestServer server;
    testutil::resetApp(&server);
    server.serveFile(QStringLiteral("/print/7"), QByteArray("<html><body>سند رقم 7</body></html>"), "text/html; charset=utf-8");
    Navigator window;
    window.resize(600, 500);
    const QString url = server.baseUrl().toString() + QStringLiteral("/print/7");
    auto* page = new InvoicePrintWebView(url);
    window.replaceAll(page);
    window.QWidget::show();
    QVERIFY(page->view());
    QVERIFY(server.waitFor("GET", QStringLiteral("/print/7"), 1, 15000));
    const RecordedRequest r = server.requests().first();
    QVERIFY(!r.hasHeader("authorization"));
  }
};

KESTROVA_TEST(PrintWebViewTest)
#include "test_print_web_view.moc"
