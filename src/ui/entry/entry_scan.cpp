/*
 * Turns a barcode into an index in the entry's product list. scanProduct() waits for the reader
 * page and hands its text to productForCode(), which does the lookup and tells the user why there
 * is no result. typedScanMayGo() is a separate check for typed codes and looks up nothing.
 */
#include "ui/entry/entry_scan.h"

#include "core/entry/entry_work.h"
#include "ui/entry/entry_batches.h"
#include "ui/entry/entry_result_overlay.h"
#include "ui/navigator.h"
#include "ui/ui_components.h"

#include <QPointer>

QCoro::Task<std::optional<int>> scanProduct(QWidget* screen, QWidget* reader, const std::vector<SaleProductRow>* products,
                                            std::function<bool()> saving) {
  QPointer<QWidget> alive(screen);
  Navigator* nav = Navigator::of(screen);
  if (!nav) {
    // No navigator takes the page over here, so it is deleted at once.
    delete reader;
    co_return std::nullopt;
  }
  const QVariant result = co_await nav->push(reader);
  // The screen can go while the reader is open; `products` and `saving` may go with it, so neither
  // is used before this check.
  if (!alive) co_return std::nullopt;
  const QString code = result.isValid() ? result.toString() : QString();
  if (code.isEmpty()) co_return std::nullopt;
  co_return productForCode(screen, code, *products, saving());
}

std::optional<int> productForCode(QWidget* screen, const QString& code, const std::vector<SaleProductRow>& products,
                                  bool saving) {
  if (saving) {
    showToast(screen, savingHoldsCartText(), false);
    return std::nullopt;
  }
  const int index = findProductByBarcode(products, code);
  if (index < 0) {
    showToast(screen, QStringLiteral("لم يتم العثور على منتج بهذا الباركود"), false);
    return std::nullopt;
  }
  return index;
}

bool typedScanMayGo(QWidget* screen, QWidget* target) {
  QWidget* window = screen->window();
  bool otherOpen = target && target->window() != window;  // a dialog over the screen
  for (BottomSheet* sheet : BottomSheet::openOver(window))
    if (!isBatchChoice(sheet)) otherOpen = true;
  for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (dynamic_cast<EntryResultOverlay*>(child) && child->isVisible()) otherOpen = true;
  if (otherOpen) {
    showToast(screen, QStringLiteral("أغلق النافذة المفتوحة ثم امسح الباركود مرة أخرى"), false);
    return false;
  }
  return true;
}

void showScannedNotice(QWidget* screen) { showToast(screen, QStringLiteral("تم إضافة المنتج بواسطة الباركود"), true); }
