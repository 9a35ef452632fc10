/*
 * Gives the dues screen tests a page stack with a blank page at its base, one ready details
 * answer, and readers that turn labels and recorded requests into plain strings for comparison.
 */
#pragma once
// A window with a page stack, the due details answer the screen tests share, and small finders.

#include "core/json.h"
#include "support/page_window.h"
#include "support/test_server.h"
#include "support/widget_helpers.h"

#include <QLabel>

namespace duestest {

struct Window : testutil::PageWindow {
  explicit Window(int width = 900) : PageWindow({width, 800}) {
    nav->replaceAll(new QWidget);  // the page the screens are pushed over
  }
  // Null while the top page is of another type, so a wait can poll it until the screen opens.
  template <typename T>
  T* top() const { return qobject_cast<T*>(nav->top()); }
};

// Numbers and numeric text are mixed. Collection 7 fits INV-1 only once trimmed and upper-cased, 8
// names no listed invoice, and 9 has no number.
inline Json details() {
  return json::parse(QByteArray(R"({"status": true, "data": {
    "party": {"id": 42, "name": "أحمد الساعدي", "phone": "0770", "type": "Retailer", "due": 85000},
    "invoices": [
      {"invoiceNumber": "INV-1", "type": "sale", "date": "2026-12-01", "totalAmount": 100, "paidAmount": 40, "dueAmount": 60},
      {"invoiceNumber": "p-2", "type": "purchase", "totalAmount": 30.5, "paidAmount": "0", "dueAmount": "30.5"}
    ],
    "collections": [
      {"id": 7, "invoiceNumber": " inv-1 ", "payDueAmount": 40, "dueAmountAfterPay": 60, "payment_type": "نقداً",
       "payment_type_id": 1, "paymentDate": "2026-12-02", "user": "سعد", "notes": "  "},
      {"id": 8, "invoiceNumber": "ZZ-9", "payDueAmount": 5, "dueAmountAfterPay": 0},
      {"id": 9, "payDueAmount": 10, "dueAmountAfterPay": 50, "payment_type_id": 99, "notes": "عربون"}
    ],
    "payment_types": [{"id": 1, "name": "نقداً"}, {"id": 2, "name": "بطاقة"}]
  }})"));
}

inline QStringList texts(QWidget* root, const QString& objectName) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(objectName))
    if (l->isVisibleTo(root)) out << l->text();
  return out;
}

using testutil::setAnswer;

// Decoded fully, so Arabic text compares as typed; an absent key gives an empty string.
inline QString item(const RecordedRequest& r, const char* key) {
  return r.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

}  // namespace duestest
