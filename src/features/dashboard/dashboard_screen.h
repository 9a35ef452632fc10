#pragma once
// The home tab: banners, today's money, the order / parties / stock figures and three lists.
// Three loads fill it (statistics, banners, the store's currency settings); each card shows
// skeletons while its own load runs and a failure panel with a retry when it failed.

#include "core/json.h"
#include "features/dashboard/dashboard_data.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QAction;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;
class ErrorPanel;
class Spinner;
class StaleNotice;

namespace dashboard {
class BannerCarousel;
class ErrorState;
class KpiTile;
class KpiStrip;
class ListCard;
class PageDots;
}  // namespace dashboard

class DashboardScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardScreen(QWidget* parent = nullptr);
  ~DashboardScreen() override;

  // The three loads at once; completes when all three have.
  QCoro::Task<> _initAll();
  // Restarts the tiles' entrance and runs the loads again (F5 and the refresh action).
  QCoro::Task<> _refreshAll();
  QCoro::Task<> _loadStats();
  QCoro::Task<> _loadBanners();
  QCoro::Task<> _loadMeta();

  QString formatMoney(const Json& value) const;

  QAction* refreshAction() const { return m_refreshAction; }
  QToolButton* refreshButton() const { return m_refreshButton; }
  QScrollArea* page() const { return m_scroll; }
  dashboard::LayoutClass layoutClass() const { return m_layout; }

  // State, for tests and the gallery.
  bool statsLoading() const { return m_statsLoading; }
  bool statsFailed() const { return m_statsFailed; }
  bool bannersLoading() const { return m_bannersLoading; }
  bool bannersFailed() const { return m_bannersFailed; }
  const Json& stats() const { return m_stats; }
  const QStringList& banners() const { return m_banners; }
  double entranceProgress() const;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void buildUi();
  QWidget* buildBannerCard();
  QWidget* buildTodayStrip();
  QWidget* buildKpiSection(const QString& title, QList<dashboard::KpiTile*>& tiles,
                           const QList<std::tuple<QString, QString, QColor>>& tileLooks);
  void applyLayoutClass(dashboard::LayoutClass c);
  void renderBanners();
  void renderStats();
  QList<QWidget*> lowStockRows() const;
  QList<QWidget*> latestOrderRows() const;
  QList<QWidget*> topProductRows() const;

  // State of the loads.
  bool m_statsLoading = true;
  bool m_statsFailed = false;
  bool m_statsLoaded = false;  // a statistics load has succeeded: its figures may stand, marked, after a failed one
  Json m_stats = Json::object();
  bool m_bannersLoading = true;
  bool m_bannersFailed = false;
  QStringList m_banners;
  std::optional<Json> m_businessCurrency;
  std::optional<Json> m_currentCurrency;

  dashboard::LayoutClass m_layout = dashboard::LayoutClass::Narrow;
  bool m_layoutApplied = false;
  int m_refreshing = 0;

  QAction* m_refreshAction = nullptr;
  QToolButton* m_refreshButton = nullptr;
  QVariantAnimation* m_anim = nullptr;
  bool m_animStarted = false;
  QScrollArea* m_scroll = nullptr;
  QVBoxLayout* m_column = nullptr;
  Spinner* m_refreshSpinner = nullptr;

  QWidget* m_bannerCard = nullptr;
  QWidget* m_bannerSkeleton = nullptr;
  dashboard::ErrorState* m_bannerError = nullptr;
  QWidget* m_bannerEmpty = nullptr;
  QWidget* m_bannerShow = nullptr;
  dashboard::BannerCarousel* m_carousel = nullptr;
  dashboard::PageDots* m_dots = nullptr;

  ErrorPanel* m_statsError = nullptr;
  StaleNotice* m_statsStale = nullptr;
  QWidget* m_figures = nullptr;
  QList<QLabel*> m_todayValues;
  QList<dashboard::KpiTile*> m_orderTiles;
  QList<dashboard::KpiTile*> m_partyTiles;
  QList<dashboard::KpiTile*> m_stockTiles;
  QList<dashboard::KpiStrip*> m_strips;

  QWidget* m_doubleRow = nullptr;
  QBoxLayout* m_doubleLayout = nullptr;
  dashboard::ListCard* m_lowStock = nullptr;
  dashboard::ListCard* m_latestOrders = nullptr;
  dashboard::ListCard* m_topProducts = nullptr;
};
