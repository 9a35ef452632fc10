/*
 * Paints a switch, a round picture and a few small glyphs with QPainter. PictureDisc stacks a veil
 * label over a NetworkImage: the placeholder comes from appIconPixmap, the veil's sign from
 * catalogueGlyph. Pixmaps are made at twice the logical size with a device pixel ratio of 2, so
 * drawing code works in logical units. setUrl and setLocalFile both write m_source and feed the
 * same image widget.
 */
#include "features/categories/catalogue_widgets.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/categories/classification_screen.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

ToggleSwitch::ToggleSwitch(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const {
  // The 12 is the gap between track and text. A text 40 wide gives 52, so the hint is 98 wide;
  // paintEvent starts the text at 56 and has 42 left for it.
  const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + 12;
  return {46 + textWidth, std::max(28, fontMetrics().height() + 6)};
}

// The painting does not follow the style's check box, so the whole widget takes the click instead
// of the style's own hit area.
bool ToggleSwitch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF track(rtl ? width() - 44 : 2, (height() - 24) / 2.0, 42, 24);
  const bool on = isChecked();
  QColor trackColor = on ? Palette::primary : QColor(0xD1, 0xD5, 0xDB);
  if (!isEnabled()) trackColor.setAlphaF(0.45f);
  p.setPen(Qt::NoPen);
  p.setBrush(trackColor);
  p.drawRoundedRect(track, 12, 12);
  // The knob sits at the "on" end: the left in right-to-left layouts.
  const bool knobAtRight = rtl ? !on : on;
  // Both ends keep a margin of 3: the right offset of 21 is the knob's 18 plus 3. Left to right,
  // the track spans 2 to 44 and the knob starts at 5 when off, 23 when on.
  const QRectF knob(knobAtRight ? track.right() - 21 : track.left() + 3, track.top() + 3, 18, 18);
  p.setBrush(Qt::white);
  p.drawEllipse(knob);
  if (!text().isEmpty()) {
    p.setPen(isEnabled() ? Palette::text : Palette::muted);
    const QRect textRect = rtl ? QRect(0, 0, width() - 56, height()) : QRect(56, 0, width() - 56, height());
    p.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
  }
}

PictureDisc::PictureDisc(int size, const QString& placeholderIcon, QWidget* parent)
    : QWidget(parent), m_size(size), m_image(new NetworkImage(this)), m_veil(new QLabel(this)) {
  setFixedSize(size, size);
  m_image->setGeometry(0, 0, size, size);
  m_image->setCircle(true);
  m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The placeholder: a grey icon on a light grey disc.
  QPixmap fallback(size * 2, size * 2);
  fallback.setDevicePixelRatio(2);
  fallback.fill(Qt::transparent);
  {
    QPainter p(&fallback);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF1, 0xF2, 0xF4));
    p.drawEllipse(QRectF(0, 0, size, size));
    // Integer arithmetic: a disc of 72 gets an icon of 28, drawn at offset 22.
    const int iconSize = std::max(16, size * 2 / 5);
    p.drawPixmap((size - iconSize) / 2, (size - iconSize) / 2,
                 appIconPixmap(placeholderIcon, iconSize, QColor(0x9C, 0xA3, 0xAF)));
  }
  m_image->setFallback(fallback);

  QPixmap veil(size * 2, size * 2);
  veil.setDevicePixelRatio(2);
  veil.fill(Qt::transparent);
  {
    QPainter p(&veil);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 217));
    p.drawEllipse(QRectF(0, 0, size, size));
    const int iconSize = std::max(18, size * 9 / 20);
    p.drawPixmap((size - iconSize) / 2, (size - iconSize) / 2, catalogueGlyph(QStringLiteral("block"), iconSize, Palette::danger));
  }
  m_veil->setObjectName(QStringLiteral("inactiveVeil"));
  m_veil->setPixmap(veil);
  m_veil->setGeometry(0, 0, size, size);
  m_veil->hide();
  // Mouse events pass to the widget beneath, so a card or button holding the disc still gets the
  // click.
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
  // A 400 by 300 picture is cut to 300 by 300 starting at x 50, then scaled to twice the disc
  // size.
  image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side)
              .scaled(m_size * 2, m_size * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(2);
  m_image->setUrl(QString());
  m_image->setFallback(pixmap);
}

void PictureDisc::setVeiled(bool veiled) { m_veil->setVisible(veiled); }

bool PictureDisc::pictureLoaded() const { return m_image->loaded(); }

// isHidden reports the label's own flag; isVisible would also be false while a parent is not shown
// yet.
bool PictureDisc::veiled() const { return !m_veil->isHidden(); }

// Shapes are fractions of `size`, so they scale with it. A name not handled here gives a fully
// transparent pixmap.
QPixmap catalogueGlyph(const QString& name, int size, const QColor& color) {
  QPixmap pm(size * 2, size * 2);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  if (name == QLatin1String("block")) {
    QPen pen(color, s * 0.1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF r(s * 0.14, s * 0.14, s * 0.72, s * 0.72);
    p.drawEllipse(r);
    p.drawLine(QPointF(s * 0.27, s * 0.27), QPointF(s * 0.73, s * 0.73));
  } else if (name == QLatin1String("toggle_on") || name == QLatin1String("toggle_off")) {
    const bool on = name == QLatin1String("toggle_on");
    const QRectF track(s * 0.06, s * 0.28, s * 0.88, s * 0.44);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(track, s * 0.22, s * 0.22);
    p.setBrush(Qt::white);
    const double d = s * 0.32;
    p.drawEllipse(QRectF(on ? track.right() - d - s * 0.06 : track.left() + s * 0.06, s * 0.34, d, d));
  }
  return pm;
}
