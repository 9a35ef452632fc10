// Any server answer: decoded, then read by every lenient reader, the envelope, paging and lookup
// readers, at the top and at every value inside.

#include "fuzz_support.h"

#include <climits>
#include <cmath>

// Parses one input as a server answer and holds the lenient readers to rules that no input may
// break: finite numbers, positive ids, containers of the right kind. The entry point runs
// readValue on the whole answer, then returns if parsing failed. Otherwise it checks that the
// dumped text parses again and hands readValue to forEachValue for the values inside. Results cast
// to void are not compared with anything; those calls only have to return normally.
KESTROVA_FUZZ_INIT

namespace {

const char* const kKeys[] = {"data", "status", "message", "error", "errors", "pagination", "current_page",
                             "last_page", "id", "name", "rate", "cost", "phone", "raw", "formatted",
                             "symbol", "code", "position", ""};

// The comparison is exact, so decimal() must keep every digit a double needs: 0.125 written as
// 0.13 would fail. NaN would fail it too, since NaN never equals itself.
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

  envelope::statusTrue(v);
  envelope::statusTrueOrOne(v);
  (void)envelope::messageOr(v, QStringLiteral("x"));
  (void)envelope::messageOrError(v, QStringLiteral("x"));
  (void)envelope::messageOrFirstError(v, QStringLiteral("x"));
  for (auto order : {envelope::Reason::Message, envelope::Reason::MessageThenError, envelope::Reason::MessageThenFirstError,
                     envelope::Reason::FirstErrorThenMessage}) {
    // Having no reason is a valid result. A reason that is present needs more than whitespace, so
    // "  " fails where nullopt passes.
    const std::optional<QString> why = envelope::reason(v, order);
    fuzz::check(!why || !why->trimmed().isEmpty(), "a blank reason");
  }
  fuzz::check(envelope::payloadObject(v).is_object(), "payloadObject is not an object");
  fuzz::check(envelope::payloadList(v).is_array(), "payloadList is not a list");

  checkNumber(lenient::number(v), "n1");
  checkNumber(lenient::numberFromAny(v), "n1s");
  checkNumber(lenient::amountNumber(v), "e1");
  // A missing amount counts as 0 and passes; only a present one is really tested.
  checkNumber(lenient::amountFromFreeText(v).value_or(0), "e2");
  (void)lenient::integerOrNone(v);
  (void)lenient::integerOrZero(v);
  (void)lenient::integerFromText(v);
  const std::optional<qint64> id = lenient::idOrNone(v);
  // nullopt passes, while 0 and -1 fail.
  fuzz::check(!id || *id > 0, "an id that is not positive");
  bool ok = true;
  (void)lenient::strictInteger(v, &ok);
  fuzz::check(lenient::integerOrReal(v).is_number(), "integerOrReal is not a number");
  (void)lenient::flag(v);
  (void)lenient::amountWithCurrency(v, json::at(v, "currency"));
  (void)lenient::amountWithCurrency(json::at(v, "amount"), v);

  const LookupItem item = LookupItem::from(v);
  (void)json::text(item.raw);
  for (const char* key : {"data", "customers", "payment_types", "vats", "drivers"}) (void)LookupItem::listFrom(v, key);

  for (bool lenientText : {false, true}) {
    for (auto def : {PagedList::LastPageDefault::One, PagedList::LastPageDefault::CurrentPage, PagedList::LastPageDefault::KeepEarlier}) {
      // INT_MAX is the largest int, so adding one to the asked page would overflow.
      for (int asked : {1, INT_MAX}) {
        // A fresh list for each combination keeps page numbers from one call out of the next.
        PagedList paging;
        bool pageOk = true;
        const Json rows = paging.applyEnvelope(v, asked, def, lenientText, &pageOk);
        fuzz::check(rows.is_array(), "applyEnvelope rows are not a list");
        if (!pageOk) fuzz::check(rows.empty(), "a refused page returned rows");
        // Equality is allowed: with hasMore set, page 3 of 3 passes and page 4 of 3 fails.
        fuzz::check(!paging.hasMore || paging.page <= paging.lastPage, "more pages past the last one");
      }
    }
  }
  PagedList p2;
  fuzz::check(p2.applyPaginator(v, INT_MAX).is_array(), "applyPaginator rows are not a list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const Json answer = json::parse(bytes);
  // Runs before the discarded check, so the readers must also cope with the value a failed parse
  // leaves.
  readValue(answer);
  if (answer.is_discarded()) return 0;

  // What we write, we can read again.
  const QByteArray written = json::dump(answer);
  fuzz::check(!json::parse(written).is_discarded(), "dump does not parse back", QString::fromUtf8(written.left(200)));

  fuzz::forEachValue(answer, 64, readValue);
  return 0;
}
