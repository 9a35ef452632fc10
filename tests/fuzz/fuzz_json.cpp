// Any server answer: decoded, then read by every lenient reader, the envelope, paging and lookup
// readers, at the top and at every value inside.

#include "fuzz_support.h"

#include <climits>
#include <cmath>

KESTROVA_FUZZ_INIT

namespace {

const char* const kKeys[] = {"data", "status", "message", "error", "errors", "pagination", "current_page",
                             "last_page", "id", "name", "rate", "cost", "phone", "raw", "formatted",
                             "symbol", "code", "position", ""};

void checkNumber(double v, const char* reader) {
  fuzz::check(std::isfinite(v), reader, QString::number(v));
  // Decimal text reads back as the same value.
  const QString text = numtext::decimal(v);
  bool ok = false;
  const double back = text.toDouble(&ok);
  fuzz::check(ok && back == v, "decimal text does not read back", text);
}

void readValue(const Json& v) {
  (void)json::text(v);
  (void)json::textOr(v, QStringLiteral("-"));
  for (const char* key : kKeys) {
    (void)json::has(v, key);
    (void)json::text(json::at(v, key));
  }
  (void)json::at(v, 0);
  (void)json::at(v, -1);
  (void)json::at(v, std::size_t(1));

  envelope::statusS1(v);
  envelope::statusS2(v);
  (void)envelope::refusalM1(v, QStringLiteral("x"));
  (void)envelope::refusalM2(v, QStringLiteral("x"));
  (void)envelope::refusalM3(v, QStringLiteral("x"));
  fuzz::check(envelope::payloadObject(v).is_object(), "payloadObject is not an object");
  fuzz::check(envelope::payloadList(v).is_array(), "payloadList is not a list");

  checkNumber(lenient::n1(v), "n1");
  checkNumber(lenient::n1s(v), "n1s");
  checkNumber(lenient::e1(v), "e1");
  checkNumber(lenient::e2(v), "e2");
  (void)lenient::n2(v);
  (void)lenient::n3(v);
  bool ok = true;
  (void)lenient::n4(v, &ok);
  (void)lenient::flag(v);
  (void)lenient::a1(v, QStringLiteral("--"));
  (void)lenient::a2(v, QStringLiteral("--"));
  (void)lenient::a3(v, json::at(v, "currency"));
  (void)lenient::a3(json::at(v, "amount"), v);
  (void)lenient::e1Text(v, QStringLiteral("--"));

  const LookupItem item = LookupItem::from(v);
  (void)json::text(item.raw);
  for (const char* key : {"data", "customers", "payment_types", "vats", "drivers"}) (void)LookupItem::listFrom(v, key);

  for (bool lenientText : {false, true}) {
    for (auto def : {PagedList::LastPageDefault::L1, PagedList::LastPageDefault::L2, PagedList::LastPageDefault::L3}) {
      for (int asked : {1, INT_MAX}) {
        PagedList paging;
        bool pageOk = true;
        const Json rows = paging.applyP1(v, asked, def, lenientText, &pageOk);
        fuzz::check(rows.is_array(), "applyP1 rows are not a list");
        if (!pageOk) fuzz::check(rows.empty(), "a refused page returned rows");
        fuzz::check(!paging.hasMore || paging.page <= paging.lastPage, "more pages past the last one");
      }
    }
  }
  PagedList p2;
  fuzz::check(p2.applyP2(v, INT_MAX).is_array(), "applyP2 rows are not a list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const Json answer = json::parse(bytes);
  readValue(answer);
  if (answer.is_discarded()) return 0;

  // What we write, we can read again.
  const QByteArray written = json::dump(answer);
  fuzz::check(!json::parse(written).is_discarded(), "dump does not parse back", QString::fromUtf8(written.left(200)));

  fuzz::forEachValue(answer, 64, readValue);
  return 0;
}
