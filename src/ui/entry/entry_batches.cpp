#include "ui/entry/entry_batches.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

QCoro::Task<std::optional<Json>> loadProductBatches(QWidget* screen, SaleProductRow product, QString refusedText) {
  QPointer<QWidget> alive(screen);
  const QString failed = QStringLiteral("خطأ أثناء تحميل الدفعات");
  if (!product.id) {
    // Without an integer id there is no batch path to ask for.
    showToast(screen, failed, false);
    co_return std::nullopt;
  }
  auto asking = ApiClient::getClient()->get(collections::stocks() + QStringLiteral("/%1").arg(*product.id));
  const ApiResult r = co_await asking;
  if (!alive) co_return std::nullopt;
  if (r.ok() && !envelope::statusTrue(r.body())) {
    showToast(screen, refusedText, false);
    co_return std::nullopt;
  }
  const Json& data = r.ok() ? json::at(r.body(), "data") : Json();
  const Json& stocks = json::at(data, "stocks");
  // Batches that cannot be read are no reason to sell from none.
  if (!r.ok() || data.is_null() || (!stocks.is_null() && !stocks.is_array())) {
    showToast(screen, failed, false);
    co_return std::nullopt;
  }
  Json batches = Json::array();
  if (stocks.is_array())
    for (const Json& b : stocks)
      if (b.is_object()) batches.push_back(b);
  co_return batches;
}

namespace {
const char* const kBatchChoice = "batchChoice";

// The sheet opens with its first row focused, so that the arrows start there; Enter and Space
// take a row only after the user went to it. The row the sheet chose is nobody's choice (a desk
// scanner's Enter, or a key meant for the screen behind, would otherwise sell from it).
class PointedRows final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) {
      const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
      const bool byUser = why == Qt::TabFocusReason || why == Qt::BacktabFocusReason || why == Qt::MouseFocusReason ||
                          why == Qt::ShortcutFocusReason;
      m_pointed = byUser ? o : nullptr;
    } else if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      const bool picks = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
      if (picks && o != m_pointed) return true;
    }
    return false;
  }

 private:
  QObject* m_pointed = nullptr;
};
}  // namespace

bool isBatchChoice(const QWidget* sheet) { return sheet && sheet->property(kBatchChoice).toBool(); }

bool closeBatchChoice(QWidget* screen) {
  bool closed = false;
  for (BottomSheet* sheet : BottomSheet::openOver(screen ? screen->window() : nullptr)) {
    if (!isBatchChoice(sheet)) continue;
    sheet->close(QVariant());
    closed = true;
  }
  return closed;
}

QCoro::Task<std::optional<int>> pickBatch(QWidget* screen, Json batches, BatchSheetLook look) {
  QPointer<QWidget> alive(screen);
  const QString title = QStringLiteral("اختر الدفعة (Batch)");
  auto* content = new QWidget;
  content->setObjectName(look.sheetName);
  content->setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(look.sheetTitle ? 10 : 8);
  if (!look.sheetTitle) {
    QLabel* heading = plainLabel(title);
    heading->setFont(TextStyle::font(15.5, 800));
    col->addWidget(heading);
  }
  // As tall as its rows (up to the cap below): a short list never scrolls in a short box.
  auto* scroll = new GrowingScrollArea;
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(look.rowSpacing);
  const int windowHeight = screen->window() ? screen->window()->height() : 800;
  auto* sheet = new BottomSheet(screen, content, look.sheetTitle ? title : QString());
  sheet->setProperty(kBatchChoice, true);
  auto* pointed = new PointedRows(sheet);
  for (int i = 0; i < int(batches.size()); ++i) {
    auto* row = new QPushButton(look.rowText(batches[size_t(i)]));
    row->setObjectName(look.rowName);
    row->setCursor(Qt::PointingHandCursor);
    if (look.rowHeight > 0) row->setMinimumHeight(look.rowHeight);
    if (look.outlined) row->setProperty("kind", "outlined");
    row->setStyleSheet(look.rowStyle);
    row->installEventFilter(pointed);
    QObject::connect(row, &QPushButton::clicked, sheet, [sheet, i] { sheet->close(i); });
    rows->addWidget(row);
  }
  rows->addStretch(1);
  scroll->setWidget(list);
  col->addWidget(scroll, 1);
  if (look.sheetTitle)
    content->setFixedHeight(int(windowHeight * 0.75) - 60);
  else
    scroll->setMaximumHeight(std::max(200, int(windowHeight * 0.75) - 80));
  const QVariant picked = co_await sheet->exec();
  if (!alive || !picked.isValid()) co_return std::nullopt;
  const int index = picked.toInt();
  if (index < 0 || index >= int(batches.size())) co_return std::nullopt;
  co_return index;
}
