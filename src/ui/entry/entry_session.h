#pragma once
// What every invoice entry (counter sale, order, purchase, instalment) does around a save, in
// one place: one request per press, the cart and fields held while it is out, the numbers
// already used, the question before the shell throws away a screen that holds unsaved work, and
// a save whose answer never came: the invoice stays held as it went (a note over the screen says
// so) until the server is asked for its number (found: saved; not found: send again after a
// question, or go on editing as a new invoice). An entry the server numbers itself is looked for
// by a search of its own values among the rows new since a read of the list just before it went
// (InvoicePost::lookup); with nothing to search by, it is sent again only after the question.
// What the screen holds is told to the leave check (ui/leave_guard) before any way out throws
// it away.
//
// An entry screen owns one EntrySession as a direct child; the shell finds it there.

#include "core/api_client.h"
#include "core/entry/invoice_ledger.h"
#include "core/json.h"
#include "core/sale_products.h"
#include "ui/leave_guard.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace kit {
struct ListedIds;
}
class QPushButton;
class QWidget;

// One invoice to post.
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
  // The question before a held one the lookup did not find goes again, and the notice when the
  // lookup failed; empty: they speak of an invoice (an order speaks of the order).
  QString notFoundQuestion;
  QString checkFailedText;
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
};

class EntrySession final : public QObject {
  Q_OBJECT
 public:
  explicit EntrySession(QWidget* screen);
  // `unsavedWork` and `onSaving` as below; the screen is put right to left and named `name`.
  EntrySession(QWidget* screen, const QString& name, std::function<bool()> unsavedWork = {},
               const std::function<void(bool)>& onSaving = {});

  // A request is out.
  bool saving() const { return m_saving; }
  // A save went unanswered and its outcome is not known yet: the cart, its fields and its number
  // stay as they went.
  bool outcomeUnknown() const { return m_held.has_value(); }
  // The cart and fields may not change (a request out, or an unknown outcome).
  bool held() const { return m_saving || m_held.has_value(); }
  // Starts a save; false when one is out already (a second press does nothing) or, after its
  // notice, when `blocker` says why the invoice cannot go. A held invoice has no blocker: the
  // press checks it.
  bool begin(const std::optional<QString>& blocker = std::nullopt);
  // The answer is handled: a waiting tab switch goes on, and the cart and fields are free again
  // unless the outcome is unknown.
  void end();
  // Lets the user change a held invoice once the server said it does not hold it (or, for an
  // entry without a number, at once): it goes later as a new invoice, never under its number
  // without a question.
  void goOnEditing();
  // Whether "متابعة التعديل" is offered now.
  bool mayGoOnEditing() const;

  InvoiceLedger& ledger() { return m_ledger; }
  const InvoiceLedger& ledger() const { return m_ledger; }

  // Whether the entry holds work a discard would lose (a non-empty cart, typed entries).
  std::function<bool()> unsavedWork;
  // The question before a way out throws the entry's work away ("تجاهل الفاتورة الحالية؟" unless
  // set: an order asks about the order).
  void setDiscardQuestion(const QString& question);
  // What leaving would lose: the save that is out, the user's work or a save whose answer never
  // came, else nothing. The leave check asks the discard question for work.
  Held leaveState() const;

  // Sends the invoice; refuses a number already stored while no fresh one has loaded, and sends
  // under the next free number one that an earlier invoice whose outcome is unknown still holds.
  // While an earlier save is held, `invoice` is not looked at: the held one is looked up by its
  // number, lines and total (Found with its list row), and goes again only after the question.
  // Shows its own notices for Stopped; the other outcomes are the screen's to show.
  QCoro::Task<InvoicePostResult> save(InvoicePost invoice);
  // The notice of a save that failed: the refusal's message (else `refusedText`), or the text
  // `errorText` makes of the error.
  void showFailure(const InvoicePostResult& r, const QString& refusedText,
                   const std::function<QString(const ApiError&)>& errorText) const;

 Q_SIGNALS:
  // `held` as above; sent whenever the save or the unknown outcome changes.
  void savingChanged(bool held);
  // The note's check (or send again): the screen runs its save, which reaches save().
  void checkRequested();
  // The number on screen is held by an earlier invoice: this one goes under `number`, which the
  // screen shows from now on (the loaded number again when, after a question, nothing went).
  void numberTaken(const QString& number);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QCoro::Task<std::optional<bool>> storedAlready(const InvoicePost& invoice);
  // `asked`: the user was asked already, after a look that did not find the held invoice.
  QCoro::Task<InvoicePostResult> send(InvoicePost invoice, bool asked = false);
  QCoro::Task<InvoicePostResult> postHeld();
  void changed();
  void redrawNote();
  void guardLeaving();
  QPointer<QWidget> m_screen;
  QPointer<LeaveGuard> m_guard;
  InvoiceLedger m_ledger;
  std::shared_ptr<Json> m_lastFound = std::make_shared<Json>();
  std::shared_ptr<Json> m_lastRecord = std::make_shared<Json>();  // the found one as read alone
  bool m_saving = false;
  std::optional<InvoicePost> m_held;  // the invoice whose outcome is unknown, as it went
  std::shared_ptr<kit::ListedIds> m_heldBefore;  // the read before it went (an invoice without a number)
  QString m_heldKey;                           // what the write road remembers it by
  std::optional<ApiRequest> m_heldRequest;     // the held invoice's request, as it went
  std::shared_ptr<Json> m_heldFound;           // where its own proof leaves the row it finds
  std::shared_ptr<Json> m_heldRecord;          // and the invoice as it read it alone
  bool m_lookedUp = false;            // the server was asked and did not hold it
  QPointer<QWidget> m_note;
  QPointer<QPushButton> m_noteCheck;
  QPointer<QPushButton> m_noteGoOn;
};

// Loading an entry's configuration (its lists, products and invoice number).
struct EntryConfigLoad {
  QString path;
  ProductReading reading;
  QString refused;         // the notice for an answer without success
  QString unreadable;      // the notice for a successful answer `apply` cannot read
  QString offline;         // the notice when no answer came
  bool refusalMessage = false;  // a refusal shows the answer's own message when it has one
  std::function<void(bool)> loading;            // on before the request, off after it
  std::function<bool(ProductAnswer&)> apply;    // takes a successful answer; false: unreadable
};
QCoro::Task<> loadEntryConfig(QWidget* screen, EntryConfigLoad load);

// The entry session of a screen, or nullptr for a screen that is no entry.
EntrySession* entrySessionOf(QWidget* screen);

