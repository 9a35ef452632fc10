/*
 * Judges from a record whether an edit reached the server, and merges a form's edit with a record
 * that changed meanwhile. sentValues() flattens a request into keyed values, ValueReads finds the
 * same keys in the record, and sameValue() or the looser sameLoosely() compares them. EditEvidence
 * collects such comparisons into one verdict. writtenAsRead() puts a record's values into the
 * shape of a write; mergeEdit() compares writes of that shape and reports a conflict where user
 * and server changed a value differently. ConflictNote shows conflicts as rows and emits the
 * user's choice.
 */
#include "ui/kit/edit_merge.h"
#include "core/loose_text.h"

#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kit {

namespace {

// The segments of a sent key read as a path: "stocks[0][price]" -> stocks, 0, price; "ids[]" -> ids, [].
QStringList keyPath(const QString& key) {
  QStringList out;
  const int open = key.indexOf(QLatin1Char('['));
  // A key without brackets is a single step, and so is a malformed one: "a[0" or "a[0]b" comes
  // back whole and is looked up under that very name.
  if (open < 0) return {key};
  out.append(key.left(open));
  int at = open;
  while (at < key.size() && key[at] == QLatin1Char('[')) {
    const int close = key.indexOf(QLatin1Char(']'), at);
    if (close < 0) return {key};
    const QString inner = key.mid(at + 1, close - at - 1);
    out.append(inner.isEmpty() ? QStringLiteral("[]") : inner);
    at = close + 1;
  }
  return at == key.size() ? out : QStringList{key};
}

// `record` along `path`: nullopt where a key is absent (present and null is a value).
std::optional<Json> along(const Json& record, const QStringList& path, int from = 0) {
  if (from == path.size()) return record;
  const QString& step = path[from];
  // The steps [] and id turn [{"id":3},{"id":5}] into [3,5]. One element without the key makes the
  // whole read nullopt, while an empty list reads as an empty list.
  if (step == QLatin1String("[]")) {
    if (!record.is_array()) return std::nullopt;
    Json out = Json::array();
    for (const Json& element : record) {
      const std::optional<Json> got = along(element, path, from + 1);
      if (!got) return std::nullopt;
      out.push_back(*got);
    }
    return out;
  }
  // In a list the step is a zero-based position; a name, a negative number or a position past the
  // end counts as absent.
  if (record.is_array()) {
    bool ok = false;
    const int index = step.toInt(&ok);
    if (!ok || index < 0 || std::size_t(index) >= record.size()) return std::nullopt;
    return along(json::at(record, std::size_t(index)), path, from + 1);
  }
  if (!record.is_object()) return std::nullopt;
  const std::string key = step.toStdString();
  if (!record.contains(key)) return std::nullopt;
  return along(json::at(record, key.c_str()), path, from + 1);
}

// Booleans, lists and objects are not empty here, not even an empty list or an amount object whose
// `raw` is blank.
bool emptyValue(const Json& v) { return v.is_null() || ((v.is_string() || v.is_number()) && valueText(v).isEmpty()); }

// A value as an amount: a number, numeric text, or an amount object's `raw`.
std::optional<double> amountOf(const Json& v) {
  if (v.is_number()) return lenient::number(v);
  if (v.is_object() && json::has(v, "raw")) return amountOf(json::at(v, "raw"));
  if (v.is_string()) return numtext::parseUserNumber(valueText(v));
  return std::nullopt;
}

// Half a cent still matches: 10.00 and 10.005 are the same, 10.00 and 10.01 are not. The extra
// 0.0001 covers binary fractions, where a difference of 0.005 can come out slightly larger.
bool sameCents(double a, double b) { return std::abs(a - b) < 0.0051; }

// What a value declared nowhere is compared as: what the write sends it as.
ValueKind kindBySent(const Json& sent) { return sent.is_number() ? ValueKind::Amount : ValueKind::Text; }

// Tries flag, then amount, then text; the order matters, as true and "1" would differ as text. The
// answer is Landed or NotYet; Unread comes from sameValue() alone.
Seen sameScalar(const Json& held, const Json& sent, std::optional<ValueKind> kind) {
  if (held.is_array() || (held.is_object() && !json::has(held, "raw"))) return Seen::NotYet;
  // A flag is a flag whatever else the field is said to be: 1 or "1" is on, as true is.
  if (held.is_boolean() || sent.is_boolean()) {
    const Json sentFlag = sent.is_boolean() ? sent : Json(valueText(sent).toStdString());
    const Json heldFlag = held.is_boolean() ? held : Json(valueText(held).toStdString());
    return lenient::flag(heldFlag) == lenient::flag(sentFlag) ? Seen::Landed : Seen::NotYet;
  }
  // A declared kind wins over the type sent: 12.5 held and "12.50" sent are compared as numbers
  // for an Amount, by their written form for Text.
  if (kind.value_or(kindBySent(sent)) == ValueKind::Amount) {
    // Sent empty: what the server stores for an empty optional amount.
    if (emptyValue(sent)) return emptyValue(held) || amountOf(held) == 0.0 ? Seen::Landed : Seen::NotYet;
    const std::optional<double> x = amountOf(held);
    const std::optional<double> y = amountOf(sent);
    if (x && y) return sameCents(*x, *y) ? Seen::Landed : Seen::NotYet;
    // At least one side is no number, so equal texts are the last way to match.
    return valueText(held) == valueText(sent) ? Seen::Landed : Seen::NotYet;
  }
  if (held.is_object()) return Seen::NotYet;
  // An optional text sent empty: some servers store it as 0.
  if (emptyValue(sent) && held.is_number()) return amountOf(held) == 0.0 ? Seen::Landed : Seen::NotYet;
  // Text stays text: "007" sent is not the number 7 held.
  return valueText(held) == valueText(sent) ? Seen::Landed : Seen::NotYet;
}

// Whether a value as the record gives it can be written as `like` (a value of the write) is: a
// number where the write sends a number, a flag where it sends a flag, a list whose every member
// reads so. A value that cannot (a list with a member that is no id) is no value the form could
// have shown: the merge neither carries it nor takes it for a change.
bool readableAs(const Json& value, const Json& like) {
  const Json& v = value.is_object() && json::has(value, "raw") ? json::at(value, "raw") : value;
  if (like.is_array()) {
    if (!v.is_array()) return v.is_null();
    // The first member of `like` is the pattern for the members. With an empty `like` each member
    // is held against itself, which an object without `raw` still fails.
    return std::all_of(v.begin(), v.end(), [&](const Json& member) { return readableAs(member, like.empty() ? member : json::at(like, std::size_t(0))); });
  }
  if (v.is_array() || v.is_object()) return false;
  if (like.is_boolean()) {
    if (v.is_boolean() || v.is_number()) return true;
    const QString text = valueText(v).toLower();
    return text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("1") || text == QLatin1String("true") ||
           text == QLatin1String("false");
  }
  // Null, a flag and blank text also pass where a number is sent; other text has to parse as an
  // amount.
  if (like.is_number()) return v.is_number() || v.is_boolean() || v.is_null() || (v.is_string() && (valueText(v).isEmpty() || amountOf(v)));
  return true;
}

// The pointer leads into `values`, so that list must outlive it and stay unchanged.
const SentValue* valueOf(const QList<SentValue>& values, const std::string& key) {
  for (const SentValue& v : values)
    if (v.key == key && !v.file) return &v;
  return nullptr;
}

}  // namespace

QString valueText(const Json& v) {
  if (v.is_null()) return {};
  if (v.is_object() && json::has(v, "raw")) return valueText(json::at(v, "raw"));
  return json::text(v).trimmed();
}

bool emptySent(const Json& value) {
  return value.is_null() || (value.is_string() && valueText(value).isEmpty());
}

// Loosens the comparison for single texts that sameValue() found different. Lists, flags, amounts
// and emptied fields keep the strict answer.
Seen sameLoosely(const Json& held, const Json& sent, std::optional<ValueKind> kind) {
  const Seen strict = sameValue(held, sent, kind);
  if (strict != Seen::NotYet) return strict;
  if (held.is_array() || sent.is_array() || held.is_boolean() || sent.is_boolean()) return strict;
  if (held.is_object() && !json::has(held, "raw")) return strict;
  if (kind.value_or(kindBySent(sent)) == ValueKind::Amount) return strict;
  if (emptySent(sent)) return strict;
  return loose::text(valueText(held)) == loose::text(valueText(sent)) ? Seen::Landed : Seen::NotYet;
}

// Each call raises at most one flag, and flags stay raised, so the order of the values does not
// matter. With 10 before and 12 sent, a held 12 raises landed, 10 raises notLanded and 11 raises
// cannotTell.
void EditEvidence::add(const std::optional<Json>& held, const Json& sent, const std::optional<Json>& before, std::optional<ValueKind> kind) {
  if (!held) {
    // Tested before the check for an unchanged value, so a field the record lacks blocks the
    // verdict even where the edit left it alone.
    cannotTell = true;
    return;
  }
  // Left as it was: whatever it reads, it says nothing of this edit.
  if (before && sameValue(*before, sent, kind) == Seen::Landed) return;
  const Seen asSent = sameLoosely(*held, sent, kind);
  // Without an earlier value Unread stands in, which matches neither test for Landed below.
  const Seen asBefore = before ? sameLoosely(*held, *before, kind) : Seen::Unread;
  if (asSent == Seen::Unread || (asSent == Seen::Landed && asBefore == Seen::Landed)) {
    // As loosely the one as the other: only the exact text tells.
    const bool exactlySent = sameValue(*held, sent, kind) == Seen::Landed;
    const bool exactlyBefore = before && sameValue(*held, *before, kind) == Seen::Landed;
    if (exactlySent && !exactlyBefore) landed = true;
    else cannotTell = true;
  } else if (asSent == Seen::Landed) {
    landed = true;
  } else if (asBefore == Seen::Landed) {
    notLanded = true;
  } else if (emptySent(sent)) {
    // The field was sent empty but holds something new. This is kept apart from cannotTell because
    // verdict() lets another value's landing outweigh it.
    filled = true;
  } else {
    cannotTell = true;  // a third value
  }
}

void EditEvidence::addAll(const Json& record, const ApiRequest& sent, const std::optional<ApiRequest>& before, const ValueReads& reads) {
  const QList<SentValue> was = before ? sentValues(*before) : QList<SentValue>();
  for (const SentValue& v : sentValues(sent)) {
    const QString key = QString::fromStdString(v.key);
    if (v.file) continue;
    if (reads.kind(key) == ValueKind::Secret) {
      // A secret is not looked up in the record at all; the flag matters in verdict() when no
      // other value landed.
      unshown = true;
      continue;
    }
    // Stays nullopt when the earlier write lacked the key, so add() cannot take the value for an
    // unchanged one.
    std::optional<Json> then;
    for (const SentValue& b : was)
      if (b.key == v.key && !b.file) then = b.value;
    add(reads.read(record, key), v.value, then, reads.kind(key));
  }
}

// Contradictions are settled first: a new price beside a name still old gives Unread, the old name
// alone gives NotYet. With no flag raised, as for an edit that changed nothing, the answer is
// Landed.
Seen EditEvidence::verdict() const {
  if (cannotTell || (landed && notLanded)) return Seen::Unread;
  if (notLanded) return filled ? Seen::Unread : Seen::NotYet;
  // Nothing a read shows can prove it: past its bound it can no longer arrive, and that is all.
  if (!landed && (unshown || filled)) return Seen::Unread;
  return Seen::Landed;
}

// Takes out conflicts that the user's own writes caused: if the form loaded 10, an earlier write
// sent 12 and the server now holds 12, nobody else changed the value.
void dropOwnLandings(QList<Conflict>& conflicts, const QList<ApiRequest>& own, const ValueReads& reads,
                     const QList<ApiRequest>& unconfirmed) {
  // Whether one of `writes` sent the conflict's key a value `set` says gave the server's.
  const auto sentBy = [](const Conflict& c, const QList<ApiRequest>& writes, const auto& set) {
    for (const ApiRequest& write : writes)
      for (const SentValue& v : sentValues(write))
        if (!v.file && QString::fromStdString(v.key) == c.key && set(v.value)) return true;
    return false;
  };
  const auto setBy = [&](const Conflict& c) {
    const std::optional<ValueKind> kind = reads.kind(c.key);
    // Writes in `own` must match by sameValue(). Those in `unconfirmed` match loosely, and an
    // empty value sent by one drops the conflict whatever the server holds.
    return sentBy(c, own, [&](const Json& sent) { return sameValue(c.server, sent, kind) == Seen::Landed; }) ||
           sentBy(c, unconfirmed, [&](const Json& sent) { return emptySent(sent) || sameLoosely(c.server, sent, kind) == Seen::Landed; });
  };
  conflicts.erase(std::remove_if(conflicts.begin(), conflicts.end(), setBy), conflicts.end());
}

// Turns a dotted path into steps for along(): "items[].id" becomes items, [], id. An empty path
// reads the whole record. The lambda holds its own copy of the path, so the reader can outlive
// this call.
ValueReads::FieldRead readAt(const QString& recordPath) {
  QStringList path;
  for (const QString& part : recordPath.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
    if (part.endsWith(QStringLiteral("[]"))) {
      path.append(part.chopped(2));
      path.append(QStringLiteral("[]"));
    } else {
      path.append(part);
    }
  }
  return [path](const Json& record) { return along(record, path); };
}

std::optional<Json> ValueReads::read(const Json& record, const QString& key) const {
  // A reader set for the key wins over the path spelled by the key, so the record may name or nest
  // a value otherwise than the write does.
  if (const auto it = readers.constFind(key); it != readers.cend()) return (*it)(record);
  return along(record, keyPath(key));
}

std::optional<ValueKind> ValueReads::kind(const QString& key) const {
  if (const auto it = kinds.constFind(key); it != kinds.cend()) return *it;
  return std::nullopt;
}

// Takes the top level of a JSON body, so a nested object stays one value. Keys starting with '_'
// are left out of comparing and merging, but the functions below leave them in the request.
QList<SentValue> sentValues(const ApiRequest& request) {
  QList<SentValue> out;
  if (request.json && request.json->is_object()) {
    for (auto it = request.json->begin(); it != request.json->end(); ++it)
      if (it.key().rfind('_', 0) != 0) out.append({it.key(), it.value(), false});
  }
  if (request.form) {
    for (const FormPart& part : request.form->parts()) {
      if (part.name.startsWith(QLatin1Char('_'))) continue;
      const std::string key = part.name.toStdString();
      if (part.isFile()) {
        // A file is listed by name and marked as one; callers test the mark to keep it out of
        // value comparisons.
        out.append({key, Json(part.fileName.toStdString()), true});
        continue;
      }
      auto same = std::find_if(out.begin(), out.end(), [&](const SentValue& v) { return v.key == key && !v.file; });
      const Json text(part.value.toStdString());
      if (same == out.end()) {
        // "ids[]" is a list from its first part on, so one id still compares with the record's
        // list. ids[]=3 and ids[]=5 gather into ["3","5"]; a plain name becomes a list at its
        // second part.
        out.append({key, part.name.endsWith(QStringLiteral("[]")) ? Json::array({text}) : text, false});
      } else if (same->value.is_array()) {
        same->value.push_back(text);
      } else {
        same->value = Json::array({same->value, text});
      }
    }
  }
  return out;
}

// The shape of what was sent decides: list, object or single value. Lists match in any order, but
// duplicates count: [3,5] equals [5,3], while [3,3,5] differs from [3,5,5].
Seen sameValue(const Json& held, const Json& sent, std::optional<ValueKind> kind) {
  if (sent.is_array()) {
    if (!held.is_array()) return emptyValue(held) && sent.empty() ? Seen::Landed : Seen::NotYet;
    if (held.size() != sent.size()) return Seen::NotYet;
    const auto allNumbers = [](const Json& list) {
      return !list.empty() && std::all_of(list.begin(), list.end(), [](const Json& v) { return v.is_number(); });
    };
    // Without a declared kind, one list made of numbers is enough: [3,5] held and ["5","3"] sent
    // by a form are compared as amounts and match.
    const bool amounts = kind ? *kind == ValueKind::Amount : allNumbers(held) || allNumbers(sent);
    if (amounts) {
      std::vector<double> x, y;
      // A member that is no amount ends the comparison, so both vectors have the same length when
      // they are walked by index below.
      for (const Json& v : held) if (auto n = amountOf(v)) x.push_back(*n); else return Seen::NotYet;
      for (const Json& v : sent) if (auto n = amountOf(v)) y.push_back(*n); else return Seen::NotYet;
      std::sort(x.begin(), x.end());
      std::sort(y.begin(), y.end());
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!sameCents(x[i], y[i])) return Seen::NotYet;
      return Seen::Landed;
    }
    QStringList a, b;
    for (const Json& v : held) a.append(valueText(v));
    for (const Json& v : sent) b.append(valueText(v));
    a.sort();
    b.sort();
    return a == b ? Seen::Landed : Seen::NotYet;
  }
  if (sent.is_object()) {
    if (!held.is_object()) return Seen::NotYet;
    Seen worst = Seen::Landed;
    for (auto it = sent.begin(); it != sent.end(); ++it) {
      if (!held.contains(it.key())) {
        // The loop goes on after a missing key, because a later member that plainly differs still
        // makes the answer NotYet. Keys the record has beyond those sent are ignored.
        worst = Seen::Unread;
        continue;
      }
      const Seen one = sameValue(json::at(held, it.key().c_str()), it.value(), std::nullopt);
      if (one == Seen::NotYet) return Seen::NotYet;
      if (one == Seen::Unread) worst = Seen::Unread;
    }
    return worst;
  }
  return sameScalar(held, sent, kind);
}

// Rewrites a record's value in the type of `like` so it can take that value's place in a write.
// What cannot be converted comes back as it is, which is why writtenAsRead() asks readableAs()
// first.
Json sentLike(const Json& value, const Json& like) {
  const Json v = value.is_object() && json::has(value, "raw") ? json::at(value, "raw") : value;
  if (like.is_boolean()) return Json(lenient::flag(v));
  if (like.is_number_integer()) {
    if (v.is_boolean()) return Json(lenient::flag(v) ? 1 : 0);
    if (v.is_number_integer()) return v;
    // A whole amount becomes an integer, so "12.00" gives 12, while 12.5 stays 12.5 and is not
    // cut.
    if (const std::optional<double> n = amountOf(v)) return std::floor(*n) == *n ? Json(qint64(*n)) : Json(*n);
    return v;
  }
  if (like.is_number_float()) {
    if (v.is_boolean()) return Json(lenient::flag(v) ? 1.0 : 0.0);
    if (const std::optional<double> n = amountOf(v)) return Json(*n);
    return v;
  }
  if (like.is_string()) {
    if (v.is_null()) return Json("");
    if (v.is_boolean()) return Json(lenient::flag(v) ? "1" : "0");
    if (v.is_number()) {
      // Numbers as the write writes them: with a decimal point where its own have one.
      const bool decimal = v.is_number_float() || json::text(like).contains(QLatin1Char('.'));
      // A held 15 goes through numtext::decimal() where the write has "12.50", and keeps its plain
      // text where the write has "12".
      return Json((decimal ? numtext::decimal(lenient::number(v)) : json::text(v)).toStdString());
    }
    return v;
  }
  if (like.is_array() && v.is_array()) {
    Json out = Json::array();
    for (const Json& element : v) out.push_back(sentLike(element, like.empty() ? element : json::at(like, std::size_t(0))));
    return out;
  }
  return v;
}

namespace {
// A value as one text part of a form, as the form writes it.
QString partText(const Json& v) {
  // The value passes through a real MultipartForm, so its text follows the form's own rules and
  // compares equal to what the form would send.
  MultipartForm one;
  one.addJson(QStringLiteral("v"), v);
  return one.parts().isEmpty() ? QString() : one.parts().front().value;
}
}  // namespace

// Replaces a value the request already has; a key found in neither body stays absent, so nothing
// new enters the write.
ApiRequest withValue(const ApiRequest& request, const QString& key, const Json& value) {
  ApiRequest out = request;
  const std::string name = key.toStdString();
  if (out.json && out.json->is_object() && out.json->contains(name)) (*out.json)[name] = value;
  if (!out.form) return out;
  // A form's parts of that name take the value in place: a list as one part per element.
  MultipartForm form;
  bool written = false;
  for (const FormPart& part : out.form->parts()) {
    if (part.isFile()) {
      form.addFile(part.name, part.filePath, part.fileName);
      continue;
    }
    if (part.name != key) {
      form.add(part.name, part.value);
      continue;
    }
    // The first part of that name takes the whole value and later ones are dropped: with ids[] 3
    // and 5 and the new list [7,8,9], three parts stand where 3 stood. An empty list leaves no
    // part.
    if (written) continue;
    written = true;
    if (value.is_array()) {
      for (const Json& element : value) form.add(part.name, partText(element));
    } else {
      form.add(part.name, partText(value));
    }
  }
  out.form = std::move(form);
  return out;
}

ApiRequest withoutValue(const ApiRequest& request, const QString& key) {
  ApiRequest out = request;
  if (out.json && out.json->is_object()) out.json->erase(key.toStdString());
  if (!out.form) return out;
  MultipartForm form;
  for (const FormPart& part : out.form->parts()) {
    // The name is tested before the file check, so unlike in withValue() a file under this key
    // goes too; writtenAsRead() needs that to drop files.
    if (part.name == key) continue;
    if (part.isFile()) form.addFile(part.name, part.filePath, part.fileName);
    else form.add(part.name, part.value);
  }
  out.form = std::move(form);
  return out;
}

// Gives the write `shown` would be with the record's values in it. Files, secrets and values that
// are absent or unreadable are removed; mergeEdit() takes a key missing from its server write as
// one the record does not show.
ApiRequest writtenAsRead(const ApiRequest& shown, const Json& record, const ValueReads& reads) {
  ApiRequest out = shown;
  for (const SentValue& v : sentValues(shown)) {
    const QString key = QString::fromStdString(v.key);
    const std::optional<Json> held = v.file || reads.kind(key) == ValueKind::Secret ? std::nullopt : reads.read(record, key);
    if (held && readableAs(*held, v.value)) out = withValue(out, key, sentLike(*held, v.value));
    else out = withoutValue(out, key);
  }
  return out;
}

namespace {
// The row of `list` a sent key belongs to: "stocks[2][price]" is row 2 of "stocks".
std::optional<int> rowOf(const std::string& key, const QString& list) {
  const QStringList path = keyPath(QString::fromStdString(key));
  // Exactly three segments make a row's value; "stocks[2]" and "stocks[2][a][b]" belong to no row.
  if (path.size() != 3 || path[0] != list) return std::nullopt;
  bool ok = false;
  const int row = path[1].toInt(&ok);
  return ok && row >= 0 ? std::optional<int>(row) : std::nullopt;
}

QList<SentValue> rowValues(const QList<SentValue>& values, const QString& list) {
  QList<SentValue> out;
  for (const SentValue& v : values)
    if (rowOf(v.key, list)) out.append(v);
  return out;
}

// The ids of the rows, by position ("" for a row without one).
QStringList rowIds(const QList<SentValue>& rows, const QString& list) {
  QStringList ids;
  for (const SentValue& v : rows) {
    // Read without a check: `rows` must come from rowValues() with the same `list`.
    const int row = *rowOf(v.key, list);
    while (ids.size() <= row) ids.append(QString());
    // Rows 0 and 2 with ids 7 and 9 give "7", "", "9".
    if (keyPath(QString::fromStdString(v.key)).last() == QLatin1String("id")) ids[row] = valueText(v.value);
  }
  return ids;
}

// Exact on purpose of position: order, keys and JSON types must agree, so "10" and 10 differ.
bool sameRows(const QList<SentValue>& a, const QList<SentValue>& b) {
  return a.size() == b.size() &&
         std::equal(a.cbegin(), a.cend(), b.cbegin(), [](const SentValue& x, const SentValue& y) { return x.key == y.key && x.value == y.value; });
}

// `request` with the rows of `list` replaced by `rows`, where its first row was (else before its
// files, else at its end).
ApiRequest withRows(const ApiRequest& request, const QString& list, const QList<SentValue>& rows) {
  ApiRequest out = request;
  if (out.json && out.json->is_object()) {
    Json body = Json::object();
    bool placed = false;
    const auto place = [&] {
      for (const SentValue& row : rows) body[row.key] = row.value;
      placed = true;
    };
    for (auto it = out.json->begin(); it != out.json->end(); ++it) {
      if (rowOf(it.key(), list)) {
        // The first old row marks the place and the others are skipped; with `rows` empty the old
        // ones simply go.
        if (!placed) place();
        continue;
      }
      body[it.key()] = it.value();
    }
    if (!placed) place();
    out.json = std::move(body);
  }
  if (!out.form) return out;
  MultipartForm form;
  bool placed = false;
  const auto place = [&] {
    for (const SentValue& row : rows) form.add(QString::fromStdString(row.key), partText(row.value));
    placed = true;
  };
  for (const FormPart& part : out.form->parts()) {
    const bool ofList = rowOf(part.name.toStdString(), list).has_value();
    // The rows go in ahead of the first old row or the first file, whichever comes first.
    if (!placed && (ofList || part.isFile())) place();
    if (ofList) continue;
    if (part.isFile()) form.addFile(part.name, part.filePath, part.fileName);
    else form.add(part.name, part.value);
  }
  if (!placed) place();
  out.form = std::move(form);
  return out;
}
}  // namespace

// With 10 loaded and shown: server 12 and mine 10 sends 12; server 10 and mine 15 sends 15; 12 on
// both sides is no conflict; server 12 and mine 15 is one, and the request keeps 15.
Merged mergeEdit(const EditWrites& writes, const ValueReads& reads, const QSet<QString>& adopted, const QStringList& rowLists) {
  Merged out;
  out.request = writes.mine;
  const QList<SentValue> now = sentValues(writes.mine);
  const QList<SentValue> shown = sentValues(writes.shown);
  // Two baselines: `shown` tells what the user touched, `loaded` tells what the server changed
  // since.
  const QList<SentValue> loaded = writes.loaded ? sentValues(*writes.loaded) : shown;
  const QList<SentValue> server = sentValues(writes.server);
  // Rows that travel by position: over other rows than the form loaded, the server's go whole when
  // the user changed none, and nothing goes when the user changed one.
  QStringList replaced;
  for (const QString& list : rowLists) {
    const QList<SentValue> loadedRows = rowValues(loaded, list);
    const QList<SentValue> serverRows = rowValues(server, list);
    const QStringList before = rowIds(loadedRows.isEmpty() ? rowValues(shown, list) : loadedRows, list);
    // The same ids in the same order still line up by position, so their values merge one by one
    // below.
    if (rowIds(serverRows, list) == before) continue;
    if (!sameRows(rowValues(now, list), rowValues(shown, list))) {
      out.rowsMoved = list;
      // No single value has been merged yet, so a caller must look at rowsMoved before using the
      // request.
      return out;
    }
    out.request = withRows(out.request, list, serverRows);
    replaced.append(list);
  }
  const auto ofReplaced = [&replaced](const std::string& key) {
    return std::any_of(replaced.cbegin(), replaced.cend(), [&key](const QString& list) { return rowOf(key, list).has_value(); });
  };
  // Stays true while the server already holds everything the merged write would send.
  bool held = true;
  // A value shown and no longer sent (a row the user took out) changes the record.
  for (const SentValue& b : shown)
    if (!b.file && !ofReplaced(b.key) && !valueOf(now, b.key)) held = false;
  for (const SentValue& v : now) {
    if (ofReplaced(v.key)) continue;
    if (v.file) {
      held = false;
      continue;
    }
    const QString key = QString::fromStdString(v.key);
    const std::optional<ValueKind> kind = reads.kind(key);
    const SentValue* onServer = kind == ValueKind::Secret ? nullptr : valueOf(server, v.key);
    if (!onServer) {
      held = false;  // the record does not show it: it goes as the user has it
      continue;
    }
    const SentValue* shownValue = valueOf(shown, v.key);
    const SentValue* before = valueOf(loaded, v.key);
    if (!before) before = shownValue;
    // Compared exactly, so retyping "10" as "10.0" counts as touched.
    const bool untouched = shownValue && shownValue->value == v.value;
    // Changed on the server: the form would show it otherwise now than when it loaded.
    const bool changed = !before || sameValue(onServer->value, before->value, kind) == Seen::NotYet;
    Json value = v.value;
    // A key in `adopted` takes the server's value even over what the user typed, and so raises no
    // conflict.
    if (adopted.contains(key) || (untouched && changed)) value = onServer->value;
    // Empty as the form writes it and null on the server: the user left it, so it stays null.
    if ((adopted.contains(key) || untouched) && emptyValue(value) && writes.record) {
      const std::optional<Json> held = reads.read(*writes.record, key);
      if (held && held->is_null()) value = nullptr;
    }
    if (value != v.value) {
      out.request = withValue(out.request, key, value);
    } else if (!untouched && before && changed && sameValue(onServer->value, v.value, kind) == Seen::NotYet) {
      out.conflicts.append({key, onServer->value, v.value});
    }
    // The merged value is compared, not the user's, so taking the server's value leaves `held`
    // standing; an Unread answer clears it.
    if (sameValue(onServer->value, value, kind) != Seen::Landed) held = false;
  }
  out.held = held && out.conflicts.isEmpty();
  return out;
}

// ----- the note ----------------------------------------------------------------------------------

ConflictNote::ConflictNote(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("conflictNote"));
  // The object name in the selector keeps the frame off the labels inside, since QLabel is a
  // QFrame too.
  setStyleSheet(QStringLiteral("QFrame#conflictNote { background: %1; border: 1px solid %2; border-radius: 10px; }")
                    .arg(Palette::css(Palette::tint(Palette::warning, 0.12)), Palette::css(Palette::warning)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 8, 10, 8);
  column->setSpacing(8);
  auto* heading = plainLabel(conflicts::heading());
  heading->setWordWrap(true);
  heading->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 800; background: transparent; border: none; }")
                             .arg(Palette::css(Palette::text)));
  column->addWidget(heading);
  // The rows have a layout of their own, so clear() can empty it without touching the heading.
  m_rows = new QVBoxLayout;
  m_rows->setSpacing(8);
  column->addLayout(m_rows);
  QFrame::hide();
}

void ConflictNote::clear() {
  while (QLayoutItem* item = m_rows->takeAt(0)) {
    // Deleted later, because clear() may run from a handler of picked(), while the clicked button
    // of a row is still in use.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  m_open = 0;
  QFrame::hide();
}

void ConflictNote::show(const QList<Row>& rows) {
  clear();
  for (const Row& r : rows) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("conflictRow"));
    line->setProperty("conflictKey", r.key);
    auto* column = new QVBoxLayout(line);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QString server = r.server.isEmpty() ? conflicts::emptyValue() : r.server;
    const QString mine = r.mine.isEmpty() ? conflicts::emptyValue() : r.mine;
    // The three texts go into one arg() call, so a value that itself contains "%1" is not filled
    // in again.
    auto* text = plainLabel(QStringLiteral("%1: على الخادم «%2»، وقيمتك «%3»").arg(r.field, server, mine));
    text->setObjectName(QStringLiteral("conflictText"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; border: none; }").arg(Palette::css(Palette::text)));
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* takeServer = new QPushButton(conflicts::serverChoice());
    takeServer->setObjectName(QStringLiteral("takeServerValue"));
    takeServer->setProperty("kind", "outlined");
    auto* keepMine = new QPushButton(conflicts::mineChoice());
    keepMine->setObjectName(QStringLiteral("keepMyValue"));
    keepMine->setProperty("kind", "outlined");
    buttons->addWidget(takeServer);
    buttons->addWidget(keepMine);
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_rows->addWidget(line);
    // Copied because the click handlers outlive `r`, which refers into the caller's list.
    const QString key = r.key;
    const auto pick = [this, line, key](bool server) {
      // Hidden at once, so the other button cannot be clicked and m_open falls once per row.
      line->hide();
      line->deleteLater();
      if (--m_open <= 0) {
        m_open = 0;
        QFrame::hide();
      }
      // Emitted last, when the count and visibility are settled, as a handler may call show() or
      // clear() again.
      Q_EMIT picked(key, server);
    };
    connect(takeServer, &QPushButton::clicked, this, [pick] { pick(true); });
    connect(keepMine, &QPushButton::clicked, this, [pick] { pick(false); });
    ++m_open;
  }
  // show(rows) hides the name of QWidget::show(), hence setVisible(); an empty list leaves the
  // note hidden.
  setVisible(m_open > 0);
}

}  // namespace kit
