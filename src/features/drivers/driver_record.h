#pragma once
// A delivery driver as the server sends and receives it, and the rules of the drivers screens
// that need no widgets: the write body, the refusal text, the grid columns, the delivery status
// vocabulary and the contact links.

#include "core/api_client.h"
#include "core/json.h"

#include <QColor>
#include <QString>
#include <QUrl>
#include <optional>

namespace drivers {

// Trimmed text, or nothing when it is empty.
std::optional<QString> _nn(const QString& text);

struct DriverFormInput {
  QString name, phone, vehicleNumber, licenseNumber, password;
  bool update = false;
  QString photoPath;  // a picture picked in this sheet, else empty
  qint64 nowMs = 0;   // names the uploaded file
};
// Text parts first (an absent optional value still goes as an empty part), the file last.
MultipartForm driverForm(const DriverFormInput& in);

// The failure text of a refused or failed save.
QString _extractServerMessage(const ApiError& error);

// Only the JSON value true counts as verified.
bool isVerified(const Json& row);
// A row value shown as sent, "0" when missing.
QString shownNumber(const Json& row, const char* key);

// Columns of the card grid for a list area of `width` px; 0 means the one-column tile list.
int gridColumnsFor(int width);

// DeliveryStatus: labels and colours of the driver's orders.
QString deliveryStatusLabel(const QString& status);
QColor deliveryStatusColor(const QString& status);

// Whether a listed row is the driver a create sent (`sent`, its text parts): the same name,
// vehicle and licence, and a phone with the same digits (a server may drop its blanks or dashes).
bool isSentDriver(const Json& row, const MultipartForm& sent);

// The contact links. The number is the plain phone at the start of the stored text (a leading
// "+", digits, blanks, dashes, brackets), cut at the first other character, so "0770 ext. 12" or
// two numbers in one field never dial something else; percent-encoded where it goes into a link.
// nullopt when the text starts with no such number.
std::optional<QString> plainPhone(const QString& phone);
// The ASCII digits of a phone text (digits of any script read as digits).
QString phoneDigits(const QString& phone);
std::optional<QUrl> callPhoneUrl(const QString& phone);
std::optional<QUrl> whatsAppUrl(const QString& phone);
std::optional<QUrl> chatWhatsAppUrl(const QString& phone);
inline const QString kNoPhone = QStringLiteral("رقم الهاتف غير متوفر");

}  // namespace drivers
