#include "icons.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>

// The bundled resources live in a static library; referencing their initialiser keeps the linker
// from dropping them when nothing else pulls that object in. Registering twice is harmless.
static void ensureBundledResources() {
  static const bool done = [] {
    Q_INIT_RESOURCE(resources);
    return true;
  }();
  (void)done;
}

namespace {

// Names are plain Material identifiers; anything else (a path, "..") never reaches the resources.
bool isPlainName(const QString& name) {
  if (name.isEmpty() || name.size() > 64) return false;
  for (QChar c : name) {
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')) return false;
  }
  return true;
}

QString resourcePath(const QString& name) { return QStringLiteral(":/icons/%1.svg").arg(name); }

QHash<QString, QPixmap>& pixmapCache() {
  static QHash<QString, QPixmap> cache;
  return cache;
}

QPixmap blankPixmap(int size) {
  QPixmap blank(qMax(1, size), qMax(1, size));
  blank.fill(Qt::transparent);
  return blank;
}

// Rasterises the SVG through the image reader (works offscreen, no icon engine plugin needed)
// and paints the colour through the glyph's own alpha.
QImage renderTinted(const QString& name, int size, const QColor& color) {
  QImageReader reader(resourcePath(name));
  reader.setScaledSize(QSize(size, size));
  QImage glyph = reader.read();
  if (glyph.isNull()) return {};
  glyph = glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&glyph);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(glyph.rect(), color);
  p.end();
  return glyph;
}

// Draws at whatever size a view asks for, so icons stay sharp in toolbars, lists and on HiDPI.
class TintedIconEngine final : public QIconEngine {
 public:
  TintedIconEngine(QString name, QColor color) : name_(std::move(name)), color_(std::move(color)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = qMin(rect.width(), rect.height());
    QPixmap pm = pixmap(QSize(side, side) * dpr, mode, state);
    pm.setDevicePixelRatio(dpr);
    const QRect target(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    painter->drawPixmap(target, pm);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    QColor c = color_;
    if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.38);
    return appIconPixmap(name_, qMin(size.width(), size.height()), c);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = qMin(size.width(), size.height());
    return {side, side};
  }

  QIconEngine* clone() const override { return new TintedIconEngine(name_, color_); }
  QString key() const override { return QStringLiteral("kestrova-tinted"); }
  QString iconName() override { return name_; }
  bool isNull() override { return false; }

 private:
  QString name_;
  QColor color_;
};

}  // namespace

bool hasAppIcon(const QString& name) {
  ensureBundledResources();
  return isPlainName(name) && QFile::exists(resourcePath(name));
}

QPixmap appIconPixmap(const QString& name, int size, const QColor& color) {
  if (size <= 0) return {};
  size = qMin(size, 1024);
  const QString key = QStringLiteral("%1|%2|%3").arg(name).arg(size).arg(color.rgba(), 8, 16, QLatin1Char('0'));
  auto& cache = pixmapCache();
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;

  // Unknown names are not cached: they may come from data and would grow the cache without end.
  if (!hasAppIcon(name)) return blankPixmap(size);
  const QImage img = renderTinted(name, size, color);
  QPixmap result = img.isNull() ? blankPixmap(size) : QPixmap::fromImage(img);
  cache.insert(key, result);
  return result;
}

QIcon appIcon(const QString& name, const QColor& color) {
  if (!hasAppIcon(name)) return {};
  return QIcon(new TintedIconEngine(name, color));
}
