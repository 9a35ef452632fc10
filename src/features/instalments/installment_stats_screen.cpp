/*
 * Loads the instalment figures for a date range and a grouping, and draws them as a column of
 * cards. The controls on the filters card change the controller's state and then call load(). That
 * call emits changed() once as it starts and again when the answer has been stored, and redraw()
 * responds by showing the loading state or by rebuilding the whole column. The card builders keep
 * no state of their own: they read the JSON they are handed, and missing parts become empty
 * objects or a "no data" line.
 */
#include "features/instalments/installment_stats_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "features/instalments/installment_records.h"
#include "features/instalments/instalment_widgets.h"
#include "features/shell/shell_registry.h"
#include "platform/date_picker.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/kit/write_road.h"
#include "ui/load_stack.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

// The factory passes no arguments, so a screen opened through the registry has no parent at first
// and takes its dates from the system clock.
KESTROVA_REGISTER_SCREEN("installments_stats", [] { return new InstallmentStatsScreen; });

using instalui::line;

namespace {


// Gives the card builders something they can always look keys up in: a missing or mistyped part of
// the answer becomes an empty object. The fallback is static because a reference is returned,
// which must stay valid after the call; it is shared, so it must stay empty.
const Json& objectOr(const Json& v) {
  static const Json empty = Json::object();
  return v.is_object() ? v : empty;
}

// Turns a failed request into the text for the toast and the failure panel. A refusal prefers the
// message in its own body; without one it names the status, so 502 gives "(502)" and a status of 0
// or less gives "(-)". The switch has no default: a kind without a case drops to the last line and
// shows the raw detail.
QString failureText(const ApiError& e) {
  switch (e.kind) {
    case ApiError::Kind::ConnectTimeout:
    case ApiError::Kind::ReceiveTimeout: return QStringLiteral("انتهت مهلة الاتصال بالسيرفر");
    case ApiError::Kind::Refused: {
      return envelope::messageOr(e.body, QStringLiteral("خطأ من السيرفر (") +
                                             (e.status > 0 ? QString::number(e.status) : QStringLiteral("-")) + QLatin1Char(')'));
    }
    case ApiError::Kind::Network: return QStringLiteral("لا يوجد إنترنت أو السيرفر غير متاح");
    case ApiError::Kind::BadAnswer: return ApiError::badAnswerText();
  }
  return QStringLiteral("فشل الاتصال: ") + e.detail;
}

QPushButton* installmentStatsChip(const QString& text) {
  auto* b = new QPushButton(text);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(34);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 17px;"
                                  " padding: 0 14px; font-weight: 700; font-size: 13px; }")
                       .arg(Palette::css(Palette::tint(Palette::primary, 0.08)), Palette::css(Palette::primary),
                            Palette::css(Palette::tint(Palette::primary, 0.22))));
  return b;
}

// Builds a button whose face is a layout of labels (icon, caption over value, chevron) instead of
// button text. It is only a snapshot of the value: a new date appears when redraw() builds the
// card again.
QPushButton* filterButton(const QString& label, const QString& icon, const QString& value) {
  auto* b = new QPushButton;
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(48);
  auto* row = new QHBoxLayout(b);
  row->setContentsMargins(12, 4, 12, 4);
  row->setSpacing(8);
  auto* mark = new QLabel;
  mark->setPixmap(appIconPixmap(icon, 18, Palette::primary));
  // The labels lie on top of the button and would be the widgets under the pointer; letting mouse
  // events through makes a press anywhere on the face reach the button.
  mark->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(mark);
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  QLabel* l = line(label, Palette::muted, 11, 700, false);
  QLabel* v = line(value, Palette::text, 14, 800, false);
  v->setObjectName(QStringLiteral("filter_value"));
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  v->setAttribute(Qt::WA_TransparentForMouseEvents);
  col->addWidget(l);
  col->addWidget(v);
  row->addLayout(col, 1);
  auto* chevron = new QLabel;
  chevron->setPixmap(appIconPixmap(QStringLiteral("chevron_left"), 18, Palette::muted));
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(chevron);
  b->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 12px; }")
                       .arg(Palette::css(Palette::border)));
  // The button has no text of its own, so assistive tools need the caption given here.
  b->setAccessibleName(label);
  return b;
}

QString m2(const Json& v) { return instalrec::money(v); }

}  // namespace

// ---- controller -----------------------------------------------------------------------------

InstallmentStatsController::InstallmentStatsController(QObject* parent) : QObject(parent) {}

// Writes year-month-day with zero padding, so 5 March 2024 becomes "2024-03-05". The query and the
// filters card after a failed load both use it, which keeps the range sent and the range shown in
// the same form.
QString InstallmentStatsController::_fmt(const QDate& d) {
  return QStringLiteral("%1-%2-%3")
      .arg(d.year(), 4, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Only records the choice and announces it; nothing is fetched here. The caller must follow with
// load(), or the figures stay those of the earlier grouping.
void InstallmentStatsController::setGroupBy(const QString& groupBy) {
  m_groupBy = groupBy;
  Q_EMIT changed();
}

// Sets both ends of the range from one reading of today, so they cannot straddle midnight. With 7
// on 10 March the range runs from 3 March to 10 March. Like setGroupBy(), it leaves the loading to
// the caller.
void InstallmentStatsController::setQuickRangeDays(int days) {
  const QDate today = m_today ? m_today() : QDate::currentDate();
  m_to = today;
  // Calendar days: a fixed number of hours back from midnight lands on the wrong day across a
  // daylight-saving change.
  m_from = today.addDays(-days);
  Q_EMIT changed();
}

// Unlike the two setters above, these do not emit changed(); _pickDate() calls load() straight
// after, and that announces the new state.
void InstallmentStatsController::setFromDate(const QDate& d) { m_from = d; }
void InstallmentStatsController::setToDate(const QDate& d) { m_to = d; }

// Runs as a coroutine: everything up to co_await happens during the call, the rest when the answer
// arrives. Both the controller and the widget used for the toast may be destroyed in between,
// hence the two QPointers.
QCoro::Task<> InstallmentStatsController::load(QWidget* context) {
  QPointer<InstallmentStatsController> self(this);
  QPointer<QWidget> ctx(context);
  m_loading = true;
  Q_EMIT changed();
  QueryItems query{{QStringLiteral("group_by"), m_groupBy}};
  // An end of the range that is not set is left out of the query, not sent as an empty value.
  if (m_from) query.append({QStringLiteral("date_from"), _fmt(*m_from)});
  if (m_to) query.append({QStringLiteral("date_to"), _fmt(*m_to)});
  auto request = ApiClient::getClient()->get(collections::installments() + QStringLiteral("/stats"), query);
  const ApiResult r = co_await request;
  // Must come before any use of a member: if the controller went away during the wait, there is
  // nothing left to update or to signal.
  if (!self) co_return;
  QString failure;
  if (r.ok()) {
    const Json& body = r.body();
    const Json& data = json::at(body, "data");
    if (body.is_object() && envelope::statusTrue(body)) {
      // A null `data` counts as an answer without figures and becomes an empty object, while a
      // list or a plain value is reported as a failure. On every failing path m_data keeps the
      // figures of the last good load, so a reader has to check failure() before using data().
      if (data.is_null() || data.is_object()) m_data = data.is_object() ? data : Json::object();
      else failure = QStringLiteral("خطأ غير متوقع: ") + QStringLiteral("data is not an object");
    } else {
      failure = body.is_object() ? envelope::messageOr(body, QStringLiteral("فشل التحميل")) : QStringLiteral("فشل التحميل");
    }
  } else {
    failure = failureText(r.error());
  }
  if (!failure.isEmpty() && ctx) showToast(ctx, failure, false);
  // redraw() is called from within the signal and reads loading() and then failure(), so both are
  // stored before it is emitted. After a good load the text is empty, which also clears an earlier
  // failure.
  m_failure = failure;
  m_loading = false;
  Q_EMIT changed();
}

// ---- screen ---------------------------------------------------------------------------------

InstallmentStatsScreen::InstallmentStatsScreen(QWidget* parent, std::function<QDate()> today) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("InstallmentStatsScreen"));
  m_controller = new InstallmentStatsController(this);
  // The clock has to be in place before setQuickRangeDays() below, which reads it to work out the
  // first range.
  if (today) m_controller->setToday(std::move(today));
  m_body = instalui::loadedPage(this, QStringLiteral("إحصائيات الأقساط"), &m_column, [this] { m_controller->load(this); });
  m_controller->setQuickRangeDays(30);
  m_controller->load(this);
  connect(m_controller, &InstallmentStatsController::changed, this, &InstallmentStatsScreen::redraw);
  // A payment or an instalment sale whose answer never came, decided by a read elsewhere: the
  // figures read again.
  kit::followDecisions(
      this, [](const kit::Decision& d) { return d.in(collections::installments()); }, [this] { m_controller->load(this); });
  // The signals from setQuickRangeDays() and from the start of load() went out before the
  // connection was made, so the first drawing is asked for by hand. The controller is still
  // loading here, which makes it the loading state.
  redraw();
}

// Opens the picker on the current end of the range, or on today when that end is unset, and limits
// the choice to 2020 through 2100. The screen may close while the picker is open, so it is held by
// a QPointer.
QCoro::Task<> InstallmentStatsScreen::_pickDate(bool isFrom) {
  QPointer<InstallmentStatsScreen> self(this);
  const std::optional<QDate> current = isFrom ? m_controller->fromDate() : m_controller->toDate();
  auto picking = pickDate(this, current.value_or(QDate::currentDate()), QDate(2020, 1, 1), QDate(2100, 1, 1));
  const std::optional<QDate> picked = co_await picking;
  // No picked date means the user backed out: the range stays as it was and nothing is loaded.
  if (!self || !picked) co_return;
  if (isFrom) m_controller->setFromDate(*picked);
  else m_controller->setToDate(*picked);
  m_controller->load(this);
}

void InstallmentStatsScreen::redraw() {
  // While a load runs, only the stack switches to its loading state and the column is left alone.
  // It is emptied and filled again once there is an answer or a failure to show.
  if (m_controller->loading()) {
    m_body->showLoading();
    return;
  }
  instalui::clearLayout(m_column);
  if (!m_controller->failure().isEmpty()) {
    // The figures of an earlier range would read as this one's: the failure panel under the
    // filters, which stay at hand to ask for another range.
    m_column->addWidget(filtersCard());
    auto* failed = new ErrorPanel(m_controller->failure());
    failed->setObjectName(QStringLiteral("stats_failure"));
    connect(failed, &ErrorPanel::retry, this, [this] { m_controller->load(this); });
    m_column->addWidget(glassCard(failed));
    m_column->addStretch(1);
    m_body->showContent();
    return;
  }
  // This and the references below point into the controller's stored answer. They hold for this
  // pass because nothing here waits or starts a load; the cards must copy what they show and not
  // keep the references.
  const Json& data = m_controller->data();
  const Json& kpi = objectOr(json::at(data, "kpi"));
  m_column->addWidget(filtersCard());
  // The rate is printed as it came in the answer with a percent sign added. It is not worked out
  // here, unlike the bar in periodCard(), which has its own calculation.
  m_column->addWidget(instalui::pair(
      instalui::kpiCard(QStringLiteral("نسبة التحصيل"), m2(json::at(kpi, "collection_rate")) + QLatin1Char('%'),
                        QStringLiteral("percent"), true),
      instalui::kpiCard(QStringLiteral("مستحق اليوم"), QString::number(instalrec::count(json::at(kpi, "due_today_count"))),
                        QStringLiteral("calendar_today"))));
  m_column->addWidget(instalui::pair(
      instalui::kpiCard(QStringLiteral("متأخر"), QString::number(instalrec::count(json::at(kpi, "overdue_count"))),
                        QStringLiteral("warning"), false, true),
      instalui::kpiCard(QStringLiteral("متبقي بالفترة"), m2(json::at(kpi, "range_remaining")),
                        QStringLiteral("account_balance_wallet"))));
  m_column->addWidget(instalui::sectionTitle(QStringLiteral("ملخص الفترة")));
  m_column->addWidget(periodCard(kpi));
  const Json& series = objectOr(json::at(data, "series"));
  m_column->addWidget(instalui::sectionTitle(QStringLiteral("اتجاه المستحق/المدفوع")));
  m_column->addWidget(seriesCard(series));
  m_column->addWidget(instalui::sectionTitle(QStringLiteral("اتجاه المدفوعات")));
  m_column->addWidget(paymentsCard(series));
  m_column->addWidget(instalui::sectionTitle(QStringLiteral("Aging المتأخر (حسب أيام التأخير)")));
  m_column->addWidget(agingCard(objectOr(json::at(data, "aging"))));
  m_column->addWidget(instalui::sectionTitle(QStringLiteral("أعلى العملاء متبقي (ضمن الفترة)")));
  // Handed over without objectOr(), because this part is a list: an empty object in its place
  // would hide nothing, and customersCard() checks for an array itself.
  m_column->addWidget(customersCard(json::at(data, "top_customers")));
  m_column->addSpacing(80);
  m_column->addStretch(1);
  m_body->showContent();
}

// After a good load the dates come from the `filters` in the answer, not from the controller, so
// they belong to the figures below them. After a failure m_data may still hold an older answer,
// and the controller's own dates are used. `filters` may refer to the local `asked`, so it must
// not be captured by the button handlers.
QWidget* InstallmentStatsScreen::filtersCard() {
  // The range of the figures shown; after a failed load, the range that was asked for.
  Json asked = Json::object();
  if (m_controller->fromDate()) asked["date_from"] = InstallmentStatsController::_fmt(*m_controller->fromDate()).toStdString();
  if (m_controller->toDate()) asked["date_to"] = InstallmentStatsController::_fmt(*m_controller->toDate()).toStdString();
  const Json& filters = m_controller->failure().isEmpty() ? objectOr(json::at(m_controller->data(), "filters")) : asked;
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  col->addWidget(instalui::title(QStringLiteral("الفلاتر")));
  QPushButton* from = filterButton(QStringLiteral("من"), QStringLiteral("calendar_today"),
                                   instalrec::text(json::at(filters, "date_from")));
  from->setObjectName(QStringLiteral("stats_from"));
  QPushButton* to = filterButton(QStringLiteral("إلى"), QStringLiteral("event"), instalrec::text(json::at(filters, "date_to")));
  to->setObjectName(QStringLiteral("stats_to"));
  connect(from, &QPushButton::clicked, this, [this] { _pickDate(true); });
  connect(to, &QPushButton::clicked, this, [this] { _pickDate(false); });
  col->addWidget(instalui::pair(from, to));
  auto* chips = new QWidget;
  auto* flow = new FlowLayout(chips, 8);
  for (const int days : {7, 30, 90}) {
    const QString text = days == 7 ? QStringLiteral("آخر 7 أيام") : days == 30 ? QStringLiteral("آخر 30 يوم")
                                                                                : QStringLiteral("آخر 90 يوم");
    QPushButton* c = installmentStatsChip(text);
    connect(c, &QPushButton::clicked, this, [this, days] {
      m_controller->setQuickRangeDays(days);
      m_controller->load(this);
    });
    flow->addWidget(c);
  }
  const std::pair<QString, QString> groupings[] = {{QStringLiteral("day"), QStringLiteral("يومي")},
                                                  {QStringLiteral("month"), QStringLiteral("شهري")}};
  for (const auto& grouping : groupings) {
    const QString key = grouping.first;
    const QString label = grouping.second;
    // The grouping in use is shown by a tick in the text alone. The chip stays clickable, and
    // pressing it loads the same grouping again.
    const bool current = m_controller->groupBy() == key;
    QPushButton* c = installmentStatsChip(current ? QStringLiteral("✓ ") + label : label);
    c->setObjectName(QStringLiteral("group_") + key);
    // `key` is captured by value because the `groupings` array is gone by the time the chip is
    // clicked.
    connect(c, &QPushButton::clicked, this, [this, key] {
      m_controller->setGroupBy(key);
      m_controller->load(this);
    });
    flow->addWidget(c);
  }
  col->addWidget(chips);
  return glassCard(col);
}

QWidget* InstallmentStatsScreen::periodCard(const Json& kpi) {
  auto* col = new QVBoxLayout;
  col->setSpacing(8);
  auto* head = new QHBoxLayout;
  auto* text = new QVBoxLayout;
  text->addWidget(line(QStringLiteral("إجمالي مستحق بالفترة"), Palette::text, 14, 800));
  text->addWidget(line(QStringLiteral("المجموع خلال الفترة حسب due_date"), Palette::muted, 11, 600));
  head->addLayout(text, 1);
  head->addWidget(line(m2(json::at(kpi, "range_amount")), Palette::primary, 16, 900, false));
  col->addLayout(head);
  const double paid = lenient::number(json::at(kpi, "range_paid"));
  const double remaining = lenient::number(json::at(kpi, "range_remaining"));
  auto* amounts = new QHBoxLayout;
  amounts->addWidget(line(QStringLiteral("مدفوع: ") + numtext::money2(paid), Palette::text, 13, 700), 1);
  amounts->addWidget(line(QStringLiteral("متبقي: ") + numtext::money2(remaining), Palette::text, 13, 700, false));
  col->addLayout(amounts);
  // The bar shows paid against paid plus remaining, not against `range_amount`. With 300 paid and
  // 100 remaining it is 300 / 400 = 0.75. A sum of zero or less gives an empty bar instead of a
  // division by zero, and the finite check catches infinite amounts, where the division yields
  // NaN.
  const double sum = paid + remaining;
  double share = sum > 0 ? paid / sum : 0;
  if (!std::isfinite(share)) share = 0;
  QWidget* bar = instalui::shareBar(share, 10);
  bar->setObjectName(QStringLiteral("period_bar"));
  col->addWidget(bar);
  return glassCard(col);
}

// Draws the first 12 rows in the order they arrive and ignores the rest; nothing is sorted or
// summed here. A missing list, a value that is not a list and an empty list all end in the same
// "no data" line.
QWidget* InstallmentStatsScreen::seriesCard(const Json& series) {
  auto* col = new QVBoxLayout;
  col->setSpacing(10);
  const Json& rows = json::at(series, "due_vs_paid");
  int shown = 0;
  if (rows.is_array()) {
    for (const Json& row : rows) {
      if (shown == 12) break;
      auto* w = new QWidget;
      w->setObjectName(QStringLiteral("series_row"));
      auto* c = new QVBoxLayout(w);
      c->setContentsMargins(0, 0, 0, 0);
      c->setSpacing(4);
      auto* top = new QHBoxLayout;
      top->addWidget(line(instalrec::text(json::at(row, "label")), Palette::text, 13, 800), 1);
      top->addWidget(line(QStringLiteral("مستحق: ") + m2(json::at(row, "due")), Palette::muted, 12, 600, false));
      top->addWidget(line(QStringLiteral("مدفوع: ") + m2(json::at(row, "paid")), Palette::muted, 12, 600, false));
      c->addLayout(top);
      const double due = lenient::number(json::at(row, "due"));
      const double paid = lenient::number(json::at(row, "paid"));
      // Paid as a share of due: 50 of 200 fills a quarter. A row with nothing due gets an empty
      // bar even if something was paid, and 250 paid of 200 gives 1.25, which shareBar() cuts to a
      // full bar.
      QWidget* bar = instalui::shareBar(due > 0 ? paid / due : 0, 6);
      c->addWidget(bar);
      col->addWidget(w);
      ++shown;
    }
  }
  if (shown == 0) col->addWidget(line(QStringLiteral("لا توجد بيانات ضمن هذه الفترة"), Palette::muted, 13, 600));
  return glassCard(col);
}

// Follows the same rules as seriesCard(), with the 12-row limit and the fallback line, but reads
// `payments` and has no bar, since these rows carry no due amount to compare with.
QWidget* InstallmentStatsScreen::paymentsCard(const Json& series) {
  auto* col = new QVBoxLayout;
  col->setSpacing(8);
  const Json& rows = json::at(series, "payments");
  int shown = 0;
  if (rows.is_array()) {
    for (const Json& row : rows) {
      if (shown == 12) break;
      auto* r = new QHBoxLayout;
      r->addWidget(line(instalrec::text(json::at(row, "label")), Palette::text, 13, 800), 1);
      r->addWidget(line(QStringLiteral("مدفوع: ") + m2(json::at(row, "paid")), Palette::primary, 13, 800, false));
      col->addLayout(r);
      ++shown;
    }
  }
  if (shown == 0) col->addWidget(line(QStringLiteral("لا توجد مدفوعات ضمن هذه الفترة"), Palette::muted, 13, 600));
  return glassCard(col);
}

// The four age bands are fixed here and drawn in this order, whatever the answer holds. A band
// missing from it still gets its row, read from an empty object, so the card keeps its shape; a
// band under another key would not appear.
QWidget* InstallmentStatsScreen::agingCard(const Json& aging) {
  auto* col = new QVBoxLayout;
  col->setSpacing(8);
  const std::pair<const char*, QString> buckets[] = {{"0_7", QStringLiteral("0 - 7 أيام")},
                                                     {"8_30", QStringLiteral("8 - 30 يوم")},
                                                     {"31_60", QStringLiteral("31 - 60 يوم")},
                                                     {"60_plus", QStringLiteral("60+ يوم")}};
  for (const auto& [key, label] : buckets) {
    const Json& b = objectOr(json::at(aging, key));
    auto* r = new QHBoxLayout;
    r->setSpacing(8);
    auto* mark = new QLabel;
    mark->setPixmap(appIconPixmap(QStringLiteral("hourglass_empty"), 18, Palette::warning));
    r->addWidget(mark);
    r->addWidget(line(label, Palette::text, 13, 800, false), 1);
    r->addWidget(line(QStringLiteral("عدد: ") + QString::number(instalrec::count(json::at(b, "count"))), Palette::muted, 12, 700,
                      false));
    r->addWidget(line(QStringLiteral("مبلغ: ") + m2(json::at(b, "amount")), Palette::danger, 13, 800, false));
    col->addLayout(r);
  }
  return glassCard(col);
}

// Draws every row it is given, in the order received. There is no limit like the 12 in the cards
// above, so the length of the list is decided by the answer.
QWidget* InstallmentStatsScreen::customersCard(const Json& rows) {
  auto* col = new QVBoxLayout;
  col->setSpacing(8);
  int shown = 0;
  if (rows.is_array()) {
    for (const Json& row : rows) {
      auto* r = new QHBoxLayout;
      r->setSpacing(8);
      auto* mark = new QLabel;
      mark->setPixmap(appIconPixmap(QStringLiteral("person"), 18, Palette::primary));
      r->addWidget(mark);
      r->addWidget(line(instalrec::text(json::at(row, "customer")), Palette::text, 13, 800), 1);
      r->addWidget(line(m2(json::at(row, "remaining")), Palette::danger, 13, 800, false));
      col->addLayout(r);
      ++shown;
    }
  }
  if (shown == 0) col->addWidget(line(QStringLiteral("لا توجد بيانات"), Palette::muted, 13, 600));
  return glassCard(col);
}
