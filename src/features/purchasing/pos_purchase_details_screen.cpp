/*
 * Fetches one purchase by id and draws it as three read-only cards. The constructor starts
 * _loadDetails(), and the refresh action, the failure panel's retry and a matching write decision
 * run it again. _loadDetails() leaves its outcome in m_loading, m_failure and m_record, and
 * redraw() chooses the loading, failed or content view from those three. The card builders
 * dereference m_record unchecked, so redraw() calls them only after it has found a record that is
 * not empty.
 */
#include "features/purchasing/pos_purchase_details_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "ui/kit/write_road.h"
#include "ui/page_parts.h"
#include "ui/ui_components.h"
#include "features/purchasing/purchase_record.h"
#include "features/purchasing/purchase_widgets.h"
#include "ui/load_stack.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using purchaseui::line;
using F = InvoiceField;

namespace {
// Used twice: when the server refuses without a message of its own, and when a record is missing
// or empty and m_failure has no text.
const QString kNotFound = QStringLiteral("لم يتم العثور على الفاتورة");
}  // namespace

// m_bar, m_body and m_scroll have no initialisers in the class, so they must be assigned here
// before the first redraw(), which uses m_body straight away.
PosPurchaseDetailsScreen::PosPurchaseDetailsScreen(qint64 id, QWidget* parent) : QWidget(parent), m_id(id) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("PosPurchaseDetailsScreen"));
  // A plain QWidget paints the palette's Window colour over its parent only with this switched on;
  // the colour set below depends on it.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Palette::page);
  setPalette(pal);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("تفاصيل فاتورة مشتريات"));
  connect(m_bar->addAction(QStringLiteral("refresh"), QStringLiteral("تحديث")), &QToolButton::clicked, this,
          [this] { _loadDetails(); });
  root->addWidget(m_bar);

  m_scroll = pageScroll();
  m_body = new LoadStack(m_scroll);
  connect(m_body, &LoadStack::retry, this, [this] { _loadDetails(); });
  root->addWidget(m_body, 1);
  redraw();
  // The purchase changed by a write whose answer never came, decided by a read not of this screen.
  // A purchase is written only by its create, which carries no id: a create decided in the
  // purchases list may be this one, and the purchase reads again, once per decision.
  kit::followDecisions(
      this, [this](const kit::Decision& d) { return d.in(collections::posPurchases()) && (!d.id || d.id == m_id); },
      [this] { _loadDetails(); });
  // The returned task is dropped on purpose: the coroutine starts at once and finishes by itself.
  _loadDetails();
}

QCoro::Task<> PosPurchaseDetailsScreen::_loadDetails() {
  // Taken before the wait, because the screen can be closed while the request is out. After
  // co_await no member may be touched until self has been checked.
  QPointer<PosPurchaseDetailsScreen> self(this);
  m_loading = true;
  redraw();
  // For id 42 the path is the collection path followed by /42.
  const ApiResult r =
      co_await ApiClient::getClient()->get(collections::posPurchases() + QLatin1Char('/') + QString::number(m_id));
  if (!self) co_return;
  // Cleared for every answer, so a load that succeeds after a failed one does not keep the old
  // message.
  m_failure.clear();
  if (r.ok() && envelope::statusTrue(r.body())) {
    const Json& data = json::at(r.body(), "data");
    // A null data is stored as an empty object. m_failure is empty on this branch, so if redraw()
    // finds the record empty it shows kNotFound.
    m_record = data.is_null() ? Json::object() : data;
    // A purchase whose answer never came is settled by this one when it is it (number, lines, total).
    if (m_record->is_object()) {
      // A named local, so it lasts to the end of this block and spans the sawRows() call; a
      // temporary would be gone before it. It marks the read as this screen's own.
      const kit::OwnRead own(this);
      // The single record is wrapped in a one-element array because sawRows() takes rows.
      kit::sawRows(collections::posPurchases(), Json::array({*m_record}), false);
    }
  } else if (r.ok()) {
    m_failure = envelope::messageOr(r.body(), kNotFound);
    showToast(this, m_failure, false);
    // Drops a record left by an earlier load; otherwise redraw() would show the old invoice in
    // place of the failure.
    m_record.reset();
  } else {
    // A failed request is not "not found": the failure panel says what happened and offers a retry.
    m_failure = QStringLiteral("خطأ في الاتصال بالخادم");
    showToast(this, m_failure, false);
    m_record.reset();
  }
  // Must come before redraw(), which returns at the loading view while this is true.
  m_loading = false;
  redraw();
}

// Loading is tested first, so a reload hides the earlier record although m_record still holds it.
void PosPurchaseDetailsScreen::redraw() {
  if (m_loading) {
    m_body->showLoading();
    return;
  }
  // The order matters: the record is dereferenced only when the first test has found one.
  if (!m_record || PurchaseRecord(*m_record).isEmpty()) {
    m_body->showFailed(m_failure.isEmpty() ? kNotFound : m_failure);
    return;
  }
  // The content is rebuilt whole on every load and has no parent until setWidget() takes ownership
  // of it.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("purchase_details_content"));
  // The object name in the selector keeps the background on this widget; a bare rule would cascade
  // to the labels and cards inside.
  content->setStyleSheet(QStringLiteral("#purchase_details_content { background: %1; }").arg(Palette::css(Palette::page)));
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(14, 12, 14, 24);
  col->setSpacing(12);
  col->addWidget(_headerCard());
  col->addWidget(_summaryCard());
  col->addWidget(_itemsCard());
  col->addStretch(1);
  // takeWidget() hands ownership back, and deleteLater() waits for the event loop. Left to itself,
  // setWidget() would delete the old content immediately, even if one of its own events were still
  // being handled.
  if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
  m_scroll->setWidget(content);
  m_body->showContent();
}

QWidget* PosPurchaseDetailsScreen::_headerCard() {
  const PurchaseRecord p(*m_record);
  auto* col = new QVBoxLayout;
  col->setSpacing(6);
  col->addWidget(line(QStringLiteral("فاتورة #: ") + p.text(F::InvoiceNumber), Palette::primary, 19, 900));
  col->addWidget(line(QStringLiteral("التاريخ: ") + p.text(F::Date), Palette::muted, 14, 700));
  col->addWidget(line(QStringLiteral("المورد: ") + p.text(F::PartyName), Palette::text, 15, 900));
  col->addWidget(line(QStringLiteral("الهاتف: ") + p.text(F::PartyPhone), Palette::muted, 14, 700));
  // The note is optional and its row is left out when there is none, while the four rows above are
  // added in every case.
  if (const auto note = p.note()) col->addWidget(line(QStringLiteral("📝 ملاحظات: ") + *note, Palette::warning, 14, 700));
  return purchaseui::card(col);
}

// Every row shows a figure from the record. Nothing is added up here, so the total is the saved
// one and not a sum of the rows above it.
QWidget* PosPurchaseDetailsScreen::_summaryCard() {
  const PurchaseRecord p(*m_record);
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  using purchaseui::amountRow;
  col->addWidget(amountRow(QStringLiteral("الإجمالي الفرعي:"), p.money(F::Subtotal)));
  col->addWidget(amountRow(QStringLiteral("الضريبة:"), p.money(F::VatAmount)));
  col->addWidget(amountRow(QStringLiteral("الخصم:"), p.money(F::DiscountAmount)));
  col->addWidget(amountRow(QStringLiteral("الشحن:"), p.money(F::ShippingCharge)));
  col->addWidget(purchaseui::divider());
  col->addWidget(amountRow(QStringLiteral("الإجمالي:"), p.money(F::TotalAmount), true, Palette::primary));
  col->addWidget(amountRow(QStringLiteral("المدفوع:"), p.money(F::PaidAmount), false, Palette::success));
  col->addWidget(amountRow(QStringLiteral("الباقي:"), p.money(F::DueAmount), false, Palette::warning));
  col->addWidget(amountRow(QStringLiteral("الترجيع:"), p.money(F::ChangeAmount), false, Palette::information));
  return purchaseui::card(col);
}

QWidget* PosPurchaseDetailsScreen::_itemsCard() {
  // Kept in a local because the PurchaseRecord is a temporary that ends with this statement, while
  // the loop below holds references into items.
  const Json items = PurchaseRecord(*m_record).items();
  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  col->addWidget(line(QStringLiteral("المنتجات"), Palette::text, 16, 900));
  col->addWidget(purchaseui::divider());
  if (items.empty()) {
    col->addWidget(line(QStringLiteral("لا توجد منتجات في هذه الفاتورة"), Palette::muted, 14, 700));
  }
  for (const Json& item : items) {
    // PurchaseRecord::line() splits the item into display fields; the unqualified line() calls
    // around it build labels.
    const PurchaseRecord::Line l = PurchaseRecord::line(item);
    col->addSpacing(6);
    col->addWidget(line(l.name, Palette::primary, 15, 900));
    col->addWidget(line(QStringLiteral("كود: ") + l.code, Palette::muted, 13, 700));
    // A quantity of 3 at a unit price of 500 reads 3 × 500.
    col->addWidget(line(QStringLiteral("الكمية: ") + l.qty + QStringLiteral(" × ") + l.unitPrice, Palette::muted, 13, 700));
    // Batch and expiry are optional, each on its own: an item with only one of them gets only that
    // row.
    if (l.batchNo) col->addWidget(line(QStringLiteral("Batch: ") + *l.batchNo, Palette::muted, 12, 600));
    if (l.expireDate) col->addWidget(line(QStringLiteral("Exp: ") + *l.expireDate, Palette::muted, 12, 600));
    col->addWidget(line(QStringLiteral("المجموع: ") + l.total, Palette::success, 14, 900));
    col->addSpacing(4);
    col->addWidget(purchaseui::divider());
  }
  return purchaseui::card(col);
}
