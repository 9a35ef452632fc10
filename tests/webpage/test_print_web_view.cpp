// The server's receipt page inside the app: which links it opens, its bar, the page as root,
// that the page loads without the sign-in headers, and printing it.

#include "ui/navigator.h"
#include "features/reports/invoice_print_web_view.h"
#include "platform/print_dialog.h"
#include "platform/web_page.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QFileInfo>
#include <QLabel>
#include <QDialog>
#include <QPointer>
#include <QtPrintSupport/QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {
// Sets an environment variable (or unsets it for a null value) until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value);
  }
  ~ScopedEnv() {
    if (m_was) qputenv(m_name, m_old);
    else qunsetenv(m_name);
  }

 private:
  const char* m_name;
  bool m_was;
  QByteArray m_old;
};

// Stands in for the desktop's print dialog: sets the printer up as a user would (a PDF file) and
// answers on the next turn of the event loop, as a dialog does.
class AnsweringPrintDialog final : public PrintDialog {
 public:
  AnsweringPrintDialog(bool choose, QString pdf) : m_choose(choose), m_pdf(std::move(pdf)) {}
  int opened = 0;
  QObject* open(QWidget* context, std::shared_ptr<QPrinter> printer, const QString&,
                std::function<void(bool)> done) override {
    ++opened;
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(m_pdf);
    // A file at a modest resolution: the engine paints each page as a picture of the printer's
    // resolution, and a loaded machine under the sanitizers takes long over 1200 dpi.
    printer->setResolution(150);
    QTimer::singleShot(0, context, [choose = m_choose, done = std::move(done)] { done(choose); });
    return nullptr;
  }

 private:
  bool m_choose;
  QString m_pdf;
};
}  // namespace

class PrintWebViewTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    // The tests may run as root (CI does), where the engine starts only with its sandbox off.
    // Switched off for this test program alone; the app never does.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  void cleanup() {
    webpage::setRunningAsRootForTests(std::nullopt);
    PrintDialog::setInstance(nullptr);
  }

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
    auto* page = testutil::showPage(window, {600, 500}, new InvoicePrintWebView(QStringLiteral("file:///etc/passwd")));
    QCOMPARE(page->view(), nullptr);
    QVERIFY(testutil::hasText(&window, QStringLiteral("طباعة السند")));
    QVERIFY(testutil::hasText(&window, QStringLiteral("رابط الطباعة غير صالح")));
    QCOMPARE(page->printUrl(), QStringLiteral("file:///etc/passwd"));
    // Nothing to print: the bar's print action is there but off.
    QVERIFY(page->printAction()->isVisibleTo(page));
    QVERIFY(!page->printAction()->isEnabled());
    page->printPage();
    QVERIFY(!page->printing());
  }

  // As root the engine would end the whole app unless its sandbox is off for the run.
  void engineStartsAsRootOnlyWithoutItsSandbox_data() {
    QTest::addColumn<bool>("root");
    QTest::addColumn<QByteArray>("disableSandbox");  // empty: unset
    QTest::addColumn<QByteArray>("chromiumFlags");
    QTest::addColumn<bool>("starts");
    QTest::newRow("not root") << false << QByteArray() << QByteArray() << true;
    QTest::newRow("root") << true << QByteArray() << QByteArray() << false;
    QTest::newRow("root, sandbox off") << true << QByteArray("1") << QByteArray() << true;
    QTest::newRow("root, no-sandbox flag") << true << QByteArray() << QByteArray("--disable-gpu --no-sandbox") << true;
    QTest::newRow("root, other flags") << true << QByteArray() << QByteArray("--disable-gpu --no-sandboxes") << false;
  }
  void engineStartsAsRootOnlyWithoutItsSandbox() {
    QFETCH(bool, root);
    QFETCH(QByteArray, disableSandbox);
    QFETCH(QByteArray, chromiumFlags);
    QFETCH(bool, starts);
    ScopedEnv sandbox("QTWEBENGINE_DISABLE_SANDBOX", disableSandbox.isEmpty() ? QByteArray() : disableSandbox);
    ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlags.isEmpty() ? QByteArray() : chromiumFlags);
    webpage::setRunningAsRootForTests(root);
    QCOMPARE(webpage::engineCanStart(), starts);
  }

  // The page as root with the sandbox on: its failure text, nothing to print, and the app goes on.
  void rootWithTheSandboxOnShowsTheFailure() {
    ScopedEnv sandbox("QTWEBENGINE_DISABLE_SANDBOX", QByteArray());
    webpage::setRunningAsRootForTests(true);
    Navigator window;
    auto* page = testutil::showPage(window, {600, 500}, new InvoicePrintWebView(QStringLiteral("http://127.0.0.1:9/print/7")));
    QCOMPARE(page->view(), nullptr);
    QVERIFY(testutil::hasText(&window, QStringLiteral("تعذر تحميل صفحة الطباعة")));
    QVERIFY(!page->printAction()->isEnabled());
    page->printPage();
    QVERIFY(!page->printing());
  }

  void loadsThePageWithoutSignInHeaders() {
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

  // The bar's action and the page's own window.print() open the desktop's print dialog, one at
  // a time.
  void printsThroughTheDesktopDialog() {
    TestServer server;
    testutil::resetApp(&server);
    server.serveFile(QStringLiteral("/print/8"), QByteArray("<html><body>سند رقم 8</body></html>"), "text/html; charset=utf-8");
    Navigator window;
    auto* page = testutil::showPage(window, {600, 500}, new InvoicePrintWebView(server.baseUrl().toString() + QStringLiteral("/print/8")));
    QVERIFY(testutil::waitUntil([&] { return page->printAction()->isEnabled(); }, 15000));
    // The print dialog, when one is open.
    auto anyDialog = []() -> QDialog* {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QPrintDialog") && w->isVisible()) return static_cast<QDialog*>(w);
      return nullptr;
    };

    testutil::click(page->printAction());
    QVERIFY(testutil::waitUntil([&] { return anyDialog() != nullptr; }));
    QVERIFY(page->printing() && !page->printAction()->isEnabled());
    page->printPage();  // a second request while one is open is ignored
    anyDialog()->reject();
    QVERIFY(testutil::waitUntil([&] { return !page->printing(); }));
    QVERIFY(page->printAction()->isEnabled());

    // The page's window.print() reaches the screen as the view's printRequested signal.
    QMetaObject::invokeMethod(page->view(), "printRequested");
    QVERIFY(testutil::waitUntil([&] { return anyDialog() != nullptr; }, 10000));
    anyDialog()->reject();
    QVERIFY(testutil::waitUntil([&] { return !page->printing(); }));
  }

  // What the user picks in the dialog is where the page prints; a cancelled dialog prints nothing.
  void printsWhereTheDialogChose_data() {
    QTest::addColumn<bool>("choose");
    QTest::newRow("printed") << true;
    QTest::newRow("cancelled") << false;
  }
  void printsWhereTheDialogChose() {
    QFETCH(bool, choose);
    TestServer server;
    testutil::resetApp(&server);
    server.serveFile(QStringLiteral("/print/10"), QByteArray("<html><body>سند رقم 10</body></html>"), "text/html; charset=utf-8");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    auto dialog = std::make_unique<AnsweringPrintDialog>(choose, pdf);
    AnsweringPrintDialog* answering = dialog.get();
    PrintDialog::setInstance(std::move(dialog));
    Navigator window;
    auto* page = testutil::showPage(window, {600, 500}, new InvoicePrintWebView(server.baseUrl().toString() + QStringLiteral("/print/10")));
    QVERIFY(testutil::waitUntil([&] { return page->printAction()->isEnabled(); }, 15000));
    QSignalSpy ended(page->view(), SIGNAL(printFinished(bool)));

    testutil::click(page->printAction());
    QCOMPARE(answering->opened, 1);
    QVERIFY(testutil::waitUntil([&] { return !page->printing(); }, 60000));
    QVERIFY(page->printAction()->isEnabled());
    QCOMPARE(ended.count(), choose ? 1 : 0);
    QCOMPARE(QFileInfo(pdf).size() > 0, choose);
    QVERIFY(testutil::toastTexts().isEmpty());
  }

  // The engine paints into the printer on a thread of its own. Leaving during the print waits for
  // its end; a page destroyed anyway (its window closed) leaves the print to end on its own, with
  // its printer, and nothing touches freed memory (the sanitizers watch).
  void closedMidPrint_data() {
    QTest::addColumn<bool>("destroyed");  // else left by its back arrow
    QTest::addColumn<bool>("whilePainting");  // else at once after the print started
    QTest::newRow("back arrow") << false << false;
    QTest::newRow("destroyed at once") << true << false;
    QTest::newRow("destroyed while painting") << true << true;
  }
  void closedMidPrint() {
    QFETCH(bool, destroyed);
    QFETCH(bool, whilePainting);
    TestServer server;
    testutil::resetApp(&server);
    // Many pages, so the painting lasts.
    QByteArray html("<html><body>");
    for (int i = 0; i < 400; ++i) html += "<p>سند رقم 9، السطر " + QByteArray::number(i) + "</p>";
    html += "</body></html>";
    server.serveFile(QStringLiteral("/print/9"), html, "text/html; charset=utf-8");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
    auto printer = std::make_shared<QPrinter>();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    std::weak_ptr<QPrinter> watched = printer;

    Navigator window;
    window.resize(600, 500);
    window.replaceAll(new QWidget);
    window.QWidget::show();
    auto* opened = new InvoicePrintWebView(server.baseUrl().toString() + QStringLiteral("/print/9"));
    window.pushPage(opened);
    QPointer<InvoicePrintWebView> page(opened);
    QVERIFY(testutil::waitUntil([&] { return page->printAction()->isEnabled(); }, 15000));
    QSignalSpy ended(page->view(), SIGNAL(printFinished(bool)));
    int endedAtClose = -1;
    QObject context;
    connect(opened, &QObject::destroyed, &context, [&] { endedAtClose = int(ended.count()); });
    QVERIFY(page->printOn(printer));
    printer.reset();  // the print holds its own share
    QVERIFY(page->printing() && !page->printAction()->isEnabled());
    QVERIFY(!page->printOn(std::make_shared<QPrinter>()));  // one print at a time

    if (whilePainting) QVERIFY(testutil::waitUntil([&] { return QFileInfo::exists(pdf); }, 20000));
    if (destroyed) {
      delete page.data();
    } else {
      Navigator::leaveScreen(page);
    }
    QVERIFY(testutil::waitUntil([&] { return !page; }, 60000));
    // Left by the back arrow, the page stayed until the print had ended.
    if (!destroyed) QCOMPARE(endedAtClose, 1);
    QVERIFY(testutil::waitUntil([&] { return ended.count() == 1; }, 60000));
    QVERIFY(ended.first().first().toBool());
    // The print ended and let its printer go; no view is left behind.
    QVERIFY(testutil::waitUntil([&] { return watched.expired(); }, 60000));
    QVERIFY(testutil::waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QWebEngineView")) return false;
      return true;
    }));
    QVERIFY(QFileInfo(pdf).size() > 0);
  }
};

KESTROVA_TEST(PrintWebViewTest)
#include "test_print_web_view.moc"
