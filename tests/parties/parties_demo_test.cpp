// The party road against the demo backend: both tabs with their balances, paging, search, and a
// party added, edited and deleted through the sheet, each write checked by reading the list back.

#include "core/api_client.h"
#include "features/parties/store_parties_screen.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/navigator.h"
#include "support/demo_backend_test.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>

using testutil::click;
using testutil::waitUntil;

namespace {
QStringList names(const Json& rows) {
  QStringList out;
  for (const Json& row : rows) out << json::text(json::at(row, "name"));
  return out;
}
bool demoTrigger(QWidget* root, const QString& card, const QString& item) {
  for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("cardName"))) {
    if (label->text() != card) continue;
    for (QWidget* p = label->parentWidget(); p; p = p->parentWidget())
      if (auto* b = p->findChild<QToolButton*>(QStringLiteral("optionsButton"))) {
        for (QAction* a : b->menu()->actions())
          if (a->text() == item) {
            a->trigger();
            return true;
          }
      }
  }
  return false;
}
}  // namespace

class PartiesDemoBackendTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void partyRoad() {
    Navigator window;
    auto* screen = testutil::showPage(window, {900, 700}, new StorePartiesScreen);
    QVERIFY(waitUntil([&] { return !screen->loading(); }, 10000));

    // More customers than one page: the rest come as the list is scrolled to its end.
    QCOMPARE(int(screen->rows().size()), 10);
    for (int i = 0; i < 5 && screen->rows().size() < 13; ++i) {
      QScrollBar* bar = screen->page()->scrollArea()->verticalScrollBar();
      bar->setValue(bar->maximum());
      waitUntil([&] { return !screen->loadingMore() && screen->rows().size() >= 13; }, 3000);
    }
    QCOMPARE(int(screen->rows().size()), 13);
    QVERIFY(testutil::hasText(screen, "المديونية: 85000.00"));
    QVERIFY(testutil::hasText(screen, "المديونية: 12500.50"));

    click(screen->findChild<QAbstractButton*>("suppliersTab"));
    QVERIFY(waitUntil([&] { return !screen->loading(); }, 10000));
    for (const Json& row : screen->rows()) QCOMPARE(json::text(json::at(row, "type")), QStringLiteral("Supplier"));
    QVERIFY(names(screen->rows()).contains("مؤسسة دجلة للتجارة"));
    QVERIFY(testutil::hasText(screen, "المحفظة: 250000.00"));

    // Add a supplier.
    click(screen->findChild<QAbstractButton*>("addAction"));
    PartyForm* form = nullptr;
    QVERIFY(waitUntil([&] { return (form = window.findChild<PartyForm*>()) && form->isVisible() && form->loaded(); }));
    testutil::findField(form, "الاسم")->setText(QStringLiteral("  شركة النهرين للتوزيع "));
    testutil::findField(form, "الهاتف")->setText(QStringLiteral("07700001111"));
    testutil::findField(form, "البريد الإلكتروني (اختياري)")->setText(QStringLiteral("nahrain@example.com"));
    testutil::findField(form, "الرصيد الافتتاحي")->setText(QStringLiteral("50000"));
    click(testutil::findButton(form, "حفظ الطرف"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("تم الإنشاء بنجاح"); }, 10000));
    QVERIFY(waitUntil([&] { return !screen->loading() && names(screen->rows()).contains("شركة النهرين للتوزيع"); }, 10000));
    QVERIFY(testutil::hasText(screen, "المديونية: 50000.00"));

    // The server refuses a malformed e-mail (422, a failed request): the sheet keeps the text and
    // shows why, under the field too.
    QVERIFY(demoTrigger(screen, "شركة النهرين للتوزيع", "تعديل"));
    QVERIFY(waitUntil([&] { return (form = window.findChild<PartyForm*>()) && form->isVisible() && form->loaded(); }));
    testutil::findField(form, "البريد الإلكتروني (اختياري)")->setText(QStringLiteral("not-an-email"));
    click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("البريد الإلكتروني غير صالح"); }, 10000));
    QVERIFY(testutil::hasText(form, "البريد الإلكتروني غير صالح"));
    QCOMPARE(testutil::findField(form, "البريد الإلكتروني (اختياري)")->text(), QStringLiteral("not-an-email"));
    testutil::findField(form, "البريد الإلكتروني (اختياري)")->setText(QString());
    testutil::findField(form, "حد الائتمان (اختياري)")->setText(QStringLiteral("750000"));
    click(testutil::findButton(form, "حفظ التعديلات"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("تم التحديث بنجاح"); }, 10000));
    // The notice comes before the reload's answer: wait for the row as the server now has it.
    Json saved;
    auto savedRow = [&] {
      saved = Json();
      for (const Json& row : screen->rows())
        if (json::text(json::at(row, "name")) == "شركة النهرين للتوزيع") saved = row;
      return !screen->loading() && json::text(json::at(saved, "credit_limit")) == QStringLiteral("750000");
    };
    QVERIFY(waitUntil(savedRow, 10000));
    QVERIFY(json::at(saved, "email").is_null());

    // Search by phone, then delete.
    screen->searchField()->setText(QStringLiteral("0770000"));
    QVERIFY(waitUntil([&] { return !screen->loading() && names(screen->rows()) == QStringList{"شركة النهرين للتوزيع"}; }, 10000));
    QVERIFY(demoTrigger(screen, "شركة النهرين للتوزيع", "حذف"));
    QDialog* dialog = nullptr;
    QVERIFY(waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) dialog = d;
      return dialog != nullptr;
    }));
    click(testutil::findButton(dialog, "حذف"));
    QVERIFY(waitUntil([&] { return testutil::toastTexts().contains("تم حذف الطرف بنجاح"); }, 10000));
    QVERIFY(waitUntil([&] { return !screen->loading() && screen->rows().empty(); }, 10000));
  }
};

KESTROVA_TEST(PartiesDemoBackendTest)
#include "parties_demo_test.moc"
