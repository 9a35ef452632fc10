#include "ui/entry/entry_scan.h"

#include "core/entry/entry_work.h"
#include "ui/navigator.h"
#include "ui/ui_components.h"

#include <QPointer>

QCoro::Task<std::optional<int>> scanProduct(QWidget* screen, QWidget* reader, const std::vector<SaleProductRow>* products,
                                            std::function<bool()> saving) {
  QPointer<QWidget> alive(screen);
  Navigator* nav = Navigator::of(screen);
  if (!nav) {
    delete reader;
    co_return std::nullopt;
  }
  const QVariant result = co_await nav->push(reader);
  if (!alive) co_return std::nullopt;
  const QString code = result.isValid() ? result.toString() : QString();
  if (code.isEmpty()) co_return std::nullopt;
  if (saving()) {
    showToast(screen, savingHoldsCartText(), false);
    co_return std::nullopt;
  }
  const int index = findProductByBarcode(*products, code);
  if (index < 0) {
    showToast(screen, QStringLiteral("لم يتم العثور على منتج بهذا الباركود"), false);
    co_return std::nullopt;
  }
  co_return index;
}

void showScannedNotice(QWidget* screen) { showToast(screen, QStringLiteral("تم إضافة المنتج بواسطة الباركود"), true); }
