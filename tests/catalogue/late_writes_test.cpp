// The catalogue's switches and deletes against the demo backend when the write gets no answer in
// time (a store's weak Wi-Fi): the server holds it and stores it afterwards, or it is lost on its
// way. For each road: the row says its outcome is unknown; the user's natural retry waits while the
// first may still arrive, showing the seconds left ("إيقاف الانتظار" sends nothing). Stored during
// the wait, a read ends it at once and nothing more goes; lost, a read past its bound finds it not
// stored, the user is told, and the retry goes. In the end the server holds what was meant, once,
// and the row shows it.

#include "core/api_client.h"
#include "features/categories/categories_screen.h"
#include "features/products/products_screen.h"
#include "features/reviews/reviews_screen.h"
#include "features/stock/racks_screen.h"
#include "features/units/units_screen.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "support/cards.h"
#include "support/demo_backend_test.h"
#include "support/earlier_write_panel.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <functional>

using testutil::click;
using testutil::waitUntil;

namespace {
// The client gives up after this. The server holds the write until the test lets it go, so how
// slow the machine is never decides which comes first; the bound (three times this) leaves the
// retry time to come while the first may still arrive.
constexpr int kClientMs = 3000;
// A lost write is waited for until its bound.
constexpr int kLostClientMs = 1500;

const Json* rowWithId(const Json& rows, qint64 id) {
  for (const Json& row : rows)
    if (kit::idOf(row) == id) return &row;
  return nullptr;
}

std::optional<qint64> idNamed(const Json& rows, const char* key, const QString& name) {
  for (const Json& row : rows)
    if (json::text(json::at(row, key)) == name) return kit::idOf(row);
  return std::nullopt;
}

using testutil::controlNear;

bool triggerMenu(const QString& text) {
  QMenu* menu = nullptr;
  if (!waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
        return menu != nullptr;
      }))
    return false;
  QAction* hit = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == text) hit = a;
  menu->close();
  if (hit) hit->trigger();
  return hit != nullptr;
}

void clickProductRow(ProductsScreen* screen, qint64 id, int badge) {
  QListView* view = screen->page()->view();
  const Json& rows = screen->list()->rows();
  for (int i = 0; i < int(rows.size()); ++i) {
    if (kit::idOf(rows[std::size_t(i)]) != id) continue;
    const QRect rect = view->visualRect(view->model()->index(i, 0));
    const ProductsScreen::RowGeometry g = ProductsScreen::rowGeometry(rect);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, badge >= 0 ? g.badges[badge].center() : g.menu.center());
    return;
  }
}

// One road of the table: the screen, the record it writes, the press a user makes, and what the
// row reads once the write has landed.
struct Road {
  std::function<QWidget*()> make;
  // The record's id, picked from the rows the screen shows.
  std::function<std::optional<qint64>(const Json& rows)> pick;
  QString fault;  // "%1" is the id
  // The press; a delete answers its own "تأكيد" question.
  std::function<void(QWidget* screen, qint64 id)> press;
  // The flag a switch flips; empty for a delete.
  QString flag;
  // The press is the user's own on a control the screen holds while a write to the record is out
  // (the read after no answer came included): it is made once the control takes presses again.
  bool held = false;
};

// `lost`: the row of the lost write, run after the stored one; a delete takes another record.
Road road(const QString& name, bool lost) {
  if (name == "unit switch")
    return {[] { return new UnitsScreen; }, [](const Json& rows) { return idNamed(rows, "name", "علبة"); },
            "PUT /v1/store/units/%1", [](QWidget* s, qint64) { click(controlNear<QToolButton>(s, "علبة", "toggleButton")); },
            "status"};
  if (name == "category switch")
    return {[] { return new CategoriesScreen; }, [](const Json& rows) { return idNamed(rows, "name", "معلبات"); },
            "PUT /v1/store/categories/%1",
            [](QWidget* s, qint64) {
              for (QWidget* card : s->findChildren<QWidget*>("classificationCard"))
                if (card->isVisible() && card->property("recordName").toString() == "معلبات")
                  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(6, 6));
            },
            "status"};
  if (name == "review switch")
    return {[] { return new ReviewsScreen; }, [](const Json&) { return std::optional<qint64>(3); },
            "PATCH /v1/store/reviews/%1/toggle",
            [](QWidget* s, qint64) {
              if (auto* toggle = controlNear<QCheckBox>(s, "خالد الدوسري", "reviewApprove")) toggle->click();
            },
            "approved"};
  if (name == "product flag")
    return {[] { return new ProductsScreen; },
            [](const Json& rows) { return rows.empty() ? std::nullopt : kit::idOf(rows.front()); },
            "POST /v1/store/products/%1/toggle",
            [](QWidget* s, qint64 id) { clickProductRow(qobject_cast<ProductsScreen*>(s), id, 0); }, "is_offer", true};
  if (name == "rack delete") {
    const QString rack = lost ? QStringLiteral("رف المعلبات") : QStringLiteral("رف المنظفات");
    return {[] { return new RacksScreen; }, [rack](const Json& rows) { return idNamed(rows, "name", rack); },
            "DELETE /v1/store/racks/%1",
            [rack](QWidget* s, qint64) {
              if (testutil::triggerCardItem(s, rack, "حذف", testutil::CardsSeen::ShownOnly)) testutil::answerConfirm("تأكيد");
            },
            {}};
  }
  if (name == "unit delete") {
    const QString unit = lost ? QStringLiteral("درزن") : QStringLiteral("كيس");
    return {[] { return new UnitsScreen; }, [unit](const Json& rows) { return idNamed(rows, "name", unit); },
            "DELETE /v1/store/units/%1",
            [unit](QWidget* s, qint64) {
              click(controlNear<QToolButton>(s, unit, "deleteButton"));
              testutil::answerConfirm("حذف");
            },
            {}};
  }
  if (name == "product delete")
    return {[] { return new ProductsScreen; },
            [](const Json& rows) { return rows.size() < 2 ? std::nullopt : kit::idOf(rows[1]); },
            "DELETE /v1/store/products/%1",
            [](QWidget* s, qint64 id) {
              clickProductRow(qobject_cast<ProductsScreen*>(s), id, -1);
              if (triggerMenu("حذف")) testutil::answerConfirm("تأكيد");
            },
            {}, true};
  return {};
}
}  // namespace

class CatalogueLateWritesTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() { backend->endFaults(); }

  void retryWaitsForTheFirst_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("lost");
    for (const char* name : {"unit switch", "category switch", "review switch", "product flag", "rack delete", "unit delete",
                             "product delete"}) {
      QTest::addRow("%s, stored during the wait", name) << QString::fromLatin1(name) << false;
      QTest::addRow("%s, lost", name) << QString::fromLatin1(name) << true;
    }
  }
  void retryWaitsForTheFirst() {
    QFETCH(QString, name);
    QFETCH(bool, lost);
    const Road r = road(name, lost);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    QWidget* screen = testutil::showPage(window, {1000, 820}, r.make());
    auto* page = screen->findChild<kit::ListPage*>();
    QVERIFY(page);
    const auto rows = [page]() -> const Json& { return page->list()->allRows(); };
    const auto idle = [page] { return !page->list()->loading(); };
    QVERIFY(waitUntil([&] { return idle() && !rows().empty(); }));
    const std::optional<qint64> found = r.pick(rows());
    QVERIFY(found);
    const qint64 id = *found;
    const bool isSwitch = !r.flag.isEmpty();
    const bool wasOn = isSwitch && lenient::flag(json::at(*rowWithId(rows(), id), r.flag.toLatin1().constData()));
    // What the row reads once the write has landed.
    const auto landed = [&] {
      const Json* row = rowWithId(rows(), id);
      return isSwitch ? row && lenient::flag(json::at(*row, r.flag.toLatin1().constData())) != wasOn : row == nullptr;
    };
    const QString fault = r.fault.arg(id);
    const auto writes = [&] { return backend->writesTo(fault); };
    const int writesBefore = writes();

    QVERIFY(backend->setFaults({fault + (lost ? QStringLiteral(" lost") : QStringLiteral(" hold"))}));
    ApiClient::setTimeouts(lost ? kLostClientMs : kClientMs);
    r.press(screen, id);
    // No answer: the list was read again before the server stored it, and the row says so.
    const QString record = kit::recordKey(page->list()->config().path, id);
    const auto pressable = [&] { return !r.held || !kit::writing(record, r.flag); };
    QVERIFY(waitUntil([&] { return kit::rowUnknown(page, id) && idle() && pressable(); }));
    QVERIFY(!landed());
    QCOMPARE(writes(), writesBefore + 1);
    testutil::clearToasts();

    if (!lost) {
      // The natural retry waits, with the seconds left; the held write stored meanwhile ends the
      // wait at once, and nothing more goes.
      r.press(screen, id);
      QVERIFY2(testutil::waitEarlierWritePanel(), "a press before the write landed did not wait");
      const int seconds = testutil::earlierWriteSeconds();
      QVERIFY2(seconds > 0 && seconds * 1000 <= kit::landingBoundMs(), qPrintable(testutil::earlierWriteText()));
      QVERIFY2(backend->storeTheHeldWrite(), "the write did not reach the server once before the client gave up");
      QVERIFY(waitUntil([&] { return !testutil::shownEarlierWritePanel(); }));
      QVERIFY(testutil::toastTexts().contains(isSwitch ? kit::unknown::landedNotice() : kit::unknown::goneNotice()));
    } else {
      // The write is lost: the next goes through. The natural retry waits; stopping sends nothing.
      QVERIFY(backend->setFaults({}));
      r.press(screen, id);
      QVERIFY2(testutil::stopWaiting(), "a press before the write's bound did not wait");
      QVERIFY(waitUntil([&] { return pressable() && idle(); }));
      QVERIFY(kit::rowUnknown(page, id));
      QVERIFY(!landed());
      QCOMPARE(writes(), writesBefore + 1);
      // Pressed again, it waits until a read past the bound finds the first not stored; the user is
      // told, and the retry goes.
      r.press(screen, id);
      QVERIFY(testutil::waitEarlierWritePanel());
      QVERIFY(waitUntil([&] { return !testutil::shownEarlierWritePanel(); }, kit::landingBoundMs() + 10000));
      QVERIFY(testutil::toastTexts().contains(kit::unknown::earlierNotStored()));
    }
    QVERIFY(waitUntil([&] { return idle() && landed() && !kit::rowUnknown(page, id); }));
    QVERIFY(!testutil::visibleConfirm());

    // The server agrees: the switch flipped once (twice would read as before), the delete went
    // once, and the retry went only when the first could no longer arrive.
    ApiClient::setTimeouts(0);
    QVERIFY(backend->setFaults({}));
    page->reload();
    QVERIFY(waitUntil([&] { return idle(); }));
    QVERIFY(landed());
    QVERIFY(!kit::rowUnknown(page, id));
    QCOMPARE(writes(), writesBefore + (lost ? 2 : 1));
    for (int i = 0; i < testutil::toastTexts().size(); ++i)
      if (testutil::toastTexts()[i] != kit::unknown::changeNote() && testutil::toastTexts()[i] != kit::unknown::earlierNotStored())
        QVERIFY2(testutil::toastKinds()[i], qPrintable(testutil::toastTexts()[i]));
  }

  // A delete lost on its way and left alone. A way out taken while it is out waits, naming the
  // delete; once it asks and the user stays, the row's mark ends at the bound with a word that
  // nothing was deleted, and the row is still there.
  void lostDeleteLeftAlone_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("a card list") << QStringLiteral("unit delete");
    QTest::newRow("a painted list") << QStringLiteral("product delete");
  }
  void lostDeleteLeftAlone() {
    QFETCH(QString, name);
    Road r = road(name, true);
    if (name == QStringLiteral("unit delete")) {
      // A unit of its own: the table above deletes the seeded ones.
      const QString unit = QStringLiteral("وحدة تُحذف %1").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
      QVERIFY(testutil::writeOnServer("POST", QStringLiteral("/v1/store/units"), Json{{"unitName", unit.toStdString()}, {"status", 1}}));
      r.pick = [unit](const Json& rows) { return idNamed(rows, "name", unit); };
      r.press = [unit](QWidget* s, qint64) {
        click(controlNear<QToolButton>(s, unit, "deleteButton"));
        testutil::answerConfirm("حذف");
      };
    }
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    testutil::showPage(window, {1000, 820}, new QWidget);
    QWidget* screen = r.make();
    window.pushPage(screen);
    auto* page = screen->findChild<kit::ListPage*>();
    QVERIFY(page);
    const auto rows = [page]() -> const Json& { return page->list()->allRows(); };
    QVERIFY(waitUntil([&] { return !page->list()->loading() && !rows().empty(); }));
    const std::optional<qint64> id = r.pick(rows());
    QVERIFY(id);
    const QString record = kit::recordKey(page->list()->config().path, *id);
    QVERIFY(backend->setFaults({r.fault.arg(*id) + QStringLiteral(" lost")}));
    ApiClient::setTimeouts(kLostClientMs);
    testutil::clearToasts();
    r.press(screen, *id);
    QVERIFY(waitUntil([&] { return kit::writing(record); }));
    Navigator::leaveScreen(screen);
    QVERIFY(waitUntil([&] { return testutil::findLabel(&window, QStringLiteral("بانتظار رد الخادم على الحذف قبل الإغلاق…")); }));
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء"), kLostClientMs + 10000));
    QCOMPARE(window.top(), screen);
    QVERIFY(kit::rowUnknown(page, *id));
    QVERIFY2(waitUntil([&] { return !kit::rowUnknown(page, *id); }, kit::landingBoundMs() + 10000), "the delete is still marked");
    QVERIFY(waitUntil([] { return testutil::toastTexts().contains(kit::unknown::deleteNotStored()); }));
    QVERIFY(rowWithId(rows(), *id));
  }
};

KESTROVA_TEST(CatalogueLateWritesTest)
#include "late_writes_test.moc"
