#include "features/instalments/installment_dashboard_screen.h"

#include "core/api_client.h"
#include "features/instalments/installment_details_screen.h"
#include "features/instalments/installment_records.h"
#include "features/instalments/instalment_widgets.h"
#include "features/shell/shell_registry.h"
#include "ui/icons.h"
#include "ui/load_stack.h"
#include "ui/navigator.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/bidi_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

KESTROVA_REGISTER_SCREEN("installments_dashboard", [] { return new InstallmentDashboardScreen; });

using instalui::line;

InstallmentDashboardScreen::InstallmentDashboardScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("InstallmentDashboardScreen"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new AppBar(this, QStringLiteral("داشبورد الأقساط"));
  connect(bar->addRefreshAction(), &QAbstractButton::clicked, this, [this] { _load(); });
  root->addWidget(bar);
  m_body = new LoadStack(instalui::scrollColumn(&m_column, 16));
  connect(m_body, &LoadStack::retry, this, [this] { _load(); });
  root->addWidget(m_body, 1);
  _load();
}

QCoro::Task<> InstallmentDashboardScreen::_load() {
  QPointer<InstallmentDashboardScreen> self(this);
  m_loading = true;
  m_body->showLoading();
  auto request = ApiClient::getClient()->get(QStringLiteral("/v1/store/installments/dashboard"));
  const ApiResult r = co_await request;
  if (!self) co_return;
  const Json& data = json::at(r.body(), "data");
  QString failure;
  if (r.ok() && envelope::statusS1(r.body()) && data.is_object()) {
    m_data = data;
  } else if (r.ok() && r.body().is_object() && !envelope::statusS1(r.body())) {
    failure = envelope::refusalM1(r.body(), QStringLiteral("فشل التحميل"));
  } else if (r.ok() && envelope::statusS1(r.body())) {
    failure = QStringLiteral("فشل التحميل");  // no figures in the answer: they are not zeros
  } else {
    failure = QStringLiteral("خطأ في الاتصال بالسيرفر");
  }
  m_loading = false;
  if (!failure.isEmpty()) {
    showToast(this, failure, false);
    m_body->showFailed(failure);
    co_return;
  }
  redraw();
  m_body->showContent();
}

QCoro::Task<> InstallmentDashboardScreen::_openInstallment(qint64 id) {
  if (id <= 0) co_return;
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  QPointer<InstallmentDashboardScreen> self(this);
  auto pushing = nav->push(new InstallmentDetailsScreen(id));
  const QVariant result = co_await pushing;
  if (self && result.isValid() && result.toBool()) _load();
}

void InstallmentDashboardScreen::redraw() {
  instalui::clearLayout(m_column);
  const Json& kpiValue = json::at(m_data, "kpi");
  const Json kpi = kpiValue.is_object() ? kpiValue : Json::object();
  const auto count = [&](const char* key) { return QString::number(instalrec::count(json::at(kpi, key))); };
  m_column->addWidget(instalui::pair(
      instalui::kpiCard(QStringLiteral("إجمالي المتبقي"), instalrec::money(json::at(kpi, "total_remaining")),
                        QStringLiteral("account_balance_wallet"), true),
      instalui::kpiCard(QStringLiteral("مدفوع اليوم"), instalrec::money(json::at(kpi, "paid_today")), QStringLiteral("payments"))));
  m_column->addWidget(instalui::pair(
      instalui::kpiCard(QStringLiteral("متأخر"), count("overdue_count"), QStringLiteral("warning"), false, true),
      instalui::kpiCard(QStringLiteral("اليوم"), count("due_today_count"), QStringLiteral("calendar_today"))));
  m_column->addWidget(instalui::pair(
      instalui::kpiCard(QStringLiteral("هذا الأسبوع"), count("due_this_week_count"), QStringLiteral("view_week")),
      instalui::kpiCard(QStringLiteral("هذا الشهر"), count("due_this_month_count"), QStringLiteral("event"))));
  addList(QStringLiteral("مستحق اليوم"), "due_today", QStringLiteral("لا يوجد أقساط مستحقة اليوم"), false, false);
  addList(QStringLiteral("متأخر"), "overdue", QStringLiteral("لا يوجد أقساط متأخرة"), true, false);
  addList(QStringLiteral("القادمة هذا الأسبوع"), "upcoming_week", QStringLiteral("لا يوجد أقساط قادمة هذا الأسبوع"), false, false);
  addList(QStringLiteral("آخر الدفعات"), "recent_payments", QStringLiteral("لا توجد دفعات بعد"), false, true);
  m_column->addSpacing(80);
  m_column->addStretch(1);
}

void InstallmentDashboardScreen::addList(const QString& heading, const char* key, const QString& empty, bool overdue,
                                         bool payments) {
  m_column->addWidget(instalui::sectionTitle(heading));
  auto* col = new QVBoxLayout;
  col->setSpacing(8);
  const Json& rows = json::at(m_data, key);
  int shown = 0;
  if (rows.is_array()) {
    for (const Json& row : rows) {
      if (!row.is_object()) continue;
      col->addWidget(payments ? _paymentTile(row) : _installmentTile(row, overdue));
      ++shown;
    }
  }
  if (shown == 0) col->addWidget(line(empty, Palette::muted, 13, 600));
  QFrame* card = glassCard(col);
  card->setObjectName(QStringLiteral("dash_") + QString::fromLatin1(key));
  m_column->addWidget(card);
}

QWidget* InstallmentDashboardScreen::_installmentTile(const Json& row, bool overdue) {
  const qint64 id = instalrec::rowId(json::at(row, "id"));
  auto* box = new TapFrame([this, id] { _openInstallment(id); });
  box->setObjectName(QStringLiteral("dash_installment"));
  box->setCursor(Qt::PointingHandCursor);
  box->setStyleSheet(QStringLiteral("QFrame#dash_installment { background: white; border: 1px solid %1; border-radius: 12px; }")
                         .arg(Palette::css(Palette::border)));
  auto* r = new QHBoxLayout(box);
  r->setContentsMargins(12, 10, 12, 10);
  r->setSpacing(10);
  auto* mark = new QLabel;
  mark->setPixmap(overdue ? appIconPixmap(QStringLiteral("warning"), 22, Palette::danger)
                          : appIconPixmap(QStringLiteral("hourglass_empty"), 22, Palette::warning));
  r->addWidget(mark, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(3);
  col->addWidget(line(QStringLiteral("فاتورة: ") + instalrec::text(json::at(row, "invoice")), Palette::text, 14, 800));
  col->addWidget(line(instalrec::text(json::at(row, "customer")), Palette::text, 13, 600));
  col->addWidget(line(QStringLiteral("استحقاق: ") + isolateText(instalrec::text(json::at(row, "due_date"))) + QStringLiteral(" • المتبقي: ") +
                          instalrec::money(json::at(row, "remaining")) + QStringLiteral(" • المبلغ: ") +
                          instalrec::money(json::at(row, "amount")),
                      Palette::muted, 12, 600));
  r->addLayout(col, 1);
  auto* arrow = new QLabel;
  arrow->setPixmap(appIconPixmap(QStringLiteral("chevron_left"), 20, Palette::muted));
  r->addWidget(arrow);
  return box;
}

QWidget* InstallmentDashboardScreen::_paymentTile(const Json& row) {
  QFrame* box = instalui::rowBox(QStringLiteral("dash_payment"));
  auto* r = new QHBoxLayout(box);
  r->setContentsMargins(12, 10, 12, 10);
  r->setSpacing(10);
  auto* mark = new QLabel;
  mark->setPixmap(appIconPixmap(QStringLiteral("payments"), 20, Palette::primary));
  r->addWidget(mark, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(3);
  auto* first = new QHBoxLayout;
  first->addWidget(line(QStringLiteral("فاتورة: ") + instalrec::text(json::at(row, "invoice")), Palette::text, 14, 800), 1);
  first->addWidget(line(instalrec::text(json::at(row, "paid_at")), Palette::muted, 12, 600, false));
  col->addLayout(first);
  col->addWidget(line(QStringLiteral("الزبون: ") + instalrec::text(json::at(row, "customer")) + QStringLiteral(" • المبلغ: ") +
                          instalrec::money(json::at(row, "amount")),
                      Palette::muted, 12, 600));
  const QString note = json::text(json::at(row, "note"));
  if (!note.trimmed().isEmpty()) col->addWidget(line(QStringLiteral("ملاحظة: ") + note, Palette::muted, 12, 600));
  r->addLayout(col, 1);
  return box;
}
