// Every screen the shell can open is closed while its first answers are still out, then the
// answers arrive. A screen that touches itself after the close is a use-after-free, which the
// sanitizer build reports (the test program then aborts naming the screen it was on).

#include "features/shell/shell_registry.h"
#include "support/test_main.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"
#include "ui/navigator.h"

#include <QTest>
#include <memory>

class CloseWhileLoadingTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void everyRegisteredScreen_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("succeeds");
    const QStringList keys = ShellRegistry::keys();
    QVERIFY(keys.size() > 10);
    for (const QString& key : keys) {
      QTest::newRow(qPrintable(key + QStringLiteral(" answered"))) << key << true;
      QTest::newRow(qPrintable(key + QStringLiteral(" refused"))) << key << false;
    }
  }
  void everyRegisteredScreen() {
    QFETCH(QString, key);
    QFETCH(bool, succeeds);
    TestServer server;
    testutil::resetApp(&server);
    server.holdAll(true);
    auto window = std::make_unique<Navigator>();
    window->resize(1100, 760);
    QWidget* screen = ShellRegistry::build(key);
    QVERIFY(screen);
    window->replaceAll(screen);
    window->QWidget::show();
    // Let the screen ask for what it needs (a screen that asks for nothing passes trivially).
    testutil::waitUntil([&] { return server.deferredCount() > 0; }, 1500);
    QTest::qWait(50);
    window->replaceAll(new QWidget);
    testutil::waitUntil([] { return false; }, 50);  // the closed screen is deleted here
    const ScriptedAnswer answer =
        succeeds ? ScriptedAnswer::json(Json{{"status", true}, {"message", "ok"}, {"data", Json::array()}})
                 : ScriptedAnswer::json(Json{{"status", false}, {"message", "refused"}}, 500);
    server.releaseAll(answer);
    server.holdAll(false);
    // Answers and anything they trigger (further requests are answered "not scripted").
    testutil::waitUntil([] { return false; }, 300);
    server.releaseAll(answer);
    testutil::waitUntil([] { return false; }, 100);
  }
};

KESTROVA_TEST(CloseWhileLoadingTest)
#include "close_while_loading_test.moc"
