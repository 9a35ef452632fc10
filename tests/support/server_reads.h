#pragma once
// What the server holds, read past the screens (end-to-end tests against the demo backend).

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

}  // namespace testutil
