/*
 * Reads the values of the chat list and the conversation out of server JSON whose shape can vary,
 * falling back to a fixed text, 0, null or nullopt where a value cannot be read. The functions
 * keep no state and need no order of calls. chatCustomer() takes its name from customerName(), so
 * the tile and the chat's title agree.
 */
#include "features/chat/chat_rules.h"

#include <QDateTime>
#include <QTimeZone>

namespace chat {

namespace {
const QString kNoName = QStringLiteral("مستخدم");
}  // namespace

std::optional<Json> conversationsFrom(const Json& answer) {
  if (answer.is_array()) return answer;
  if (!answer.is_object()) return std::nullopt;
  const Json& conversations = json::at(answer, "conversations");
  // A `conversations` that is no list does not end the read here: with a list under `data`, that
  // list is taken.
  if (conversations.is_array()) return conversations;
  const Json& data = json::at(answer, "data");
  if (data.is_array()) return data;
  // Rows that are there but are no list (a paginator, a text) cannot be read: never "no chats".
  if (!conversations.is_null() || !data.is_null()) return std::nullopt;
  return Json::array();
}

qint64 unreadCount(const Json& value) {
  if (value.is_boolean()) return value.get_ref<const bool&>() ? 1 : 0;
  return lenient::integerFromText(value).value_or(0);
}

QString unreadBadge(qint64 count) { return count > 99 ? QStringLiteral("99+") : QString::number(count); }

QString timeHHmm(const Json& value) {
  const QString none = QStringLiteral("--:--");
  if (!value.is_string()) return none;
  QString text = json::text(value).trimmed();
  if (text.isEmpty()) return none;
  const int blank = text.indexOf(u' ');
  if (blank >= 0) text[blank] = u'T';
  QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!when.isValid()) {
    // A bare date is a date-time at midnight.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid()) return none;
    when = QDateTime(day, QTime(0, 0));
  }
  // A zone in the text: the UTC clock; none: the clock as written, never converted.
  if (when.timeSpec() != Qt::LocalTime) when = when.toUTC();
  // 12:30 with an offset of +03:00 comes out as 09:30; 12:30 with no zone stays 12:30.
  return when.time().toString(QStringLiteral("HH:mm"));
}

QString customerName(const Json& conversation) {
  const Json& customer = json::at(conversation, "customer");
  if (!json::has(customer, "name")) return kNoName;
  return json::text(json::at(customer, "name"));
}

bool matchesSearch(const Json& conversation, const QString& search) {
  const QString needle = search.trimmed().toLower();
  if (needle.isEmpty()) return true;
  const Json& customer = json::at(conversation, "customer");
  // The name is read raw, so a search for the text of kNoName does not match a customer through a
  // missing name.
  for (const Json* v : {&json::at(customer, "name"), &json::at(customer, "phone"), &json::at(conversation, "last_message")}) {
    if (json::text(*v).toLower().contains(needle)) return true;
  }
  return false;
}

std::optional<qint64> conversationId(const Json& value) { return lenient::idFromText(value); }

Json chatCustomer(const Json& conversation) {
  const Json& customer = json::at(conversation, "customer");
  Json out = Json::object();
  out["id"] = json::at(customer, "id");
  out["name"] = customerName(conversation).toStdString();
  out["user_id"] = json::at(customer, "user_id");
  out["phone"] = json::at(customer, "phone");
  out["image"] = json::at(customer, "image");
  return out;
}

QString messageTime(const Json& message) {
  const QString created = json::text(json::at(message, "created_at"));
  // Index 11 follows the ten characters of a date and one separator: a time part of 14:05:09 gives
  // 14:05. Unlike timeHHmm(), this converts no zone.
  return created.size() >= 16 ? created.mid(11, 5) : QString();
}

bool isOwnMessage(const Json& message, qint64 ownUserId) {
  const Json& sender = json::at(message, "sender_id");
  if (sender.is_number_integer()) return lenient::integerOrNone(sender) == ownUserId;
  // 7.0 counts as user 7, while the text "7" falls through to false.
  if (sender.is_number_float()) return lenient::number(sender) == double(ownUserId);
  return false;
}

Json liveMessage(const Json& payload) {
  Json out = Json::object();
  // Copying by name drops other keys, among them `local`, by which the chat page knows the
  // messages sent from it.
  for (const char* key : {"id", "sender_id", "body", "image", "created_at"}) out[key] = json::at(payload, key);
  return out;
}

}  // namespace chat
