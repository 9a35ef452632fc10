/*
 * Drives the printer settings screen through real clicks and checks what it shows, what it stores
 * in Preferences and when it closes. Each test starts from a new server, printer link, window and
 * navigator, sets up stored values or the link's printers, and then opens the screen, because
 * opening it already reads both. A picked printer is stored at once, while paper size, font and
 * alignment wait for the save button. Listing and sheets run asynchronously, so the tests poll
 * with waitUntil before they look at a result.
 */
#include "ui/navigator.h"
#include "core/preferences.h"
#include "ui/ui_components.h"
#include "features/shared/pos_print_settings_screen.h"
#include "services/print_settings.h"
#include "support/fake_printer_link.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QCoro/QCoroSignal>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using testutil::click;
using testutil::findButton;
using testutil::hasText;
using testutil::waitUntil;

namespace {
BottomSheet* openSheet() {
  // The sheet is looked up among all widgets of the application, so it is found whatever its
  // parent is. Hidden sheets do not count, which lets a test wait for nullptr as the sign that the
  // sheet has closed.
  for (QWidget* w : QApplication::allWidgets()) {
    if (auto* sheet = qobject_cast<BottomSheet*>(w); sheet && sheet->isVisible()) return sheet;
  }
  return nullptr;
}

QPushButton* printerRow(const QString& address) {
  // Null means either that no sheet is open or that the sheet has no row for this address, so the
  // call can be polled while the sheet is still on its way.
  BottomSheet* sheet = openSheet();
  if (!sheet) return nullptr;
  for (auto* b : sheet->findChildren<QPushButton*>(QStringLiteral("printer_row"))) {
    if (b->property("printerAddress").toString() == address) return b;
  }
  return nullptr;
}

// Matches the start of the label only, so "58mm" finds its button whatever text follows the size;
// the first match in child order wins.
QRadioButton* radio(QWidget* root, const QString& prefix) {
  for (auto* r : root->findChildren<QRadioButton*>()) {
    if (r->text().startsWith(prefix)) return r;
  }
  return nullptr;
}

// Picks an entry of a drop-down the way a user does (activated, not a programmatic change).
void choose(QComboBox* box, const QString& text) {
  const int i = box->findText(text);
  // QVERIFY returns from this helper alone: a missing entry is recorded as a failure and the box
  // is left untouched, but the calling test runs on.
  QVERIFY(i >= 0);
  box->setCurrentIndex(i);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by
  // hand.
  Q_EMIT box->activated(i);
}

// A link whose listing waits until open() is called, as a slow Bluetooth search does.
class GatedLink final : public QObject, public PrinterLink {
  Q_OBJECT
 public:
  // The newest link takes over as the instance, so it must be built before the screen that is to
  // use it.
  GatedLink() { PrinterLink::setInstance(this); }
  ~GatedLink() override { PrinterLink::setInstance(nullptr); }
  QList<PairedPrinter> printers;
  int listCalls = 0;
  void open() { Q_EMIT opened(); }
  QCoro::Task<QList<PairedPrinter>> pairedPrinters() override {
    ++listCalls;
    // Each call waits for the next opened signal; an open() made before the call is waiting does
    // not count for it. The printers are read after the wait, so they may be set until then.
    co_await qCoro(this, &GatedLink::opened);
    co_return printers;
  }
  QCoro::Task<bool> connectTo(QString) override { co_return true; }
  QCoro::Task<WriteEnd> write(QByteArray) override { co_return WriteEnd::Written; }
  QCoro::Task<bool> isBluetoothOn() override { co_return true; }
  bool mayStillPrint() const override { return false; }
 Q_SIGNALS:
  void opened();
};

const PairedPrinter kFirst{QStringLiteral("XP-58 المطبخ"), QStringLiteral("00:11:22:33:44:55")};
const PairedPrinter kSecond{QStringLiteral("Counter 80"), QStringLiteral("66:77:88:99:AA:BB")};
}  // namespace

class PrintSettingsScreenTest final : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> m_server;
  FakePrinterLink* m_link = nullptr;
  QWidget* m_window = nullptr;
  Navigator* m_nav = nullptr;

  // Makes the screen the navigator's page through replaceAll, so nobody awaits its closing, unlike
  // a screen opened with push().
  PosPrintSettingsScreen* showEmbedded() {
    auto* screen = new PosPrintSettingsScreen;
    m_nav->replaceAll(screen);
    m_window->show();
    return screen;
  }

 private Q_SLOTS:
  // Qt Test runs this before each test function and each data row. The window stays hidden here;
  // the tests show it once a page is in place.
  void init() {
    m_server = testutil::freshServer();
    m_link = new FakePrinterLink;
    m_window = new QWidget;
    m_window->resize(900, 700);
    auto* l = new QVBoxLayout(m_window);
    l->setContentsMargins(0, 0, 0, 0);
    m_nav = new Navigator(m_window);
    l->addWidget(m_nav);
  }
  void cleanup() {
    // Pages go first, while their navigator still stands.
    qDeleteAll(m_nav->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // The navigator is a child of the window and goes with it; init() sets m_nav again before the
    // next test.
    delete m_window;
    m_window = nullptr;
    // The link goes after the window, so no page is left that could still call it.
    delete m_link;
    m_link = nullptr;
    m_server.reset();
  }

  void emptyStoreShowsDefaults() {
    auto* screen = showEmbedded();
    QVERIFY(hasText(screen, "لا توجد طابعة محددة"));
    QVERIFY(hasText(screen, "لم يتم اختيار طابعة بعد"));
    QVERIFY(radio(screen, "58mm")->isChecked());
    QCOMPARE(screen->findChild<QComboBox*>("print_font")->currentText(), QStringLiteral("Tajawal"));
    QCOMPARE(screen->findChild<QComboBox*>("print_align")->currentText(), QStringLiteral("يمين"));
    // Opening lists the printers once and stores nothing.
    QVERIFY(waitUntil([&] { return m_link->listCalls == 1; }));
    QVERIFY(!Preferences::instance().contains(printkeys::kPaperSize));
  }

  // The values are written before the screen is built and checked without waiting, so they must be
  // on show as soon as it opens.
  void storedSettingsAreShown() {
    Preferences& p = Preferences::instance();
    p.setText(printkeys::kPrinterMac, kSecond.address);
    p.setText(printkeys::kPrinterName, kSecond.name);
    p.setText(printkeys::kPaperSize, "80mm");
    p.setText(printkeys::kFont, "Cairo");
    p.setText(printkeys::kAlign, "center");
    auto* screen = showEmbedded();
    QVERIFY(hasText(screen, kSecond.name));
    QVERIFY(hasText(screen, kSecond.address));
    QVERIFY(radio(screen, "80mm")->isChecked());
    QCOMPARE(screen->findChild<QComboBox*>("print_font")->currentText(), QStringLiteral("Cairo"));
    QCOMPARE(screen->findChild<QComboBox*>("print_align")->currentText(), QStringLiteral("وسط"));
  }

  void pickIsStoredAtOnceWhileSizeWaitsForSave() {
    m_link->printers = {kFirst, kSecond};
    auto* screen = showEmbedded();
    // The size is changed before the printer is picked, so a pick that stored the whole form would
    // be caught by the check on kPaperSize.
    click(radio(screen, "80mm"));
    click(findButton(screen, "اختيار الطابعة"));
    QVERIFY(waitUntil([] { return printerRow(kSecond.address) != nullptr; }));
    click(printerRow(kSecond.address));
    QVERIFY(waitUntil([] { return testutil::toastTexts().contains("✅ تم حفظ الطابعة الافتراضية"); }));
    Preferences& p = Preferences::instance();
    QCOMPARE(p.text(printkeys::kPrinterMac), kSecond.address);
    QCOMPARE(p.text(printkeys::kPrinterName), kSecond.name);
    QVERIFY(hasText(screen, kSecond.name));
    QVERIFY(hasText(screen, kSecond.address));
    // The paper size was chosen but never saved: reopening shows the printer and 58mm.
    QVERIFY(!p.contains(printkeys::kPaperSize));
    auto* again = showEmbedded();
    QVERIFY(hasText(again, kSecond.name));
    QVERIFY(radio(again, "58mm")->isChecked());
  }

  void dismissedSheetStoresNothing() {
    m_link->printers = {kFirst};
    auto* screen = showEmbedded();
    click(findButton(screen, "اختيار الطابعة"));
    QVERIFY(waitUntil([] { return openSheet() != nullptr; }));
    QTest::keyClick(openSheet(), Qt::Key_Escape);
    QVERIFY(waitUntil([] { return openSheet() == nullptr; }));
    // Pending events run first, so that a late store or notice would show up in the checks below.
    QCoreApplication::processEvents();
    QVERIFY(!Preferences::instance().contains(printkeys::kPrinterMac));
    QVERIFY(!Preferences::instance().contains(printkeys::kPrinterName));
    QVERIFY(testutil::toastTexts().isEmpty());
    QVERIFY(hasText(screen, "لا توجد طابعة محددة"));
  }

  // An empty list and a listing that throws must look the same to the user: one notice and no
  // sheet.
  void noPairedPrinters_data() {
    QTest::addColumn<bool>("throws");
    QTest::newRow("empty list") << false;
    QTest::newRow("listing fails") << true;
  }

  void noPairedPrinters() {
    QFETCH(bool, throws);
    m_link->listThrows = throws;
    auto* screen = showEmbedded();
    click(findButton(screen, "اختيار الطابعة"));
    QVERIFY(waitUntil([] { return testutil::toastTexts().contains("⚠️ لا توجد طابعات مقترنة"); }));
    QVERIFY(openSheet() == nullptr);
    // One listing comes from opening the screen and the second from the press.
    QCOMPARE(m_link->listCalls, 2);
  }

  // The search takes seconds: the pick button shows it and ignores presses meanwhile.
  void searchShowsBusyAndIgnoresRepeats() {
    GatedLink gated;
    gated.printers = {kFirst};
    auto* screen = showEmbedded();
    auto* pick = screen->findChild<QPushButton*>(QStringLiteral("pick_printer"));
    auto* busy = screen->findChild<QWidget*>(QStringLiteral("printer_search_busy"));
    QVERIFY(pick && busy);
    auto isBusy = [&] { return screen->searching() && !pick->isEnabled() && busy->isVisible(); };
    // No wait is needed: the search begun by opening the screen is already held at the gate.
    QVERIFY(isBusy());
    QCOMPARE(pick->text(), QStringLiteral("جارٍ البحث..."));
    click(pick);
    click(pick);
    // Still the one listing from opening, as neither press started another.
    QCOMPARE(gated.listCalls, 1);
    gated.open();
    QVERIFY(waitUntil([&] { return !screen->searching(); }));
    QVERIFY(pick->isEnabled() && !busy->isVisible());
    QCOMPARE(pick->text(), QStringLiteral("اختيار الطابعة"));
  }

  void saveEmbeddedStaysOpen() {
    auto* screen = showEmbedded();
    QPointer<PosPrintSettingsScreen> guard(screen);
    click(radio(screen, "80mm"));
    choose(screen->findChild<QComboBox*>("print_font"), "Roboto");
    choose(screen->findChild<QComboBox*>("print_align"), "يسار");
    click(findButton(screen, "حفظ الإعدادات"));
    // The settings are read back from the store, not from the widgets: the entry "يسار" must come
    // back as the key "left".
    const PrintSettings s = PrintSettings::load();
    QCOMPARE(s.paperSize, QStringLiteral("80mm"));
    QCOMPARE(s.fontFamily, QStringLiteral("Roboto"));
    QCOMPARE(s.alignKey, QStringLiteral("left"));
    QVERIFY(testutil::toastTexts().contains("✅ تم حفظ إعدادات الطباعة"));
    QCoreApplication::processEvents();
    QVERIFY(guard && guard->isVisible());
  }

  void savePushedClosesAndOpenerIsTold() {
    // A blank page lies underneath, so the pushed screen has something to return to and the depth
    // ends at 1.
    m_nav->replaceAll(new QWidget);
    m_window->show();
    auto* screen = new PosPrintSettingsScreen;
    QPointer<PosPrintSettingsScreen> guard(screen);
    bool closed = false;
    // A coroutine lambda keeps its captures in the closure object, so the lambda is named and
    // outlives the call instead of being a temporary.
    auto opener = [&]() -> QCoro::Task<> {
      co_await m_nav->push(screen);
      closed = true;
    };
    auto task = opener();
    QVERIFY(waitUntil([&] { return m_nav->top() == screen; }));
    click(radio(screen, "80mm"));
    click(findButton(screen, "حفظ الإعدادات"));
    QVERIFY(waitUntil([&] { return closed; }));
    QCOMPARE(Preferences::instance().text(printkeys::kPaperSize), QStringLiteral("80mm"));
    // The opener may resume before the page is deleted, so a hidden page counts as closed too.
    QVERIFY(waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
    QCOMPARE(m_nav->depth(), 1);
  }
};

KESTROVA_TEST(PrintSettingsScreenTest)
#include "test_print_settings_screen.moc"
