#pragma once
// The store's name, phone, address and logo as "/store/config" gives them under `business`;
// it heads every printed document. Kept as the decoded object, read leniently.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QString>

class StoreProfile final {
 public:
  StoreProfile() = delete;

  // GET "/store/config" through the shared client. Returns `business` when it is an object, and
  // null when the answer carries none. Throws PrintFailure (the request's error text) when the
  // request fails (no connection, time-out, an answer outside 2xx). The answer's status is not read.
  static QCoro::Task<Json> fetch();

  // `name`, else `companyName` (when `name` is absent or null), else empty; as value text.
  static QString displayName(const Json& business);
  // `name` only (the silent order receipt).
  static QString name(const Json& business);
  static QString phone(const Json& business);    // empty when absent
  static QString address(const Json& business);  // empty when absent
  static QString logo(const Json& business);     // URL or server path; empty when absent
};
