/*
 * Draws the round profile picture and the labelled form fields. The picture comes from a file at
 * once or from a URL later; each show call raises a generation number, and a download is used only
 * if its number is still the current one. A form field keeps the last check it was given, so that
 * while its message shows, each edit runs the check again and the mark follows the text.
 */
#include "features/account/profile_widgets.h"

#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace profile {

AvatarView::AvatarView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("avatar"));
  setFixedSize(108, 108);
}

AvatarView::~AvatarView() { ++m_generation; }

void AvatarView::showFile(const QString& path) {
  ++m_generation;
  QImageReader reader(path);
  // Applies the orientation stored in the file, without which a photo taken with a turned camera
  // would appear sideways.
  reader.setAutoTransform(true);
  m_image = reader.read();
  m_source = path;
  update();
  Q_EMIT pictureChanged();
}

// Empties the image first, so the person icon shows during the download; pictureChanged comes from
// fetch once the load ends, not from here.
void AvatarView::showUrl(const QString& url) {
  ++m_generation;
  m_image = QImage();
  m_source = url;
  update();
  fetch(url, m_generation);
}

void AvatarView::showNone() {
  ++m_generation;
  m_image = QImage();
  m_source.clear();
  update();
  Q_EMIT pictureChanged();
}

QCoro::Task<> AvatarView::fetch(QString url, int generation) {
  QPointer<AvatarView> self(this);
  const QImage image = co_await ImageLoader::load(QUrl(url));
  // The pointer is tested first, because reading m_generation needs a living widget. If URL 1 is
  // followed by URL 2, the answer for 1 carries the older number and is dropped, even when it
  // arrives last.
  if (!self || generation != m_generation) co_return;
  // A picture that fails to load leaves the person icon.
  m_image = image;
  update();
  Q_EMIT pictureChanged();
}

void AvatarView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF circle(0, 0, 108, 108);
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::tint(Palette::primary, 0.10));
  p.drawEllipse(circle);
  if (m_image.isNull()) {
    p.drawPixmap(QPointF(54 - 22, 54 - 22), appIconPixmap(QStringLiteral("person"), 44, Palette::muted));
    return;
  }
  QPainterPath clip;
  clip.addEllipse(circle);
  p.setClipPath(clip);
  // The larger ratio makes the picture cover the circle, cropped evenly. For 216 by 432 the ratios
  // are 0.5 and 0.25, so 0.5 is taken and the middle 216 by 216 is drawn, starting at y 108.
  const double scale = std::max(circle.width() / m_image.width(), circle.height() / m_image.height());
  const QSizeF shown(circle.width() / scale, circle.height() / scale);
  p.drawImage(circle, m_image,
              QRectF((m_image.width() - shown.width()) / 2, (m_image.height() - shown.height()) / 2, shown.width(),
                     shown.height()));
}

// ---------------------------------------------------------------------------------------------

FormField::FormField(const QString& label, const QString& icon, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* caption = plainLabel(label);
  caption->setFont(TextStyle::font(13, 600));
  caption->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(Palette::css(Palette::muted)));
  column->addWidget(caption);

  m_edit = new QLineEdit;
  m_edit->setPlaceholderText(label);
  m_edit->addAction(appIcon(icon, Palette::muted), QLineEdit::LeadingPosition);
  column->addWidget(m_edit);

  m_error = plainLabel();
  m_error->setObjectName(QStringLiteral("fieldError"));
  m_error->setFont(TextStyle::font(12.5, 600));
  m_error->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(Palette::css(Palette::danger)));
  m_error->hide();
  column->addWidget(m_error);
  caption->setBuddy(m_edit);
  connect(m_edit, &QLineEdit::textChanged, this, [this] {
    if (!m_error->isHidden() && m_check) setError(m_check(m_edit->text()));
  });
}

QString FormField::text() const { return m_edit->text(); }

void FormField::setText(const QString& text) { m_edit->setText(text); }

// isHidden tells whether the label itself was hidden, so the message can be read even while the
// whole page is not on screen.
QString FormField::error() const { return m_error->isHidden() ? QString() : m_error->text(); }

bool FormField::validate(const std::function<QString(const QString&)>& check) {
  m_check = check;
  const QString message = check(m_edit->text());
  setError(message);
  return message.isEmpty();
}

void FormField::setError(const QString& message) {
  m_error->setText(message);
  m_error->setVisible(!message.isEmpty());
  m_edit->setProperty("error", !message.isEmpty());
  // A style sheet rule that depends on a property is not looked at again when the property
  // changes; unpolish and polish force it.
  m_edit->style()->unpolish(m_edit);
  m_edit->style()->polish(m_edit);
}

}  // namespace profile
