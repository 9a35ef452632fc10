/*
 * Shows one product's stock as a column of cards and keeps it up to date. loadDetails requests the
 * product, checks the shape of the answer, stores it in m_product and sets the failure or stale
 * text; redraw then builds the cards from those members. A good answer is also passed to the write
 * road, which settles batches whose creation got no reply. Decisions made elsewhere about this
 * product's stock start a new load through the subscription made in the constructor.
 */
#include "features/stock/stock_details_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "features/shared/decided_figures.h"
#include "features/stock/stock_widgets.h"
#include "ui/kit/write_road.h"
#include "ui/elided_label.h"
#include "ui/flow_layout.h"
#include "ui/load_stack.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace stockui;
using stock::StockBatchRow;
using stock::StockDetailRecord;

namespace {

// A caption over its value, one of the batch card's small fields.
QWidget* smallField(const QString& caption, const QString& value) {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("batchField"));
  auto* col = new QVBoxLayout(holder);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  col->addWidget(stockui::textLabel(caption, TextStyle::font(11.5, 600), Palette::muted));
  col->addWidget(titleLabel(value, 13.5, QStringLiteral("batchFieldValue")));
  // The bounds keep short values such as "-" from collapsing the field and long ones from filling
  // the row when the fields wrap.
  holder->setMinimumWidth(96);
  holder->setMaximumWidth(180);
  return holder;
}
}  // namespace

// The order matters: detailsPage fills m_scroll, which is named on the next line and used by
// redraw. The subscription is in place before the first load starts.
StockDetailsScreen::StockDetailsScreen(qint64 productId, QWidget* parent) : QWidget(parent), m_productId(productId) {
  setObjectName(QStringLiteral("StockDetailsScreen"));
  m_body = stockui::detailsPage(this, QStringLiteral("تفاصيل المنتج والمخزون"), &m_scroll, [this] { loadDetails(); });
  m_scroll->setObjectName(QStringLiteral("detailsScroll"));
  redraw();
  // A batch of this product, or the product, changed by a write whose answer never came and
  // decided by a read not of this screen, or a sale, purchase or instalment invoice (which may take
  // or bring this product: the decision does not name its lines): the figures read again.
  kit::followDecisions(
      this,
      [this](const kit::Decision& d) {
        // For product 42 the first test looks in the stocks path ending in "/42", the second
        // accepts a products decision whose id is 42, and the third accepts a decision that
        // changes stock whatever the product. The last can cause a reload that shows the same
        // figures, which costs a request but misses no change.
        return d.in(collections::stocks() + QStringLiteral("/%1").arg(m_productId)) ||
               (d.in(collections::products()) && d.id == m_productId) || figures::changesStock(d);
      },
      [this] { loadDetails(); });
  loadDetails();
}

QCoro::Task<> StockDetailsScreen::loadDetails() {
  // The page may be closed while the request is awaited. After the wait, `self` is checked before
  // any member is used.
  QPointer<StockDetailsScreen> self(this);
  m_loading = true;
  redraw();
  const QString path = collections::stocks() + QLatin1Char('/') + QString::number(m_productId);
  auto request = ApiClient::getClient()->get(path);
  const ApiResult r = co_await request;
  if (!self) co_return;
  const QString failedText = QStringLiteral("فشل تحميل تفاصيل المخزون");
  QString failed;
  if (!r.ok()) {
    // `failed` stays empty on success, and the lines after the checks use it to tell a good load
    // from a failed one. A failed request, a refusal and a malformed answer each set it.
    failed = failedText;
  } else if (!envelope::statusTrue(r.body())) {
    failed = QStringLiteral("خطأ في استلام البيانات");
  } else {
    const Json& data = json::at(r.body(), "data");
    const Json& stocks = json::at(data, "stocks");
    // No product in the answer, or `stocks` that is no list, is a broken answer: no "---" and 0 for it.
    if (!data.is_object() || (!stocks.is_null() && !stocks.is_array())) {
      failed = failedText;
    } else {
      // The record is replaced after the shape checks, so a broken answer leaves the earlier
      // product untouched. A null `stocks` passes those checks and counts as a product without
      // batches.
      m_product = StockDetailRecord(data);
      m_loaded = true;
      // What the batches now show settles a batch added without an answer.
      const kit::OwnRead own(this);
      // `own` must be alive during this call, so that what these rows decide counts as this
      // screen's own read. The subscription in the constructor is for reads made elsewhere;
      // without the mark, a load could set off another load.
      kit::sawRows(stock::batchesKey(m_productId), stocks.is_array() ? stocks : Json::array(), true);
    }
  }
  // Values a good load showed stay, marked as not updated; with none yet, the failure panel.
  m_failure = m_loaded ? QString() : failed;
  // At most one of the two texts is set. If the first load fails, m_loaded is false and the text
  // goes to m_failure. If a later load fails, m_failure stays empty and the text goes to m_stale.
  // A good load clears both.
  m_stale = m_loaded ? failed : QString();
  if (!failed.isEmpty()) showToast(this, failed, false);
  m_loading = false;
  redraw();
}

void StockDetailsScreen::redraw() {
  // Filled by the builder lambda below, so it stays null when the builder does not run. The check
  // after redrawDetails depends on that.
  QPointer<kit::UnknownNote> unsure;
  stockui::redrawDetails(m_body, m_scroll, m_loading, m_failure, QStringLiteral("stockDetailsContent"), [this, &unsure] {
    // A batch added to this product without an answer, until a load shows it.
    unsure = new kit::UnknownNote(nullptr, QStringLiteral("لم يصل رد الخادم على إضافة مخزون لهذا المنتج؛ ربما تمت الإضافة. يتم التحقق عند كل تحديث"));
    unsure->setObjectName(QStringLiteral("batchUnknownNote"));
    // The stale notice comes first when there is one, and its retry runs the same loadDetails as
    // any other refresh. The unknown-batch note is put in the list on each build; whether it shows
    // is decided afterwards by showWhile.
    QList<QWidget*> cards;
    if (!m_stale.isEmpty()) {
      auto* stale = new StaleNotice;
      stale->setMessage(m_stale);
      connect(stale, &StaleNotice::retry, this, [this] { loadDetails(); });
      cards << stale;
    }
    return cards << _headerCard() << unsure << _figures() << _infoCard() << _batchesCard();
  });
  // Only once it stands in the page: shown before, it would be a window of its own.
  if (unsure) kit::showWhile(unsure, [key = stock::batchesKey(m_productId)] { return kit::unknownCreateIn(key); });
}

// Missing alert and total quantities read as 0 in these pills, while _infoCard shows "---" for the
// same keys.
QWidget* StockDetailsScreen::_headerCard() {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(pictureTile(m_product.photo(), 76), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  texts->addWidget(titleLabel(m_product.name(), 16.5, QStringLiteral("productName")));
  texts->addWidget(iconLine(QStringLiteral("qr_code"), QStringLiteral("الكود: ") + m_product.code(), Palette::muted,
                            QStringLiteral("productCode")));
  auto* pills = new QWidget;
  auto* flow = new FlowLayout(pills, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->addWidget(pill(QStringLiteral("حد التنبيه: ") + m_product.alertPill(), QStringLiteral("warning"), Palette::warning,
                       QStringLiteral("alertPill")));
  // Judged on the product's total: a total of 5 with an alert quantity of 5 is already low and
  // turns the pill red, 6 is not.
  const bool low = m_product.totalLow();
  flow->addWidget(pill(QStringLiteral("إجمالي الكمية: ") + m_product.totalPill(), QStringLiteral("inventory"),
                       low ? Palette::danger : Palette::information, QStringLiteral("totalPill")));
  texts->addWidget(pills);
  row->addLayout(texts, 1);
  return glassCard(row);
}

// Both cards get stretch 1, so they share the width equally whatever their texts.
QWidget* StockDetailsScreen::_figures() {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(figureCard(QStringLiteral("قيمة المخزون"), m_product.stockValue() + QStringLiteral(" د.ع"),
                            QStringLiteral("attach_money"), Palette::success, QStringLiteral("stockValue")),
                 1);
  row->addWidget(figureCard(QStringLiteral("التصنيف"), m_product.category(), QStringLiteral("category"),
                            Palette::information, QStringLiteral("category")),
                 1);
  return holder;
}

QWidget* StockDetailsScreen::_infoCard() {
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  const QList<QPair<QString, QString>> rows = {{QStringLiteral("الماركة"), m_product.brand()},
                                               {QStringLiteral("الوحدة"), m_product.unit()},
                                               {QStringLiteral("حد التنبيه"), m_product.alertRow()},
                                               {QStringLiteral("إجمالي الكمية"), m_product.totalRow()}};
  // Dividers go between rows, not before the first: four rows get three dividers. A row added to
  // the list above gets its divider without further change.
  for (int i = 0; i < rows.size(); ++i) {
    if (i > 0) col->addWidget(divider());
    col->addWidget(infoRow(rows[i].first, rows[i].second));
  }
  return sectionCard(QStringLiteral("معلومات المنتج"), QStringLiteral("info"), content);
}

QWidget* StockDetailsScreen::_batchesCard() {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("batchList"));
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  // batches() gives an array even when the product has none, so an empty one shows the text below
  // and the loop after it adds nothing.
  const Json batches = m_product.batches();
  if (batches.empty()) {
    auto* none = plainLabel(QStringLiteral("لا توجد دفعات"));
    none->setObjectName(QStringLiteral("noBatches"));
    none->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
    col->addWidget(none);
  }
  for (std::size_t i = 0; i < batches.size(); ++i) {
    if (i > 0) col->addWidget(divider());
    col->addWidget(_stockRow(batches[i]));
  }
  return sectionCard(QStringLiteral("دفعات المخزون"), QStringLiteral("layers"), content);
}

// The batch is compared with the product's alert quantity, so batch and header can differ. With an
// alert quantity of 5 and batches of 3 and 10, the first batch is red, while the header total of
// 13 is not.
QWidget* StockDetailsScreen::_stockRow(const Json& batch) {
  const StockBatchRow b = StockBatchRow::from(batch);
  const bool low = m_product.batchLow(batch);
  auto* card = new QWidget;
  card->setObjectName(QStringLiteral("batchCard"));
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  top->addWidget(titleLabel(b.warehouse, 14.5, QStringLiteral("batchWarehouse")), 1);
  top->addWidget(pill(QStringLiteral("الكمية: ") + b.quantity, low ? QStringLiteral("warning") : QStringLiteral("check_circle"),
                      low ? Palette::danger : Palette::success, QStringLiteral("batchQuantity")));
  col->addLayout(top);
  auto* batchRow = new QHBoxLayout;
  batchRow->addWidget(pill(QStringLiteral("الدفعة: ") + b.batchNo, QString(), Palette::information, QStringLiteral("batchNo")));
  batchRow->addStretch(1);
  col->addLayout(batchRow);
  auto* fields = new QWidget;
  auto* flow = new FlowLayout(fields, 12);
  flow->setContentsMargins(0, 0, 0, 0);
  // The fields appear in this order and wrap to the width available. Missing prices read "---" and
  // missing dates "-", as StockBatchRow::from sets them.
  const QList<QPair<QString, QString>> shown = {
      {QStringLiteral("سعر الشراء"), b.purchasePrice}, {QStringLiteral("سعر البيع"), b.salePrice},
      {QStringLiteral("سعر الجملة"), b.wholesalePrice}, {QStringLiteral("سعر التاجر"), b.dealerPrice},
      {QStringLiteral("تاريخ التصنيع"), b.mfgDate},     {QStringLiteral("تاريخ الانتهاء"), b.expireDate}};
  for (const auto& [caption, value] : shown) flow->addWidget(smallField(caption, value));
  col->addWidget(fields);
  return card;
}
