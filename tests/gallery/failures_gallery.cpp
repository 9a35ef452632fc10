// Loads that failed, as the user sees them: a detail screen, a list and a report showing the
// failure panel in place of figures, and a report whose refresh failed keeping its rows marked as
// not updated. Nothing listens on port 9, so every request made while it is the server fails.

#include "gallery/gallery.h"

#include "core/api_client.h"
#include "features/dues/due_details_screen.h"
#include "features/dues/dues_list_screen.h"
#include "features/pos/pos_sales_index_screen.h"
#include "features/reports/report_frame.h"
#include "features/reports/sale_report_screen.h"
#include "support/widget_helpers.h"
#include "ui/kit/list_page.h"
#include "ui/navigator.h"

namespace {

const QUrl kDeadServer(QStringLiteral("http://127.0.0.1:9/api"));
QUrl g_liveServer;

void useDeadServer() {
  g_liveServer = ApiClient::baseUrl();
  ApiClient::setBaseUrl(kDeadServer);
}
void useLiveServer(GalleryContext&) { ApiClient::setBaseUrl(g_liveServer); }

bool detailsFailed(QWidget* window) {
  auto* d = window->findChild<DueDetailsScreen*>();
  return d && !d->loading() && d->failed();
}

bool listFailed(QWidget* window) {
  auto* page = window->findChild<kit::ListPage*>();
  return page && page->list()->state() == kit::RemoteList::State::Failed;
}

bool posSalesFailed(QWidget* window) {
  auto* s = window->findChild<PosSalesIndexScreen*>();
  return s && !s->loading() && s->message().has_value();
}

bool saleReportReady(QWidget* window) {
  auto* s = window->findChild<SaleReportScreen*>();
  return s && !s->frame()->list()->loading() && s->frame()->list()->count() > 0;
}

// The loaded report asked again (with new filters, or the same refresh) while the server is down.
void failReportLoad(GalleryContext& g, bool newFilters) {
  auto* s = g.window->findChild<SaleReportScreen*>();
  if (!s) return;
  reports::ReportFrame* f = s->frame();
  const QUrl live = ApiClient::baseUrl();
  ApiClient::setBaseUrl(kDeadServer);
  if (newFilters) {
    f->fromField()->setText(QStringLiteral("2026-01-01"));
    f->filter();
  } else {
    f->loadData();
  }
  galleryStep(testutil::waitUntil([f] { return !f->list()->loading(); }), "the failed load ends");
  ApiClient::setBaseUrl(live);
}

QWidget* openSaleReport(GalleryContext& g) {
  g.navigator->replaceAll(new QWidget);
  g.navigator->pushPage(new SaleReportScreen);
  return nullptr;
}

}  // namespace

static GalleryRegistrar failureShots({
    {QStringLiteral("failed_due_details"),
     [](GalleryContext& g) -> QWidget* {
       useDeadServer();
       g.navigator->replaceAll(new QWidget);
       g.navigator->pushPage(new DueDetailsScreen(100, QStringLiteral("أحمد الساعدي")));
       return nullptr;
     },
     {1280, 400}, detailsFailed, useLiveServer},
    {QStringLiteral("failed_dues_list"),
     [](GalleryContext& g) -> QWidget* {
       useDeadServer();
       g.navigator->replaceAll(new DuesListScreen);
       return nullptr;
     },
     {1280, 400}, listFailed, useLiveServer},
    // The counter's sales list in its own failure card, on a laptop screen too.
    {QStringLiteral("failed_pos_sales"),
     [](GalleryContext& g) -> QWidget* {
       useDeadServer();
       g.navigator->replaceAll(new PosSalesIndexScreen);
       return nullptr;
     },
     {1280, 400}, posSalesFailed, useLiveServer, true, kLaptopSizes},
    {QStringLiteral("failed_report_new_filter"), openSaleReport, {1280, 400}, saleReportReady,
     [](GalleryContext& g) { failReportLoad(g, true); }},
    {QStringLiteral("failed_report_refresh"), openSaleReport, {1280, 400}, saleReportReady,
     [](GalleryContext& g) { failReportLoad(g, false); }},
});
