#include "core/entry/invoice_ledger.h"

namespace {
QString key(const QString& number) { return number.trimmed(); }
}  // namespace

void InvoiceLedger::saved(const QString& number) {
  m_unknown.reset();
  m_retired.remove(key(number));
  // Without a number of its own (the server numbers it) there is nothing to keep.
  if (!key(number).isEmpty()) m_sent.insert(key(number));
}

void InvoiceLedger::outcomeUnknown(const QString& number) { m_unknown = key(number); }

void InvoiceLedger::outcomeChecked(bool found) {
  if (found && m_unknown) {
    const QString number = *m_unknown;  // a copy: saved() resets m_unknown
    saved(number);
    return;
  }
  m_unknown.reset();
}

bool InvoiceLedger::taken(const QString& number) const {
  return !key(number).isEmpty() && (m_sent.contains(key(number)) || m_retired.contains(key(number)));
}

void InvoiceLedger::retire() {
  if (!m_unknown || key(*m_unknown).isEmpty()) return;
  m_retired.insert(key(*m_unknown));
  m_unknown.reset();
}

bool InvoiceLedger::isRetired(const QString& number) const {
  return !key(number).isEmpty() && m_retired.contains(key(number));
}
