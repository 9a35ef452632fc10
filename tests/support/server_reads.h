#pragma once
// What the server holds, read past the screens (end-to-end tests against the demo backend), and
// another till's writes to it.

#include "core/api_client.h"
#include "core/json.h"

#include <QString>

namespace testutil {

// The decoded answer of GET `path` (null when the read failed).
Json serverAnswer(const QString& path, const QueryItems& query = {});
// Its `data`.
Json serverData(const QString& path, const QueryItems& query = {});
// The rows of a list: `data` as a list, or the list under `data.data` (none when neither).
Json serverRows(const QString& path, const QueryItems& query = {});
// A write of the test's own, sent past the screens as another till would: whether it was taken.
bool writeOnServer(const QByteArray& method, const QString& path, const Json& body);

}  // namespace testutil
