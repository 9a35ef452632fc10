#pragma once
// The batches (stocks) of a product an entry sells: loaded from the server, and chosen on a sheet
// when there are several. How the sheet's rows read is the entry's setting.

#include "core/json.h"
#include "core/sale_products.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

struct BatchSheetLook {
  QString sheetName;  // object name of the sheet's content
  QString rowName;    // object name of each row
  // The title as the sheet's own title, else as a line at the top of its content.
  bool sheetTitle = true;
  int rowSpacing = 10;
  int rowHeight = 0;
  QString rowStyle;
  bool outlined = false;  // the theme's outlined button
  std::function<QString(const Json& batch)> rowText;
};

// The product's batches (possibly none); none after a notice when they cannot be had.
// `refusedText` is the notice for an answer without success.
QCoro::Task<std::optional<Json>> loadProductBatches(QWidget* screen, SaleProductRow product, QString refusedText);
// The index the user chose among `batches`, or none when the sheet was closed. Enter (or Space)
// picks a row only once the user went to it (arrows, Tab, a click), never the row the sheet
// opened on.
QCoro::Task<std::optional<int>> pickBatch(QWidget* screen, Json batches, BatchSheetLook look);
// Whether `sheet` is a batch choice of pickBatch.
bool isBatchChoice(const QWidget* sheet);
// Closes a batch choice open over `screen`'s window with nothing picked; false when none was open.
bool closeBatchChoice(QWidget* screen);
