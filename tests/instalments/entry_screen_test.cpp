// The instalment entry through its real widgets against a loopback server: the cart from the
// picker, the totals, the schedule section, validation, one save and the reset after it.

#include "features/instalments/create_installment_invoice_screen.h"
#include "instalment_fixture.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace instalfixture;
using testutil::waitUntil;

namespace {

// A month end in a year with a 28-day February, so that 30 days later falls on 2 March and monthly
// steps meet a shorter month.
const QDateTime kNow(QDate(2025, 1, 31), QTime(10, 15, 0));

// Does what a user's choice does: setCurrentIndex() alone never emits activated(), so it is
// emitted here.
void choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  Q_EMIT box->activated(index);
}

// The picker's add button hands the shown product to the screen.
void tapAdd(CreateInstallmentInvoiceScreen* s, int row) {
  // The row counts within the products shown now, so a search in the picker changes which product
  // a row means.
  s->_addProductToCart(s->picker()->shownProduct(row));
}

// Finds a cart line's button by its accessible name. Only direct children count as lines, in child
// order; a missing row or name gives nullptr.
QToolButton* lineButton(CreateInstallmentInvoiceScreen* s, int row, const QString& name) {
  QList<QWidget*> lines;
  for (QWidget* w : s->cartRows()->findChildren<QWidget*>(QStringLiteral("installment_cart_line"), Qt::FindDirectChildrenOnly))
    lines << w;
  if (row >= lines.size()) return nullptr;
  for (QToolButton* b : lines[row]->findChildren<QToolButton*>())
    if (b->accessibleName() == name) return b;
  return nullptr;
}

// Gives one string per schedule row, its labels joined by "|". The direction isolates U+2066 and
// U+2069 are removed so that expected texts can be written plainly.
QStringList scheduleTexts(CreateInstallmentInvoiceScreen* s) {
  QStringList out;
  for (QWidget* row : s->scheduleRows()->findChildren<QWidget*>(QStringLiteral("installment_schedule_row"), Qt::FindDirectChildrenOnly)) {
    QStringList parts;
    for (QLabel* l : row->findChildren<QLabel*>()) parts << l->text();
    out << parts.join(QLatin1Char('|')).remove(QChar(0x2066)).remove(QChar(0x2069));
  }
  return out;
}

// A missing label gives an empty string, so the comparison fails with a readable message instead
// of a crash.
QString totalText(CreateInstallmentInvoiceScreen* s, const char* name) {
  auto* l = s->findChild<QLabel*>(QStringLiteral("total_") + QLatin1String(name));
  return l ? l->text() : QString();
}

CreateInstallmentInvoiceScreen* openEntry(Fixture& f) {
  auto* s = new CreateInstallmentInvoiceScreen;
  // Set before the screen enters the window, so the first load already takes its dates from kNow.
  s->setClock([] { return kNow; });
  f.window->replaceAll(s);
  return s;
}

}  // namespace

class EntryScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void saleRoadClearsAndReloads() {
    Fixture f;
    // The two answers are used in order: the first load gets INS-0007, the reload after the save
    // gets INS-0008.
    f.server.on("GET", "/v1/store/installments/config", ScriptedAnswer::json(envelopeOf(config("INS-0007"))));
    f.server.on("GET", "/v1/store/installments/config", ScriptedAnswer::json(envelopeOf(config("INS-0008"))));
    f.server.onJson("POST", "/v1/store/installments/invoices", Json{{"status", true}, {"message", "ok"}});
    auto* s = openEntry(f);
    QVERIFY(waitUntil([&] { return !s->state().loading; }));
    QVERIFY(testutil::hasText(f.root(), QStringLiteral("رقم الفاتورة: INS-0007")));
    QCOMPARE(s->firstDueButton()->text(), QStringLiteral("2025-03-02"));  // 30 days from the load
    QVERIFY(testutil::hasText(f.root(), QStringLiteral("لا يوجد مبلغ متبقي للتقسيط.")));

    // The picker filters by name or code; the add button puts the product in the cart.
    s->picker()->searchField()->setText(QStringLiteral("fr-"));
    // Lower-case "fr-" finds the code FR-1, so the search ignores case.
    QCOMPARE(s->picker()->shownCount(), 1);
    QCOMPARE(s->picker()->subtitle(0), QStringLiteral("كود: FR-1 | مخزون: 4 | سعر: 1000"));
    tapAdd(s, 0);
    tapAdd(s, 0);
    // Both taps carry stock id 11, so the second raises the quantity of the existing line instead
    // of adding one.
    QCOMPARE(s->state().cart.size(), 1);
    QCOMPARE(s->state().cart.rows()[0].qty, 2.0);
    QCOMPARE(totalText(s, "Total"), QStringLiteral("2000.00"));
    // The default schedule: monthly, two instalments, from the first due date.
    QCOMPARE(scheduleTexts(s), (QStringList{"قسط 1 - 2025-03-02|1000.00", "قسط 2 - 2025-04-02|1000.00"}));

    // Down payment and count recompute everything.
    s->downPaymentField()->setText(QStringLiteral("500"));
    // 2 × 1000 less the 500 paid.
    QCOMPARE(totalText(s, "Due"), QStringLiteral("1500.00"));
    QCOMPARE(totalText(s, "Paid"), QStringLiteral("500.00"));
    choose(s->countBox(), 3);  // 4 instalments
    QCOMPARE(scheduleTexts(s).size(), 4);
    choose(s->periodBox(), 1);  // weekly
    QVERIFY(testutil::hasText(f.root(), QStringLiteral("المدة (أسبوعي)")));
    s->intervalField()->setText(QStringLiteral("٢"));  // Arabic-Indic digits read as typed
    // The fourth due date is three steps of two weeks after 2025-03-02, 42 days, which gives
    // 2025-04-13; 1500 / 4 is 375.00.
    QCOMPARE(scheduleTexts(s).last(), QStringLiteral("قسط 4 - 2025-04-13|375.00"));

    // An interval out of its range is refused under its field, with no schedule; nothing is sent.
    s->intervalField()->setText(QStringLiteral("99999"));
    // 99999 is not cut down to the limit of 1000; the schedule is emptied until the field reads a
    // valid number.
    QVERIFY(scheduleTexts(s).isEmpty());
    s->_submit();
    QVERIFY(testutil::hasText(f.root(), QStringLiteral("أكبر قيمة مسموحة 1000")));
    s->intervalField()->setText(QStringLiteral("2"));

    // Validation before anything is sent.
    s->_submit();
    // The cart is filled and the interval valid again, so what stops this save is the missing
    // customer.
    QVERIFY(toastShown(QStringLiteral("اختر زبون أو اكتب اسم الزبون النقدي")));
    // Covers both refused saves above, the one for the interval and the one for the customer.
    QCOMPARE(f.server.count("POST", "/v1/store/installments/invoices"), 0);

    s->walkInNameField()->setText(QStringLiteral("سلمان"));
    s->noteField()->setPlainText(QStringLiteral("أول فاتورة"));
    s->saveButton()->click();
    QVERIFY(f.server.waitFor("POST", "/v1/store/installments/invoices"));
    const Json body = f.server.requestsTo("POST", "/v1/store/installments/invoices").front().json();
    QCOMPARE(json::text(body["customer_name"]), QStringLiteral("سلمان"));
    QCOMPARE(body["installments"].size(), size_t(4));
    // The second instalment is one step of two weeks after 2025-03-02.
    QCOMPARE(json::text(body["installments"][1]["due_date"]), QStringLiteral("2025-03-16"));
    // The sale date carries the clock's time of day, not just the date.
    QCOMPARE(json::text(body["saleDate"]), QStringLiteral("2025-01-31T10:15:00.000"));

    // Cleared and loaded again for the next number; the schedule settings stay.
    QVERIFY(waitUntil([&] { return testutil::hasText(f.root(), QStringLiteral("رقم الفاتورة: INS-0008")); }));
    QVERIFY(toastShown(QStringLiteral("تم إنشاء فاتورة التقسيط ✅")));
    QVERIFY(s->state().cart.isEmpty() && s->state().rows.empty());
    QCOMPARE(s->walkInNameField()->text(), QString());
    // The reset writes "0" here, unlike the name and the note, which become empty.
    QCOMPARE(s->downPaymentField()->text(), QStringLiteral("0"));
    QCOMPARE(s->noteField()->toPlainText(), QString());
    QCOMPARE(s->periodBox()->currentIndex(), 1);
    QCOMPARE(s->state().settings.count, 4);
    // One load on opening and one after the save; the refused saves loaded nothing.
    QCOMPARE(f.server.count("GET", "/v1/store/installments/config"), 2);
  }

  void cartButtonsAndChosenCustomer() {
    Fixture f;
    f.server.onJson("GET", "/v1/store/installments/config", envelopeOf(config()));
    auto* s = openEntry(f);
    QVERIFY(waitUntil([&] { return !s->state().loading; }));
    tapAdd(s, 2);  // two products without a stock id: two lines
    tapAdd(s, 3);
    QCOMPARE(s->state().cart.size(), 2);
    lineButton(s, 0, QStringLiteral("إنقاص"))->click();
    // Taking 1 from a quantity of 1 stops at the floor of 0.01, not at zero, so the line stays;
    // removing it needs the delete button.
    QCOMPARE(s->state().cart.rows()[0].qty, 0.01);
    lineButton(s, 0, QStringLiteral("زيادة"))->click();
    // The step is added to the floor value as it is: 0.01 + 1 = 1.01.
    QCOMPARE(s->state().cart.rows()[0].qty, 1.01);
    lineButton(s, 1, QStringLiteral("حذف"))->click();
    QCOMPARE(s->state().cart.size(), 1);

    // A chosen customer hides the walk-in fields; the VAT choice recomputes.
    choose(s->customerBox(), 1);
    QVERIFY(s->state().customer);
    QVERIFY(!s->walkInNameField()->isVisible());
    choose(s->vatBox(), 1);
    // The remaining line is 1.01 fans at 40, which makes 40.40, and index 1 of the box is the 15 %
    // rate.
    QCOMPARE(totalText(s, "VAT"), QStringLiteral("6.06"));  // 15 % of 40.40
    // A refresh keeps the customer and VAT rate (found again by id).
    s->_loadConfig();
    // Both conditions are needed: the count rises when the request arrives, before the screen has
    // handled the answer.
    QVERIFY(waitUntil([&] { return f.server.count("GET", "/v1/store/installments/config") == 2 && !s->state().loading; }));
    QCOMPARE(s->customerBox()->currentIndex(), 1);
    QCOMPARE(s->vatBox()->currentIndex(), 1);
    QCOMPARE(s->state().cart.size(), 1);
  }

  void saveRefusalsKeepTheForm() {
    Fixture f;
    f.server.onJson("GET", "/v1/store/installments/config", envelopeOf(config()));
    f.server.on("POST", "/v1/store/installments/invoices",
                ScriptedAnswer::json(Json{{"status", false}, {"message", "رصيد الزبون لا يسمح"}}));
    f.server.on("POST", "/v1/store/installments/invoices", ScriptedAnswer::json(Json{{"message", "x"}}, 500));
    auto* s = openEntry(f);
    QVERIFY(waitUntil([&] { return !s->state().loading; }));
    s->_submit();
    // No customer is chosen either, so this text also shows that the empty cart is checked first.
    QVERIFY(toastShown(QStringLiteral("أضف أصناف أولاً")));
    tapAdd(s, 0);
    choose(s->customerBox(), 1);
    // Holds the POST open, so the state during a save can be checked before release() answers it.
    f.server.defer("POST", "/v1/store/installments/invoices");
    s->saveButton()->click();
    QVERIFY(f.server.waitFor("POST", "/v1/store/installments/invoices"));
    // While the save is out, the button is disabled and a second save sends nothing.
    QVERIFY(!s->saveButton()->isEnabled());
    QCOMPARE(s->saveButton()->text(), QStringLiteral("جارِ الحفظ..."));
    // Called directly because the disabled button would ignore a click; the screen itself must
    // refuse the second save.
    s->_submit();
    QVERIFY(testutil::onlyHeldOut(f.server));
    QCOMPARE(f.server.count("POST", "/v1/store/installments/invoices"), 1);
    f.server.release(ScriptedAnswer::json(Json{{"status", false}, {"message", "رصيد الزبون لا يسمح"}}));
    QVERIFY(waitUntil([&] { return toastShown(QStringLiteral("رصيد الزبون لا يسمح")); }));
    QVERIFY(s->saveButton()->isEnabled());
    QCOMPARE(s->state().cart.size(), 1);
    QVERIFY(s->state().customer);
    // Clears what is still scripted, so the next save surely meets the 500.
    f.server.clearScripts();
    f.server.on("POST", "/v1/store/installments/invoices", ScriptedAnswer::json(Json{{"message", "x"}}, 500));
    s->saveButton()->click();
    // A server error shows the screen's own text, not the "x" from its body, while an answer with
    // status false shows the server's message.
    QVERIFY(waitUntil([&] { return toastShown(QStringLiteral("خطأ أثناء إنشاء الفاتورة")); }));
    QCOMPARE(s->state().cart.size(), 1);
  }

  // Two bad answers give two texts: status false is reported as a failed load, while a success
  // whose data is a list instead of an object is reported as a connection error.
  void configFailures() {
    Fixture f;
    f.server.on("GET", "/v1/store/installments/config", ScriptedAnswer::json(Json{{"status", false}}));
    f.server.on("GET", "/v1/store/installments/config", ScriptedAnswer::json(Json{{"status", true}, {"data", Json::array()}}));
    auto* s = openEntry(f);
    QVERIFY(waitUntil([&] { return toastShown(QStringLiteral("فشل التحميل")); }));
    // A refused load sets no sale date, so an invalid date means that no config has been read yet.
    QVERIFY(!s->state().saleDate.isValid());
    s->_loadConfig();
    QVERIFY(waitUntil([&] { return toastShown(QStringLiteral("خطأ اتصال بالسيرفر")); }));
    // The form stays in place after both failures.
    QVERIFY(s->saveButton()->isVisible());
  }

  // A picked first due date outlives a refresh: the rows built after it and the body sent start
  // from it, never from the default the load sets. The saved invoice's reset drops it.
  void pickedFirstDueDateOutlivesRefresh() {
    Fixture f;
    f.server.onJson("GET", "/v1/store/installments/config", envelopeOf(config()));
    f.server.onJson("POST", "/v1/store/installments/invoices", Json{{"status", true}});
    auto* s = openEntry(f);
    QVERIFY(waitUntil([&] { return !s->state().loading; }));
    tapAdd(s, 3);
    s->firstDueButton()->click();
    QDialog* dialog = nullptr;
    // The dialog is looked up repeatedly while events run, and the assignment inside the condition
    // keeps the pointer for the steps below.
    QVERIFY(waitUntil([&] { return (dialog = f.window->findChild<QDialog*>(QStringLiteral("date_picker_dialog"))); }));
    dialog->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2025, 1, 31));
    dialog->accept();
    QVERIFY(waitUntil([&] { return s->firstDueButton()->text() == QLatin1String("2025-01-31"); }));
    // 15.00 in two parts. One month after 31 January is cut to 28 February, the last day that
    // month has.
    QCOMPARE(scheduleTexts(s), (QStringList{"قسط 1 - 2025-01-31|7.50", "قسط 2 - 2025-02-28|7.50"}));

    auto* refresh = f.window->findChild<QToolButton*>(QStringLiteral("refreshAction"));
    QVERIFY(refresh);
    refresh->click();
    QVERIFY(waitUntil([&] { return f.server.count("GET", "/v1/store/installments/config") == 2 && !s->state().loading; }));
    QCOMPARE(s->firstDueButton()->text(), QStringLiteral("2025-01-31"));
    choose(s->countBox(), 2);  // a change after the refresh builds every row again
    // The third date is 31 March, not 28 March: each date is counted from the first due date, so
    // the cut in February does not carry on.
    QCOMPARE(scheduleTexts(s), (QStringList{"قسط 1 - 2025-01-31|5.00", "قسط 2 - 2025-02-28|5.00", "قسط 3 - 2025-03-31|5.00"}));

    // A save needs a chosen customer or a typed name, and this test chose none.
    s->walkInNameField()->setText(QStringLiteral("سلمان"));
    s->saveButton()->click();
    QVERIFY(f.server.waitFor("POST", "/v1/store/installments/invoices"));
    const Json body = f.server.requestsTo("POST", "/v1/store/installments/invoices").front().json();
    QStringList dues;
    for (const Json& row : body["installments"]) dues << json::text(row["due_date"]);
    // What is sent must match the rows on screen, the picked date first.
    QCOMPARE(dues, (QStringList{"2025-01-31", "2025-02-28", "2025-03-31"}));
    // The third load is the one after the save; the refresh was the second.
    QVERIFY(waitUntil([&] { return f.server.count("GET", "/v1/store/installments/config") == 3 && !s->state().loading; }));
    // The picked date is gone and the default is back: 30 days after 31 January.
    QCOMPARE(s->firstDueButton()->text(), QStringLiteral("2025-03-02"));
  }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it.
KESTROVA_TEST(EntryScreenTest)
#include "entry_screen_test.moc"
