#pragma once
// A driver's round picture: the drivers list, the driver form and the driver's details show it.

#include <QPixmap>

class NetworkImage;
class QString;
class QWidget;

// A circular picture of `url`, the person icon on a light primary tint while there is none.
NetworkImage* driverAvatar(const QString& url, int radius, QWidget* parent = nullptr);
// That person icon on its tint, `diameter` across.
QPixmap driverAvatarFallback(int diameter);
