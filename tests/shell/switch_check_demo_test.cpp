// A branch switch whose answer never came, against the demo backend: the shell reads the profile
// by itself until the switch shows, with no screen reading it.

#include "core/api_client.h"
#include "core/preferences.h"
#include "features/shell/shell_events.h"
#include "features/shell/store_shell_erp.h"
#include "support/demo_backend_test.h"
#include "support/page_window.h"
#include "support/test_main.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"

#include <QCoro/QCoroTask>
#include <QLabel>

using testutil::waitUntil;

namespace {
// What the demo backend answers `path` now (read past the screens); null on a failure.
QCoro::Task<Json> answerAt(QString path) {
  const ApiResult r = co_await ApiClient::getClient()->get(path);
  co_return r.ok() ? r.body() : Json();
}
Json readNow(const QString& path) { return QCoro::waitFor(answerAt(path)); }
}  // namespace

class SwitchCheckDemoTest : public DemoBackendTest {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() {
    backend->endFaults();
    StoreShellERP::setSwitchCheckInterval(0);
  }

  // The server holds the switch past the client's time-out and stores it later: the chip says it
  // is unconfirmed, then, with nothing but the shell reading the profile, names the new branch.
  void heldSwitchShowsOnceStored() {
    StoreShellERP::setSwitchCheckInterval(200);
    Navigator nav;
    nav.setLayoutDirection(Qt::RightToLeft);
    QPointer<StoreShellERP> shell = testutil::showPage(nav, {1280, 800}, new StoreShellERP(0));
    auto chip = [&] { return shell->findChild<QLabel*>(QStringLiteral("branchChip"))->text(); };
    QVERIFY(waitUntil([] { return !profileReadOut(); }));

    const Json profile = json::at(readNow(QStringLiteral("/v1/store/profile")), "data");
    const std::optional<qint64> active = lenient::integerFromText(json::at(profile, "active_branch_id"));
    const Json branches = readNow(QStringLiteral("/v1/store/branches"));
    const Json* rows = envelope::listRows(branches);
    QVERIFY(rows);
    qint64 branch = 0;
    QString name;
    for (const Json& row : *rows)
      if (const std::optional<qint64> id = lenient::integerFromText(json::at(row, "id")); id && id != active) {
        branch = *id;
        name = json::text(json::at(row, "name"));
        break;
      }
    QVERIFY(branch > 0);

    QVERIFY(backend->setFaults({QStringLiteral("POST /v1/store/profile/switch hold")}));
    ApiClient::setTimeouts(1500);
    shell->switchBranch(branch);
    QVERIFY(waitUntil([] {
      const QStringList t = testutil::toastTexts();
      return !t.isEmpty() && t.last().startsWith(QStringLiteral("لم يصل رد الخادم على تبديل الفرع"));
    }, 10000));
    ApiClient::setTimeouts(0);
    QVERIFY(chip().endsWith(QStringLiteral("التبديل غير مؤكد")));
    QVERIFY(shell->branchSwitchUnknown());

    QVERIFY(backend->release());
    QVERIFY(waitUntil([&] { return chip() == QStringLiteral("الفرع: ") + name; }, 10000));
    QVERIFY(!shell->branchSwitchUnknown());
    QVERIFY(waitUntil([] { return testutil::toastTexts().contains(QStringLiteral("✅ تم تبديل الفرع بنجاح")); }));
    QCOMPARE(Preferences::instance().integer(QStringLiteral("active_branch_id")), int(branch));
  }
};

KESTROVA_TEST(SwitchCheckDemoTest)
#include "switch_check_demo_test.moc"
