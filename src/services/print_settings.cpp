/*
 * Loads the stored print preferences into a plain value, filling gaps with the struct's own
 * defaults, and derives the dot width and alignment from the stored texts on request.
 */
#include "services/print_settings.h"

#include "core/preferences.h"
#include "services/escpos_raster.h"

namespace {
QString textOr(const QString& key, const QString& fallback) {
  const Preferences& p = Preferences::instance();
  return p.contains(key) ? p.text(key) : fallback;
}
std::optional<QString> optionalText(const QString& key) {
  const Preferences& p = Preferences::instance();
  if (!p.contains(key)) return std::nullopt;
  return p.text(key);
}
}  // namespace

PrintSettings PrintSettings::load() {
  PrintSettings s;
  s.printerAddress = optionalText(printkeys::kPrinterMac);
  s.printerName = optionalText(printkeys::kPrinterName);
  // The member's initial value serves as the fallback: without the key the size stays "58mm",
  // giving 384 dots. A stored empty text does replace it.
  s.paperSize = textOr(printkeys::kPaperSize, s.paperSize);
  s.fontFamily = textOr(printkeys::kFont, s.fontFamily);
  s.alignKey = textOr(printkeys::kAlign, s.alignKey);
  return s;
}

int PrintSettings::widthDots() const { return EscPosRaster::widthDotsFor(paperSize); }

ReceiptAlign PrintSettings::align() const { return receiptAlignFromKey(alignKey); }
