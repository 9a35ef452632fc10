/*
 * Holds the driver rules that need no widget: building the form to send, wording errors and
 * statuses, recognising a sent driver in a row, and turning a typed phone into links. The link
 * builders all pass through plainPhone, which decides whether there is a number to dial, while
 * comparisons use phoneDigits.
 */
#include "features/drivers/driver_record.h"
#include "core/loose_text.h"

#include <algorithm>

namespace drivers {

std::optional<QString> _nn(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// A blank phone, vehicle or licence number is still sent, as empty text, but a blank password is
// left out altogether. On an update the form also carries `_method` with PUT.
MultipartForm driverForm(const DriverFormInput& in) {
  MultipartForm form;
  form.add(QStringLiteral("name"), in.name.trimmed());
  form.add(QStringLiteral("phone"), _nn(in.phone).value_or(QString()));
  form.add(QStringLiteral("vehicle_number"), _nn(in.vehicleNumber).value_or(QString()));
  form.add(QStringLiteral("license_number"), _nn(in.licenseNumber).value_or(QString()));
  if (const auto password = _nn(in.password)) form.add(QStringLiteral("password"), *password);
  if (in.update) form.add(QStringLiteral("_method"), QStringLiteral("PUT"));
  if (!in.photoPath.isEmpty())
    form.addFile(QStringLiteral("photo"), in.photoPath, QStringLiteral("driver_%1.jpg").arg(in.nowMs));
  return form;
}

// A reason found in the answer's body wins over the texts here, so the 413 wording appears only
// when the body gives none. The bare status comes last, once a bad answer and a missing answer are
// ruled out.
QString _extractServerMessage(const ApiError& error) {
  if (const std::optional<QString> why = envelope::reason(error.body, envelope::Reason::MessageThenFirstError)) return *why;
  if (error.hasAnswer() && error.status == 413)
    return QStringLiteral("الصورة كبيرة جداً (Payload Too Large). قلّل حجمها أو ارفع الحد بالسيرفر.");
  if (error.badAnswer()) return ApiError::badAnswerText();
  if (!error.hasAnswer()) return QStringLiteral("فشل الاتصال بالخادم");
  return QStringLiteral("فشل الطلب: (%1)").arg(error.status);
}

bool isVerified(const Json& row) {
  return lenient::flag(json::at(row, "is_verified"));
}

QString shownNumber(const Json& row, const char* key) {
  const Json& v = json::at(row, key);
  return v.is_null() ? QStringLiteral("0") : json::text(v);
}

// Below 900 the result is 0, not a column count. Above it there is one column per full 420: 900
// gives 2, 1260 gives 3, and 2520 would give 6 but is held at 4.
int gridColumnsFor(int width) {
  if (width < 900) return 0;
  return std::clamp(width / 420, 2, 4);
}

QString deliveryStatusLabel(const QString& status) {
  if (status == QLatin1String("pending")) return QStringLiteral("قيد الانتظار");
  if (status == QLatin1String("confirmed")) return QStringLiteral("مؤكد");
  if (status == QLatin1String("assigned")) return QStringLiteral("مُسند");
  if (status == QLatin1String("delivered")) return QStringLiteral("مُسلّم");
  if (status == QLatin1String("canceled")) return QStringLiteral("ملغي");
  return status;
}

QColor deliveryStatusColor(const QString& status) {
  // The toolkit's standard named shades.
  if (status == QLatin1String("pending")) return QColor(0xFF9800);
  if (status == QLatin1String("confirmed")) return QColor(0x2196F3);
  if (status == QLatin1String("assigned")) return QColor(0x009688);
  if (status == QLatin1String("delivered")) return QColor(0x4CAF50);
  if (status == QLatin1String("canceled")) return QColor(0xF44336);
  return QColor(0x2563EB);
}

// Compares name, vehicle, licence and phone; password and photo take no part. A field missing from
// the form counts as empty text, but an empty name never matches.
bool isSentDriver(const Json& row, const MultipartForm& sent) {
  auto sentText = [&sent](const QString& name) {
    for (const FormPart& part : sent.parts())
      if (!part.isFile() && part.name == name) return part.value.trimmed();
    return QString();
  };
  // Texts as a server may keep them (spaces, letter case, digits).
  auto same = [&](const char* key) { return loose::text(json::text(json::at(row, key))) == loose::text(sentText(QString::fromLatin1(key))); };
  const QString name = sentText(QStringLiteral("name"));
  return !name.isEmpty() && same("name") && same("vehicle_number") && same("license_number") &&
         phoneDigits(json::text(json::at(row, "phone"))) == phoneDigits(sentText(QStringLiteral("phone")));
}

// Keeps the leading run of dialling characters and stops at the first other one: "+1 555-0100 ext
// 7" gives "+1 555-0100". A plus counts only in first place, other scripts' decimal digits become
// ASCII, and a run without a digit, as in "call 12", gives nothing.
std::optional<QString> plainPhone(const QString& phone) {
  const QString t = phone.trimmed();
  QString out;
  bool digit = false;
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar ch = t.at(i);
    const bool isDigit = ch.isDigit() && ch.digitValue() >= 0 && ch.digitValue() <= 9;
    const bool allowed = isDigit || ch == QLatin1Char(' ') || ch == QLatin1Char('-') || ch == QLatin1Char('(') ||
                         ch == QLatin1Char(')') || (i == 0 && ch == QLatin1Char('+'));
    if (!allowed) break;
    digit = digit || isDigit;
    out.append(isDigit ? QChar(u'0' + ch.digitValue()) : ch);
  }
  if (!digit) return std::nullopt;
  return out.trimmed();
}

// Unlike plainPhone it skips other characters and goes on, so "+1 555-0100" and "1 (555) 0100"
// both become "15550100".
QString phoneDigits(const QString& phone) {
  QString digits;
  for (const QChar ch : phone)
    if (ch.isDigit() && ch.digitValue() >= 0 && ch.digitValue() <= 9) digits.append(QChar(u'0' + ch.digitValue()));
  return digits;
}

namespace {
// Everything but the leading plus is percent-encoded: nothing in the text can end the path or
// start a query of its own.
QByteArray encodedPhone(const QString& plain) { return QUrl::toPercentEncoding(plain, "+"); }
}  // namespace

std::optional<QUrl> callPhoneUrl(const QString& phone) {
  const std::optional<QString> plain = plainPhone(phone);
  if (!plain) return std::nullopt;
  // StrictMode takes the text as already encoded: "+1 555-0100" arrives here as
  // "tel:+1%20555-0100".
  return QUrl::fromEncoded("tel:" + encodedPhone(*plain), QUrl::StrictMode);
}

std::optional<QUrl> whatsAppUrl(const QString& phone) {
  const std::optional<QString> plain = plainPhone(phone);
  if (!plain) return std::nullopt;
  return QUrl::fromEncoded("https://wa.me/" + encodedPhone(*plain), QUrl::StrictMode);
}

std::optional<QUrl> chatWhatsAppUrl(const QString& phone) {
  const std::optional<QString> plain = plainPhone(phone);
  if (!plain) return std::nullopt;
  // The greeting is encoded separately, so its spaces and punctuation stay inside the `text`
  // value.
  const QByteArray greeting = QUrl::toPercentEncoding(QStringLiteral("مرحباً، لدي استفسار."));
  return QUrl::fromEncoded("https://wa.me/" + encodedPhone(*plain) + "?text=" + greeting, QUrl::StrictMode);
}

}  // namespace drivers
