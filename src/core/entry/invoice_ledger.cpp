#include "core/entry/invoice_ledger.h"

namespace {
QString key(const QString& number) { return number.trimmed(); }
}  // namespace

void InvoiceLedger::numberLoaded(const std::optional<QString>& number) {
  // A number already stored is no fresh number, whatever the server says.
  const bool used = number && !key(*number).isEmpty() && m_sent.contains(key(*number));
  if (!used) m_awaitingFresh = false;
}

void InvoiceLedger::saved(const QString& number) {
  m_unknown.reset();
  m_retired.remove(key(number));
  // Without a number of its own (the server numbers it) there is nothing to wait for.
  if (key(number).isEmpty()) return;
  m_sent.insert(key(number));
  m_awaitingFresh = true;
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

std::optional<QString> InvoiceLedger::blocker(const QString& number) const {
  if (m_awaitingFresh || (!key(number).isEmpty() && m_sent.contains(key(number)))) return staleInvoiceNumberText();
  return std::nullopt;
}

void InvoiceLedger::retire() {
  if (!m_unknown || key(*m_unknown).isEmpty()) return;
  m_retired.insert(key(*m_unknown));
  m_unknown.reset();
}

bool InvoiceLedger::isRetired(const QString& number) const {
  return !key(number).isEmpty() && m_retired.contains(key(number));
}
