#pragma once
// Which invoice numbers an entry screen has used, and whether the outcome of its last save is
// unknown. A number that went out successfully is never sent again: the next invoice takes the next
// number a read shows free (the server may hand the same number out again). A save whose answer
// never came (a time-out or a connection lost after sending) may have been stored: before that
// invoice goes again the screen must ask the server whether it exists.

#include <QSet>
#include <QString>
#include <optional>

class InvoiceLedger {
 public:
  // The invoice went out and the server stored it.
  void saved(const QString& number);
  // The invoice went out and no answer came: it may be stored.
  void outcomeUnknown(const QString& number);
  // The server was asked: `found` says whether it holds the invoice (not found: its number is free
  // again).
  void outcomeChecked(bool found);
  std::optional<QString> unknownNumber() const { return m_unknown; }
  // The user goes on editing an invoice whose outcome a read could not settle: its number is never
  // taken for the edited one, since the first request may be stored. Without a number the outcome
  // stays unknown, so the next save asks.
  void retire();
  bool isRetired(const QString& number) const;

  // Whether `number` was stored or retired from here: it never goes again.
  bool taken(const QString& number) const;
  // The numbers this screen stored or retired.
  QSet<QString> spent() const { return m_sent + m_retired; }

 private:
  QSet<QString> m_sent;
  QSet<QString> m_retired;
  std::optional<QString> m_unknown;
};
