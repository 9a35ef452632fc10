#pragma once
// The printing preferences as every print path reads them when it starts.

#include "services/receipt_renderer.h"

#include <QString>
#include <optional>

namespace printkeys {
inline const QString kPrinterMac = QStringLiteral("preferred_printer_mac");
inline const QString kPrinterName = QStringLiteral("preferred_printer_name");
inline const QString kPaperSize = QStringLiteral("pos_print_size");
inline const QString kFont = QStringLiteral("pos_print_font");
inline const QString kAlign = QStringLiteral("pos_print_align");
}  // namespace printkeys

struct PrintSettings {
  std::optional<QString> printerAddress;  // none when the key is absent (an empty text is kept)
  std::optional<QString> printerName;
  QString paperSize = QStringLiteral("58mm");
  QString fontFamily = QStringLiteral("Tajawal");
  QString alignKey = QStringLiteral("right");

  static PrintSettings load();  // reads the five keys, with their defaults
  int widthDots() const;        // 576 for "80mm", else 384
  ReceiptAlign align() const;   // "center", "left", anything else right
};
