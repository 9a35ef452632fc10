#pragma once
// Bodies as they may appear in a log line: every value under a key that names a token or a
// password (token, access_token, new_password...) is masked, in JSON and in text alike.

#include "core/json.h"

#include <QByteArray>

QByteArray redactedForLog(const QByteArray& body);
QByteArray redactedForLog(const Json& body);
