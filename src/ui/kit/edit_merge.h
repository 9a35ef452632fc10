#pragma once
// An edit sends the user's changes over what the server holds just before it goes. Every value is
// judged as the form writes it: the form turns a record into the write it would send had it shown
// that record (what its inputs make of a null, a missing key, a choice it offers two of), so the
// record it loaded and the record read just before the save are both writes, and each value of the
// write the user made is decided by them:
// - a value the user left as shown carries what the form makes of the server's value now (an
//   earlier write that landed meanwhile, a switch, another till's change stay as the server has
//   them; a value the server did not change goes as the form shows it), and a null the form shows
//   as empty stays null: an untouched empty field never turns the server's null into "";
// - a value the user changed carries the user's;
// - a value that both the user and the server changed since, to different values, is a conflict:
//   the form shows it beside the server's value and nothing goes until the user picks. The server
//   changed a value only when the form would show it now otherwise than it did when it loaded.
// A write whose every value the form makes of the server's record already goes nowhere: it is
// saved.
//
// Values are compared as what they are (ValueKind): a text as trimmed text (a code "007" is not
// 7), an amount to the cent, an optional value sent empty as the server's empty (null, "", 0), a
// flag as a flag (true, 1 and "1" are on), a list in any order. A value declared nowhere is what
// the write sends it as: a JSON number is an amount, anything else text.

#include "core/api_client.h"
#include "core/json.h"
#include "ui/kit/write_road.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace kit {

// What a value a write sends is, which decides how a read of the record shows it back.
enum class ValueKind {
  Text,    // trimmed text; digits too (a phone number "0501234567" is not "501234567")
  Amount,  // a number to the cent; sent empty, it is what the server stores for empty (null, "", 0)
  Secret,  // a password: no read gives it back
};

// How a record gives back what a write sends, by the write's keys.
struct ValueReads {
  using FieldRead = std::function<std::optional<Json>(const Json& record)>;
  // By key; a key without one is read at the same key, a bracketed key as a path
  // ("stocks[0][price]"), a key ending in "[]" as the list of its parts.
  QHash<QString, FieldRead> readers;
  QHash<QString, ValueKind> kinds;
  // The value of `key` in `record`; nullopt when the record does not show it.
  std::optional<Json> read(const Json& record, const QString& key) const;
  // What the value `sent` under `key` is: declared, else what it is sent as (none: read as sent).
  std::optional<ValueKind> kind(const QString& key) const;
};

// A record path ("address.city", "racks[].id") as a reader.
ValueReads::FieldRead readAt(const QString& recordPath);

// One value a write sends: a JSON body's key, a form's text part (a key ending in "[]" or sent
// more than once as a list of texts), a file (which no read gives back). Keys that only steer the
// server (`_method`) are left out.
struct SentValue {
  std::string key;
  Json value;
  bool file = false;
};
QList<SentValue> sentValues(const ApiRequest& request);

// Whether `held`, as a record gives it back, is `sent`: Landed or NotYet; Unread when an object
// sent is held without some of its keys. `kind` as ValueReads::kind gives it.
Seen sameValue(const Json& held, const Json& sent, std::optional<ValueKind> kind);
// The text of a value for comparing and for showing: trimmed; null is empty; an amount object's
// `raw`.
QString valueText(const Json& value);
// Whether a value is empty as a write sends one left empty (null, "", an empty text).
bool emptySent(const Json& value);

// ----- values as a server may store what was sent
//
// A server may store a text otherwise than it was sent (trimmed, inner spaces collapsed, letter
// case, Arabic-Indic or Latin digits, a phone in its own format) and an amount rounded its own way.
// What proves a write read back, or rules a row out, compares so.

// Whether `held` is `sent` as a server may store it: Landed or NotYet (Unread as sameValue says).
// Amounts within half a cent, texts as loose::text (core/loose_text.h) reads them, anything else
// as sameValue.
Seen sameLoosely(const Json& held, const Json& sent, std::optional<ValueKind> kind);

// A value both the user and the server changed since the form showed it.
struct Conflict {
  QString key;
  Json server;  // as the form writes the server's value
  Json mine;    // as the write sends it
};

struct Merged {
  ApiRequest request;         // the write as it goes: the user's changes over the server's values
  QList<Conflict> conflicts;  // nothing goes while any is left
  bool held = false;          // the server holds every value it carries: nothing to send
  // A list whose rows the write carries by position (see mergeEdit) and which the server holds
  // other rows of now, while the user changed one: nothing may go.
  QString rowsMoved;
};

// The writes an edit is judged by, each as the form writes it.
struct EditWrites {
  ApiRequest mine;   // the user's values now
  ApiRequest shown;  // the form's inputs as its record loaded them: a value still the same is untouched
  // The record the form loaded, as the form writes it; unset: `shown`.
  std::optional<ApiRequest> loaded;
  // The record read just before the save, as the form writes it. A value it leaves out is one the
  // record does not show: it goes as the user has it.
  ApiRequest server;
  // That record as the server holds it (read through the value reads): a value the user left that
  // the server holds as null goes as null where the form writes it empty. Unset: as the form writes it.
  std::optional<Json> record;
};

// Builds the write the user made over what the form makes of the server's record now. `adopted`:
// keys whose value the user chose to take from the server (a conflict picked so). `rowLists`: lists
// whose rows the write carries by position, each with its id ("stocks" for "stocks[0][id]",
// "stocks[0][price]", ...): over rows that are no longer those the form loaded (another till added,
// removed or reordered one) a write that changed none of them carries the server's rows whole, and
// one that changed one goes nowhere (Merged::rowsMoved): one row's values would land on another.
Merged mergeEdit(const EditWrites& writes, const ValueReads& reads, const QSet<QString>& adopted = {},
                 const QStringList& rowLists = {});

// What a record read now shows of an edit, value by value beside the record as it stood just before
// the edit went. It landed when every value it changed reads as sent (as a server may keep it); it
// did not only when every one reads as it was; anything else cannot tell: a value that reads as
// neither (the server's own form of it, another till's), one the record does not show. A value the
// edit emptied that reads filled (a slug the server made) fits a landing another value shows, and
// tells nothing alone.
struct EditEvidence {
  bool landed = false;     // a changed value reads as sent
  bool notLanded = false;  // one reads as it was
  bool cannotTell = false;
  bool filled = false;
  bool unshown = false;    // a value no read shows (a password, a picture without its address)
  // One value: `held` as the record shows it now (nullopt: not shown), `before` as it stood (unset:
  // not known).
  void add(const std::optional<Json>& held, const Json& sent, const std::optional<Json>& before, std::optional<ValueKind> kind);
  // Every value of `sent` (files and `secret` keys aside) through `reads`, beside `before`.
  void addAll(const Json& record, const ApiRequest& sent, const std::optional<ApiRequest>& before, const ValueReads& reads);
  Seen verdict() const;
};

// `conflicts` without those whose server value one of `own` set: the user's own earlier writes of
// the record, found landed (kit::ownLandings), are no other till's change to ask about. Nor is a
// value that the user's own write no read could confirm (kit::ownUnconfirmed) may have set: the
// one it sent, as the server may keep it, or one the server filled where it sent none.
void dropOwnLandings(QList<Conflict>& conflicts, const QList<ApiRequest>& own, const ValueReads& reads,
                     const QList<ApiRequest>& unconfirmed = {});

// `shown` with each value `record` gives back (through `reads`) written as `shown` writes it: what
// a form whose inputs show a record's values as they are makes of that record. A value the record
// does not show, or shows as nothing such an input could (a list with a member that is no id), a
// password and a file are left out.
ApiRequest writtenAsRead(const ApiRequest& shown, const Json& record, const ValueReads& reads);

// `request` with the value of `key` replaced by `value` (a form's parts of that name replaced in
// place).
ApiRequest withValue(const ApiRequest& request, const QString& key, const Json& value);
// `request` without the value of `key` (a form's parts of that name, files included).
ApiRequest withoutValue(const ApiRequest& request, const QString& key);
// `value`, as a record gives it back, written as `like` (a value of the write) is written: a flag
// as the write writes flags, a number as it writes numbers, a text as text.
Json sentLike(const Json& value, const Json& like);

// The conflicts of a save, each beside the server's value, with the user's two choices. Hidden
// while it holds none.
class ConflictNote final : public QFrame {
  Q_OBJECT
 public:
  explicit ConflictNote(QWidget* parent = nullptr);
  struct Row {
    QString key;
    QString field;   // the field's caption, as the form shows it
    QString server;  // the server's value, as the field would show it
    QString mine;
  };
  void show(const QList<Row>& rows);
  void clear();
  bool open() const { return m_open > 0; }

 Q_SIGNALS:
  // The user picked for `key`: the server's value, or the user's own.
  void picked(const QString& key, bool server);

 private:
  QVBoxLayout* m_rows = nullptr;
  int m_open = 0;
};

namespace conflicts {
inline QString heading() {
  return QStringLiteral("تغيّرت هذه القيم على الخادم منذ فتح النموذج، وغيّرتها أنت أيضاً. اختر لكل منها ثم احفظ:");
}
inline QString serverChoice() { return QStringLiteral("قيمة الخادم"); }
inline QString mineChoice() { return QStringLiteral("قيمتي"); }
// Under the field itself.
inline QString onServerNow(const QString& value) { return QStringLiteral("على الخادم الآن: «%1»").arg(value); }
inline QString emptyValue() { return QStringLiteral("(فارغ)"); }
// The save found the server holding every value it would send.
inline QString heldAlready() { return QStringLiteral("القيم محفوظة على الخادم كما هي، فلم يُرسل شيء"); }
}  // namespace conflicts

}  // namespace kit
