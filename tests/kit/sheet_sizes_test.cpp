// The store's sheets at the window sizes of a store's laptop: the save row, and after a save whose
// answer never came the note and its check, show in full without scrolling inside the sheet.

#include "features/categories/categories_screen.h"
#include "features/customers/customer_form.h"
#include "features/drivers/drivers_screen.h"
#include "features/parties/store_parties_screen.h"
#include "features/shared/classification_screen.h"
#include "features/shipping/shipping_companies_screen.h"
#include "ui/kit/fields.h"
#include "ui/kit/form_host.h"
#include "ui/ui_components.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>
#include <memory>

namespace {

using MakeForm = std::function<kit::FormHost*()>;

// Fills what each form needs before it will send.
void fillRequired(kit::FormHost* form) {
  if (auto* f = qobject_cast<PartyForm*>(form)) f->nameField()->setText(QStringLiteral("مورد الشمال"));
  if (auto* f = qobject_cast<CustomerForm*>(form)) f->field(QStringLiteral("اسم العميل"))->setText(QStringLiteral("سارة"));
  if (auto* f = qobject_cast<DriverForm*>(form)) f->nameField()->setText(QStringLiteral("كاظم"));
  if (auto* f = qobject_cast<ShippingCompanyForm*>(form)) {
    f->nameField()->setText(QStringLiteral("شركة النقل"));
    f->costField()->setText(QStringLiteral("5000"));
    f->daysField()->setText(QStringLiteral("2"));
  }
  if (auto* f = qobject_cast<ClassificationSheet*>(form)) f->nameField()->setText(QStringLiteral("مشروبات"));
}

// Empty when `w` shows whole: inside every widget around it up to the sheet, so no scroll area
// and no edge cuts any of it; else what cuts it.
QString cutBy(QWidget* w, QWidget* sheet) {
  if (!w || !w->isVisible()) return QStringLiteral("not shown");
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    const QRect inP(w->mapTo(p, QPoint(0, 0)), w->size());
    if (!p->rect().contains(inP))
      return QStringLiteral("%1 %2 at (%3,%4 %5x%6) in %7x%8")
          .arg(QString::fromLatin1(p->metaObject()->className()), p->objectName())
          .arg(inP.x()).arg(inP.y()).arg(inP.width()).arg(inP.height())
          .arg(p->width()).arg(p->height());
    if (p == sheet) break;
  }
  return {};
}

// Every scroll area between `w` and the sheet stands at its top: nothing had to scroll.
bool unscrolled(QWidget* w, QWidget* sheet) {
  for (QWidget* p = w->parentWidget(); p && p != sheet; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p))
      if (area->verticalScrollBar()->value() != 0) return false;
  return true;
}

}  // namespace

class SheetSizesTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestServer> server;

 private Q_SLOTS:
  void init() { server = testutil::freshServer(); }
  void cleanup() {
    ApiClient::setTimeouts(0);
    server.reset();
  }

  void saveRowAndUnknownNoteShowWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<MakeForm>("make");
    const QList<QPair<const char*, MakeForm>> forms = {
        {"party", [] { return new PartyForm(std::nullopt, QStringLiteral("supplier")); }},
        {"party edit",
         [] {
           return new PartyForm(Json{{"id", 4}, {"name", "مورد"}, {"phone", "0770"}, {"type", "customer"},
                                     {"opening_balance", 1200}, {"credit_limit", 5000}},
                                QStringLiteral("customer"));
         }},
        {"customer", [] { return new CustomerForm(CustomerForm::Use::Add, std::nullopt); }},
        {"driver", [] { return new DriverForm(std::nullopt); }},
        {"shipping company", [] { return new ShippingCompanyForm(std::nullopt); }},
        {"category", [] { return new ClassificationSheet(CategoriesScreen::categoryKind(), std::nullopt); }},
    };
    for (const QSize size : {QSize(1366, 768), QSize(1024, 768)})
      for (const auto& [name, make] : forms)
        QTest::addRow("%s %dx%d", name, size.width(), size.height()) << size << make;
  }
  void saveRowAndUnknownNoteShowWhole() {
    QFETCH(QSize, size);
    QFETCH(MakeForm, make);
    ApiClient::setTimeouts(1500);
    ScriptedAnswer lost;
    lost.hang = true;
    server->onPrefix("POST", QStringLiteral("/"), [lost](const RecordedRequest&) { return lost; });
    server->onPrefix("PUT", QStringLiteral("/"), [lost](const RecordedRequest&) { return lost; });
    // The party as the server lists it, read just before its edit goes.
    server->onPrefix("GET", QStringLiteral("/v1/store/parties"), [](const RecordedRequest&) {
      return ScriptedAnswer::json({{"status", true}, {"data", Json::array({{{"id", 4}, {"name", "مورد"}, {"phone", "0770"}, {"type", "customer"}}})}});
    });
    // Every other list is empty: a create reads its list before it goes.
    server->onPrefix("GET", QStringLiteral("/"), [](const RecordedRequest&) {
      return ScriptedAnswer::json({{"status", true}, {"data", Json::array()}});
    });
    QWidget window;
    window.resize(size);
    window.show();
    kit::FormHost* form = make();
    QPointer<kit::FormHost> alive(form);
    QCoro::connect(kit::openForm(&window, form), &window, [](bool) {});
    QVERIFY(testutil::waitUntil([&] { return form->loaded() && form->isVisible(); }));
    BottomSheet* sheet = BottomSheet::of(form);
    QVERIFY(sheet);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(cutBy(form->saveButton(), sheet), QString());

    fillRequired(form);
    testutil::click(form->saveButton());
    QVERIFY(testutil::waitUntil([&] {
      for (const RecordedRequest& r : server->requests())
        if (r.method != "GET") return true;
      return false;
    }));
    QVERIFY(testutil::waitUntil([&] { return !form->saving(); }, 15000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // An edit by id repeats harmlessly and holds nothing; a create is held with its note.
    if (form->outcomeUnknown()) {
      auto* note = form->findChild<QLabel*>(QStringLiteral("unknownOutcomeNote"));
      QVERIFY(note);
      QCOMPARE(cutBy(note, sheet), QString());
      QCOMPARE(cutBy(form->checkButton(), sheet), QString());
    } else {
      QVERIFY(qobject_cast<PartyForm*>(form));
    }
    QCOMPARE(cutBy(form->saveButton(), sheet), QString());
    QVERIFY(unscrolled(form->saveButton(), sheet));
    // Short of its cap, the sheet is as tall as its form at the width it has: no field pushed out
    // of sight for the note, and no empty band above the save row.
    QWidget* panel = sheet->findChild<QWidget*>(QStringLiteral("bottomSheetPanel"));
    if (panel->height() < panel->maximumHeight())
      for (QScrollArea* area : form->findChildren<QScrollArea*>()) {
        QCOMPARE(area->verticalScrollBar()->maximum(), 0);
        QWidget* body = area->widget();
        const int needed = body->hasHeightForWidth() ? body->heightForWidth(area->viewport()->width()) : body->sizeHint().height();
        QVERIFY2(area->height() <= needed + 12, qPrintable(QStringLiteral("%1 high for %2").arg(area->height()).arg(needed)));
      }
    if (alive) alive->finish(false);
  }
};

KESTROVA_TEST(SheetSizesTest)
#include "sheet_sizes_test.moc"
