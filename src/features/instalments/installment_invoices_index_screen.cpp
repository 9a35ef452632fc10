/*
 * Shows the instalment invoices as a filtered, paged list of cards and opens the details of the
 * one tapped. The filters live in three optionals and the search field; the query function reads
 * the optionals when a request is made, so changing one needs only a reload to take effect. Typed
 * filters go through the list's pause, while a picked date, the clear button and a changed invoice
 * call _load(true) at once. openInvoice() waits for the details screen and reloads when it returns
 * true, which that screen sets after a payment.
 */
#include "features/instalments/installment_invoices_index_screen.h"

#include "ui/kit/write_road.h"

#include "core/collections.h"
#include "core/invoice_record.h"
#include "features/instalments/installment_invoice_details_screen.h"
#include "features/instalments/instalment_widgets.h"
#include "features/shell/shell_registry.h"
#include "platform/date_picker.h"
#include "ui/elided_label.h"
#include "ui/icon_text_row.h"
#include "ui/icons.h"
#include "ui/kit/list_page.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/bidi_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The factory makes a new screen on each call and gives it no parent.
KESTROVA_REGISTER_SCREEN("installments_list", [] { return new InstallmentInvoicesIndexScreen; });

using instalui::line;
using F = InvoiceField;

InstallmentInvoicesIndexScreen::InstallmentInvoicesIndexScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("InstallmentInvoicesIndexScreen"));
  kit::ListConfig config;
  config.path = collections::installmentInvoices();
  // The server reads one invoice alone under the list.
  config.recordsAlone = true;
  // Captures `this` and not the values, so each request carries the filters of that moment. An
  // unset filter leaves its key out altogether: with only a start day picked, `date_from` is sent
  // and `date_to` is not.
  config.query = [this] {
    QueryItems q;
    if (m_paymentFilter) q.append({QStringLiteral("payment_type"), *m_paymentFilter});
    if (m_dateFrom) q.append({QStringLiteral("date_from"), *m_dateFrom});
    if (m_dateTo) q.append({QStringLiteral("date_to"), *m_dateTo});
    return q;
  };
  config.paging = kit::Paging::Envelope;
  config.search = kit::Search::AfterPause;
  config.pauseMs = 450;
  config.searchKey = QStringLiteral("search");
  // A failed first page shows its text with a retry; a failed further page keeps the rows quietly.
  config.onRefusal = config.onFailure = kit::Show::Body;
  config.onMoreFailure = kit::Show::Nothing;
  config.texts.title = QStringLiteral("فواتير التقسيط");
  config.texts.refused = QStringLiteral("فشل التحميل");
  config.texts.loadFailed = QStringLiteral("خطأ في الاتصال بالسيرفر");
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  // The configuration is moved away here, so every setting has to be made above this line. The
  // page must also exist before the search field, the bars and list(), which all go through it.
  m_page = new kit::ListPage(std::move(config), this);
  root->addWidget(m_page);

  m_search = m_page->addSearch(QStringLiteral("بحث برقم الفاتورة / اسم الزبون..."));
  m_search->setObjectName(QStringLiteral("installment_search"));

  auto* dates = new QWidget;
  auto* dateRow = new QHBoxLayout(dates);
  dateRow->setContentsMargins(0, 0, 0, 0);
  dateRow->setSpacing(8);
  m_from = instalui::outlinedButton(QStringLiteral("من تاريخ"), QStringLiteral("event"));
  m_to = instalui::outlinedButton(QStringLiteral("إلى تاريخ"), QStringLiteral("event"));
  // The returned task is dropped on purpose of the flow: the coroutine runs on without it and
  // checks for itself whether the screen still exists.
  connect(m_from, &QPushButton::clicked, this, [this] { _pickDate(true); });
  connect(m_to, &QPushButton::clicked, this, [this] { _pickDate(false); });
  dateRow->addWidget(m_from, 1);
  dateRow->addWidget(m_to, 1);
  m_page->addBar(dates);

  auto* filters = new QWidget;
  auto* filterRow = new QHBoxLayout(filters);
  filterRow->setContentsMargins(0, 0, 0, 0);
  filterRow->setSpacing(8);
  m_payment = new QLineEdit;
  m_payment->setObjectName(QStringLiteral("installment_payment_filter"));
  m_payment->setPlaceholderText(QStringLiteral("فلترة بطريقة الدفع (بالاسم)..."));
  m_payment->setAccessibleName(m_payment->placeholderText());
  m_payment->setMinimumHeight(40);
  m_payment->addAction(appIcon(QStringLiteral("credit_card"), Palette::muted), QLineEdit::LeadingPosition);
  connect(m_payment, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Text of spaces only counts as no filter. The filter is stored at once and only the request
    // waits, so a date picked during the pause already sends the typed payment name.
    const QString t = text.trimmed();
    m_paymentFilter = t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    // One pause for both fields: the latest change of either starts it again.
    list()->setSearchTerm(m_search->text());
  });
  filterRow->addWidget(m_payment, 1);
  QPushButton* clear = instalui::filledButton(QStringLiteral("مسح"));
  clear->setObjectName(QStringLiteral("installment_clear_filters"));
  connect(clear, &QPushButton::clicked, this, &InstallmentInvoicesIndexScreen::clearFilters);
  filterRow->addWidget(clear);
  m_page->addBar(filters);

  m_page->setCard([this](const Json& row, int) { return _invoiceCard(row); }, 12);
  m_page->setEndDistance(220);
  m_page->emptyLabel()->clear();  // an empty result is an empty list without a text
  // An invoice's paid and remaining amounts follow its instalments: a payment whose answer never
  // came, decided by a read elsewhere, reads the list again (its own invoices the list follows itself).
  kit::followDecisions(
      this, [](const kit::Decision& d) { return d.in(collections::installments()) && !d.in(collections::installmentInvoices()); },
      [this] { _load(true); });
  // The first read comes last, once the fields, the card builder and the follower are in place.
  _load(true);
}

kit::RemoteList* InstallmentInvoicesIndexScreen::list() const { return m_page->list(); }

// With `refresh` the list is read again from its start, as any changed filter needs, since rows
// already shown belong to the old filter. Without it the next page is asked for.
void InstallmentInvoicesIndexScreen::_load(bool refresh) {
  if (refresh) m_page->reload();
  else list()->loadMore();
}

// The button texts are derived from the two optionals and nothing updates them by itself, so this
// has to follow every change of either. isolateText() keeps the digits and dashes of a day in
// order inside the Arabic text.
void InstallmentInvoicesIndexScreen::redrawDates() {
  m_from->setText(m_dateFrom ? QStringLiteral("من: ") + isolateText(*m_dateFrom) : QStringLiteral("من تاريخ"));
  m_to->setText(m_dateTo ? QStringLiteral("إلى: ") + isolateText(*m_dateTo) : QStringLiteral("إلى تاريخ"));
}

// Sets one end of the date range. The picker opens on today, whatever day is already set, and a
// cancelled picker changes nothing and starts no read.
QCoro::Task<> InstallmentInvoicesIndexScreen::_pickDate(bool isFrom) {
  QPointer<InstallmentInvoicesIndexScreen> self(this);
  auto picking = pickDate(this, QDate::currentDate(), QDate(2020, 1, 1), QDate(2100, 12, 31));
  const std::optional<QDate> picked = co_await picking;
  // The screen may be destroyed while the picker is open, so the guard is tested before any member
  // is used.
  if (!self || !picked) co_return;
  // Kept as text such as 2025-03-09, the one form used both for the query and for the button.
  const QString day = picked->toString(QStringLiteral("yyyy-MM-dd"));
  if (isFrom) m_dateFrom = day;
  else m_dateTo = day;
  redrawDates();
  _load(true);
}

void InstallmentInvoicesIndexScreen::clearFilters() {
  // The search field is cleared before the payment field because the latter's change handler
  // passes on the search text: in this order it hands over an empty term and not the old one.
  m_search->clear();
  m_payment->clear();
  m_paymentFilter.reset();
  m_dateFrom.reset();
  m_dateTo.reset();
  redrawDates();
  _load(true);  // also ends the pause the cleared fields started
}

QCoro::Task<> InstallmentInvoicesIndexScreen::openInvoice(qint64 id) {
  QPointer<InstallmentInvoicesIndexScreen> self(this);
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  auto pushing = nav->push(new InstallmentInvoiceDetailsScreen(id));
  const QVariant result = co_await pushing;
  // Closing the details without a change gives an invalid or false result, and the list keeps its
  // rows and its place.
  if (self && result.isValid() && result.toBool()) _load(true);
}

QWidget* InstallmentInvoicesIndexScreen::_invoiceCard(const Json& row) {
  const InvoiceSummary inv(row, InvoiceKind::Sale);
  // An invoice without a readable id still gets its card, but a tap on it does nothing. The id is
  // captured by value, so the handler does not depend on `row` after this call.
  const std::optional<qint64> id = inv.id();
  auto* card = new TapFrame([this, id] {
    if (id) openInvoice(*id);
  });
  card->setObjectName(QStringLiteral("installment_invoice_card"));
  card->setCursor(Qt::PointingHandCursor);
  // The selector names the card by its object name, so the border does not spread to frames inside
  // it. The name set above and the one in the style must change together.
  card->setStyleSheet(QStringLiteral("QFrame#installment_invoice_card { background: white; border: 1px solid %1;"
                                     " border-radius: 12px; }")
                          .arg(Palette::css(Palette::border)));
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(14, 14, 14, 14);
  col->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->addWidget(line(QStringLiteral("فاتورة: ") + inv.valueOr(F::InvoiceNumber, QStringLiteral("-")), Palette::text, 15, 900), 1);
  top->addWidget(instalui::pill(QStringLiteral("تقسيط"), Palette::primary), 0, Qt::AlignTop);
  col->addLayout(top);
  auto* second = new QHBoxLayout;
  second->setSpacing(12);
  // A long customer name is cut short instead of pushing the date out of the card; the name takes
  // the spare width and the date only what it needs.
  auto* name = new ElidedLabel(inv.valueOr(F::PartyName, QStringLiteral("-")), TextStyle::font(10, 700), Palette::text);
  name->setObjectName(QStringLiteral("installment_customer"));
  // In a right-to-left layout Qt mirrors AlignRight to the left edge; AlignAbsolute keeps it on
  // the right.
  name->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);  // beside the person mark
  second->addWidget(iconTextRow(QStringLiteral("person"), 16, Palette::muted, 12, name), 1);
  QLabel* date = line(inv.valueOr(F::Date, QStringLiteral("-")), Palette::muted, 12, 600, false);
  second->addWidget(iconTextRow(QStringLiteral("event"), 16, Palette::muted, 12, date, 0));
  col->addLayout(second);
  // A missing amount reads as 0, unlike the missing texts above, which show a dash.
  const QString amounts = QStringLiteral("الإجمالي: ") + inv.valueOr(F::TotalAmount, QStringLiteral("0")) +
                          QStringLiteral(" • مدفوع: ") + inv.valueOr(F::PaidAmount, QStringLiteral("0")) +
                          QStringLiteral(" • متبقي: ") + inv.valueOr(F::DueAmount, QStringLiteral("0"));
  col->addWidget(line(amounts, Palette::muted, 13, 600));
  return card;
}
