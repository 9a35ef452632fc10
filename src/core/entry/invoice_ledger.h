#pragma once
// Which invoice numbers an entry screen has used, and whether the outcome of its last save is
// unknown. A number that went out successfully is never sent again: after a save the entry waits
// for a fresh number from the server before it saves anything. A save whose answer never came
// (a time-out or a connection lost after sending) may have been stored: before that invoice goes
// again the screen must ask the server whether it exists.

#include <QSet>
#include <QString>
#include <optional>

class InvoiceLedger {
 public:
  // A configuration load brought this number (none: the server numbers the invoice itself).
  void numberLoaded(const std::optional<QString>& number);

  // The invoice went out and the server stored it.
  void saved(const QString& number);
  // The invoice went out and no answer came: it may be stored.
  void outcomeUnknown(const QString& number);
  // The server was asked: `found` says whether it holds the invoice.
  void outcomeChecked(bool found);
  std::optional<QString> unknownNumber() const { return m_unknown; }
  // The user goes on editing an invoice the server was asked about and did not hold: its number
  // is never taken for the edited one without a question, since the first request may still
  // arrive. Without a number the outcome stays unknown, so the next save asks.
  void retire();
  bool isRetired(const QString& number) const;

  // Why a save must not go now, or none.
  std::optional<QString> blocker(const QString& number) const;
  // A save went and no configuration load has brought a number since.
  bool awaitingFresh() const { return m_awaitingFresh; }
  // The numbers this screen stored or retired: never sent again under them.
  QSet<QString> spent() const { return m_sent + m_retired; }

 private:
  QSet<QString> m_sent;
  QSet<QString> m_retired;
  std::optional<QString> m_unknown;
  bool m_awaitingFresh = false;
};

// The text shown while a used number is the only one there is.
inline QString staleInvoiceNumberText() { return QStringLiteral("لم يتم تحميل رقم فاتورة جديد بعد، اضغط تحديث ثم أعد الحفظ"); }
