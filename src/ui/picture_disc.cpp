/*
 * Shows a round picture in two stacked layers: the image below and a veil for inactive records
 * above. A URL goes to the NetworkImage, while a local file is cropped here and shown through that
 * image's fallback, the slot that first holds the placeholder. Both drawn discs are made at twice
 * the size with a device pixel ratio of 2.
 */
#include "ui/picture_disc.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

namespace {
// A disc of `fill` with the icon in its middle, drawn at twice the size for sharp edges.
QPixmap iconOnDisc(int size, const QColor& fill, const QString& icon, int iconSize, const QColor& iconColor) {
  QPixmap disc(size * 2, size * 2);
  disc.setDevicePixelRatio(2);
  disc.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixmap is returned. With the ratio set, drawing
    // uses logical coordinates from 0 to size.
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(0, 0, size, size));
    p.drawPixmap((size - iconSize) / 2, (size - iconSize) / 2, appIconPixmap(icon, iconSize, iconColor));
  }
  return disc;
}
}  // namespace

// The veil is created after the image and so lies on top of it. Icons scale with the disc down to
// a floor: at size 40 they are 16 and 18 pixels, and a smaller disc keeps those sizes.
PictureDisc::PictureDisc(int size, const QString& placeholderIcon, QWidget* parent)
    : QWidget(parent), m_size(size), m_image(new NetworkImage(this)), m_veil(new QLabel(this)) {
  setFixedSize(size, size);
  m_image->setGeometry(0, 0, size, size);
  m_image->setCircle(true);
  m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The placeholder: a grey icon on a light grey disc.
  m_image->setFallback(
      iconOnDisc(size, QColor(0xF1, 0xF2, 0xF4), placeholderIcon, std::max(16, size * 2 / 5), QColor(0x9C, 0xA3, 0xAF)));
  // Inactive: a red "block" sign on a white veil.
  const QPixmap veil =
      iconOnDisc(size, QColor(255, 255, 255, 217), QStringLiteral("block"), std::max(18, size * 9 / 20), Palette::danger);
  m_veil->setObjectName(QStringLiteral("inactiveVeil"));
  m_veil->setPixmap(veil);
  m_veil->setGeometry(0, 0, size, size);
  m_veil->hide();
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PictureDisc::setUrl(const QString& url) {
  m_source = url.trimmed();
  m_image->setUrl(m_source);
}

void PictureDisc::setLocalFile(const QString& path) {
  QImage image(path);
  m_source = path;
  if (image.isNull()) return;
  // Cover the disc with the picture's centre.
  const int side = std::min(image.width(), image.height());
  // A 300 x 200 picture has side 200 and is cut from x = 50, y = 0, then scaled to twice the
  // disc's size.
  image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side)
              .scaled(m_size * 2, m_size * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(2);
  // The URL is emptied so that the fallback, now the local picture, is what shows.
  m_image->setUrl(QString());
  m_image->setFallback(pixmap);
}

void PictureDisc::setVeiled(bool veiled) { m_veil->setVisible(veiled); }

bool PictureDisc::pictureLoaded() const { return m_image->loaded(); }

// Reads the veil's own flag; isVisible() would also be false while the disc's window is not shown.
bool PictureDisc::veiled() const { return !m_veil->isHidden(); }
