/*
 * Turns filter fields into a query, and JSON rows into values, texts and colours ready to paint.
 * The functions keep no state. Unreadable ids become 0 and missing texts a given fallback, while
 * strictId and optionalTotal return an empty optional so that a caller can tell absence from zero.
 */
#include "features/reports/report_rows.h"

#include "core/invoice_record.h"
#include "ui/theme.h"

#include <QTextBoundaryFinder>

namespace reports {

QueryItems filterQuery(const QString& search, const QString& fromDate, const QString& toDate) {
  QueryItems q;
  const auto add = [&q](const char* key, const QString& value) {
    const QString v = value.trimmed();
    // Blank fields are left out entirely: " 12 " with no dates sends only search=12.
    if (!v.isEmpty()) q.append({QString::fromLatin1(key), v});
  };
  add("search", search);
  add("from_date", fromDate);
  add("to_date", toDate);
  return q;
}

// A real (12.0) or any other text form that is not a whole number reads as 0.
qint64 lenientId(const Json& value) { return lenient::integerFromText(value).value_or(0); }

std::optional<qint64> strictId(const Json& value) { return lenient::integerFromText(value); }

QString shown(const Json& row, const char* key, const QString& missing) {
  return invoicetext::valueOr(json::at(row, key), missing);
}

double lenientDecimal(const Json& value) { return lenient::numberFromAny(value); }

QString decimalText(double value) { return numtext::decimal(value); }

std::optional<QString> optionalTotal(const Json& answer, const char* key) {
  const Json& v = json::at(answer, key);
  // A missing or null total is kept apart from a real 0, which comes back as text.
  if (v.is_null() || v.is_discarded()) return std::nullopt;
  return invoicetext::valueText(v);
}

LossProfit lossProfitOf(const Json& row) {
  LossProfit r;
  r.value = lenientDecimal(json::at(row, "lossProfit"));
  // Exactly zero counts as profit.
  r.loss = r.value < 0;
  r.word = r.loss ? QStringLiteral("خسارة") : QStringLiteral("ربح");
  r.text = decimalText(r.value);
  r.color = r.loss ? Palette::danger : Palette::success;
  return r;
}

DueRow dueRowOf(const Json& row) {
  DueRow r;
  r.id = lenientId(json::at(row, "id"));
  r.name = invoicetext::valueOr(json::at(row, "name"), QString());
  r.phone = invoicetext::valueOr(json::at(row, "phone"), QString());
  r.due = lenientDecimal(json::at(row, "due"));
  if (r.name.isEmpty()) {
    r.initial = QStringLiteral("?");
  } else {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, r.name);
    // Cuts at a grapheme boundary, so a letter keeps its combining marks and a surrogate pair is
    // not split; the fallback is one code unit.
    const qsizetype end = finder.toNextBoundary();
    r.initial = r.name.left(end > 0 ? end : 1);
  }
  r.dueText = numtext::money2(r.due);
  // Zero and negative balances both get the success colour.
  r.dueColor = r.due > 0 ? Palette::warning : Palette::success;
  return r;
}

}  // namespace reports
