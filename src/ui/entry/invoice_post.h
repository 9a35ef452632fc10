#pragma once
// One invoice an entry posts, as the kit describes it for each kind of entry (so no two screens
// can differ on how an invoice is proven, numbered or reported), and what came of posting it.

#include "core/api_client.h"
#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct InvoicePostResult;

// An invoice number as it goes and as it is looked for: without surrounding white space, and
// empty (none) for the "-" an entry shows while it has none.
QString invoiceNumberOf(const std::optional<QString>& shown);

// One invoice to post. The four entries build it through the named constructors below; the fields
// say what each one holds.
struct InvoicePost {
  QString path;      // POST
  Json body;
  QString number;    // the invoice number in the body; empty when the server numbers it
  // The list whose `search` finds a stored invoice by its number ("/v1/store/pos/sales"); empty
  // when the entry has no number to look for.
  QString listPath;
  // The keys that differ between two entries of the same invoice (its number, its date): without
  // them a body names what the user meant, so that a new entry of a cart whose save went
  // unanswered is asked about before it goes.
  QStringList varying{QStringLiteral("invoiceNumber"), QStringLiteral("saleDate"), QStringLiteral("purchaseDate")};
  // A stored invoice is this one only when its number, its lines and its total are: its lines are
  // read from <detailsPath>/<id> (by default the list's path), each with `qty` and, under
  // `linePriceKey`, the price sent as the line's `price`; its row's `totalAmount` is `total`.
  QString detailsPath;
  QString linePriceKey = QStringLiteral("price");
  std::optional<double> total;
  // Where a stored one's row and record carry its total.
  QString totalKey = QStringLiteral("totalAmount");
  // An entry the server numbers itself is found by a search of `listPath` by its own values (the
  // customer's phone): the list is read so just before it goes, and only a row absent from that
  // read whose party, lines and total match is it. Empty: nothing can find it.
  QueryItems lookup;
  // Whether a listed row or the record read alone is of this invoice's party (nullopt: it does
  // not show it); unset, any party is.
  std::function<std::optional<bool>(const Json& rowOrRecord)> sameParty;
  // What a stored one is, in the user's words, from its row (by default its number and date).
  std::function<QString(const Json& row)> describe;
  // The notice when the lookup of a held one failed; empty: it speaks of an invoice (an order speaks
  // of the order).
  QString checkFailedText;
  // What the note over the entry says once a read of the app's own found a held one stored; empty:
  // it speaks of an invoice.
  QString landedText;
  // The notice of a refusal whose answer carries no message, and of a failed request.
  QString refusedText;
  std::function<QString(const ApiError&)> errorText;
  // Where a success answer names the new invoice's id ("sale_id"; empty: it does not), and
  // whether it carries that and its figures at its top rather than under `data`.
  QString answerIdKey;
  bool answerAtTop = false;
  // The notice of a stored one whose screen goes before its result can show (by default it names
  // the invoice's number).
  std::function<QString(const InvoicePostResult&)> savedNotice;

  // A counter sale, posted to and found in the sales by its number.
  static InvoicePost sale(Json body, const std::optional<QString>& number, double total);
  // A purchase invoice; its stored lines give the price paid as their `purchase_price`.
  static InvoicePost purchase(Json body, const std::optional<QString>& number, double total);
  // An instalment invoice.
  static InvoicePost instalment(Json body, const std::optional<QString>& number, double total);
  // A store order: it carries no number of its own, so it is found in the store's orders by a
  // search by its customer's phone (else name), among those new since a read just before it went,
  // by its customer, lines and total. `customers` is the list the order's customer was picked from.
  static InvoicePost order(Json body, double total, const QList<LookupItem>& customers, std::optional<qint64> customerId);
};

struct InvoicePostResult {
  enum class Outcome {
    Saved,     // the server answered with success
    Found,     // an earlier unanswered save turned out stored: `found` is its list row
    Refused,   // the server answered without success: `answer` holds it
    Failed,    // the server answered with an error status: `answer`
    Unknown,   // no answer came (time-out, connection lost): `answer` holds the error; held
    Stopped,   // nothing sent: the session said why (a used number, a failed check, the user)
  };
  Outcome outcome = Outcome::Stopped;
  std::optional<ApiResult> answer;
  Json found;
  // Found: the invoice as its proof read it alone (its lines and parties), null when its list row
  // alone proved it.
  Json record;
  // The number the invoice went under: the one loaded, or the next free one when that one is
  // held by an earlier invoice whose outcome is unknown.
  QString number;
  bool ok() const { return outcome == Outcome::Saved || outcome == Outcome::Found; }
  // The result of posting `invoice`, read as that invoice is, under the number it goes with;
  // nothing sent yet.
  static InvoicePostResult of(const InvoicePost& invoice);

  // What a stored invoice says of itself: from the answer that saved it (its id under the
  // invoice's own key, `total`, `due`), or from the list row that found it (`id`, its total key,
  // `dueAmount`; what the row leaves out, from the invoice as read alone). Null when it says
  // nothing of it, or nothing was stored.
  enum class Figure { Id, Total, Due };
  const Json& figure(Figure f) const;
  std::optional<qint64> id() const { return lenient::idOrNone(figure(Figure::Id)); }
  // The notice of a stored invoice whose screen goes before its result can show.
  QString savedNotice() const;

  // How this invoice's answer and row are read (the session copies them from the post).
  QString answerIdKey;
  bool answerAtTop = false;
  QString foundTotalKey = QStringLiteral("totalAmount");
  std::function<QString(const InvoicePostResult&)> savedText;
};
