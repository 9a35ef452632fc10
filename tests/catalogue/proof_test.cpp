// The catalogue's saves against the demo backend when no answer comes (held past the client's
// time-out, or answered with a body cut in half): a save counts as done only when a read shows
// every value it sent. A renamed category, brand or unit comes back under `name`; a product's unit
// and its batches' prices only in the product's own read. A picture proves itself where the read
// shows its address (a new one); else a value changed with it, read back, proves the save. Then, once a held write is found stored, the next write is judged on
// its own: another value goes at once, the same edit again is done, the same create is asked.

#include "core/api_client.h"
#include "features/brands/brands_screen.h"
#include "features/categories/categories_screen.h"
#include "features/products/product_form_screen.h"
#include "features/products/products_screen.h"
#include "features/units/units_screen.h"
#include "support/demo_backend_test.h"
#include "support/fake_image_picker.h"
#include "support/held_save.h"
#include "support/page_window.h"
#include "support/server_reads.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/kit/edit_merge.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <functional>

using testutil::HeldCheck;
using testutil::waitUntil;

namespace catalogue_proof {

Json rowsAt(const QString& path) { return testutil::serverData(path); }
// The server's record `id` of the list at `path` (or its record read alone, with `alone`).
Json serverRecord(const QString& path, qint64 id, bool alone = false) {
  const Json data = testutil::serverData(alone ? path + QLatin1Char('/') + QString::number(id) : path);
  if (alone) return data;
  for (const Json& row : data)
    if (kit::idOf(row) == id) return row;
  return Json();
}
std::optional<qint64> idNamed(const Json& rows, const QString& name) {
  for (const Json& row : rows)
    if (json::text(json::at(row, "name")) == name) return kit::idOf(row);
  return std::nullopt;
}

template <typename T>
T* shownForm() {
  T* found = nullptr;
  return waitUntil([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && t->loaded()) found = t;
    return found != nullptr;
  }) ? found : nullptr;
}

QString pictureFile(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("picture.png"));
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  image.save(path, "PNG");
  return path;
}

// One form of the table, opened on a record of the demo data and changed as a user would.
struct Case {
  QString fault;     // the write, as the backend's fault names it
  QString done;      // the form's success notice
  std::function<kit::FormHost*(Navigator& window, const QTemporaryDir& dir)> open;
  std::function<bool()> stored;  // the server holds the change
};

Case categoryRename(const QString& to, bool withPicture) {
  return {QStringLiteral("POST /v1/store/categories/3"), QStringLiteral("تم التعديل بنجاح"),
          [to, withPicture](Navigator& window, const QTemporaryDir& dir) -> kit::FormHost* {
            auto* screen = testutil::showPage(window, {1000, 820}, new CategoriesScreen);
            if (!waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }, 10000)) return nullptr;
            screen->_openDialog(serverRecord(QStringLiteral("/v1/store/categories"), 3));
            auto* sheet = shownForm<ClassificationSheet>();
            if (!sheet) return nullptr;
            if (!to.isEmpty()) sheet->nameField()->setText(to);
            if (withPicture) {
              FakeImagePicker::install()->results = {pictureFile(dir)};
              sheet->_pickImage();
              if (!waitUntil([&] { return sheet->leaveState() == Held::Work; })) return nullptr;
            }
            return sheet;
          },
          [to, icon = json::text(json::at(serverRecord(QStringLiteral("/v1/store/categories"), 3), "icon"))] {
            const Json now = serverRecord(QStringLiteral("/v1/store/categories"), 3);
            return to.isEmpty() ? json::text(json::at(now, "icon")) != icon : json::text(json::at(now, "name")) == to;
          }};
}

Case brandRename(const QString& to) {
  return {QStringLiteral("POST /v1/store/brands/2"), QStringLiteral("تم التحديث بنجاح"),
          [to](Navigator& window, const QTemporaryDir&) -> kit::FormHost* {
            auto* screen = testutil::showPage(window, {1000, 820}, new BrandsScreen);
            if (!waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }, 10000)) return nullptr;
            screen->_openDialog(serverRecord(QStringLiteral("/v1/store/brands"), 2));
            auto* sheet = shownForm<ClassificationSheet>();
            if (sheet) sheet->nameField()->setText(to);
            return sheet;
          },
          [to] { return json::text(json::at(serverRecord(QStringLiteral("/v1/store/brands"), 2), "name")) == to; }};
}

Case unitRename(const QString& to) {
  return {QStringLiteral("PUT /v1/store/units/7"), QStringLiteral("✔ تم التحديث"),
          [to](Navigator& window, const QTemporaryDir&) -> kit::FormHost* {
            auto* screen = testutil::showPage(window, {1000, 820}, new UnitsScreen);
            if (!waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }, 10000)) return nullptr;
            screen->_openUnitDialog(serverRecord(QStringLiteral("/v1/store/units"), 7));
            auto* dialog = shownForm<UnitDialog>();
            if (dialog) dialog->nameCtrl()->setText(to);
            return dialog;
          },
          [to] { return json::text(json::at(serverRecord(QStringLiteral("/v1/store/units"), 7), "name")) == to; }};
}

// The product's unit, which no row of the products list shows; with a picture, which no read shows.
Case productUnit(qint64 product, bool withPicture) {
  const QString path = QStringLiteral("/v1/store/products");
  const auto unitNow = [path, product] { return kit::idOf(json::at(serverRecord(path, product, true), "unit_id")); };
  const std::optional<qint64> before = unitNow();
  auto wanted = std::make_shared<std::optional<qint64>>();
  return {QStringLiteral("POST /v1/store/products/%1").arg(product), QStringLiteral("تم تحديث المنتج بنجاح"),
          [product, withPicture, before, wanted](Navigator& window, const QTemporaryDir& dir) -> kit::FormHost* {
            // Pushed over the list, as the products list opens it.
            testutil::showPage(window, {1000, 820}, new QWidget);
            auto* form = new ProductFormScreen(product);
            window.pushPage(form);
            if (!waitUntil([&] { return form->loaded(); }, 10000)) return nullptr;
            QComboBox* units = form->choice(QStringLiteral("unit_id"))->box();
            for (int i = 0; i < units->count() && !*wanted; ++i) {
              const QVariant unit = units->itemData(i);
              if (!unit.isValid() || (before && unit.toLongLong() == *before)) continue;
              testutil::choose(units, i);
              *wanted = form->choice(QStringLiteral("unit_id"))->currentId();
            }
            if (withPicture) {
              FakeImagePicker::install()->multiResults = {{pictureFile(dir)}};
              form->_pickImages();
              if (!waitUntil([&] { return !form->pictures().isEmpty(); })) return nullptr;
            }
            return *wanted ? form : nullptr;
          },
          [unitNow, wanted] { return *wanted && unitNow() == *wanted; }};
}

}  // namespace catalogue_proof


class CatalogueProofTest : public DemoBackendTest {
  Q_OBJECT
  QTemporaryDir dir;

 private Q_SLOTS:
  void cleanup() {
    backend->endFaults();
    ImagePicker::setInstance(nullptr);
  }

  void unansweredSaveIsDoneOnlyWhenAReadShowsIt_data() {
    QTest::addColumn<QString>("name");
    // "hold": stored after the client gave up; "cut": stored, its answer cut in half; "html": not
    // stored, answered by a page that is no JSON.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("proven");
    QTest::newRow("category rename, held") << "category rename" << "hold" << true;
    QTest::newRow("category rename, not stored") << "category rename" << "html" << false;
    QTest::newRow("category with a picture, held") << "category picture" << "hold" << true;
    QTest::newRow("category with a picture, cut") << "category picture" << "cut" << true;
    QTest::newRow("category picture alone, held") << "picture alone" << "hold" << true;
    QTest::newRow("brand rename, cut") << "brand rename" << "cut" << true;
    QTest::newRow("unit rename, held") << "unit rename" << "hold" << true;
    QTest::newRow("product unit, held") << "product unit" << "hold" << true;
    QTest::newRow("product with a picture, held") << "product picture" << "hold" << true;
  }
  void unansweredSaveIsDoneOnlyWhenAReadShowsIt() {
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QFETCH(bool, proven);
    const QString to = QStringLiteral("اسم جديد ") + QString::fromLatin1(QTest::currentDataTag());
    const catalogue_proof::Case c = name == "category rename"    ? catalogue_proof::categoryRename(to, false)
                   : name == "category picture" ? catalogue_proof::categoryRename(to, true)
                   : name == "picture alone"    ? catalogue_proof::categoryRename(QString(), true)
                   : name == "brand rename"     ? catalogue_proof::brandRename(to)
                   : name == "unit rename"      ? catalogue_proof::unitRename(to)
                   : name == "product unit"     ? catalogue_proof::productUnit(3, false)
                                                : catalogue_proof::productUnit(4, true);
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    kit::FormHost* form = c.open(window, dir);
    QVERIFY(form);
    const HeldCheck seen = answer == "hold"
                               ? testutil::saveHeldThenCheck(*backend, form, c.fault + QStringLiteral(" hold"), c.done)
                               : testutil::saveAnsweredWith(*backend, form, c.fault + QLatin1Char(' ') + answer, c.done);
    QCOMPARE(seen, proven ? HeldCheck::Proven : HeldCheck::Unproven);
    // Stored or not, as the fault does; when stored, only what the read could show decides.
    if (answer == "html") QVERIFY(!c.stored());
    else QVERIFY(waitUntil([&] { return c.stored(); }));
  }

  // A product's edit held and left: the products list marks its row, and since no row shows what
  // was sent (its unit), each load of the list reads that product alone; once stored, the mark goes.
  void heldProductEditMarksItsRowUntilTheProductIsRead() {
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* list = testutil::showPage(window, {1000, 820}, new ProductsScreen);
    kit::ListPage* page = list->page();
    QVERIFY(waitUntil([&] { return !list->list()->loading() && !list->list()->rows().empty(); }, 10000));
    const qint64 id = kit::idOf(list->list()->rows().front()).value_or(0);
    QPointer<ProductFormScreen> form = new ProductFormScreen(id);
    window.pushPage(form);
    QVERIFY(waitUntil([&] { return form && form->loaded(); }, 10000));
    form->alertField()->setText(QStringLiteral("37"));
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/products/%1 hold").arg(id)}));
    ApiClient::setTimeouts(1500);
    testutil::click(form->saveButton());
    QVERIFY(waitUntil([&] { return form && !form->saving() && form->outcomeUnknown(); }, 15000));
    testutil::click(form->findChild<QAbstractButton*>(QStringLiteral("appBarBack")));
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return window.top() == list && !list->list()->loading() && kit::rowUnknown(page, id); }));

    QVERIFY(backend->storeTheHeldWrite());
    ApiClient::setTimeouts(0);
    QCOMPARE(json::text(json::at(catalogue_proof::serverRecord(QStringLiteral("/v1/store/products"), id, true), "alert_qty")),
             QStringLiteral("37"));
    list->_fetchProducts();
    QVERIFY(waitUntil([&] { return !list->list()->loading() && !kit::rowUnknown(page, id); }, 10000));
  }

  // A unit's rename held and stored; the list's next load finds it. Another name then goes at once
  // (one request, no question); the same name again is done with nothing sent. A new unit held and
  // stored: the same values again ask, naming what is stored; "إلغاء" sends nothing.
  void afterAWriteLandsTheNextIsJudgedOnItsOwn() {
    Navigator window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* screen = testutil::showPage(window, {1000, 820}, new UnitsScreen);
    QVERIFY(waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }, 10000));
    const auto edit = [&](const QString& to) -> UnitDialog* {
      screen->_openUnitDialog(catalogue_proof::serverRecord(QStringLiteral("/v1/store/units"), 5));
      auto* dialog = catalogue_proof::shownForm<UnitDialog>();
      if (dialog) dialog->nameCtrl()->setText(to);
      return dialog;
    };
    const auto unitName = [] { return json::text(json::at(catalogue_proof::serverRecord(QStringLiteral("/v1/store/units"), 5), "name")); };

    // Held, then stored after the form was left: the list's next load finds it.
    QPointer<UnitDialog> dialog = edit(QStringLiteral("لتر كامل"));
    QVERIFY(dialog);
    QVERIFY(backend->setFaults({QStringLiteral("PUT /v1/store/units/5 hold")}));
    ApiClient::setTimeouts(1500);
    testutil::click(dialog->saveButton());
    QVERIFY(waitUntil([&] { return dialog && !dialog->saving() && dialog->outcomeUnknown(); }, 15000));
    testutil::click(dialog->cancelButton());
    QVERIFY(testutil::answerConfirm(QStringLiteral("تجاهل")));
    QVERIFY(waitUntil([&] { return !dialog; }));
    QVERIFY(waitUntil([&] { return !screen->loading() && kit::rowUnknown(screen->findChild<kit::ListPage*>(), 5); }));
    QVERIFY(backend->storeTheHeldWrite());
    ApiClient::setTimeouts(0);
    QCOMPARE(unitName(), QStringLiteral("لتر كامل"));
    screen->_fetchUnits();
    QVERIFY(waitUntil([&] { return !screen->loading() && !kit::rowUnknown(screen->findChild<kit::ListPage*>(), 5); }));

    // The same rename again: the read just before it shows the name stored, so nothing is sent (a
    // second PUT would be refused by the fault) and the user is told so.
    QVERIFY(backend->setFaults({QStringLiteral("PUT /v1/store/units/5 500")}));
    testutil::clearToasts();
    dialog = edit(QStringLiteral("لتر كامل"));
    QVERIFY(dialog);
    testutil::click(dialog->saveButton());
    QVERIFY(waitUntil([&] { return !dialog; }));
    QCOMPARE(testutil::toastTexts(), QStringList{kit::conflicts::heldAlready()});

    // Another name: it goes at once, unasked.
    QVERIFY(backend->setFaults({}));
    testutil::clearToasts();
    dialog = edit(QStringLiteral("لتر"));
    QVERIFY(dialog);
    testutil::click(dialog->saveButton());
    QVERIFY(!testutil::shownConfirm(300));
    QVERIFY(waitUntil([&] { return !dialog; }));
    QCOMPARE(unitName(), QStringLiteral("لتر"));
    QCOMPARE(testutil::toastTexts(), QStringList{QStringLiteral("✔ تم التحديث")});

    // A new unit held, then stored; the same values again ask, naming it, and "إلغاء" sends nothing.
    const auto add = [&](const QString& named) -> UnitDialog* {
      screen->_openUnitDialog();
      auto* d = catalogue_proof::shownForm<UnitDialog>();
      if (d) d->nameCtrl()->setText(named);
      return d;
    };
    QVERIFY(waitUntil([&] { return !screen->loading(); }));
    dialog = add(QStringLiteral("صندوق كبير"));
    QVERIFY(dialog);
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/units hold")}));
    ApiClient::setTimeouts(1500);
    testutil::click(dialog->saveButton());
    QVERIFY(waitUntil([&] { return dialog && !dialog->saving() && dialog->outcomeUnknown(); }, 15000));
    QVERIFY(backend->storeTheHeldWrite());
    ApiClient::setTimeouts(0);
    // Its "تحقق" finds it and closes.
    testutil::click(dialog->checkButton());
    QVERIFY(waitUntil([&] { return !dialog; }));
    QVERIFY(waitUntil([&] { return !screen->loading() && catalogue_proof::idNamed(screen->rows(), QStringLiteral("صندوق كبير")); }));
    dialog = add(QStringLiteral("صندوق كبير"));
    QVERIFY(dialog);
    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/units 500")}));
    testutil::click(dialog->saveButton());
    QWidget* ask = testutil::shownConfirm();
    // Named by what the row of the stored unit shows.
    QVERIFY(ask && testutil::hasText(ask, QStringLiteral("وصل الحفظ السابق إلى الخادم (صندوق كبير)")));
    QVERIFY(testutil::answerConfirm(QStringLiteral("إلغاء")));
    QVERIFY(waitUntil([&] { return dialog && !dialog->saving(); }));
    int named = 0;
    const Json units = catalogue_proof::rowsAt(QStringLiteral("/v1/store/units"));
    for (const Json& row : units)
      named += json::text(json::at(row, "name")) == QStringLiteral("صندوق كبير");
    QCOMPARE(named, 1);
  }
};

KESTROVA_TEST(CatalogueProofTest)
#include "proof_test.moc"
