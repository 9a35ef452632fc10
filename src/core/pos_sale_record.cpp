/*
 * Decides what text each reader of a sale shows for a key, or that it shows nothing. A header or
 * item key is first turned into the shared invoice vocabulary, then the reader's own branch picks
 * the placeholder, the formatting or nullopt. Header keys outside that vocabulary are tried as
 * sale-only keys. Nothing is kept between calls: each one wraps the given JSON afresh.
 */
#include "core/pos_sale_record.h"

#include <cstring>

using namespace invoicetext;

namespace {
using F = InvoiceField;
using I = InvoiceItemField;
bool posSaleRecordIs(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
const QString kDash = QStringLiteral("-");
const QString kZero = QStringLiteral("0");

// A line the reader shows only when the value is there.
std::optional<QString> unlessMissing(const Json& v, QString text) {
  // Only null drops the line; an empty text is still returned. The caller has already built
  // `text`, even for a null.
  if (v.is_null()) return std::nullopt;
  return text;
}

// The keys a sale carries beside the invoice header: its shipping company and driver.
std::optional<QString> saleOnlyField(SaleReader reader, const Json& record, const char* key) {
  const Json& v = json::at(record, key);
  const bool driver = posSaleRecordIs(key, "driver");
  if (!driver && !posSaleRecordIs(key, "shipping_company")) return std::nullopt;
  // The details screen shows both the driver and the shipping company; the print screen shows the
  // driver alone.
  if (reader == SaleReader::Details || (reader == SaleReader::PrintScreen && driver)) {
    return unlessMissing(v, personText(v));
  }
  return std::nullopt;
}
}  // namespace

std::optional<QString> PosSaleRecord::field(SaleReader reader, const Json& record, const char* key) {
  const auto field = InvoiceSummary::fieldOf(key, InvoiceKind::Sale);
  if (!field) return saleOnlyField(reader, record, key);
  const F f = *field;
  const InvoiceSummary sale(record, InvoiceKind::Sale);
  const Json& v = sale.value(f);
  // Puts the total with the plain amounts, so the print and details branches can each handle them
  // in one test.
  const bool amount = InvoiceSummary::isPlainAmount(f) || f == F::TotalAmount;
  switch (reader) {
    case SaleReader::PrintScreen:
      if (f == F::InvoiceNumber || f == F::Date || f == F::PaymentType || f == F::PartyName) return sale.valueOr(f, kDash);
      // Only a null note is skipped here, so a note of blanks still yields a line, unlike on the
      // details screen.
      if (f == F::PartyPhone || f == F::Note) return unlessMissing(v, valueText(v));
      if (amount) return sale.valueOr(f, kZero);
      return std::nullopt;
    case SaleReader::SilentReceipt:
      if (f == F::InvoiceNumber || f == F::Date) return sale.valueOr(f, kDash);
      if (f == F::TotalAmount) return sale.valueOr(f, kZero);
      return std::nullopt;
    case SaleReader::Details:
      if (f == F::InvoiceNumber || f == F::Date || f == F::PartyName || f == F::PartyPhone) return sale.fallback(f);
      if (f == F::PaymentType) return sale.fallback(f, QStringLiteral("---"));
      if (f == F::Note) {
        // A note of nothing but blanks counts as no note; otherwise the text is returned
        // untrimmed.
        if (v.is_null() || valueText(v).trimmed().isEmpty()) return std::nullopt;
        return valueText(v);
      }
      if (amount || f == F::ShippingCharge) return sale.money(f);
      return std::nullopt;
    case SaleReader::List:
      if (f == F::InvoiceNumber) return sale.valueOr(f, kDash);
      if (f == F::TotalAmount) return sale.valueOr(f, kZero);
      if (f == F::Date) return sale.valueOr(f, QString());
      if (f == F::PaymentType) return sale.valueOr(f, QStringLiteral("غير محدد"));
      if (f == F::PartyName) {
        // The name is trimmed before the test, so a name of blanks also reads as the cash
        // customer.
        const QString name = valueText(v).trimmed();
        return name.isEmpty() ? QStringLiteral("زبون نقدي") : name;
      }
      if (f == F::DueAmount) return valueText(lenientNumber(v));
      return std::nullopt;
  }
  // Reached only by a reader value outside the enum, since each case above returns.
  return std::nullopt;
}

std::optional<QString> PosSaleRecord::itemField(SaleReader reader, const Json& item, const char* key) {
  const auto field = InvoiceItemRow::fieldOf(key);
  if (!field || *field == I::PurchasePrice) return std::nullopt;  // no sale reader shows the purchase price
  const I f = *field;
  const InvoiceItemRow line(item);
  const Json& v = line.value(f);
  switch (reader) {
    case SaleReader::PrintScreen:
    case SaleReader::SilentReceipt:
      // A missing name prints as a dash on the silent receipt but as empty text on the print
      // screen.
      if (f == I::Name) return valueOr(v, reader == SaleReader::SilentReceipt ? kDash : QString());
      if (f == I::Qty || f == I::Price || f == I::Total) return valueOr(v, kZero);
      return std::nullopt;
    case SaleReader::Details:
      if (f == I::Name || f == I::Code) return fallbackText(v);
      if (f == I::Qty) return valueText(line.quantity());
      if (f == I::Price) return valueText(lenientNumber(v));
      if (f == I::Total) return moneyText(v);
      if (f == I::BatchNo || f == I::Warehouse || f == I::ExpireDate) {
        // The empty fallback makes a missing value detectable, so the line is skipped instead of
        // showing a placeholder.
        const QString t = fallbackText(v, QString());
        if (t.isEmpty()) return std::nullopt;
        return t;
      }
      return std::nullopt;
    case SaleReader::List:
      return std::nullopt;
  }
  return std::nullopt;
}

Json PosSaleRecord::items(const Json& record) { return InvoiceSummary(record, InvoiceKind::Sale).items(); }

bool PosSaleRecord::isOwing(const Json& row) { return InvoiceSummary(row, InvoiceKind::Sale).isOwing(); }
