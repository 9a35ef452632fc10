/*
 * Shows a start page with a picture, titles and a spinner, then replaces it with the next screen.
 * The constructor builds the page and starts a single timer, which calls _checkLogin. That loads
 * the preferences, turns the saved token into a route and asks the navigator to swap the page. The
 * splash may be gone at the timer or after the load, so both places check for it first.
 */
#include "features/startup/splash_screen.h"

#include "ui/navigator.h"
#include "core/preferences.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Stands in for a route whose screen is not part of this build.
QWidget* placeholderPage(const QString& route) {
  auto* page = new QWidget;
  page->setProperty("page", true);
  auto* l = new QVBoxLayout(page);
  auto* label = plainLabel(route, page);
  label->setAlignment(Qt::AlignCenter);
  l->addWidget(label);
  return page;
}
}  // namespace

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("splashScreen"));
  setProperty("page", true);
  setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(18, 0, 18, 0);
  auto* column = new QWidget(this);
  // The cap keeps the column narrow on a wide window, and the stretches above and below centre it
  // vertically.
  column->setMaximumWidth(520);
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->setAlignment(Qt::AlignHCenter);

  // No picture is set here: resizeEvent sizes and fills the label, and Qt delivers one before the
  // page is first shown.
  m_picture = new QLabel;
  m_picture->setAlignment(Qt::AlignCenter);
  m_pictureCard = glassCard(m_picture, std::nullopt, QMargins(18, 18, 18, 18), 16);
  l->addWidget(m_pictureCard, 0, Qt::AlignHCenter);
  l->addSpacing(18);
  auto* title = plainLabel(QStringLiteral("نظام Kestrova"));
  title->setFont(TextStyle::displayLarge());
  title->setAlignment(Qt::AlignCenter);
  l->addWidget(title);
  l->addSpacing(8);
  auto* credit = plainLabel(QStringLiteral("Orvanel للحلول البرمجية"));
  credit->setFont(TextStyle::bodyMedium());
  credit->setStyleSheet(QStringLiteral("color: #6B7280;"));
  credit->setAlignment(Qt::AlignCenter);
  l->addWidget(credit);
  l->addSpacing(18);
  l->addWidget(new Spinner(nullptr, 30, 2.8), 0, Qt::AlignHCenter);
  l->addSpacing(26);
  auto* loading = plainLabel(QStringLiteral("Loading…"));
  loading->setFont(TextStyle::bodyMedium());
  loading->setStyleSheet(QStringLiteral("color: #6B7280;"));
  loading->setAlignment(Qt::AlignCenter);
  l->addWidget(loading);

  outer->addStretch(1);
  outer->addWidget(column, 0, Qt::AlignHCenter);
  outer->addStretch(1);

  QPointer<SplashScreen> self(this);
  // The timer's context is qApp, so it fires even if the splash was destroyed in the meantime; the
  // QPointer is then null and nothing is called.
  QTimer::singleShot(kDelayMs, qApp, [self] {
    if (self) self->_checkLogin();
  });
}

void SplashScreen::resizeEvent(QResizeEvent* e) {
  const QWidget* w = window();
  // The side is 22% of the whole window's width, cut to a whole pixel and never under 40: a width
  // of 1280 gives 281, while 150 would give 33 and so becomes 40.
  const int side = std::max(40, int((w ? w->width() : e->size().width()) * 0.22));
  m_picture->setFixedSize(side, side);
  m_picture->setPixmap(QPixmap(QStringLiteral(":/images/dev.png"))
                           .scaled(side * devicePixelRatio(), side * devicePixelRatio(), Qt::KeepAspectRatio,
                                   Qt::SmoothTransformation));
  QWidget::resizeEvent(e);
}

QString SplashScreen::routeForToken(const QString& token) {
  return token.isEmpty() ? QStringLiteral("/login") : QStringLiteral("/shell");
}

QCoro::Task<> SplashScreen::_checkLogin() {
  QPointer<SplashScreen> self(this);
  co_await Preferences::load();
  // The widget may have been destroyed during the load, so no member may be touched before this
  // test.
  if (!self) co_return;
  Navigator* nav = Navigator::of(this);
  // Another page may have taken over meanwhile; replacing it now would throw the user out of that
  // page.
  if (!nav || !nav->contains(this)) co_return;
  const QString route = routeForToken(Preferences::instance().text(QStringLiteral("token")));
  if (!nav->replaceNamed(route)) {
    // The route's screen is not part of this build.
    nav->replaceAll(placeholderPage(route), true);
  }
}
