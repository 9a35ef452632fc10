#pragma once
// What every invoice entry (counter sale, order, purchase, instalment) does around a save, in
// one place: one request per press, the cart and fields held while it is out, the numbers
// already used, the question before the shell throws away a screen that holds unsaved work, and
// a save whose answer never came: the invoice stays held as it went (a note over the screen says
// so) until the server is asked for its number (found: saved; not found: send again after a
// question, or go on editing as a new invoice), among the invoices of that number new since a read
// of them just before it went, when that read went through (the server may hand a number out
// twice). An entry the server numbers itself is looked for
// by a search of its own values among the rows new since a read of the list just before it went
// (InvoicePost::lookup); when that read failed, among its newest rows, where one alike may be it or
// an earlier one, and the question names it; with nothing to search by, it is sent again only after
// the question.
// What the screen holds is told to the leave check (ui/leave_guard) before any way out throws
// it away.
//
// An entry screen owns one EntrySession as a direct child; the shell finds it there.

#include "core/api_client.h"
#include "core/entry/invoice_ledger.h"
#include "core/json.h"
#include "core/sale_products.h"
#include "ui/entry/invoice_post.h"
#include "ui/kit/held_write.h"
#include "ui/leave_guard.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace kit {
struct ListedIds;
}
class QLabel;
class QPushButton;
class QWidget;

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
  // A save that stored nothing ends here with its notice (the refusal's message, else the
  // invoice's refused text; the text its errorText makes of a failure). A stored one stays begun:
  // the screen shows its result and ends it (end() or endStored()).
  QCoro::Task<InvoicePostResult> save(InvoicePost invoice);
  // Ends the save of a stored invoice. false when the screen is going (a way out waits on this
  // save, or it is no longer shown): its result went in a notice, and no dialog may open.
  bool endStored(const InvoicePostResult& r);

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
  // What a look for the held invoice found: nothing it could read, the invoice stored, not stored
  // (a read past its bound did not show it), past its bound with nothing that can show it, or
  // not yet (it may still arrive).
  enum class Lookup { Failed, Stored, NotStored, Unshown, MayArrive };
  QCoro::Task<Lookup> storedAlready(const InvoicePost& invoice);
  void heldTold(const kit::HeldWrite::Told& told);
  // `resend`: the held invoice goes again as it went.
  QCoro::Task<InvoicePostResult> send(InvoicePost invoice, bool resend = false);
  QCoro::Task<InvoicePostResult> post(InvoicePost invoice);
  QCoro::Task<InvoicePostResult> postHeld();
  void showFailure(const InvoicePost& invoice, const InvoicePostResult& r) const;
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
  kit::HeldWrite* m_heldWrite = nullptr;       // what reads told of it
  std::shared_ptr<Json> m_heldFound;           // where its own proof leaves the row it finds
  std::shared_ptr<Json> m_heldRecord;          // and the invoice as it read it alone
  bool m_lookedUp = false;            // a read decided it was not stored (or can no longer arrive)
  bool m_unconfirmed = false;         // and that read could not tell whether it is stored
  QString m_noteText;                 // what the note says of it (empty: that no answer came)
  QPointer<QLabel> m_noteLabel;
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

