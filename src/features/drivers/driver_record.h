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

// The contact links; the phone goes in exactly as stored.
QUrl callPhoneUrl(const QString& phone);
QUrl whatsAppUrl(const QString& phone);
QUrl chatWhatsAppUrl(const QString& phone);

}  // namespace drivers
