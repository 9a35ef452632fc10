/*
 * Turns the JSON of a purchase invoice and its items into texts for display, with a dash standing
 * in for a missing name or code.
 */
#include "features/purchasing/purchase_record.h"

using namespace invoicetext;

namespace {
// An empty text becomes no value, so a caller can test for presence and leave the note, batch or
// expiry out altogether.
std::optional<QString> unlessBlank(const Json& v) {
  const QString t = fallbackText(v, QString());
  if (t.isEmpty()) return std::nullopt;
  return t;
}
}  // namespace

std::optional<QString> PurchaseRecord::note() const { return unlessBlank(m_summary.value(InvoiceField::Note)); }

PurchaseRecord::Line PurchaseRecord::line(const Json& item) {
  using I = InvoiceItemField;
  const InvoiceItemRow row(item);
  const QString dash = QStringLiteral("-");
  Line l;
  l.name = fallbackText(row.value(I::Name), dash);
  l.code = fallbackText(row.value(I::Code), dash);
  l.qty = json::numberText(row.value(I::Qty));  // as sent: 2.6 is not 3
  l.unitPrice = moneyText(row.unitPurchasePrice());
  l.total = moneyText(row.value(I::Total));
  l.batchNo = unlessBlank(row.value(I::BatchNo));
  l.expireDate = unlessBlank(row.value(I::ExpireDate));
  return l;
}
