#pragma once
// Reading rules of the chat list and the conversation: pure functions over server records.

#include "core/json.h"

#include <QString>
#include <optional>

namespace chat {

// The conversations of a list answer: `conversations` wins over `data` when both are lists; a
// bare list is taken whole; neither key gives an empty list; rows of any other shape give nullopt
// (an unreadable answer).
std::optional<Json> conversationsFrom(const Json& answer);

// Unread messages: null 0, a flag 1/0, a whole number itself, a text holding one its value,
// anything else (fractions, objects) 0.
qint64 unreadCount(const Json& value);
// "99+" from 100, else the count.
QString unreadBadge(qint64 count);

// Clock time of a date-time text as HH:mm ("--:--" when blank or unreadable). Texts with a zone
// show the UTC clock, texts without one their own.
QString timeHHmm(const Json& value);

// The customer name of a tile: "مستخدم" when missing or null; an empty text stays empty.
QString customerName(const Json& conversation);
// Whether the lower-cased, trimmed search text is in the customer's name, phone or last message.
bool matchesSearch(const Json& conversation, const QString& search);

// A conversation id: a whole number above 0, or a text form that holds one.
std::optional<qint64> conversationId(const Json& value);

// The customer object the chat page gets from a list row: five keys, null where missing, and
// the name as the tile shows it.
Json chatCustomer(const Json& conversation);

// Hours and minutes of a message's `created_at` (characters 12 to 16), or empty when shorter.
QString messageTime(const Json& message);
// Whether a message is the store user's own: `sender_id` a number equal to the user id.
bool isOwnMessage(const Json& message, qint64 ownUserId);
// A live message: exactly id, sender_id, body, image and created_at, null where missing.
Json liveMessage(const Json& payload);

}  // namespace chat
