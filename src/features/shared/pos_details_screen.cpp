/*
 * Reads one saved sale by its id and draws it as a column of cards. Control runs through
 * loadDetails(), which the constructor, the refresh button, the retry of the failure panel and a
 * matching decision all call; it stores the answer in m_data and m_items, or a message in
 * m_failure, and redraw() turns those into the loading, failed or content panel. The card builders
 * read m_data without a check, so they may run only once a sale has been stored. A good read is
 * also reported to the kit, which can settle a sale still waiting for its outcome.
 */
#include "features/shared/pos_details_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "core/log_redaction.h"
#include "ui/kit/write_road.h"
#include "ui/load_stack.h"
#include "ui/navigator.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/ui_components.h"
#include "features/pos/pos_print_screen.h"
#include "core/pos_sale_record.h"

#include <QFrame>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Whole answers only for a developer who asks for them.
Q_LOGGING_CATEGORY(lcPosDetailsBody, "kestrova.pos.details.body", QtInfoMsg)

namespace {
const QColor kPosDetailsGreen(0x16, 0xA3, 0x4A);
const QColor kPosDetailsAmber(0xF5, 0x9E, 0x0B);
const QColor kBlue(0x25, 0x63, 0xEB);

QLabel* posDetailsHeading(const QString& text) { return styledLabel(text, Palette::text, 16, 900); }


QWidget* posDetailsInfoRow(const QString& label, const QString& value) {
  QLabel* l = styledLabel(label + QStringLiteral(" ") + value, Palette::muted, 14, 700);
  l->setContentsMargins(0, 3, 0, 3);
  return l;
}

QWidget* posDetailsTotalRow(const QString& label, const QString& value, bool bold = false,
                  const QColor& color = QColor(0x6B, 0x72, 0x80)) {
  QLabel* l = styledLabel(label + QStringLiteral(" ") + value, color, bold ? 17 : 15, bold ? 900 : 700);
  l->setContentsMargins(0, 4, 0, 4);
  // AlignAbsolute stops Qt from mirroring AlignLeft in this right-to-left screen, so the totals
  // sit at the physical left edge.
  l->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  return l;
}

bool present(const Json& record, const char* key) { return json::has(record, key); }
}  // namespace

// The bar, the note and the stack must exist before redraw() and loadDetails(), which use them.
// m_loading starts true, so the first redraw() shows the loading panel rather than a failure for
// the empty m_data.
PosDetailsScreen::PosDetailsScreen(qint64 saleId, QWidget* parent) : QWidget(parent), m_saleId(saleId) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("PosDetailsScreen"));
  fillWithPageColour(this);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("تفاصيل الفاتورة"));
  QToolButton* refresh = m_bar->addAction(QStringLiteral("refresh"), QStringLiteral("تحديث"));
  QToolButton* print = m_bar->addAction(QStringLiteral("print"), QStringLiteral("طباعة"));
  connect(refresh, &QToolButton::clicked, this, [this] { loadDetails(); });
  connect(print, &QToolButton::clicked, this, [this] {
    // The print screen gets only the sale's id, so printing does not wait for this screen's own
    // read. Without a navigator the tap does nothing.
    if (Navigator* nav = Navigator::of(this)) nav->pushPage(new PosPrintScreen(m_saleId));
  });
  root->addWidget(m_bar);
  // A counter sale whose answer never came may be this one (it holds the same number): marked
  // until a read of it (this screen's, or any other) shows it is the sale sent.
  auto* held = m_heldNote = new QWidget;
  held->setObjectName(QStringLiteral("saleUnknownNote"));
  auto* heldRow = new QVBoxLayout(held);
  heldRow->setContentsMargins(14, 10, 14, 0);
  auto* note = new kit::UnknownNote(
      held, QStringLiteral("لم يصل رد الخادم على حفظ فاتورة بهذا الرقم؛ يتم التحقق من أنها هي عند كل تحديث"));
  note->show();
  heldRow->addWidget(note);
  root->addWidget(held);
  kit::showWhile(held, [this] { return saleHeld(); });
  m_scroll = pageScroll();
  m_body = new LoadStack(m_scroll);
  connect(m_body, &LoadStack::retry, this, [this] { loadDetails(); });
  root->addWidget(m_body, 1);
  redraw();
  // The sale changed by a write whose answer never came, decided by a read not of this screen. A
  // sale is written only by its create, which carries no id: a create decided in the sales list
  // may be this one (its note, the number held), and the sale reads again, once per decision.
  kit::followDecisions(
      this, [this](const kit::Decision& d) { return d.in(collections::posSales()) && (!d.id || d.id == m_saleId); },
      [this] { loadDetails(); });
  loadDetails();
}

// Loading wins over failure, and failure over an older sale: after a failed refresh m_data may
// still hold the last good sale, but the failure panel shows.
void PosDetailsScreen::redraw() {
  if (m_loading) {
    m_body->showLoading();
  } else if (!m_failure.isEmpty() || !m_data) {
    m_body->showFailed(m_failure.isEmpty() ? QStringLiteral("فشل تحميل بيانات الفاتورة") : m_failure);
  } else {
    // setWidget() would delete the old content at once. Taking it out first and using
    // deleteLater() keeps it alive until control returns to the event loop, so an event still
    // being handled in it can finish.
    QWidget* old = m_scroll->takeWidget();
    if (old) old->deleteLater();
    m_scroll->setWidget(_buildContent());
    m_body->showContent();
  }
}

// Ends in one of three ways: a sale object is stored, a reply without a true status gives the load
// message, and a failed request or a malformed sale gives the connection message. Both failures
// leave m_data and m_items as they were.
QCoro::Task<> PosDetailsScreen::loadDetails() {
  // The screen can be closed while the request runs, so the guard is tested before any member is
  // touched again.
  QPointer<PosDetailsScreen> self(this);
  m_loading = true;
  redraw();
  ApiResult r = co_await ApiClient::getClient()->get(collections::posSales() + QLatin1Char('/') + QString::number(m_saleId));
  if (!self) co_return;
  if (r.ok()) qCDebug(lcPosDetailsBody).noquote() << "POS DETAILS =>" << redactedForLog(r.response().raw);
  bool failed = !r.ok();
  m_failure.clear();
  if (!failed && envelope::statusTrue(r.body())) {
    const Json& data = json::at(r.body(), "data");
    // Null items pass as a sale without lines; any other value that is not an array marks the
    // answer as malformed.
    const Json& items = json::at(data, "items");
    // No sale in the answer is a broken answer too: an empty invoice of zeros is not this sale.
    if (!data.is_object() || !(items.is_null() || items.is_array())) {
      failed = true;
    } else {
      // Both members change together and only after the checks, so the lines shown belong to the
      // same read as the totals.
      m_data = data;
      m_items = items.is_array() ? items : Json::array();
    }
  } else if (!failed) {
    m_failure = QStringLiteral("فشل تحميل بيانات الفاتورة");
    showToast(this, m_failure, false);
  }
  if (failed) {
    m_failure = QStringLiteral("خطأ في الاتصال بالسيرفر");
    showToast(this, m_failure, false);
  }
  m_loading = false;
  redraw();
  // m_data alone proves nothing here, since it may come from an earlier read; the other two tests
  // limit the report to the sale just received.
  if (m_data && !failed && m_failure.isEmpty()) {
    // What this read shows settles a sale whose answer never came: the sale read alone shows its
    // number, lines and total.
    const kit::OwnRead own(this);
    kit::sawRecord(collections::posSales() + QLatin1Char('/') + QString::number(m_saleId), &*m_data);
    kit::sawRows(collections::posSales(), Json::array({*m_data}), false);
  }
  // The note follows the sale now shown, also when no outcome changed.
  m_heldNote->setVisible(saleHeld());
}

// Works on the invoice number, not on the id, because the create that is still waiting carries no
// id. Before the first good read, or with a blank number, it answers false.
bool PosDetailsScreen::saleHeld() const {
  const QString number = m_data ? json::text(json::at(*m_data, "invoiceNumber")).trimmed() : QString();
  return !number.isEmpty() && kit::heldValues(collections::posSales(), "invoiceNumber").contains(number);
}

QWidget* PosDetailsScreen::_buildContent() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("pos_details_content"));
  w->setStyleSheet(QStringLiteral("#pos_details_content { background: %1; }").arg(Palette::css(Palette::page)));
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(14, 12, 14, 24);
  col->setSpacing(12);
  col->addWidget(_headerCard());
  col->addWidget(_customerCard());
  const Json& d = *m_data;
  if (present(d, "shipping_company") || present(d, "driver") || present(d, "shipping_charge"))
    col->addWidget(_shippingCard());
  col->addWidget(_itemsCard());
  col->addWidget(_totalsCard());
  col->addSpacing(30);
  col->addStretch(1);
  return w;
}

static QFrame* posDetailsCard(QVBoxLayout* col) {
  return glassCard(col, QMargins(), QMargins(16, 16, 16, 16), 12);
}

QWidget* PosDetailsScreen::_headerCard() {
  const Json& d = *m_data;
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  col->addWidget(styledLabel(QStringLiteral("فاتورة #: ") + saletext::fallbackText(json::at(d, "invoiceNumber")),
                        Palette::primary, 18, 900));
  col->addSpacing(8);
  col->addWidget(posDetailsInfoRow(QStringLiteral("التاريخ:"), saletext::fallbackText(json::at(d, "saleDate"))));
  col->addWidget(posDetailsInfoRow(QStringLiteral("طريقة الدفع:"),
                         saletext::fallbackText(json::at(d, "payment_type"), QStringLiteral("---"))));
  return posDetailsCard(col);
}

QWidget* PosDetailsScreen::_customerCard() {
  const Json& d = *m_data;
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  col->addWidget(posDetailsHeading(QStringLiteral("معلومات الزبون")));
  col->addSpacing(10);
  col->addWidget(posDetailsInfoRow(QStringLiteral("الاسم:"), saletext::fallbackText(json::at(d, "customer_name"))));
  col->addWidget(posDetailsInfoRow(QStringLiteral("الهاتف:"), saletext::fallbackText(json::at(d, "customer_phone"))));
  return posDetailsCard(col);
}

// The card appears when any of the three keys is present, so each row tests its own key again: a
// sale with only a driver gets the heading and one row.
QWidget* PosDetailsScreen::_shippingCard() {
  const Json& d = *m_data;
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  col->addWidget(posDetailsHeading(QStringLiteral("التوصيل / السائق")));
  col->addSpacing(10);
  if (present(d, "shipping_company"))
    col->addWidget(posDetailsInfoRow(QStringLiteral("شركة الشحن:"), saletext::personText(json::at(d, "shipping_company"))));
  if (present(d, "shipping_charge"))
    col->addWidget(posDetailsInfoRow(QStringLiteral("تكلفة الشحن:"), saletext::moneyText(json::at(d, "shipping_charge"))));
  if (present(d, "driver"))
    col->addWidget(posDetailsInfoRow(QStringLiteral("السائق:"), saletext::personText(json::at(d, "driver"))));
  return posDetailsCard(col);
}

QWidget* PosDetailsScreen::_itemsCard() {
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  col->addWidget(posDetailsHeading(QStringLiteral("الأصناف")));
  col->addSpacing(10);
  col->addWidget(dividerLine());
  if (m_items.empty()) {
    QLabel* none = styledLabel(QStringLiteral("لا توجد أصناف في هذه الفاتورة"), Palette::muted, 14, 700);
    none->setContentsMargins(0, 12, 0, 12);
    col->addWidget(none);
  } else {
    // A line that is not an object is drawn as an empty one, so a malformed entry still takes its
    // row and the count of rows matches the answer.
    for (const Json& item : m_items) col->addWidget(_itemRow(item.is_object() ? item : Json::object()));
  }
  return posDetailsCard(col);
}

QWidget* PosDetailsScreen::_itemRow(const Json& item) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("pos_details_item"));
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 10, 0, 0);
  col->setSpacing(0);
  col->addWidget(styledLabel(saletext::fallbackText(json::at(item, "name")), Palette::primary, 15, 900));
  col->addSpacing(4);
  col->addWidget(styledLabel(QStringLiteral("كود: ") + saletext::fallbackText(json::at(item, "code")), Palette::muted, 13, 700));
  col->addSpacing(6);
  col->addWidget(styledLabel(QStringLiteral("الكمية: ") + saletext::valueText(saletext::lenientQuantity(item)) +
                            QStringLiteral(" × ") + saletext::valueText(saletext::lenientNumber(json::at(item, "price"))),
                        Palette::muted, 13, 700));
  const struct {
    const char* key;
    const char* label;
  } extras[] = {{"batch_no", "Batch: "}, {"warehouse", "المستودع: "}, {"expire_date", "Exp: "}};
  // The empty fallback makes a missing field yield an empty text, which drops its label as well.
  // fromUtf8 is needed because the labels are narrow strings, two of them with Arabic letters or
  // none at all in the others.
  for (const auto& e : extras) {
    const QString v = saletext::fallbackText(json::at(item, e.key), QString());
    if (!v.isEmpty()) col->addWidget(styledLabel(QString::fromUtf8(e.label) + v, Palette::muted, 12, 500));
  }
  col->addSpacing(6);
  // The total is the one stored in the line, not the product of the quantity and price shown
  // above, so the two can differ.
  col->addWidget(styledLabel(QStringLiteral("المجموع: ") + saletext::moneyText(json::at(item, "total")), kPosDetailsGreen, 14, 900));
  col->addSpacing(6);
  col->addWidget(dividerLine());
  return w;
}

// Nothing is added up here: each figure is read from the record under its own key. The shipping
// charge has a row in this card even when the delivery card is left out.
QWidget* PosDetailsScreen::_totalsCard() {
  const Json& d = *m_data;
  auto* col = new QVBoxLayout;
  col->setSpacing(0);
  auto money = [&d](const char* key) { return saletext::moneyText(json::at(d, key)); };
  col->addWidget(posDetailsTotalRow(QStringLiteral("الإجمالي الفرعي:"), money("subtotal")));
  col->addWidget(posDetailsTotalRow(QStringLiteral("الضريبة:"), money("vat_amount")));
  col->addWidget(posDetailsTotalRow(QStringLiteral("الخصم:"), money("discountAmount")));
  col->addWidget(posDetailsTotalRow(QStringLiteral("الشحن:"), money("shipping_charge")));
  col->addWidget(dividerLine());
  col->addWidget(posDetailsTotalRow(QStringLiteral("الإجمالي النهائي:"), money("totalAmount"), true));
  col->addWidget(posDetailsTotalRow(QStringLiteral("المدفوع:"), money("paidAmount"), false, kPosDetailsGreen));
  col->addWidget(posDetailsTotalRow(QStringLiteral("الباقي:"), money("dueAmount"), false, kPosDetailsAmber));
  col->addWidget(posDetailsTotalRow(QStringLiteral("الترجيع:"), money("change_amount"), false, kBlue));
  const Json& note = json::at(d, "note");
  // A note of blanks alone counts as no note; otherwise the text shows untrimmed.
  if (!note.is_null() && !saletext::valueText(note).trimmed().isEmpty()) {
    QLabel* n = styledLabel(QStringLiteral("📝 ملاحظة: ") + saletext::valueText(note), Palette::muted, 14, 700);
    n->setContentsMargins(0, 12, 0, 0);
    n->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    col->addWidget(n);
  }
  return posDetailsCard(col);
}
