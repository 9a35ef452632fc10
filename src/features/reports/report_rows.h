#pragma once
// Readers of the report answers: the filter query, the rows' display values and the totals.
// The server computes every row and total; these only read and format what it sends.

#include "core/api_client.h"
#include "core/json.h"

#include <QColor>
#include <QString>
#include <optional>

namespace reports {

// `search`, `from_date` and `to_date`, each trimmed and left out when empty.
QueryItems filterQuery(const QString& search, const QString& fromDate, const QString& toDate);

// An id read leniently: its text form parsed as a whole number; missing or unreadable is 0.
qint64 lenientId(const Json& value);
// A strict id: an integer (or integral text), else none.
std::optional<qint64> strictId(const Json& value);
// A value as the server sent it, converted to text; `missing` when absent or null.
QString shown(const Json& row, const char* key, const QString& missing);
// A number or a numeric text as a decimal; missing or unreadable is 0.
double lenientDecimal(const Json& value);
// The shortest text that reads back as the number, a whole number keeping ".0".
QString decimalText(double value);

// A total held as text: none when the answer does not carry the key.
std::optional<QString> optionalTotal(const Json& answer, const char* key);

// The result of one loss and profit row.
struct LossProfit {
  double value = 0;
  bool loss = false;
  QString word;   // "ربح" | "خسارة"
  QString text;   // 150.0, -20.5
  QColor color;
};
LossProfit lossProfitOf(const Json& row);

// One customer of the due report.
struct DueRow {
  qint64 id = 0;
  QString name;
  QString phone;
  double due = 0;
  QString initial;   // the first user-perceived character of the name, "?" when empty
  QString dueText;   // two decimals
  QColor dueColor;   // amber when owing, green otherwise
  bool printable() const { return id > 0; }
};
DueRow dueRowOf(const Json& row);

}  // namespace reports
