// Number text (what the user types, how numbers are written) and the multipart builder with any
// names, values and file names. First byte: 0 typed text, 1 a raw double, 2 a form.

#include "fuzz_support.h"

#include "core/api_client.h"

#include <QRegularExpression>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

// Tests how numbers are written and typed, and how multipart part headers are quoted. Typed text
// and raw doubles meet in checkWritten, which demands that a written number reads back as the same
// value. The form case builds parts from JSON and from raw pieces, then passes each part's header
// to checkDisposition. A broken rule aborts through fuzz::check.
KESTROVA_FUZZ_INIT

namespace {

void checkWritten(double v) {
  const QString dec = numtext::decimal(v);
  const QString money = numtext::money2(v);
  // Non-finite values must leave here: NaN is not equal to itself, so the read-back test below
  // could not pass.
  if (!std::isfinite(v)) {
    fuzz::check(dec == money && (dec == u"NaN" || dec == u"Infinity" || dec == u"-Infinity"), "special text", dec);
    return;
  }
  bool ok = false;
  fuzz::check(dec.toDouble(&ok) == v && ok, "decimal text does not read back", dec);
  // Text with an exponent, such as 1e+300, is not required to be accepted as typed input.
  if (!dec.contains(u'e')) {
    const std::optional<double> typed = numtext::parseUserNumber(dec);
    fuzz::check(typed && *typed == v, "decimal text is not a typed number", dec);
  }
  static const QRegularExpression kMoney(QStringLiteral("^-?[0-9]+\\.[0-9][0-9]$"));
  fuzz::check(kMoney.match(money).hasMatch(), "money text form", money);
  // Half a cent is the most that rounding may move a value: 1.234 may become 1.23, off by 0.004,
  // but not 1.24, off by 0.006. The relative term allows for the precision of a double.
  if (std::fabs(v) < 1e12) {
    fuzz::check(std::fabs(money.toDouble() - v) <= 0.005 + std::fabs(v) * 1e-15, "money text is not the nearest cent", money);
  }
  // A small negative such as -0.001 rounds to zero and must lose its sign.
  if (money.startsWith(u'-')) fuzz::check(v < 0 && money != u"-0.00", "money sign", money);
}

// `form-data; name="..."[; filename="..."]` with no quote, CR or LF inside the quotes.
void checkDisposition(const FormPart& part) {
  const QByteArray d = part.disposition();
  fuzz::check(!d.contains('\r') && !d.contains('\n'), "a line break in a part header", QString::fromUtf8(d));
  const QByteArray head = "form-data; name=\"";
  fuzz::check(d.startsWith(head), "part header start", QString::fromUtf8(d));
  // The search starts just after the opening quote, so the first quote found has to be the closing
  // one.
  const qsizetype nameEnd = d.indexOf('"', head.size());
  fuzz::check(nameEnd >= 0, "unterminated name", QString::fromUtf8(d));
  const QByteArray rest = d.mid(nameEnd + 1);
  if (!part.isFile()) {
    fuzz::check(rest.isEmpty(), "a text part's name broke out of its quotes", QString::fromUtf8(d));
    return;
  }
  const QByteArray fileHead = "; filename=\"";
  fuzz::check(rest.startsWith(fileHead) && rest.endsWith('"') && rest.count('"') == 2,
              "a file name broke out of its quotes", QString::fromUtf8(d));
}

void form(const QByteArray& bytes) {
  MultipartForm built = MultipartForm::fromJson(json::parse(bytes));
  // The raw text too, split at NUL bytes into name, value and file name.
  const QList<QByteArray> pieces = bytes.split('\0');
  // QList::value gives an empty array for a missing piece, so input without NUL bytes is all name.
  const QString name = QString::fromUtf8(pieces.value(0));
  const QString value = QString::fromUtf8(pieces.value(1));
  const QString fileName = QString::fromUtf8(pieces.value(2));
  built.add(name, value);
  built.addFile(name, QStringLiteral("/nonexistent/") + fileName, fileName);
  built.addFile(name, fileName.isEmpty() ? QStringLiteral("x") : fileName);
  built.addJson(name, json::parse(value.toUtf8()));
  for (const FormPart& part : built.parts()) checkDisposition(part);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  switch (data[0] % 3) {
    case 0: {
      // The same bytes are read as UTF-8 and as raw UTF-16 units, which can hold lone surrogates.
      // An odd last byte is dropped: 5 bytes give 2 units.
      for (const QString& text :
           {QString::fromUtf8(rest), QString(reinterpret_cast<const QChar*>(rest.constData()), rest.size() / 2)}) {
        const numtext::NumberRule countRule = numtext::NumberRule::count();
        const numtext::TypedNumber count = numtext::readTyped(text, countRule);
        if (!count.ok() && !count.empty())
          fuzz::check(!numtext::typedReason(count, countRule).isEmpty(), "a refused count without a reason", text);
        if (count.ok()) fuzz::check(count.whole && *count.whole >= 0 && *count.whole <= INT_MAX, "a count outside its type", text);
        // Tried whatever the count rule said, since the two parsers are separate.
        const std::optional<double> v = numtext::parseUserNumber(text);
        if (!v) continue;
        fuzz::check(std::isfinite(*v), "a typed number is not finite");
        checkWritten(*v);
      }
      break;
    }
    case 1: {
      double v = 0;
      // Fewer than eight bytes leave the other bytes of v zero.
      std::memcpy(&v, rest.constData(), std::min<size_t>(sizeof v, size_t(rest.size())));
      checkWritten(v);
      (void)numtext::integer(static_cast<qint64>(std::bit_cast<quint64>(v)));
      break;
    }
    default:
      form(rest);
      break;
  }
  return 0;
}
