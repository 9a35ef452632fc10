#include "ui/entry/entry_session.h"
#include "core/loose_text.h"

#include "ui/kit/edit_merge.h"
#include "ui/kit/held_write.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/proof_reads.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/result_relay.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QEvent>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// What proves a stored invoice is the one sent: its number (or, without one, a row new since the
// read before it went, of its party), its lines and its total.
struct InvoiceProof {
  QString listPath;
  QString detailsPath;
  QString number;
  QString priceKey;
  QString totalKey;
  Json lines;  // the `items` sent
  std::optional<double> total;
  QueryItems lookup;  // how the list is searched for it
  std::function<std::optional<bool>(const Json&)> sameParty;
  std::shared_ptr<const kit::ListedIds> before;  // without a number: what the list held before
};

InvoiceProof proofOf(const InvoicePost& invoice, const QString& number, std::shared_ptr<const kit::ListedIds> before = {}) {
  InvoiceProof p;
  p.listPath = invoice.listPath;
  p.detailsPath = invoice.detailsPath.isEmpty() ? invoice.listPath : invoice.detailsPath;
  p.number = number.trimmed();
  p.priceKey = invoice.linePriceKey;
  p.totalKey = invoice.totalKey;
  p.lines = invoice.body.is_object() ? json::at(invoice.body, "items") : Json();
  p.total = invoice.total;
  p.lookup = p.number.isEmpty() ? invoice.lookup : QueryItems{{QStringLiteral("search"), p.number}};
  p.sameParty = invoice.sameParty;
  p.before = std::move(before);
  return p;
}

// A number or numeric text; nullopt for anything else.
std::optional<double> numberIn(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return numtext::parseUserNumber(json::text(value).trimmed());
  return std::nullopt;
}

// A line as compared: its quantity and price as numbers, in cents.
QString lineKey(const Json& qty, const Json& price) {
  const std::optional<double> q = numberIn(qty);
  const std::optional<double> p = numberIn(price);
  if (!q || !p) return {};
  return QStringLiteral("%1x%2").arg(std::llround(*q * 1000)).arg(std::llround(*p * 100));
}

// Whether a stored invoice's `items` hold the lines sent, in any order.
bool sameLines(const Json& stored, const InvoiceProof& p) {
  if (!stored.is_array() || !p.lines.is_array() || stored.size() != p.lines.size()) return false;
  QStringList a, b;
  for (const Json& line : stored) {
    const Json& qty = json::at(line, "qty").is_null() ? json::at(line, "quantities") : json::at(line, "qty");
    a.append(lineKey(qty, json::at(line, p.priceKey.toStdString().c_str())));
  }
  for (const Json& line : p.lines) b.append(lineKey(json::at(line, "qty"), json::at(line, "price")));
  if (a.contains(QString()) || b.contains(QString())) return false;
  a.sort();
  b.sort();
  return a == b;
}

// Whether a stored total is the one worked out: within half a cent, however the server rounds it.
bool sameTotal(const Json& record, const InvoiceProof& p) {
  if (!p.total) return true;
  const Json& stored = json::at(record, p.totalKey.toStdString().c_str());
  if (stored.is_null()) return false;
  return std::abs(lenient::amountNumber(stored) - *p.total) < 0.0051;
}

// Whether a record's party is the invoice's: nullopt when it does not show it.
std::optional<bool> partyOf(const Json& record, const InvoiceProof& p) {
  if (!p.sameParty) return true;
  return p.sameParty(record);
}

// The number a stored invoice shows, as a server may keep it.
bool sameNumber(const Json& row, const QString& number) {
  return loose::text(json::text(json::at(row, "invoiceNumber"))) == loose::text(number);
}

// A stored invoice (a listed row, or one read alone) as proof of this one. Its number names it (an
// order, which the server numbers, its customer): another is not it. One of that name new since
// the read before it went is it when its lines and total are the ones sent; with other lines or
// total, or a party it does not show, it could be it (the server keeps amounts its own way), and
// so is one the read before held that reads otherwise since. A row that leaves its lines out needs
// its details read. A number proves nothing alone: the server may hold an earlier invoice of that
// number, lines and total.
kit::Seen judgeInvoice(const Json& row, const InvoiceProof& p, bool alone) {
  if (!p.number.isEmpty() && !sameNumber(row, p.number)) return kit::Seen::NotYet;
  const std::optional<bool> party = partyOf(row, p);
  // An order is named by its customer.
  if (p.number.isEmpty() && party == false) return kit::Seen::NotYet;
  if (p.number.isEmpty() || (p.before && p.before->known)) {
    if (!p.before || !p.before->known) return kit::Seen::Unread;
    const std::optional<qint64> id = kit::idOf(row);
    if (!id) return kit::Seen::Unread;
    const std::optional<bool> added = p.before->absent(*id);
    if (added == false) {
      const Json* then = p.before->held(*id);
      // Older than the read, or held then as it is now: another invoice.
      if (!then || *then == row) return kit::Seen::NotYet;
      return kit::Seen::Unread;
    }
  }
  const bool linesShown = json::at(row, "items").is_array();
  if (!linesShown && !alone) return kit::Seen::Unread;
  if (party == true && sameTotal(row, p) && sameLines(json::at(row, "items"), p)) return kit::Seen::Landed;
  return kit::Seen::Unread;
}

kit::Seen judgeRow(const Json& row, const InvoiceProof& p) { return judgeInvoice(row, p, false); }

// Looks the invoice up in its list (by its number, or by its lookup among the rows new since the
// read before it went), then reads a candidate whose row leaves its lines out alone; `found` gets
// the row that proves it and `record` the invoice as read alone (null when its row alone proved
// it), so that what follows need not read it again. NotYet only when every row that could be it
// was read and none is; Unread when a read failed or cannot tell (the memory tells the two apart
// by whether the server answered). Needs no screen: the memory may run it after the entry that sent
// the invoice is gone.
QCoro::Task<kit::Seen> lookUpInvoice(InvoiceProof p, std::shared_ptr<Json> found, std::shared_ptr<Json> record) {
  if (p.lookup.isEmpty() || (p.number.isEmpty() && (!p.before || !p.before->known))) co_return kit::Seen::Unread;
  std::optional<Json> rows;
  if (p.number.isEmpty()) {
    // An order shows among the newest rows of its search, down to those the read before held.
    auto reading = kit::readNewRows(kit::ListQuery{p.listPath, p.lookup, {}}, *p.before);
    const std::optional<kit::NewRows> read = co_await reading;
    if (!read || !read->complete) co_return kit::Seen::Unread;
    rows = read->rows;
  } else {
    auto reading = kit::readSearch(p.listPath, p.lookup);
    rows = co_await reading;
  }
  if (!rows) co_return kit::Seen::Unread;
  bool unread = false;
  for (const Json& row : *rows) {
    const kit::Seen seen = judgeRow(row, p);
    if (seen == kit::Seen::Landed) {
      *found = row;
      if (record) *record = Json();
      co_return kit::Seen::Landed;
    }
    if (seen == kit::Seen::NotYet) continue;
    unread = true;
    // A row that leaves its lines out: its details tell.
    const std::optional<qint64> id = kit::idOf(row);
    if (!id || json::at(row, "items").is_array()) continue;
    auto reading = ApiClient::getClient()->get(p.detailsPath + QLatin1Char('/') + QString::number(*id));
    const ApiResult details = co_await reading;
    const Json& stored = json::at(details.body(), "data");
    if (!details.ok() || !envelope::statusTrue(details.body()) || !stored.is_object()) continue;
    if (judgeInvoice(stored, p, true) != kit::Seen::Landed) continue;
    *found = row;
    if (record) *record = stored;
    co_return kit::Seen::Landed;
  }
  co_return unread ? kit::Seen::Unread : kit::Seen::NotYet;
}

// Whether a stored invoice can be looked up: the entry has a list to search, and a number or a
// lookup of its own values.
bool invoiceLookable(const InvoicePost& invoice) {
  return !invoice.listPath.isEmpty() && (!invoice.number.trimmed().isEmpty() || !invoice.lookup.isEmpty());
}
bool numbered(const InvoicePost& invoice) { return !invoice.number.trimmed().isEmpty(); }



// An invoice found stored, in the user's words: its number and when it was made.
QString describeInvoice(const Json& row) {
  QString text = QStringLiteral("الفاتورة ") + json::text(json::at(row, "invoiceNumber")).trimmed();
  for (const char* key : {"saleDate", "purchaseDate", "date"}) {
    const QString day = json::text(json::at(row, key)).trimmed();
    if (!day.isEmpty()) {
      text += QStringLiteral("، بتاريخ ") + day;
      break;
    }
  }
  const QString at = json::text(json::at(row, "created_at")).trimmed();
  if (!at.isEmpty()) text += QStringLiteral("، الساعة ") + at.section(QLatin1Char(' '), 1).left(5);
  return text;
}

QString nextFreeNumber(const QString& number, const QSet<QString>& taken);

// Whether `rows` (a search by `number`) hold an invoice of exactly that number.
bool holdsNumber(const Json& rows, const QString& number) {
  if (!rows.is_array()) return false;
  for (const Json& row : rows)
    if (sameNumber(row, number)) return true;
  return false;
}

// How many numbers the step before an invoice reads at most before it gives up and keeps the cart:
// more stored numbers in a row than any till's run of sales since its number was handed out.
constexpr int kNumberReads = 40;

// Called when the step just before a numbered invoice goes takes another number than the one on
// screen: `from` was taken, `to` goes.
using Renumbered = std::function<void(const QString& from, const QString& to)>;

// What the write road remembers an invoice by: the list it shows in and its values without its
// number and date. A stored row with the invoice's number (or, without one, a row new since the
// read before it went), lines and total is it. `found` gets the row the road's reads find;
// `before`, what the read before an invoice without a number listed. `taken` gives the numbers an
// invoice may not go under without a read (stored from this entry).
kit::Reread invoiceTarget(const InvoicePost& invoice, std::shared_ptr<Json> found, std::shared_ptr<Json> record,
                          std::shared_ptr<kit::ListedIds> before, std::function<QSet<QString>()> taken = {},
                          Renumbered renumbered = {}) {
  Json values = invoice.body;
  if (values.is_object())
    for (const QString& key : invoice.varying) values.erase(key.toStdString());
  const bool lookable = invoiceLookable(invoice);
  // Shared by the reads: the step just before it goes may give it another number.
  auto proof = std::make_shared<InvoiceProof>(proofOf(invoice, invoice.number, before));
  kit::Reread target = kit::Reread::createdJudged(lookable ? invoice.listPath : invoice.path, QString::fromStdString(values.dump()),
                                                  [proof](const Json& row) { return judgeRow(row, *proof); });
  target.describedBy(invoice.describe ? invoice.describe : std::function<QString(const Json&)>(describeInvoice));
  if (!lookable) {
    // Nothing to find it by: past its bound it can no longer arrive, and no read tells more.
    target.anyRow().unshowable();
    return target;
  }
  target.foundIn(found).readBy([proof, found, record] { return lookUpInvoice(*proof, found, record); });
  if (numbered(invoice)) {
    // Just before it goes (after any wait for an earlier invoice of the same cart and any question
    // the user answered) the invoices of its number are read. A number a read shows stored (by
    // this till or another: a server may hand a number out twice) or held by an invoice that may
    // still be stored never goes: the invoice takes the next number a read shows free and says so.
    // A number an earlier invoice proved not stored is free again. Only an invoice absent from
    // that read proves this one.
    target.anyRow().readyBy([path = invoice.listPath, proof, before, taken, renumbered](QPointer<QWidget> sender,
                                                                                     ApiRequest request) -> QCoro::Task<kit::Prepared> {
      QSet<QString> notFree = taken ? taken() : QSet<QString>();
      for (const QString& held : kit::heldValues(path, "invoiceNumber")) notFree.insert(held);
      const QString first = proof->number;
      QString number = first;
      std::optional<Json> rows;
      // Every number that goes was read just before: the numbers are read on one after another
      // until one reads free. A number with no digits at its end has no next one: it goes as the
      // server handed it out, after its read (a row absent from that read proves it).
      bool free = false;
      for (int reads = 0; reads < kNumberReads;) {
        if (notFree.contains(number)) {
          const QString next = nextFreeNumber(number, notFree);
          if (!next.isEmpty()) {
            number = next;
            continue;
          }
        }
        const QueryItems query{{QStringLiteral("search"), number}};
        auto reading = kit::readSearch(path, query);
        rows = co_await reading;
        ++reads;
        if (!rows || !holdsNumber(*rows, number)) {
          free = true;
          break;
        }
        notFree.insert(number);
        const QString next = nextFreeNumber(number, notFree);
        if (next.isEmpty()) {
          free = true;
          break;
        }
        number = next;
        rows.reset();
      }
      if (!sender) co_return kit::Prepared{kit::Ready::Stop};
      if (!free) {
        // Every number read was stored already: nothing goes, and the cart stays.
        showToast(sender, QStringLiteral("لم يُعثر على رقم فاتورة متاح بعد قراءة %1 رقماً؛ لم يُرسل شيء وبقيت السلة كما هي. حاول مرة أخرى").arg(kNumberReads),
                  false);
        co_return kit::Prepared{kit::Ready::Stop};
      }
      // A read that failed shows nothing stored: the number alone proves the invoice then, and the
      // counter goes on selling.
      *before = kit::ListedIds::of(rows);
      if (number == first) co_return kit::Prepared{};
      proof->number = number;
      proof->lookup = QueryItems{{QStringLiteral("search"), number}};
      if (request.json && request.json->is_object()) (*request.json)["invoiceNumber"] = number.toStdString();
      showToast(sender, QStringLiteral("الرقم %1 محجوز لفاتورة سابقة؛ تُحفظ هذه الفاتورة برقم %2").arg(first, number), true);
      if (renumbered) renumbered(first, number);
      co_return kit::Prepared{kit::Ready::Send, std::move(request)};
    });
  } else {
    // The road reads the first page of its search just before the order goes; what it lists is no
    // proof, and only a row absent from it where it would have been listed can be new. A first
    // page whose rows are not the newest first cannot tell: the order is then never "not stored".
    target.listedBy([path = invoice.listPath, query = invoice.lookup, before]() -> QCoro::Task<std::optional<Json>> {
      auto reading = kit::readBefore(kit::ListQuery{path, query, {}});
      const std::optional<kit::ListedIds> listed = co_await reading;
      if (!listed) co_return std::nullopt;
      *before = *listed;
      Json rows = Json::array();
      for (const Json& row : listed->rows) rows.push_back(row);
      co_return rows;
    });
  }
  return target;
}

// The next number after `number` that none of `taken` holds ("INV-00007" -> "INV-00008"), keeping
// its digits' width; empty when it has no digits at its end.
QString nextFreeNumber(const QString& number, const QSet<QString>& taken) {
  int digits = 0;
  while (digits < number.size() && number[number.size() - 1 - digits].isDigit() && number[number.size() - 1 - digits].unicode() < 128)
    ++digits;
  if (digits == 0 || digits > 15) return {};
  const QString prefix = number.left(number.size() - digits);
  qint64 n = number.right(digits).toLongLong();
  for (int tries = 0; tries < 1000; ++tries) {
    const QString next = prefix + QString::number(++n).rightJustified(digits, QLatin1Char('0'));
    if (!taken.contains(next)) return next;
  }
  return {};
}

}  // namespace

EntrySession::EntrySession(QWidget* screen) : QObject(screen), m_screen(screen) {
  setObjectName(QStringLiteral("entry_session"));
  guardLeaving();
}

EntrySession::EntrySession(QWidget* screen, const QString& name, std::function<bool()> unsaved,
                           const std::function<void(bool)>& onSaving)
    : QObject(screen), unsavedWork(std::move(unsaved)), m_screen(screen) {
  setObjectName(QStringLiteral("entry_session"));
  screen->setObjectName(name);
  screen->setLayoutDirection(Qt::RightToLeft);
  if (onSaving) connect(this, &EntrySession::savingChanged, screen, onSaving);
  guardLeaving();
}

void EntrySession::guardLeaving() {
  m_heldWrite = new kit::HeldWrite(this);
  connect(m_heldWrite, &kit::HeldWrite::told, this, [this](const kit::HeldWrite::Told& told) { heldTold(told); });
  m_guard = new LeaveGuard(m_screen, kDiscardInvoiceText, [self = QPointer<EntrySession>(this)] {
    return self ? self->leaveState() : Held::Nothing;
  });
  connect(this, &EntrySession::savingChanged, m_guard, &LeaveGuard::notify);
}

void EntrySession::setDiscardQuestion(const QString& question) {
  if (m_guard) m_guard->setQuestion([question] { return question; });
}

Held EntrySession::leaveState() const {
  if (m_saving) return Held::Saving;
  if (m_held || m_ledger.unknownNumber() || (unsavedWork && unsavedWork())) return Held::Work;
  return Held::Nothing;
}

bool EntrySession::begin(const std::optional<QString>& blocker) {
  if (m_saving) return false;
  if (blocker && !m_held) {
    showToast(m_screen, *blocker, false);
    return false;
  }
  m_saving = true;
  changed();
  return true;
}

void EntrySession::end() {
  if (!m_saving) return;
  m_saving = false;
  changed();
}

void EntrySession::changed() {
  redrawNote();
  Q_EMIT savingChanged(held());
}

bool EntrySession::mayGoOnEditing() const {
  return m_held && !m_saving && (m_lookedUp || !invoiceLookable(*m_held));
}

void EntrySession::goOnEditing() {
  if (!mayGoOnEditing()) return;
  // A number a read proved not stored is free again, and the next invoice may take it. One that
  // could not be confirmed (or was never looked up) may still be stored: it is retired, and without
  // a number the ledger keeps the outcome unknown, so the next save asks.
  if (m_lookedUp && !m_unconfirmed) m_ledger.outcomeChecked(false);
  else m_ledger.retire();
  m_held.reset();
  m_lookedUp = false;
  m_unconfirmed = false;
  m_noteText.clear();
  changed();
}

QCoro::Task<EntrySession::Lookup> EntrySession::storedAlready(const InvoicePost& invoice) {
  QPointer<EntrySession> self(this);
  *m_lastFound = Json();
  *m_lastRecord = Json();
  // The memory reads the held invoice itself, so that every screen marking it learns what it finds;
  // this invoice's own write: another of the same cart held too has a proof of its own.
  if (!m_heldWrite->request() && m_heldRequest) m_heldWrite->hold(m_heldKey, *m_heldRequest, kit::Change::Create);
  auto checking = m_heldWrite->check();
  const kit::HeldWrite::Told told = co_await checking;
  if (!self) co_return Lookup::Failed;
  if (m_heldFound) *m_lastFound = *m_heldFound;
  if (m_heldRecord) *m_lastRecord = *m_heldRecord;
  if (told.verdict == kit::HeldWrite::Verdict::Saved && m_lastFound->is_null()) {
    // Found by another read already (its row is not at hand): looked up here for what follows.
    auto looking = lookUpInvoice(proofOf(invoice, invoice.number, m_heldBefore), m_lastFound, m_lastRecord);
    const kit::Seen seen = co_await looking;
    if (!self) co_return Lookup::Failed;
    if (seen != kit::Seen::Landed) {
      showToast(m_screen, invoice.checkFailedText.isEmpty() ? kit::unknown::checkFailed() : invoice.checkFailedText, false);
      co_return Lookup::Failed;
    }
  }
  switch (told.verdict) {
    case kit::HeldWrite::Verdict::Saved: co_return Lookup::Stored;
    case kit::HeldWrite::Verdict::NotStored: m_unconfirmed = false; co_return Lookup::NotStored;
    case kit::HeldWrite::Verdict::Unconfirmed: m_unconfirmed = true; co_return Lookup::Unshown;
    case kit::HeldWrite::Verdict::CheckFailed:
      showToast(m_screen, invoice.checkFailedText.isEmpty() ? kit::unknown::checkFailed() : invoice.checkFailedText, false);
      co_return Lookup::Failed;
    case kit::HeldWrite::Verdict::MayArrive: break;
  }
  m_noteText = told.note;
  co_return Lookup::MayArrive;
}

void EntrySession::heldTold(const kit::HeldWrite::Told& told) {
  // A read of the memory's own (at the bound, or any screen's) decided the held invoice, or the
  // note counts down to when one can.
  if (!m_held || m_saving) return;
  switch (told.verdict) {
    case kit::HeldWrite::Verdict::Saved:
      m_noteText = m_held->landedText.isEmpty() ? kit::unknown::heldInvoiceLanded() : m_held->landedText;
      break;
    case kit::HeldWrite::Verdict::NotStored:
    case kit::HeldWrite::Verdict::Unconfirmed:
      m_lookedUp = true;
      m_unconfirmed = told.verdict == kit::HeldWrite::Verdict::Unconfirmed;
      m_noteText = told.note;
      break;
    case kit::HeldWrite::Verdict::MayArrive: m_noteText = told.note; break;
    case kit::HeldWrite::Verdict::CheckFailed: return;
  }
  redrawNote();
}

QCoro::Task<InvoicePostResult> EntrySession::postHeld() {
  QPointer<EntrySession> self(this);
  InvoicePostResult result;
  // A copy: the held invoice is what goes, whatever the screen would build now.
  const InvoicePost held = *m_held;
  if (!invoiceLookable(held)) {
    // Nothing can find it: it goes again only after the question.
    auto asking = kit::askResend(m_screen, kit::unknown::resendQuestion());
    const bool again = co_await asking;
    if (!self || !again) co_return result;
    auto sending = send(held, true);
    co_return co_await sending;
  }
  auto checking = storedAlready(held);
  const Lookup stored = co_await checking;
  if (!self || stored == Lookup::Failed) co_return result;
  if (stored == Lookup::Stored) {
    // The cart on screen is the one that went: it was held since. The screen shows it stored
    // now, so the next one of the same values is no question about this one.
    m_ledger.outcomeChecked(true);
    m_held.reset();
    m_lookedUp = false;
    m_noteText.clear();
    if (!m_heldKey.isEmpty()) kit::landingShown(m_heldKey, m_heldRequest);
    InvoicePostResult found = InvoicePostResult::of(held);
    found.outcome = InvoicePostResult::Outcome::Found;
    found.found = *m_lastFound;
    found.record = *m_lastRecord;
    co_return found;
  }
  if (stored == Lookup::MayArrive) {
    // Before its bound nothing can tell: the user is told when a read will (the note counts down).
    showToast(m_screen, m_noteText, false);
    redrawNote();
    co_return result;
  }
  if (!m_lookedUp) {
    // Not stored, and it can no longer arrive: sending it again risks nothing, on the user's press.
    m_lookedUp = true;
    redrawNote();
    co_return result;
  }
  if (stored == Lookup::Unshown) {
    // Not confirmed either way: it may be stored, so it goes again only after the question, naming
    // what a read found that could be it.
    auto asking = kit::askResend(m_screen, m_heldWrite->resendQuestion());
    const bool again = co_await asking;
    if (!self || !again) co_return result;
    m_heldWrite->resendAsked();
  }
  auto sending = send(held, true);
  co_return co_await sending;
}

QCoro::Task<InvoicePostResult> EntrySession::send(InvoicePost invoice, bool resend) {
  QPointer<EntrySession> self(this);
  InvoicePostResult result = InvoicePostResult::of(invoice);
  // Its failure notices, kept apart: an unknown outcome keeps the invoice itself.
  InvoicePost notices;
  notices.refusedText = invoice.refusedText;
  notices.errorText = invoice.errorText;
  // The road holds the screen while the invoice is out; after an answer that never came it looks
  // the invoice up by its number at once. The same cart whose save went unanswered on an earlier
  // entry is the same target: the road looks that one up first (under the number it went with)
  // and asks before this one goes.
  ApiRequest request = kit::request("POST", invoice.path, invoice.body);
  // Each invoice is remembered on its own, with its own proof: an earlier one of the same cart
  // whose outcome is unknown stays remembered (and its number held) whatever this one does. The
  // road reads each earlier one by its own proof before this one goes.
  auto found = std::make_shared<Json>();
  auto record = std::make_shared<Json>();
  auto before = std::make_shared<kit::ListedIds>();
  auto wentAs = std::make_shared<QString>();
  QPointer<EntrySession> session(this);
  kit::Reread lookup = invoiceTarget(
      invoice, found, record, before, [session] { return session ? session->m_ledger.spent() : QSet<QString>(); },
      [session, wentAs](const QString&, const QString& to) {
        *wentAs = to;
        if (session) Q_EMIT session->numberTaken(to);
      });
  lookup.in(m_screen);
  if (resend) lookup.resend();
  const QString targetKey = lookup.key(request);
  ApiRequest sentRequest = request;
  auto sending = kit::send(m_screen, std::move(request), std::move(lookup));
  kit::Sent sent = co_await sending;
  if (!self) co_return result;
  if (!wentAs->isEmpty()) {
    // It went under another number than the one on screen: that one is what went.
    invoice.number = *wentAs;
    if (invoice.body.is_object()) invoice.body["invoiceNumber"] = wentAs->toStdString();
    result = InvoicePostResult::of(invoice);
    sentRequest = kit::request("POST", invoice.path, invoice.body);
  }
  ApiResult r = sent.result;
  m_lookedUp = false;
  m_noteText.clear();
  if (sent.landed) {
    // Found stored by its number, lines and total (this one, or the held one sent again): the
    // cart on screen is the one that went. The held one found by its own proof left its row there.
    if (resend && found->is_null() && m_heldFound && !m_heldFound->is_null()) {
      *found = *m_heldFound;
      if (m_heldRecord) *record = *m_heldRecord;
    }
    m_ledger.outcomeChecked(true);
    m_held.reset();
    result.outcome = InvoicePostResult::Outcome::Found;
    result.found = *found;
    result.record = *record;
    *m_lastFound = *found;
    *m_lastRecord = *record;
    co_return result;
  } else if (sent.skipped) {
    // Nothing went: the user kept it after the question about an earlier save of this cart, or a
    // read before it failed (the road said so).
    result.outcome = InvoicePostResult::Outcome::Stopped;
    co_return result;
  } else if (r.ok()) {
    const bool saved = envelope::statusTrue(r.body());
    if (saved) m_ledger.saved(invoice.number);
    else m_ledger.outcomeChecked(false);
    m_held.reset();
    result.outcome = saved ? InvoicePostResult::Outcome::Saved : InvoicePostResult::Outcome::Refused;
  } else if (r.error().outcomeUnknown()) {
    // The request may have reached the server and been stored (a small body can be out before
    // the client counts it as sent, so a connect time-out is no proof either).
    m_ledger.outcomeUnknown(invoice.number);
    m_held = std::move(invoice);
    m_heldBefore = std::move(before);
    m_heldKey = targetKey;
    m_heldRequest = sentRequest;
    m_heldFound = found;
    m_heldRecord = record;
    m_heldWrite->hold(targetKey, sentRequest, kit::Change::Create);
    result.outcome = InvoicePostResult::Outcome::Unknown;
  } else {
    // Answered: the server did not store it.
    m_ledger.outcomeChecked(false);
    m_held.reset();
    result.outcome = InvoicePostResult::Outcome::Failed;
  }
  result.answer = std::move(r);
  showFailure(notices, result);
  co_return result;
}

QCoro::Task<InvoicePostResult> EntrySession::save(InvoicePost invoice) {
  QPointer<EntrySession> self(this);
  auto posting = post(std::move(invoice));
  InvoicePostResult result = co_await posting;
  if (self && !result.ok()) end();
  co_return result;
}

bool EntrySession::endStored(const InvoicePostResult& r) {
  const bool going = leaveWaiting(m_screen) || !m_screen->isVisible();
  end();
  if (going) showToast(m_screen, r.savedNotice(), true);
  return !going;
}

QCoro::Task<InvoicePostResult> EntrySession::post(InvoicePost invoice) {
  if (m_held) {
    auto resolving = postHeld();
    co_return co_await resolving;
  }
  // The number it goes under is chosen just before it goes, by a read (see invoiceTarget): a number
  // on screen that is stored already never blocks the entry.
  auto sending = send(std::move(invoice));
  co_return co_await sending;
}

void EntrySession::redrawNote() {
  if (!m_screen) return;
  if (!m_held) {
    if (m_note) m_note->hide();
    return;
  }
  if (!m_note) {
    // Over the screen's top edge, so every entry shows it without a place in its own layout.
    auto* note = new QFrame(m_screen);
    note->setObjectName(QStringLiteral("entryUnknownOutcome"));
    note->setLayoutDirection(Qt::RightToLeft);
    note->setAttribute(Qt::WA_StyledBackground, true);
    note->setStyleSheet(QStringLiteral("QFrame#entryUnknownOutcome { background: #FFF7E6; border: 1px solid %1; border-radius: 12px; }")
                            .arg(Palette::css(Palette::warning)));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    QLabel* text = plainLabel(kit::unknown::note());
    text->setObjectName(QStringLiteral("unknownOutcomeNote"));
    text->setWordWrap(true);
    text->setFont(TextStyle::font(13.5, 800));
    row->addWidget(text, 1);
    auto* goOn = new QPushButton(kit::unknown::goOnEditing());
    goOn->setProperty("kind", "outlined");
    goOn->setCursor(Qt::PointingHandCursor);
    connect(goOn, &QPushButton::clicked, this, [this] { goOnEditing(); });
    row->addWidget(goOn);
    auto* check = new QPushButton;
    check->setCursor(Qt::PointingHandCursor);
    connect(check, &QPushButton::clicked, this, [this] {
      if (m_held && !m_saving) Q_EMIT checkRequested();
    });
    row->addWidget(check);
    m_note = note;
    m_noteLabel = text;
    m_noteCheck = check;
    m_noteGoOn = goOn;
    m_screen->installEventFilter(this);
  }
  m_noteText.isEmpty() ? m_noteLabel->setText(kit::unknown::note()) : m_noteLabel->setText(m_noteText);
  m_noteCheck->setText(invoiceLookable(*m_held) && !m_lookedUp ? kit::unknown::check() : kit::unknown::sendAgain());
  m_noteCheck->setEnabled(!m_saving);
  m_noteGoOn->setVisible(m_lookedUp || !invoiceLookable(*m_held));
  m_noteGoOn->setEnabled(!m_saving);
  const int width = std::min(m_screen->width() - 24, 620);
  m_note->setFixedWidth(std::max(width, 200));
  m_note->adjustSize();
  m_note->move((m_screen->width() - m_note->width()) / 2, 12);
  m_note->show();
  m_note->raise();
}

bool EntrySession::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_screen && e->type() == QEvent::Resize && m_note && m_note->isVisible()) redrawNote();
  return QObject::eventFilter(watched, e);
}

void EntrySession::showFailure(const InvoicePost& invoice, const InvoicePostResult& r) const {
  if (r.outcome == InvoicePostResult::Outcome::Refused)
    showToast(m_screen, envelope::messageOr(r.answer->body(), invoice.refusedText), false);
  else if ((r.outcome == InvoicePostResult::Outcome::Failed || r.outcome == InvoicePostResult::Outcome::Unknown) && r.answer && !r.answer->ok() &&
           invoice.errorText)
    showToast(m_screen, invoice.errorText(r.answer->error()), false);
}

QCoro::Task<> loadEntryConfig(QWidget* screen, EntryConfigLoad load) {
  QPointer<QWidget> alive(screen);
  load.loading(true);
  auto fetching = fetchProductAnswer(load.path, load.reading);
  std::optional<ProductAnswer> answer = co_await fetching;
  if (!alive) co_return;
  if (!answer)
    showToast(screen, load.offline, false);
  else if (!envelope::statusTrue(answer->answer))
    showToast(screen, load.refusalMessage ? envelope::messageOr(answer->answer, load.refused) : load.refused, false);
  else if (!load.apply(*answer))
    showToast(screen, load.unreadable, false);
  load.loading(false);
}

EntrySession* entrySessionOf(QWidget* screen) {
  return screen ? screen->findChild<EntrySession*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
