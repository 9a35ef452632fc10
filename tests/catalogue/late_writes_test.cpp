// The catalogue's switches and deletes against the demo backend when the server holds the write past
// the client's time-out and stores it afterwards (a store's weak Wi-Fi). For each road: the row says
// its outcome is unknown; the user's natural retry asks before anything goes again ("إلغاء" sends
// nothing), and once the write has landed a press reads first and sends nothing. In the end the
// server holds what was meant, once, and the row shows it.

#include "core/api_client.h"
#include "features/categories/categories_screen.h"
#include "features/products/products_screen.h"
#include "features/reviews/reviews_screen.h"
#include "features/stock/racks_screen.h"
#include "features/units/units_screen.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/remote_list.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "support/cards.h"
#include "support/demo_backend_test.h"
#include "support/page_window.h"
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
// slow the machine is never decides which comes first.
constexpr int kClientMs = 1500;
// A question that may come or not.
constexpr int kMaybeAskedMs = 1500;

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

// The visible widget named `object` whose nearest ancestor showing `text` holds it.
template <typename W>
W* controlNear(QWidget* root, const QString& text, const char* object) {
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text() != text) continue;
    for (QWidget* p = label->parentWidget(); p && p != root; p = p->parentWidget())
      if (W* w = p->findChild<W*>(QString::fromLatin1(object)); w && w->isVisible()) return w;
  }
  return nullptr;
}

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

Road road(const QString& name) {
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
  if (name == "rack delete")
    return {[] { return new RacksScreen; }, [](const Json& rows) { return idNamed(rows, "name", "رف المنظفات"); },
            "DELETE /v1/store/racks/%1",
            [](QWidget* s, qint64) {
              if (testutil::triggerCardItem(s, "رف المنظفات", "حذف", testutil::CardsSeen::ShownOnly))
                testutil::answerConfirm("تأكيد");
            },
            {}};
  if (name == "unit delete")
    return {[] { return new UnitsScreen; }, [](const Json& rows) { return idNamed(rows, "name", "كيس"); },
            "DELETE /v1/store/units/%1",
            [](QWidget* s, qint64) {
              click(controlNear<QToolButton>(s, "كيس", "deleteButton"));
              testutil::answerConfirm("حذف");
            },
            {}};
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

  void storedLateOnce_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"unit switch", "category switch", "review switch", "product flag", "rack delete", "unit delete",
                             "product delete"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }
  void storedLateOnce() {
    QFETCH(QString, name);
    const Road r = road(name);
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

    QVERIFY(backend->setFaults({r.fault.arg(id) + QStringLiteral(" hold")}));
    ApiClient::setTimeouts(kClientMs);
    r.press(screen, id);
    // No answer: the list was read again before the server stored it, and the row says so.
    const QString record = kit::recordKey(page->list()->config().path, id);
    const auto pressable = [&] { return !r.held || !kit::writing(record, r.flag); };
    QVERIFY(waitUntil([&] { return kit::rowUnknown(page, id) && idle() && pressable(); }));
    QVERIFY(!landed());

    // The natural retry: before the write lands it is asked about and "إلغاء" sends nothing; after
    // it has landed a press reads first and sends nothing.
    r.press(screen, id);
    QVERIFY2(testutil::answerConfirm(QStringLiteral("إلغاء")), "a press before the write landed was not asked about");
    QVERIFY(waitUntil([&] { return kit::rowUnknown(page, id) && idle(); }));
    QVERIFY(!landed());
    // The held write goes on, with no fault left to hold a second one.
    QVERIFY2(backend->storeTheHeldWrite(), "the write did not reach the server once before the client gave up");
    QVERIFY(waitUntil([&] {
      if (!kit::rowUnknown(page, id)) return true;
      if (idle() && rowWithId(rows(), id)) {
        r.press(screen, id);
        testutil::answerConfirm(QStringLiteral("إلغاء"), kMaybeAskedMs);
      }
      return false;
    }));
    QVERIFY(waitUntil([&] { return idle() && landed(); }));
    const QString notice = isSwitch ? kit::unknown::landedNotice() : kit::unknown::goneNotice();
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains(notice); }));

    // The server agrees: the switch flipped once (twice would read as before), the delete went
    // once (a second one would have been refused as gone, with its notice).
    ApiClient::setTimeouts(0);
    backend->setFaults({});
    page->reload();
    QVERIFY(waitUntil([&] { return idle(); }));
    QVERIFY(landed());
    QVERIFY(!kit::rowUnknown(page, id));
    for (int i = 0; i < testutil::toastTexts().size(); ++i)
      if (testutil::toastTexts()[i] != kit::unknown::changeNote())
        QVERIFY2(testutil::toastKinds()[i], qPrintable(testutil::toastTexts()[i]));
  }
};

KESTROVA_TEST(CatalogueLateWritesTest)
#include "late_writes_test.moc"
