/*
 * Draws the instalment dashboard from one server record: six figure cards first, then four lists
 * of rows. The constructor starts the load, loadPath() says where to read, and redraw() rebuilds
 * the column from m_record, handing each list to addList(), which turns rows into instalment or
 * payment tiles. A tap on an instalment tile opens its details screen, and a true result from
 * there loads the dashboard again. Nothing is worked out here: totals, counts and list membership
 * come as the server sent them.
 */
#include "features/instalments/installment_dashboard_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "features/instalments/installment_details_screen.h"
#include "features/instalments/installment_records.h"
#include "features/instalments/instalment_widgets.h"
#include "features/shell/shell_registry.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/bidi_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

// Each call of the factory builds a new screen, and with it a new load.
KESTROVA_REGISTER_SCREEN("installments_dashboard", [] { return new InstallmentDashboardScreen; });

using instalui::line;

// Once the base part is built, virtual calls reach this class, so a load started here can use its
// loadPath(), loadFailure() and redraw().
InstallmentDashboardScreen::InstallmentDashboardScreen(QWidget* parent)
    : InstalmentRecordPage(QStringLiteral("InstallmentDashboardScreen"), QStringLiteral("داشبورد الأقساط"), parent) {
  _load();
}

QString InstallmentDashboardScreen::loadPath() const { return collections::installments() + QStringLiteral("/dashboard"); }

QString InstallmentDashboardScreen::loadFailure(const ApiResult& r) const {
  // On this page an answer that is no object reads as a failed connection.
  if (r.ok() && !r.body().is_object()) return QStringLiteral("خطأ في الاتصال بالسيرفر");
  // Failed requests, and answers that are objects, keep the base page's wording; a successful
  // answer holding an array, for instance, never gets here.
  return InstalmentRecordPage::loadFailure(r);
}

QCoro::Task<> InstallmentDashboardScreen::_openInstallment(qint64 id) {
  // A row without a positive id still shows its tile, but tapping it opens nothing.
  if (id <= 0) co_return;
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  // The dashboard may be destroyed while the details screen is open, so this guard is tested
  // before any member is touched after the wait.
  QPointer<InstallmentDashboardScreen> self(this);
  auto pushing = nav->push(new InstallmentDetailsScreen(id));
  const QVariant result = co_await pushing;
  // The details screen returns true after a payment, and also when a payment's outcome is unknown;
  // either may have changed these figures. Any other way back leaves the page as it is.
  if (self && result.isValid() && result.toBool()) _load();
}

void InstallmentDashboardScreen::redraw() {
  // Every redraw starts from an empty column; otherwise a reload would add a second set of cards
  // below the first.
  instalui::clearLayout(m_column);
  const Json& kpiValue = json::at(m_record, "kpi");
  // With `kpi` missing or not an object, the cards are still drawn, reading from an empty object.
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
  // The last two arguments are `overdue`, which picks the danger mark, and `payments`, which picks
  // the payment tile.
  addList(QStringLiteral("مستحق اليوم"), "due_today", QStringLiteral("لا يوجد أقساط مستحقة اليوم"), false, false);
  addList(QStringLiteral("متأخر"), "overdue", QStringLiteral("لا يوجد أقساط متأخرة"), true, false);
  addList(QStringLiteral("القادمة هذا الأسبوع"), "upcoming_week", QStringLiteral("لا يوجد أقساط قادمة هذا الأسبوع"), false, false);
  addList(QStringLiteral("آخر الدفعات"), "recent_payments", QStringLiteral("لا توجد دفعات بعد"), false, true);
  m_column->addSpacing(80);
  m_column->addStretch(1);
}

// `key` does two jobs: it names the array in the record and ends the card's object name, so
// "overdue" gives "dash_overdue".
void InstallmentDashboardScreen::addList(const QString& heading, const char* key, const QString& empty, bool overdue,
                                         bool payments) {
  m_column->addWidget(instalui::sectionTitle(heading));
  auto* col = new QVBoxLayout;
  col->setSpacing(8);
  const Json& rows = json::at(m_record, key);
  // Counts the rows drawn, not the array's length: an array holding only null still ends with the
  // empty text.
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
  // The lambda keeps a copy of the id because `row` is only a reference into the record, and the
  // tap comes later.
  QFrame* box = instalui::tapRow(QStringLiteral("dash_installment"), [this, id] { _openInstallment(id); });
  QVBoxLayout* col =
      instalui::markedRow(box, overdue ? instalui::rowMark(QStringLiteral("warning"), 22, Palette::danger)
                                       : instalui::rowMark(QStringLiteral("hourglass_empty"), 22, Palette::warning));
  col->addWidget(line(QStringLiteral("فاتورة: ") + instalrec::text(json::at(row, "invoice")), Palette::text, 14, 800));
  col->addWidget(line(instalrec::text(json::at(row, "customer")), Palette::text, 13, 600));
  col->addWidget(line(QStringLiteral("استحقاق: ") + isolateText(instalrec::text(json::at(row, "due_date"))) + QStringLiteral(" • المتبقي: ") +
                          instalrec::money(json::at(row, "remaining")) + QStringLiteral(" • المبلغ: ") +
                          instalrec::money(json::at(row, "amount")),
                      Palette::muted, 12, 600));
  instalui::endWithChevron(box);
  return box;
}

// Unlike an instalment tile, this one has no tap handler; it only shows the payment.
QWidget* InstallmentDashboardScreen::_paymentTile(const Json& row) {
  QFrame* box = instalui::rowBox(QStringLiteral("dash_payment"));
  QVBoxLayout* col = instalui::markedRow(box, instalui::rowMark(QStringLiteral("payments"), 20, Palette::primary));
  auto* first = new QHBoxLayout;
  // The stretch of 1 gives the invoice text the spare width and keeps the payment time at the far
  // end.
  first->addWidget(line(QStringLiteral("فاتورة: ") + instalrec::text(json::at(row, "invoice")), Palette::text, 14, 800), 1);
  first->addWidget(line(instalrec::text(json::at(row, "paid_at")), Palette::muted, 12, 600, false));
  col->addLayout(first);
  col->addWidget(line(QStringLiteral("الزبون: ") + instalrec::text(json::at(row, "customer")) + QStringLiteral(" • المبلغ: ") +
                          instalrec::money(json::at(row, "amount")),
                      Palette::muted, 12, 600));
  const QString note = json::text(json::at(row, "note"));
  // Trimming only decides whether the line appears: a note of spaces is left out, while any other
  // is shown with its spaces kept.
  if (!note.trimmed().isEmpty()) col->addWidget(line(QStringLiteral("ملاحظة: ") + note, Palette::muted, 12, 600));
  return box;
}
