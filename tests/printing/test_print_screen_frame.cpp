// What the three print screens share: closing one while its answers are held back touches
// nothing once they arrive, the preview follows the page's width without a sideways scroll bar,
// and a job of any path (the screens, the silent sale and order prints) asks first while an
// earlier job of any path may still be printing.

#include "core/preferences.h"
#include "features/dues/due_statement_print_screen.h"
#include "features/orders/order_print_screen.h"
#include "features/orders/order_silent_printer.h"
#include "features/pos/pos_print_screen.h"
#include "features/pos/pos_sale_screen.h"
#include "services/print_settings.h"
#include "support/fake_printer_link.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"
#include "ui/print_screen_frame.h"

#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <memory>

namespace {
// The three print screens, then the two silent prints.
enum Kind { Sale, Order, Statement, SilentSale, SilentOrder };
const QString kConfig = QStringLiteral("/store/config");

QString recordPath(int kind) {
  switch (kind) {
    case Sale:
    case SilentSale: return QStringLiteral("/v1/store/pos/sales/118");
    case Order:
    case SilentOrder: return QStringLiteral("/v1/store/orders/1042");
    default: return QStringLiteral("/v1/store/dues/print-statement/42");
  }
}

Json recordAnswer(int kind) {
  switch (kind) {
    case Sale:
    case SilentSale:
      return Json{{"data", json::parse(R"({"invoiceNumber": "INV-118", "items": [{"name": "قهوة", "qty": 1}]})")}};
    case Order:
    case SilentOrder:
      return Json{{"status", true},
                  {"data", json::parse(R"({"order_number": "ORD-1042", "items": [{"product": "قهوة", "qty": 1, "price": 5}]})")}};
    default:
      return Json{{"status", true}, {"data", json::parse(R"({"now": "2024-05-10", "party": {"name": "أحمد"}})")}};
  }
}

const Json kConfigAnswer = Json{{"business", {{"name", "متجر الاختبار"}, {"phone", "07800"}}}};

const std::pair<int, const char*> kKinds[] = {{Sale, "sale"}, {Order, "order"}, {Statement, "statement"}};

QWidget* makeScreen(int kind) {
  switch (kind) {
    case Sale: return new PosPrintScreen(118);
    case Order: return new OrderPrintScreen(1042);
    default: return new DueStatementPrintScreen(42);
  }
}

PrintScreenFrame* frameOf(QWidget* screen) { return screen->findChild<PrintScreenFrame*>(); }

QCoro::Task<> runToEnd(QCoro::Task<> print, std::shared_ptr<bool> ended) {
  try {
    co_await std::move(print);
  } catch (const std::exception&) {
  }
  *ended = true;
}

QCoro::Task<> silentSale(QPointer<QWidget> askOn) { co_await PosSaleScreen::_silentPrintSale(118, askOn); }

struct Window {
  TestServer server;
  FakePrinterLink printer;
  std::unique_ptr<Navigator> nav;
  explicit Window(int width = 900) {
    testutil::resetApp(&server);
    testutil::clearToasts();
    Preferences::instance().setText(printkeys::kPrinterMac, QStringLiteral("AA:BB"));
    Preferences::instance().setText(printkeys::kPrinterName, QStringLiteral("طابعة الكاشير XP-58 في المدخل الرئيسي"));
    nav = std::make_unique<Navigator>();
    nav->resize(width, 800);
    nav->replaceAll(new QWidget);
    nav->QWidget::show();
  }

  QPointer<QWidget> screens[3];
  // Starts one print of `kind`: a screen's print (the screen opened and loaded first), or a silent
  // print asking on the window. The flag turns true once it is over.
  std::shared_ptr<bool> startPrint(int kind) {
    auto ended = std::make_shared<bool>(false);
    if (kind == SilentSale) {
      runToEnd(silentSale(nav.get()), ended);
    } else if (kind == SilentOrder) {
      runToEnd(OrderSilentPrinter::printOrder(1042, nav.get()), ended);
    } else {
      if (!screens[kind]) nav->pushPage(screens[kind] = makeScreen(kind));
      PrintScreenFrame* frame = frameOf(screens[kind]);
      if (testutil::waitUntil([&] { return !frame->loading() && !frame->preview().isEmpty(); }))
        runToEnd(frame->printNow(), ended);
    }
    return ended;
  }
};
}  // namespace

class PrintScreenFrameTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void closedWhileLoading_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("holdRecord");  // else the store profile is held
    for (auto [kind, name] : kKinds) {
      QTest::newRow(QByteArray(name).append(" / profile held").constData()) << kind << false;
      QTest::newRow(QByteArray(name).append(" / record held").constData()) << kind << true;
    }
  }
  // Run under the address sanitizer: a write to the closed screen is a use-after-free.
  void closedWhileLoading() {
    QFETCH(int, kind);
    QFETCH(bool, holdRecord);
    Window w;
    const QString held = holdRecord ? recordPath(kind) : kConfig;
    w.server.defer("GET", held);
    if (holdRecord) w.server.onJson("GET", kConfig, kConfigAnswer);
    QPointer<QWidget> screen = makeScreen(kind);
    w.nav->pushPage(screen);
    QVERIFY(w.server.waitFor("GET", held));
    w.nav->pop();
    QVERIFY(testutil::waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return screen.isNull();
    }));
    w.server.release(ScriptedAnswer::json(holdRecord ? recordAnswer(kind) : kConfigAnswer));
    QVERIFY(testutil::answersHandled());
    // Nothing follows the answer: no further request, no connect, no notice.
    QCOMPARE(w.server.count("GET", recordPath(kind)), holdRecord ? 1 : 0);
    QVERIFY(w.printer.calls.isEmpty());
    QVERIFY(testutil::toastTexts().isEmpty());
  }

  // The printer outlives the screens: while an earlier job of any path may still be printing
  // (still sending at its time limit, or stalled there with bytes queued), a job of any path asks
  // first, "إلغاء" sends nothing and the confirm sends it. The same document (a sale's silent
  // receipt, then its print screen) is asked about as printing twice.
  void aJobWhileAnEarlierMayStillPrintAsksFirst_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("stalled");  // the first write failed at its limit with bytes queued
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("confirm");
    const QString newJob = QStringLiteral("طباعة مستند جديد");
    const QString print = QStringLiteral("طباعة");
    QTest::newRow("sale screen, then the order screen") << int(Sale) << false << int(Order) << newJob << print;
    QTest::newRow("silent sale, then the same sale's screen")
        << int(SilentSale) << false << int(Sale) << QStringLiteral("إعادة الطباعة") << QStringLiteral("طباعة مرة أخرى");
    QTest::newRow("order screen stalled, then a silent sale") << int(Order) << true << int(SilentSale) << newJob << print;
    QTest::newRow("statement screen, then a silent order") << int(Statement) << false << int(SilentOrder) << newJob << print;
    QTest::newRow("silent order stalled, then the statement screen")
        << int(SilentOrder) << true << int(Statement) << newJob << print;
  }
  void aJobWhileAnEarlierMayStillPrintAsksFirst() {
    QFETCH(int, first);
    QFETCH(bool, stalled);
    QFETCH(int, second);
    QFETCH(QString, title);
    QFETCH(QString, confirm);
    Window w;
    w.server.onJson("GET", kConfig, kConfigAnswer);
    for (int kind : {Sale, Order, Statement}) w.server.onJson("GET", recordPath(kind), recordAnswer(kind));
    w.printer.writeEnds = {stalled ? PrinterLink::WriteEnd::Failed : PrinterLink::WriteEnd::StillSending};
    std::shared_ptr<bool> ended = w.startPrint(first);
    QVERIFY(testutil::waitUntil([&] { return *ended; }));
    QCOMPARE(w.printer.jobs.size(), 1);
    QCOMPARE(testutil::visibleConfirm(), nullptr);
    if (stalled) w.printer.bytesQueued = true;  // the link still holds bytes of the job

    ended = w.startPrint(second);
    QDialog* question = testutil::waitConfirm();
    QVERIFY(question);
    QCOMPARE(question->windowTitle(), title);
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(testutil::waitUntil([&] { return *ended; }));
    QCOMPARE(w.printer.jobs.size(), 1);

    ended = w.startPrint(second);
    QVERIFY(testutil::answerConfirm(confirm));
    QVERIFY(testutil::waitUntil([&] { return *ended; }));
    QCOMPARE(w.printer.jobs.size(), 2);
    QVERIFY(!w.printer.mayStillPrint());  // that one went out whole
  }

  void noSidewaysScroll_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    for (auto [kind, name] : kKinds)
      for (int width : {400, 900, 1280})
        QTest::newRow(QByteArray(name).append(" ").append(QByteArray::number(width)).constData()) << kind << width;
  }
  void noSidewaysScroll() {
    QFETCH(int, kind);
    QFETCH(int, width);
    Window w(width);
    w.server.onJson("GET", kConfig, kConfigAnswer);
    Json record = recordAnswer(kind);
    // Enough lines that the preview runs past the window and the vertical bar shows.
    Json items = Json::array();
    for (int i = 0; i < 30; ++i)
      items.push_back(Json{{"name", "صنف"}, {"product", "صنف"}, {"qty", i}, {"price", 2}});
    if (kind != Statement) record["data"]["items"] = items;
    w.server.onJson("GET", recordPath(kind), record);
    QWidget* screen = makeScreen(kind);
    w.nav->pushPage(screen);
    PrintScreenFrame* frame = frameOf(screen);
    QVERIFY(frame);
    QVERIFY(testutil::waitUntil([&] { return !frame->loading() && !frame->preview().isEmpty(); }));
    testutil::settleLayouts();
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("printScroll"));
    auto* preview = screen->findChild<PrintPreview*>();
    QVERIFY(scroll && preview);
    if (kind != Statement) QVERIFY(scroll->verticalScrollBar()->isVisible());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    // Its own size where there is room, scaled down in proportion where there is not.
    const QRect r = preview->imageRect();
    QVERIFY(r.right() < preview->width());
    QCOMPARE(r.width(), std::min(580, preview->width() - (kind == Statement ? 0 : 2)));
    QCOMPARE(r.height(), int(std::lround(double(r.width()) * preview->imageSize().height() / 580)));
    QVERIFY(preview->height() >= r.height());
    // The chips elide a long printer name instead of widening the page.
    for (PrintChip* chip : screen->findChildren<PrintChip*>())
      QVERIFY(chip->mapTo(scroll->viewport(), QPoint(chip->width(), 0)).x() <= scroll->viewport()->width());
  }
};

KESTROVA_TEST(PrintScreenFrameTest)
#include "test_print_screen_frame.moc"
