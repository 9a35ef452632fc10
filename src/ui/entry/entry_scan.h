#pragma once
// The barcode button of the entries: the reader page pushed on the navigator, and the product
// whose code it read.

#include "core/sale_products.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// The index in `products` of the product whose code `reader` (a page that resolves with the
// read text) read. None when nothing was read, and after a notice when the entry is saving or no
// product has the code.
QCoro::Task<std::optional<int>> scanProduct(QWidget* screen, QWidget* reader, const std::vector<SaleProductRow>* products,
                                            std::function<bool()> saving);
// The index in `products` of the product with `code`; none after a notice when the entry is
// saving or no product has the code.
std::optional<int> productForCode(QWidget* screen, const QString& code, const std::vector<SaleProductRow>& products,
                                  bool saving);
// Whether a desk scanner's code typed into `target` may go to the scan: not (after a notice)
// while a sheet or dialog other than a batch choice is open over `screen`, the code being no
// answer to it.
bool typedScanMayGo(QWidget* screen, QWidget* target);
// The notice after a product went into the cart by its code.
void showScannedNotice(QWidget* screen);
