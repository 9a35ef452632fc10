// A list card while a write to its record is out (its switch, a delete): the card's controls lie
// under the busy cover, so nothing on it can be pressed, a second press sent some other way is that
// same write (nothing more goes), and once the answer came the cover lifts and the list shows what
// the server holds.

#include "features/brands/brands_screen.h"
#include "features/finance/categories_screens.h"
#include "features/shared/classification_screen.h"
#include "features/store/advertisements_screen.h"
#include "features/store/faqs_screen.h"
#include "features/store/payment_types_screen.h"
#include "features/store/store_pages_screen.h"
#include "features/store/vats_screen.h"
#include "ui/kit/list_page.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/toggle_switch.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <functional>
#include <memory>

namespace switchhold {
// The list screen of a row (a type of its own: a plain function type is declared elsewhere).
struct MakeScreen {
  std::function<QWidget*()> make;
};
}  // namespace switchhold

namespace {

const QString kSwitchOff = QStringLiteral("تعطيل");
const QString kDelete = QStringLiteral("حذف");
const QString kTap = QStringLiteral("tap");  // a card that is its own switch: a tap on its body

// One record on, under every key these lists read their name and flag from; gone once deleted.
struct SwitchedRecord {
  bool on = true;
  bool gone = false;
  ScriptedAnswer answer() const {
    Json row{{"id", 7},      {"name", "سجل"},       {"title", "سجل"}, {"question", "سجل"}, {"categoryName", "سجل"},
             {"status", on ? 1 : 0}, {"is_active", on ? 1 : 0}, {"rate", 5}, {"type", "Retailer"}};
    return ScriptedAnswer::json({{"status", true}, {"data", gone ? Json::array() : Json::array({row})}});
  }
};

// The control a press of the card's write goes to: its switch, else its options button (whose
// menu holds "تعطيل" or "تفعيل" as the switch stands, and "حذف").
QWidget* writeControl(QWidget* screen, const QString& entry) {
  if (entry == kTap) {
    for (auto* card : screen->findChildren<ClassificationCard*>())
      if (card->isVisible()) return card;
    return nullptr;
  }
  if (entry == kSwitchOff) {
    for (auto* toggle : screen->findChildren<ToggleSwitch*>(QStringLiteral("activeSwitch")))
      if (toggle->isVisible()) return toggle;
  }
  for (auto* options : screen->findChildren<QToolButton*>(QStringLiteral("optionsButton")))
    if (options->isVisible() && options->menu()) return options;
  return nullptr;
}

// Presses the write through the control itself (a switch's click, the menu's action), as a press
// that gets past the cover would.
bool press(QWidget* control, const QString& entry) {
  if (entry == kTap) {
    // Straight to the card's body, beside its picture and away from its buttons.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(12, 12));
    return true;
  }
  if (auto* toggle = qobject_cast<ToggleSwitch*>(control)) {
    toggle->click();
    return true;
  }
  auto* options = qobject_cast<QToolButton*>(control);
  for (QAction* action : options ? options->menu()->actions() : QList<QAction*>())
    if (action->text() == entry) {
      action->trigger();
      return true;
    }
  return false;
}

// Whether what lies at the middle of `control` in its window is a busy cover.
bool coveredAtItsMiddle(QWidget* control) {
  QWidget* window = control->window();
  QWidget* hit = window->childAt(control->mapTo(window, control->rect().center()));
  for (QWidget* w = hit; w; w = w->parentWidget())
    if (w->objectName() == QStringLiteral("writingCover")) return true;
  return false;
}

}  // namespace

Q_DECLARE_METATYPE(switchhold::MakeScreen)

class ListSwitchHoldTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;
  std::unique_ptr<testutil::PageWindow> window;
  SwitchedRecord record;

 private Q_SLOTS:
  void init() {
    server = testutil::freshServer();
    record = SwitchedRecord();
  }
  void cleanup() {
    window.reset();
    server.reset();
  }

  void cardIsHeldWhileItsWriteIsOut_data() {
    QTest::addColumn<switchhold::MakeScreen>("make");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("entry");  // the press: "تعطيل" (a switch) or "حذف" (asked first)
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("writePath");
    auto row = [](const char* name, std::function<QWidget*()> make, const char* path, const QString& entry,
                  const char* method, const char* writePath) {
      QTest::newRow(name) << switchhold::MakeScreen{std::move(make)} << QString::fromLatin1(path) << entry
                          << QByteArray(method) << QString::fromLatin1(writePath);
    };
    row("advertisements", [] { return new AdvertisementsScreen; }, "/v1/store/ads", kSwitchOff, "PATCH",
        "/v1/store/ads/7/toggle");
    row("store pages", [] { return new StorePagesScreen; }, "/v1/store/pages", kSwitchOff, "PATCH",
        "/v1/store/pages/7/toggle");
    row("VAT rates", [] { return new VatsScreen; }, "/v1/store/vats", kSwitchOff, "POST", "/v1/store/vats/status");
    row("payment types", [] { return new PaymentTypesScreen; }, "/v1/store/payment-types", kSwitchOff, "POST",
        "/v1/store/payment-types/status");
    row("questions", [] { return new FaqsScreen; }, "/v1/store/faqs", kSwitchOff, "PATCH", "/v1/store/faqs/7/toggle");
    row("brands, a tap on the card", [] { return new BrandsScreen; }, "/v1/store/brands", kTap, "PUT", "/v1/store/brands/7");
    row("expense categories, delete", [] { return new ExpenseCategoriesScreen; }, "/v1/store/expense-categories",
        kDelete, "DELETE", "/v1/store/expense-categories/7");
  }
  void cardIsHeldWhileItsWriteIsOut() {
    QFETCH(switchhold::MakeScreen, make);
    QFETCH(QString, path);
    QFETCH(QString, entry);
    QFETCH(QByteArray, method);
    QFETCH(QString, writePath);
    const bool asks = entry == kDelete;
    server->onHandler("GET", path, [this](const RecordedRequest&) { return record.answer(); });
    server->defer(method, writePath);
    window = std::make_unique<testutil::PageWindow>();
    QWidget* screen = make.make();
    window->nav->replaceAll(screen);
    auto* page = screen->findChild<kit::ListPage*>();
    QVERIFY(page);
    kit::RemoteList* list = page->list();
    QVERIFY(testutil::waitUntil([&] { return list->state() == kit::RemoteList::State::Rows && writeControl(screen, entry); }));

    QVERIFY(press(writeControl(screen, entry), entry));
    if (asks) QVERIFY(testutil::answerConfirm(QStringLiteral("تأكيد")));
    QVERIFY(testutil::waitUntil([&] { return server->deferredCount() == 1; }));
    QWidget* control = writeControl(screen, entry);
    QVERIFY(control);
    // The whole card lies under the cover: its tap and every control on it with the one pressed.
    QWidget* card = page->cardAt(0);
    QVERIFY(card);
    QVERIFY(testutil::waitUntil([&] { return coveredAtItsMiddle(control) && coveredAtItsMiddle(card); }));
    testutil::clearToasts();
    QVERIFY(press(control, entry));
    if (asks) {
      QVERIFY(testutil::answerConfirm(QStringLiteral("تأكيد")));
      QVERIFY(testutil::waitUntil([] { return testutil::toastTexts() == QStringList{kit::unknown::deleteUnderWay()}; }));
    }
    QVERIFY(testutil::onlyHeldOut(*server));
    QCOMPARE(server->count(method, writePath), 1);

    record.on = false;
    record.gone = asks;
    const int loads = server->count("GET", path);
    server->release(ScriptedAnswer::json({{"status", true}}));
    if (asks) {
      QVERIFY(testutil::waitUntil([&] { return !list->loading() && list->count() == 0; }));
    } else {
      QVERIFY(testutil::waitUntil([&] { return server->count("GET", path) > loads && !list->loading(); }));
      QVERIFY(testutil::waitUntil([&] {
        QWidget* now = writeControl(screen, entry);
        return now && !coveredAtItsMiddle(now);
      }));
    }
    QCOMPARE(server->count(method, writePath), 1);
  }
};

KESTROVA_TEST(ListSwitchHoldTest)
#include "list_switch_hold_test.moc"
