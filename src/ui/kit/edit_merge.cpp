#include "ui/kit/edit_merge.h"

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

bool emptyValue(const Json& v) { return v.is_null() || ((v.is_string() || v.is_number()) && valueText(v).isEmpty()); }

// A value as an amount: a number, numeric text, or an amount object's `raw`.
std::optional<double> amountOf(const Json& v) {
  if (v.is_number()) return lenient::number(v);
  if (v.is_object() && json::has(v, "raw")) return amountOf(json::at(v, "raw"));
  if (v.is_string()) return numtext::parseUserNumber(valueText(v));
  return std::nullopt;
}

bool sameCents(double a, double b) { return std::abs(a - b) < 0.0051; }

// What a value declared nowhere is compared as: what the write sends it as.
ValueKind kindBySent(const Json& sent) { return sent.is_number() ? ValueKind::Amount : ValueKind::Text; }

Seen sameScalar(const Json& held, const Json& sent, std::optional<ValueKind> kind) {
  if (held.is_array() || (held.is_object() && !json::has(held, "raw"))) return Seen::NotYet;
  // A flag is a flag whatever else the field is said to be: 1 or "1" is on, as true is.
  if (held.is_boolean() || sent.is_boolean()) {
    const Json sentFlag = sent.is_boolean() ? sent : Json(valueText(sent).toStdString());
    const Json heldFlag = held.is_boolean() ? held : Json(valueText(held).toStdString());
    return lenient::flag(heldFlag) == lenient::flag(sentFlag) ? Seen::Landed : Seen::NotYet;
  }
  if (kind.value_or(kindBySent(sent)) == ValueKind::Amount) {
    // Sent empty: what the server stores for an empty optional amount.
    if (emptyValue(sent)) return emptyValue(held) || amountOf(held) == 0.0 ? Seen::Landed : Seen::NotYet;
    const std::optional<double> x = amountOf(held);
    const std::optional<double> y = amountOf(sent);
    if (x && y) return sameCents(*x, *y) ? Seen::Landed : Seen::NotYet;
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
    return std::all_of(v.begin(), v.end(), [&](const Json& member) { return readableAs(member, like.empty() ? member : json::at(like, std::size_t(0))); });
  }
  if (v.is_array() || v.is_object()) return false;
  if (like.is_boolean()) {
    if (v.is_boolean() || v.is_number()) return true;
    const QString text = valueText(v).toLower();
    return text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("1") || text == QLatin1String("true") ||
           text == QLatin1String("false");
  }
  if (like.is_number()) return v.is_number() || v.is_boolean() || v.is_null() || (v.is_string() && (valueText(v).isEmpty() || amountOf(v)));
  return true;
}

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
  if (const auto it = readers.constFind(key); it != readers.cend()) return (*it)(record);
  return along(record, keyPath(key));
}

std::optional<ValueKind> ValueReads::kind(const QString& key) const {
  if (const auto it = kinds.constFind(key); it != kinds.cend()) return *it;
  return std::nullopt;
}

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
        out.append({key, Json(part.fileName.toStdString()), true});
        continue;
      }
      auto same = std::find_if(out.begin(), out.end(), [&](const SentValue& v) { return v.key == key && !v.file; });
      const Json text(part.value.toStdString());
      if (same == out.end()) {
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

Seen sameValue(const Json& held, const Json& sent, std::optional<ValueKind> kind) {
  if (sent.is_array()) {
    if (!held.is_array()) return emptyValue(held) && sent.empty() ? Seen::Landed : Seen::NotYet;
    if (held.size() != sent.size()) return Seen::NotYet;
    const auto allNumbers = [](const Json& list) {
      return !list.empty() && std::all_of(list.begin(), list.end(), [](const Json& v) { return v.is_number(); });
    };
    const bool amounts = kind ? *kind == ValueKind::Amount : allNumbers(held) || allNumbers(sent);
    if (amounts) {
      std::vector<double> x, y;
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

Json sentLike(const Json& value, const Json& like) {
  const Json v = value.is_object() && json::has(value, "raw") ? json::at(value, "raw") : value;
  if (like.is_boolean()) return Json(lenient::flag(v));
  if (like.is_number_integer()) {
    if (v.is_boolean()) return Json(lenient::flag(v) ? 1 : 0);
    if (v.is_number_integer()) return v;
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

ApiRequest withValue(const ApiRequest& request, const QString& key, const Json& value) {
  ApiRequest out = request;
  const std::string name = key.toStdString();
  if (out.json && out.json->is_object() && out.json->contains(name)) (*out.json)[name] = value;
  if (!out.form) return out;
  // A form's parts of that name take the value in place: a list as one part per element.
  MultipartForm form;
  bool written = false;
  const auto textOf = [](const Json& v) {
    MultipartForm one;
    one.addJson(QStringLiteral("v"), v);
    return one.parts().isEmpty() ? QString() : one.parts().front().value;
  };
  for (const FormPart& part : out.form->parts()) {
    if (part.isFile()) {
      form.addFile(part.name, part.filePath, part.fileName);
      continue;
    }
    if (part.name != key) {
      form.add(part.name, part.value);
      continue;
    }
    if (written) continue;
    written = true;
    if (value.is_array()) {
      for (const Json& element : value) form.add(part.name, textOf(element));
    } else {
      form.add(part.name, textOf(value));
    }
  }
  out.form = std::move(form);
  return out;
}

Merged mergeEdit(const ApiRequest& mine, const ApiRequest& shown, const Json& record, const ValueReads& reads,
                 const QSet<QString>& adopted) {
  Merged out;
  out.request = mine;
  const QList<SentValue> now = sentValues(mine);
  const QList<SentValue> before = sentValues(shown);
  bool held = true;
  // A value shown and no longer sent (a row the user took out) changes the record.
  for (const SentValue& b : before)
    if (!b.file && !valueOf(now, b.key)) held = false;
  for (const SentValue& v : now) {
    if (v.file) {
      held = false;
      continue;
    }
    const QString key = QString::fromStdString(v.key);
    const std::optional<ValueKind> kind = reads.kind(key);
    if (kind == ValueKind::Secret) {
      held = false;
      continue;
    }
    const std::optional<Json> server = reads.read(record, key);
    if (!server || !readableAs(*server, v.value)) {
      held = false;  // the record does not show it: it goes as the user has it
      continue;
    }
    const SentValue* shownValue = valueOf(before, v.key);
    const bool untouched = shownValue && shownValue->value == v.value;
    Json value = v.value;
    if (adopted.contains(key) || (untouched && sameValue(*server, v.value, kind) == Seen::NotYet)) {
      value = sentLike(*server, v.value);
      out.request = withValue(out.request, key, value);
    } else if (!untouched && shownValue && sameValue(*server, shownValue->value, kind) == Seen::NotYet &&
               sameValue(*server, v.value, kind) == Seen::NotYet) {
      out.conflicts.append({key, *server, v.value});
    }
    if (sameValue(*server, value, kind) != Seen::Landed) held = false;
  }
  out.held = held && out.conflicts.isEmpty();
  return out;
}

// ----- the note ----------------------------------------------------------------------------------

ConflictNote::ConflictNote(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("conflictNote"));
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
  m_rows = new QVBoxLayout;
  m_rows->setSpacing(8);
  column->addLayout(m_rows);
  QFrame::hide();
}

void ConflictNote::clear() {
  while (QLayoutItem* item = m_rows->takeAt(0)) {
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
    const QString key = r.key;
    const auto pick = [this, line, key](bool server) {
      line->hide();
      line->deleteLater();
      if (--m_open <= 0) {
        m_open = 0;
        QFrame::hide();
      }
      Q_EMIT picked(key, server);
    };
    connect(takeServer, &QPushButton::clicked, this, [pick] { pick(true); });
    connect(keepMine, &QPushButton::clicked, this, [pick] { pick(false); });
    ++m_open;
  }
  setVisible(m_open > 0);
}

}  // namespace kit
