#pragma once
// The instalment figures of a chosen period: the period and grouping live in a controller that
// loads them; the screen draws whatever the controller holds as figures, labelled rows and
// proportion bars.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class LoadStack;
class QVBoxLayout;

class InstallmentStatsController final : public QObject {
  Q_OBJECT
 public:
  explicit InstallmentStatsController(QObject* parent = nullptr);

  QCoro::Task<> load(QWidget* context);
  void setGroupBy(const QString& groupBy);
  void setQuickRangeDays(int days);
  void setFromDate(const QDate& d);
  void setToDate(const QDate& d);
  static QString _fmt(const QDate& d);

  bool loading() const { return m_loading; }
  // The latest load failed or was refused: what the failure panel says (empty after a success).
  const QString& failure() const { return m_failure; }
  const Json& data() const { return m_data; }
  const QString& groupBy() const { return m_groupBy; }
  const std::optional<QDate>& fromDate() const { return m_from; }
  const std::optional<QDate>& toDate() const { return m_to; }
  // "today" (tests fix it).
  void setToday(std::function<QDate()> today) { m_today = std::move(today); }

 Q_SIGNALS:
  void changed();

 private:
  bool m_loading = true;
  QString m_failure;
  Json m_data = Json::object();
  std::optional<QDate> m_from;
  std::optional<QDate> m_to;
  QString m_groupBy = QStringLiteral("day");
  std::function<QDate()> m_today;
};

class InstallmentStatsScreen final : public QWidget {
  Q_OBJECT
 public:
  // `today` fixes the clock before the first load (tests).
  explicit InstallmentStatsScreen(QWidget* parent = nullptr, std::function<QDate()> today = {});

  InstallmentStatsController* controller() const { return m_controller; }
  QCoro::Task<> _pickDate(bool isFrom);

 private:
  void redraw();
  QWidget* filtersCard();
  QWidget* periodCard(const Json& kpi);
  QWidget* seriesCard(const Json& series);
  QWidget* paymentsCard(const Json& series);
  QWidget* agingCard(const Json& aging);
  QWidget* customersCard(const Json& rows);

  InstallmentStatsController* m_controller;
  LoadStack* m_body;
  QVBoxLayout* m_column;
};
