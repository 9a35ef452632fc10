#pragma once
// What counts as unsaved work in an invoice entry, and the notice for a change tried while the
// invoice is being saved.

#include "core/json.h"

#include <QString>
#include <initializer_list>

// Some text field holds more than white space.
inline bool anyTyped(std::initializer_list<QString> texts) {
  for (const QString& t : texts)
    if (!t.trimmed().isEmpty()) return true;
  return false;
}

// Some amount field holds a number other than 0 (or text that is not one).
inline bool anyAmount(std::initializer_list<QString> texts) {
  for (const QString& t : texts)
    if (!t.trimmed().isEmpty() && numtext::parseUserNumber(t.trimmed()).value_or(1) != 0) return true;
  return false;
}

inline QString savingHoldsCartText() { return QStringLiteral("انتظر حتى ينتهي حفظ الفاتورة"); }
// The notice of a save whose screen was left before its result could be shown.
inline QString savedInvoiceText(const QString& number) {
  return number.isEmpty() ? QStringLiteral("تم حفظ الفاتورة ✅") : QStringLiteral("تم حفظ الفاتورة رقم %1 ✅").arg(number);
}
