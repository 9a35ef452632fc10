// The invoice entries' shared widgets: editors bound to an entry's fields, lookups found again by
// id after a reload, the cart rows, and the reading of a product's batches.

#include "ui/entry/entry_batches.h"
#include "ui/entry/entry_binder.h"
#include "ui/entry/entry_cart_view.h"
#include "ui/entry/entry_fields.h"
#include "ui/kit/fields.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

LookupItem item(qint64 id, const QString& name) {
  LookupItem it;
  it.id = id;
  it.name = name;
  return it;
}

// The buttons of cart row `row` with this accessible name.
QToolButton* rowButton(EntryCartView* view, int row, const QString& name) {
  // Counts the rows met so far in child order, so row 2 is the third direct child named "line".
  int seen = 0;
  // Direct children only: a widget of the same name nested inside a row would otherwise be counted
  // as a row and shift the index.
  for (QWidget* w : view->findChildren<QWidget*>(QStringLiteral("line"), Qt::FindDirectChildrenOnly))
    if (seen++ == row)
      for (QToolButton* b : w->findChildren<QToolButton*>())
        if (b->accessibleName() == name) return b;
  return nullptr;
}

}  // namespace

// Qt Test runs init and cleanup around every test function and every data row, so scripted answers
// and recorded requests never carry over from one case to the next.
class EntryKitTest final : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;

 private Q_SLOTS:
  void init() { server = testutil::freshServer(); }
  void cleanup() { server.reset(); }

  // An edit writes its field and reacts; showing the fields again is no edit.
  void editsWriteAndSyncIsSilent() {
    QObject owner;
    EntryBinder bind(&owner);
    QString text = QStringLiteral("0"), kind = QStringLiteral("flat");
    int reactions = 0;
    NumberField* field = entryui::amountField(QStringLiteral("الخصم"));
    auto* edit = bind.text(field->edit(), &text, [&] { ++reactions; });
    QComboBox* box = bind.key(entryui::discountTypeBox(QStringLiteral("مبلغ"), QStringLiteral("نسبة")), &kind, [&] { ++reactions; });
    // No parent is passed to either widget, so the test owns them. Declared last, they are
    // destroyed first, while the binder and the two strings they write to still exist.
    std::unique_ptr<QWidget> keep(field), keepBox(box);
    edit->setText(QStringLiteral("5"));
    QCOMPARE(text, QStringLiteral("5"));
    testutil::choose(box, 1);
    QCOMPARE(kind, QStringLiteral("percent"));
    // One text edit and one choice, one reaction each.
    QCOMPARE(reactions, 2);
    // The variables are changed behind the widgets' back; only sync brings them on screen. The
    // count must still be 2 afterwards, since a sync taken for an edit would raise it.
    text = QStringLiteral("7");
    kind = QStringLiteral("flat");
    bind.sync();
    QCOMPARE(edit->text(), QStringLiteral("7"));
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(reactions, 2);
  }

  // After a reload a choice is found again by id; one the list lost shows the first entry and is
  // dropped only where the entry says so.
  void lookupsRefoundById_data() {
    QTest::addColumn<bool>("dropGone");
    QTest::addColumn<qint64>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("kept");
    QTest::newRow("still listed") << false << qint64(2) << "ب" << true;
    QTest::newRow("gone, kept") << false << qint64(9) << "الكل" << true;
    QTest::newRow("gone, dropped") << true << qint64(9) << "الكل" << false;
  }
  void lookupsRefoundById() {
    QFETCH(bool, dropGone);
    QFETCH(qint64, chosen);
    QFETCH(QString, shown);
    QFETCH(bool, kept);
    QObject owner;
    EntryBinder bind(&owner);
    QList<LookupItem> list{item(1, QStringLiteral("أ")), item(2, QStringLiteral("ب"))};
    // The chosen id is set before the box exists, as if picked earlier. Id 9 is in neither version
    // of the list.
    std::optional<qint64> id = chosen;
    std::unique_ptr<QComboBox> box(bind.lookup(entryui::choiceBox(QStringLiteral("x")), &id,
                                               {&list, QStringLiteral("الكل"), {}, dropGone}));
    // The binder was given the list's address, so fill reads these new rows. Id 2 moves from
    // second to first: a choice remembered by position would now show "أ".
    list = {item(2, QStringLiteral("ب")), item(1, QStringLiteral("أ"))};  // the reload, in another order
    bind.fill();
    QCOMPARE(box->currentText(), shown);
    // In the "gone, kept" case the box shows the first entry while the id still holds a value, so
    // text and id are checked separately.
    QCOMPARE(id.has_value(), kept);
  }

  void cartRowsCarryTheirIndex() {
    EntryCartView view({.rowName = QStringLiteral("line"), .qtyName = QStringLiteral("qty"), .editable = true,
                        .emptyText = QStringLiteral("السلة فارغة"),
                        .emptyLabel = [](const QString& t) { return new QLabel(t); }});
    // With no rows there is nothing to build, so both callbacks may be empty.
    view.setRows(0, {}, {});
    QVERIFY(view.findChild<QLabel*>() && view.findChild<QLabel*>()->text() == QStringLiteral("السلة فارغة"));
    QList<QPair<QString, int>> taps;
    for (auto [signal, name] : {std::pair{&EntryCartView::minusTapped, "minus"}, std::pair{&EntryCartView::plusTapped, "plus"},
                                std::pair{&EntryCartView::removeTapped, "remove"}, std::pair{&EntryCartView::editTapped, "edit"}})
      connect(&view, signal, &view, [&taps, name](int row) { taps.append({QString::fromLatin1(name), row}); });
    view.setRows(3, [](QVBoxLayout* texts, int i) { texts->addWidget(new QLabel(QString::number(i))); },
                 [](int i) { return QString::number(i * 2); });
    QCoreApplication::processEvents();
    rowButton(&view, 2, QStringLiteral("زيادة"))->click();
    rowButton(&view, 0, QStringLiteral("إنقاص"))->click();
    rowButton(&view, 1, QStringLiteral("حذف"))->click();
    rowButton(&view, 1, QStringLiteral("تعديل"))->click();
    // Four buttons are pressed on rows 2, 0, 1 and 1. Rows sharing one index, such as the last,
    // would report the same number for each press.
    QCOMPARE(taps, (QList<QPair<QString, int>>{{"plus", 2}, {"minus", 0}, {"remove", 1}, {"edit", 1}}));
    QCOMPARE(view.findChildren<QLabel*>(QStringLiteral("qty")).size(), 3);
  }

  // What a product's batches answer gives: the batches that can be read, or none after a notice.
  void batchAnswers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("batches");  // -1: none
    QTest::addColumn<QString>("notice");
    // The text "x" is not a batch and is skipped: three entries give 2.
    QTest::newRow("batches") << QByteArray(R"({"status":true,"data":{"stocks":[{"id":1},"x",{"id":2}]}})") << 2 << "";
    // Null stocks count as an empty list, 0 batches without a notice, which differs from the -1 of
    // a failed load.
    QTest::newRow("no batches") << QByteArray(R"({"status":true,"data":{"stocks":null}})") << 0 << "";
    // The refusal carries no message, so the notice is the text the caller passed in.
    QTest::newRow("refused") << QByteArray(R"({"status":false})") << -1 << "رفض";
    QTest::newRow("no data") << QByteArray(R"({"status":true})") << -1 << "خطأ أثناء تحميل الدفعات";
    QTest::newRow("unreadable stocks") << QByteArray(R"({"status":true,"data":{"stocks":"a"}})") << -1 << "خطأ أثناء تحميل الدفعات";
  }
  void batchAnswers() {
    QFETCH(QByteArray, answer);
    QFETCH(int, batches);
    QFETCH(QString, notice);
    // The last path segment is the id given to the product below.
    server->on("GET", "/v1/store/stocks/7", ScriptedAnswer::raw(answer, 200, "application/json"));
    QWidget screen;
    SaleProductRow product;
    product.id = 7;
    // The outer optional says whether the coroutine has finished, the inner one whether the load
    // gave batches.
    std::optional<std::optional<Json>> got;
    // The lambda is a temporary that is gone after this statement, while its coroutine may still
    // be suspended. Everything it needs is therefore passed as a parameter, which lives in the
    // coroutine's frame, and not captured.
    [](QWidget* s, SaleProductRow p, std::optional<std::optional<Json>>* out) -> QCoro::Task<> {
      auto loading = loadProductBatches(s, p, QStringLiteral("رفض"));
      *out = co_await loading;
    }(&screen, product, &got);
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
    QCOMPARE(got->has_value() ? int((*got)->size()) : -1, batches);
    // With no toast, value(0) gives an empty string, which matches the empty notice of the
    // successful cases.
    QCOMPARE(testutil::toastTexts().value(0), notice);
  }
};

KESTROVA_TEST(EntryKitTest)
#include "entry_kit_test.moc"
