// The store-administration saves against the demo backend when no answer comes: a save counts as
// done only when a read shows every value it sent. A staff user's branch comes back as its `branch`
// object, a VAT group's members as the ids of its `sub_vat`; a password comes back in no read, so a
// save that set only a password stays held, and one that changed a name with it is proven by the name.

#include "storeadmin_fixture.h"

#include "features/store/branch_form_screen.h"
#include "features/store/branches_screen.h"
#include "features/store/staff_users_screen.h"
#include "features/store/vat_form_screen.h"
#include "features/store/vats_screen.h"
#include "support/demo_backend_test.h"
#include "support/held_save.h"
#include "support/test_main.h"
#include "ui/kit/form_host.h"

#include <QCheckBox>
#include <QLineEdit>
#include <functional>

using namespace admintest;
using namespace satest;
using testutil::HeldCheck;

namespace store_proof {
template <typename Screen>
Screen* shownList(Window& window) {
  auto* screen = new Screen;
  window.nav->replaceAll(screen);
  testutil::held(testutil::waitUntil([&] { return !screen->loading() && !screen->rows().empty(); }));
  return screen;
}

// One form of the table, opened from its list on a record of the demo data and changed.
struct Case {
  QString fault;
  QString done;
  std::function<kit::FormHost*(Window& window)> open;
};

// The staff user `id` listed as `card`, renamed `name`, given `password` when not empty.
Case staff(qint64 id, const QString& card, const QString& name, const QString& password) {
  return {QStringLiteral("PUT /v1/store/staff-users/%1").arg(id), QStringLiteral("تم الحفظ"),
          [card, name, password](Window& window) -> kit::FormHost* {
            auto* screen = shownList<StaffUsersScreen>(window);
            if (!testutil::waitUntil([&] { return !screen->branchesLoading(); }) || !trigger(screen, card, "تعديل"))
              return nullptr;
            auto* form = openForm<StaffUserForm>();
            if (!form) return nullptr;
            testutil::findField(form, "اسم الموظف")->setText(name);
            form->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(password);
            return form;
          }};
}

Case vatGroup() {
  return {QStringLiteral("PUT /v1/store/vats/4"), QStringLiteral("تم الحفظ"), [](Window& window) -> kit::FormHost* {
            auto* screen = shownList<VatsScreen>(window);
            if (!trigger(screen, "ضريبة المشروبات المجمعة", "تعديل")) return nullptr;
            VatFormScreen* form = nullptr;
            if (!testutil::waitUntil([&] { return (form = qobject_cast<VatFormScreen*>(window.nav->top())) && form->loaded(); }))
              return nullptr;
            // A third member, ticked after the two the group has.
            for (QCheckBox* box : form->findChildren<QCheckBox*>(QStringLiteral("singleTick")))
              if (box->accessibleName() == QStringLiteral("ضريبة مخفضة") && !box->isChecked()) box->click();
            return form->ticked().size() == 3 ? form : nullptr;
          }};
}

Case branchRename() {
  return {QStringLiteral("PUT /v1/store/branches/3"), QStringLiteral("تم الحفظ"), [](Window& window) -> kit::FormHost* {
            auto* screen = shownList<BranchesScreen>(window);
            if (!trigger(screen, "فرع الدمام", "تعديل")) return nullptr;
            BranchFormScreen* form = nullptr;
            if (!testutil::waitUntil([&] { return (form = qobject_cast<BranchFormScreen*>(window.nav->top())) && form->loaded(); }))
              return nullptr;
            testutil::findField(form, "اسم الفرع")->setText(QStringLiteral("فرع الدمام الجديد"));
            return form;
          }};
}
}  // namespace store_proof


class StoreAdminProofTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() { backend->endFaults(); }

  void unansweredSaveIsDoneOnlyWhenAReadShowsIt_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("answer");  // "hold": stored after the client gave up; "cut": its answer cut
    QTest::addColumn<HeldCheck>("expected");
    QTest::newRow("staff rename, held") << 0 << "hold" << HeldCheck::Proven;
    // Only a password, which no read shows: past its bound the form is the user's again, saying the
    // password could not be confirmed.
    QTest::newRow("staff password, held") << 1 << "hold" << HeldCheck::Unconfirmed;
    QTest::newRow("staff password, cut") << 1 << "cut" << HeldCheck::Unproven;
    QTest::newRow("vat group members, held") << 2 << "hold" << HeldCheck::Proven;
    QTest::newRow("branch rename, cut") << 3 << "cut" << HeldCheck::Proven;
    QTest::newRow("staff rename and password, held") << 4 << "hold" << HeldCheck::Proven;
  }
  void unansweredSaveIsDoneOnlyWhenAReadShowsIt() {
    QFETCH(int, form);
    QFETCH(QString, answer);
    QFETCH(HeldCheck, expected);
    const QString mona = QStringLiteral("منى القحطاني");
    const QList<store_proof::Case> cases = {store_proof::staff(1, QStringLiteral("أحمد الشمري"), QStringLiteral("أحمد عبدالله الشمري"), QString()),
                               store_proof::staff(2, mona, mona, QStringLiteral("newpass99")), store_proof::vatGroup(), store_proof::branchRename(),
                               store_proof::staff(2, mona, QStringLiteral("منى سعد القحطاني"), QStringLiteral("newpass77"))};
    const store_proof::Case& c = cases.at(form);
    Window window;
    kit::FormHost* shown = c.open(window);
    QVERIFY(shown);
    const HeldCheck seen = answer == "hold"
                               ? testutil::saveHeldThenCheck(*backend, shown, c.fault + QStringLiteral(" hold"), c.done)
                               : testutil::saveAnsweredWith(*backend, shown, c.fault + QStringLiteral(" cut"), c.done);
    QCOMPARE(seen, expected);
  }
};

KESTROVA_TEST(StoreAdminProofTest)
#include "proof_test.moc"
