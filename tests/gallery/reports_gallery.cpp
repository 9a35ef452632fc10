/*
 * Shows each report twice, once with its records and once with a search that leaves it empty. The
 * reports built on a shared frame go through templates that open the screen, wait for rows and,
 * for the empty shot, filter through that frame. The due report has a page in place of the frame,
 * so it brings its own ready check and search step. Even an empty shot first needs a loaded list
 * with rows, as it uses the same ready check.
 */
#include "gallery/gallery.h"

#include "features/reports/due_report_screen.h"
#include "features/reports/expense_report_screen.h"
#include "features/reports/income_report_screen.h"
#include "features/reports/loss_profit_report_screen.h"
#include "features/reports/purchase_report_screen.h"
#include "features/reports/report_frame.h"
#include "features/reports/sale_report_screen.h"
#include "support/widget_helpers.h"
#include "ui/kit/list_page.h"
#include "ui/navigator.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// A search that no demo record matches, for the empty shots.
const QString kNothing = QStringLiteral("لا شيء يطابق");

template <typename S>
QWidget* openReport(GalleryContext& g) {
  g.navigator->replaceAll(new QWidget);
  g.navigator->pushPage(new S);
  return nullptr;
}

// S must offer frame(); a report without rows is never ready.
template <typename S>
bool frameReady(QWidget* window) {
  auto* s = window->findChild<S*>();
  return s && !s->frame()->list()->loading() && s->frame()->list()->count() > 0;
}

template <typename S>
void filterToNothing(GalleryContext& g) {
  auto* s = g.window->findChild<S*>();
  if (!s) return;
  reports::ReportFrame* f = s->frame();
  f->searchField()->setText(kNothing);
  f->fromField()->setText(QStringLiteral("2026-01-01"));
  // Called once both fields are set, so a single filtering takes in the search text and the start
  // date.
  f->filter();
  galleryStep(testutil::waitUntil([f] { return !f->list()->loading(); }), "the filtered list loads");
}

bool dueReady(QWidget* window) {
  auto* s = window->findChild<DueReportScreen*>();
  return s && !s->page()->list()->loading() && s->page()->list()->count() > 0;
}

template <typename S>
GalleryShot reportsGalleryShot(const char* name, bool empty) {
  GalleryShot s{QString::fromLatin1(name), openReport<S>, {1280, 900, 400}, frameReady<S>};
  // Without the flag the last step stays unset and the report is grabbed as loaded.
  if (empty) s.after = filterToNothing<S>;
  return s;
}

}  // namespace

static GalleryRegistrar reportShots({
    reportsGalleryShot<SaleReportScreen>("report_sale", false),
    reportsGalleryShot<SaleReportScreen>("report_sale_empty", true),
    reportsGalleryShot<PurchaseReportScreen>("report_purchase", false),
    reportsGalleryShot<PurchaseReportScreen>("report_purchase_empty", true),
    reportsGalleryShot<ExpenseReportScreen>("report_expense", false),
    reportsGalleryShot<ExpenseReportScreen>("report_expense_empty", true),
    reportsGalleryShot<IncomeReportScreen>("report_income", false),
    reportsGalleryShot<IncomeReportScreen>("report_income_empty", true),
    reportsGalleryShot<LossProfitReportScreen>("report_loss_profit", false),
    reportsGalleryShot<LossProfitReportScreen>("report_loss_profit_empty", true),
    {QStringLiteral("report_due"), openReport<DueReportScreen>, {1280, 900, 400}, dueReady},
    {QStringLiteral("report_due_empty"), openReport<DueReportScreen>, {1280, 900, 400}, dueReady,
     [](GalleryContext& g) {
       auto* s = g.window->findChild<DueReportScreen*>();
       if (!s) return;
       s->searchField()->setText(kNothing);
       // The search is applied by a direct call, so the shot does not rest on what setting the
       // text alone would trigger.
       s->_applySearch(kNothing);
       galleryStep(testutil::waitUntil([s] { return !s->page()->list()->loading(); }), "the searched list loads");
     }},
});
