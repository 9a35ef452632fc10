// The instalment dashboard and statistics against a loopback server: figures read by their
// rules, lists with their empty texts, the period and grouping sent, and the failure texts.

#include "features/instalments/installment_dashboard_screen.h"
#include "features/instalments/installment_details_screen.h"
#include "features/instalments/installment_stats_screen.h"
#include "instalment_fixture.h"
#include "support/test_main.h"
#include "ui/tap_frame.h"

#include <QAbstractButton>
#include <QPushButton>

using namespace instalfixture;
using testutil::waitUntil;

namespace {

// Gathers the figures in the order findChildren meets the labels, so callers compare by position;
// reordering the cards on the screen changes the list expected here.
QStringList kpiValues(QWidget* root) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(QStringLiteral("kpi_value"))) out << l->text();
  return out;
}

}  // namespace

// Each test builds its own Fixture and scripts the server's answers before the screen is placed,
// because placing the screen starts its first load. The screens are then checked through what they
// show and what the server was asked.
class DashboardStatsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void dashboardFiguresAndLists() {
    Fixture f;
    // The figures mix numbers, numbers as text and a fraction, and some are left out. The list for
    // the coming week is left out as well, and must show the same kind of empty text as the
    // overdue list, which is sent empty.
    f.server.on("GET", "/v1/store/installments/dashboard", ScriptedAnswer::json(envelopeOf(Json::parse(R"({
      "kpi": {"total_remaining": 12.5, "overdue_count": "3", "due_today_count": 3.9, "due_this_week_count": "3.0"},
      "due_today": [{"id": "12", "invoice": "INS-1", "customer": "أحمد", "due_date": "2025-03-10", "remaining": 50, "amount": 100}],
      "overdue": [],
      "recent_payments": [{"invoice": "INS-1", "customer": "أحمد", "amount": "20", "paid_at": "2025-03-10", "note": "  "}]})"))));
    // The second answer on the same path is a refusal, kept for the explicit reload at the end. A
    // reload caused by going back would use it up too early.
    f.server.on("GET", "/v1/store/installments/dashboard", ScriptedAnswer::json(Json{{"status", false}}));
    f.server.onJson("GET", "/v1/store/installments/12", envelopeOf(Json{{"remaining", 50}}));
    auto* dash = new InstallmentDashboardScreen;
    f.window->replaceAll(dash);
    QVERIFY(waitUntil([&] { return !dash->loading(); }));
    // Three counts are sent but only two 3s are expected, so one of the odd forms must read as 0,
    // and 3.9 must not round up to 4. Figures missing from the answer show as zeros.
    QCOMPARE(kpiValues(dash), (QStringList{"12.50", "0.00", "3", "3", "0", "0"}));
    QVERIFY(testutil::hasText(dash, QStringLiteral("لا يوجد أقساط متأخرة")));
    QVERIFY(testutil::hasText(dash, QStringLiteral("لا يوجد أقساط قادمة هذا الأسبوع")));
    QVERIFY(testutil::hasText(dash, QStringLiteral("الزبون: أحمد • المبلغ: 20.00")));
    // The payment's note is two spaces, which must count as no note at all.
    QVERIFY(!testutil::hasText(dash, QStringLiteral("ملاحظة:")));

    // The id as text opens instalment 12; leaving by back does not reload.
    QList<QWidget*> tiles = dash->findChildren<QWidget*>(QStringLiteral("dash_installment"));
    QCOMPARE(tiles.size(), 1);
    QTest::mouseClick(tiles.front(), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(waitUntil([&] { return qobject_cast<InstallmentDetailsScreen*>(f.window->top()); }));
    QVERIFY(f.server.waitFor("GET", "/v1/store/installments/12"));
    f.window->pop();
    QVERIFY(waitUntil([&] { return f.window->top() == dash; }));
    // Answers still on their way are handled before the count is taken, or a reload just started
    // by going back could be missed.
    QVERIFY(testutil::answersHandled());
    QCOMPARE(f.server.count("GET", "/v1/store/installments/dashboard"), 1);

    // A refusal keeps the figures.
    dash->_load();
    // The toast alone is not enough: the load must also have ended before the figures are
    // compared.
    QVERIFY(waitUntil([&] { return toastShown(QStringLiteral("فشل التحميل")) && !dash->loading(); }));
    QCOMPARE(kpiValues(dash).first(), QStringLiteral("12.50"));
  }

  void statsPeriodGroupingAndRows() {
    Fixture f;
    Json data = Json::parse(R"({"filters": {"date_from": "2024-05-01", "date_to": "2024-05-31"},
      "kpi": {"collection_rate": 87.5, "range_paid": 0, "range_remaining": 0, "overdue_count": 2},
      "series": {"due_vs_paid": [], "payments": []}, "top_customers": []})");
    // Twenty rows go into each list to show two different limits: the series stops at 12 rows,
    // while the customers are shown down to the last, c19. Each series row has 15 paid against 10
    // due, a ratio of 1.5 that the bar must cut to 1.0.
    for (int i = 0; i < 20; ++i) {
      data["series"]["due_vs_paid"].push_back(Json{{"label", "d" + std::to_string(i)}, {"due", 10}, {"paid", 15}});
      data["top_customers"].push_back(Json{{"customer", "c" + std::to_string(i)}, {"remaining", 1}});
    }
    f.server.onJson("GET", "/v1/store/installments/stats", envelopeOf(data));
    // The screen takes its clock as a function, so today is fixed at 31 May 2024 and the first
    // range sent, from the first of that month to today, can be compared as exact text.
    auto* stats = new InstallmentStatsScreen(nullptr, [] { return QDate(2024, 5, 31); });
    f.window->replaceAll(stats);
    QVERIFY(f.server.waitFor("GET", "/v1/store/installments/stats"));
    QCOMPARE(f.server.requests().front().rawQuery, QStringLiteral("group_by=day&date_from=2024-05-01&date_to=2024-05-31"));
    QVERIFY(waitUntil([&] { return !stats->controller()->loading(); }));
    QVERIFY(testutil::hasText(stats, QStringLiteral("87.50%")));
    QCOMPARE(stats->findChildren<QWidget*>(QStringLiteral("series_row")).size(), 12);
    QVERIFY(testutil::hasText(stats, QStringLiteral("c19")));
    // Aging absent: four rows of zeros; the period bar empty; a row paid above due is full.
    QCOMPARE(testutil::labelsContaining(stats, QStringLiteral("عدد: 0")).size(), 4);
    // Paid and remaining are both 0 for the period, so a plain division would be 0/0; the share
    // must still be 0.0.
    QCOMPARE(stats->findChild<QWidget*>(QStringLiteral("period_bar"))->property("share").toDouble(), 0.0);
    QCOMPARE(stats->findChildren<QWidget*>(QStringLiteral("share_bar")).last()->property("share").toDouble(), 1.0);

    settle();
    testutil::findButton(stats, QStringLiteral("شهري"))->click();
    QVERIFY(f.server.waitFor("GET", "/v1/store/installments/stats", 2));
    QCOMPARE(f.server.requests().last().rawQuery, QStringLiteral("group_by=month&date_from=2024-05-01&date_to=2024-05-31"));
    QVERIFY(waitUntil([&] { return !stats->controller()->loading(); }));
    // The chosen button carries a check mark in its text, so finding it under the new text shows
    // that the choice was taken.
    QVERIFY(testutil::findButton(stats, QStringLiteral("✓ شهري")));
    settle();
    testutil::findButton(stats, QStringLiteral("آخر 7 أيام"))->click();
    QVERIFY(f.server.waitFor("GET", "/v1/store/installments/stats", 3));
    // Seven days back from 31 May is 24 May, with today kept as the end. The monthly grouping
    // chosen before must survive the change of period.
    QCOMPARE(f.server.requests().last().rawQuery, QStringLiteral("group_by=month&date_from=2024-05-24&date_to=2024-05-31"));
  }

  void statsFailures() {
    Fixture f;
    // Two different failures in turn: an HTTP 500, then a success status whose data is a list
    // where a record is expected.
    f.server.on("GET", "/v1/store/installments/stats", ScriptedAnswer::json(Json::object(), 500));
    f.server.on("GET", "/v1/store/installments/stats", ScriptedAnswer::json(Json{{"status", true}, {"data", Json::array()}}));
    auto* stats = new InstallmentStatsScreen(nullptr, [] { return QDate(2024, 5, 31); });
    f.window->replaceAll(stats);
    QVERIFY(waitUntil([&] { return toastShown(QStringLiteral("خطأ من السيرفر (500)")); }));
    // No figures for a failed load: the failure panel under the filters, which show the range asked.
    QVERIFY(waitUntil([&] { return stats->findChild<QWidget*>(QStringLiteral("stats_failure")) != nullptr; }));
    QCOMPARE(stats->findChild<QWidget*>(QStringLiteral("stats_from"))->findChild<QLabel*>(QStringLiteral("filter_value"))->text(),
             InstallmentStatsController::_fmt(*stats->controller()->fromDate()));
    QVERIFY(!testutil::hasText(stats, QStringLiteral("نسبة التحصيل")));
    stats->controller()->load(stats);
    // loading() is already false after the first failure, so the request count is what shows that
    // the second load really ran.
    QVERIFY(waitUntil([&] { return !stats->controller()->loading() && f.server.count("GET", "/v1/store/installments/stats") == 2; }));
    // Only the start of the text is compared, as what follows it depends on the error's own words.
    QVERIFY(testutil::toastTexts().last().startsWith(QStringLiteral("خطأ غير متوقع: ")));
  }
};

KESTROVA_TEST(DashboardStatsTest)
#include "dashboard_stats_test.moc"
