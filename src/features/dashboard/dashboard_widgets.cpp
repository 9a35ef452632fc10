/*
 * Builds and paints the parts a dashboard page is put together from: white cards, titles,
 * placeholders, a failure panel, a list card, figure tiles, page dots and a sliding banner. The
 * list card shows one of four children at a time and passes the failure panel's retry click on as
 * its own signal. Tiles and dots paint from a progress number, which the dots' own animation or a
 * tile's caller moves. The banner keeps one fractional page position that its timer, slide
 * animation and mouse drag all move, and it reports a page only once a slide has finished.
 */
#include "features/dashboard/dashboard_widgets.h"

#include "ui/bidi_text.h"
#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <cmath>

namespace dashboard {

namespace {

// The standard fast-out-slow-in curve of page slides.
QEasingCurve fastOutSlowIn() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  // The curve starts at (0, 0), and the segment must end at (1, 1) so that a slide lands exactly
  // on its target.
  curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
  return curve;
}

// Blends all four channels, alpha included: t = 0 gives a, t = 1 gives b. Callers keep t within 0
// to 1.
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

QString iconName(const char* preferred, const char* fallback) {
  const QString name = QString::fromLatin1(preferred);
  // Only the preferred name is looked up; the fallback is returned unchecked, so pass one that the
  // icon set has.
  return hasAppIcon(name) ? name : QString::fromLatin1(fallback);
}

// A property, not the object name, marks the panel: cards keep names of their own.
void makeSurface(QFrame* frame) {
  // Set before the style sheet, because its selector matches on this property when the style is
  // applied.
  frame->setProperty("surface", true);
  frame->setAttribute(Qt::WA_StyledBackground, true);
  frame->setStyleSheet(QStringLiteral("QFrame[surface=\"true\"] { background: #ffffff; border: 1px solid %1; border-radius: 14px; }")
                           .arg(Palette::css(Palette::border)));
}

QFrame* surfaceCard(QWidget* parent) {
  auto* card = new QFrame(parent);
  makeSurface(card);
  return card;
}

QWidget* sectionTitle(const QString& text) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // The stretch of 1 gives the title all the spare width and lets it shorten, while the bar keeps
  // its 28 pixels.
  layout->addWidget(new ElidedLabel(text, TextStyle::font(14.8, 900), Palette::text), 1);
  auto* bar = new PillFrame(Palette::tint(Palette::primary, 0.18), Qt::transparent);
  bar->setFixedSize(28, 4);
  layout->addWidget(bar, 0, Qt::AlignVCenter);
  return row;
}

// ---------------------------------------------------------------------------------------------

QWidget* skeletonBox(int height, QWidget* parent) {
  auto* box = new QFrame(parent);
  // The name limits the style sheet to this box.
  box->setObjectName(QStringLiteral("skeletonBox"));
  box->setAttribute(Qt::WA_StyledBackground, true);
  box->setStyleSheet(QStringLiteral("QFrame#skeletonBox { background: %1; border-radius: 14px; border: none; }")
                         .arg(Palette::css(Palette::tint(Palette::border, 0.55))));
  box->setFixedHeight(height);
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return box;
}

// ---------------------------------------------------------------------------------------------

ErrorState::ErrorState(const QString& title, const QString& line, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("errorState"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(0);
  column->setAlignment(Qt::AlignCenter);

  auto* icon = new QLabel;
  icon->setPixmap(appIconPixmap(QStringLiteral("warning"), 36, Palette::danger));
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  column->addSpacing(8);

  auto* titleLabel = plainLabel(title);
  styleLabel(titleLabel, TextStyle::font(14.2, 900), Palette::text);
  titleLabel->setAlignment(Qt::AlignCenter);
  titleLabel->setWordWrap(true);
  column->addWidget(titleLabel);
  column->addSpacing(4);

  auto* lineLabel = plainLabel(line);
  styleLabel(lineLabel, TextStyle::font(12.6, 800), Palette::muted);
  lineLabel->setAlignment(Qt::AlignCenter);
  lineLabel->setWordWrap(true);
  column->addWidget(lineLabel);
  column->addSpacing(10);

  m_retry = new QPushButton(appIcon(QStringLiteral("refresh"), Qt::white), QStringLiteral("إعادة المحاولة"));
  m_retry->setIconSize(QSize(18, 18));
  m_retry->setFont(TextStyle::font(14, 900));
  m_retry->setCursor(Qt::PointingHandCursor);
  m_retry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                        " padding: 10px 14px; }")
                             .arg(Palette::css(Palette::primary)));
  column->addWidget(m_retry, 0, Qt::AlignHCenter);
  // The panel only reports the click; its owner starts the load and hides the panel.
  connect(m_retry, &QPushButton::clicked, this, &ErrorState::retry);
}

// ---------------------------------------------------------------------------------------------

ListCard::ListCard(const QString& title, const QString& emptyText, QWidget* parent) : QFrame(parent) {
  makeSurface(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(0);
  column->addWidget(sectionTitle(title));
  column->addSpacing(8);

  m_skeleton = new QWidget;
  auto* skeletons = new QVBoxLayout(m_skeleton);
  skeletons->setContentsMargins(0, 0, 0, 0);
  skeletons->setSpacing(10);
  // Six boxes of 56 with five gaps of 10 hold 386 pixels of height while loading.
  for (int i = 0; i < 6; ++i) skeletons->addWidget(skeletonBox(56));
  column->addWidget(m_skeleton);

  m_error = new ErrorState(QStringLiteral("تعذر تحميل البيانات"), QStringLiteral("حاول مجدداً"));
  connect(m_error, &ErrorState::retry, this, &ListCard::retry);
  column->addWidget(m_error);

  m_empty = plainLabel(emptyText);
  styleLabel(m_empty, TextStyle::font(13, 800), Palette::muted);
  m_empty->setAlignment(Qt::AlignCenter);
  m_empty->setContentsMargins(0, 14, 0, 14);
  column->addWidget(m_empty);

  m_scroll = new QScrollArea;
  m_scroll->setObjectName(QStringLiteral("listRows"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The second selector reaches through the viewport to the widget holding the rows, so the card's
  // white shows behind them.
  m_scroll->setStyleSheet(QStringLiteral("QScrollArea#listRows, QScrollArea#listRows > QWidget > QWidget { background: transparent; }"));
  m_scroll->viewport()->setAutoFillBackground(false);
  QScroller::grabGesture(m_scroll->viewport(), QScroller::LeftMouseButtonGesture);
  column->addWidget(m_scroll);
  // Comes last, because setMode touches all four children and they must exist by then.
  setMode(Mode::Loading);
}

// Visibility is changed only here, which keeps exactly one of the four children showing. A new
// mode needs its own line here.
void ListCard::setMode(Mode mode) {
  m_mode = mode;
  m_skeleton->setVisible(mode == Mode::Loading);
  m_error->setVisible(mode == Mode::Failed);
  m_empty->setVisible(mode == Mode::Empty);
  m_scroll->setVisible(mode == Mode::Rows);
}

void ListCard::showLoading() { setMode(Mode::Loading); }
void ListCard::showFailed() { setMode(Mode::Failed); }

void ListCard::showRows(const QList<QWidget*>& rows) {
  // takeWidget hands the old rows back to us, so they must be deleted here. deleteLater lets an
  // event handler of an old row that is still running finish first.
  if (QWidget* old = m_scroll->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  // Cleared before the early return below, so that fitRows never measures rows that are about to
  // be deleted.
  m_rows = nullptr;
  m_rowCount = int(rows.size());
  if (rows.isEmpty()) {
    setMode(Mode::Empty);
    return;
  }
  m_rows = new QWidget;
  m_rows->setAttribute(Qt::WA_TranslucentBackground);
  auto* list = new QVBoxLayout(m_rows);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(10);
  // The layout makes each row a child of m_rows, so the card owns the rows from here on and the
  // next showRows deletes them.
  for (QWidget* row : rows) list->addWidget(row);
  m_scroll->setWidget(m_rows);
  setMode(Mode::Rows);
  fitRows();
}

// A limit of 0 or less means none: the card grows to its full rows and the page does the
// scrolling.
void ListCard::setHeightLimit(int limit) {
  m_limit = limit;
  fitRows();
}

void ListCard::fitRows() {
  m_scroll->setVerticalScrollBarPolicy(m_limit > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  if (!m_rows) return;
  // Asks the layout rather than the widget for its height, since the scroll area stretches the
  // widget to its viewport. Rows of 400 under a limit of 300 give 300 and a scroll bar; rows of
  // 200 give 200.
  const int full = m_rows->layout()->sizeHint().height();
  m_scroll->setFixedHeight(m_limit > 0 ? std::min(full, m_limit) : full);
}

// ---------------------------------------------------------------------------------------------

KpiTile::KpiTile(const QString& title, const QString& icon, const QColor& color, int index, QWidget* parent)
    : QWidget(parent), m_title(title), m_value(QStringLiteral("0")), m_icon(icon), m_color(color), m_index(index) {
  setObjectName(QStringLiteral("kpiTile"));
  setFixedHeight(82);
  setAccessibleName(m_title);
}

void KpiTile::setValue(const QString& value) {
  if (value == m_value) return;
  m_value = value;
  setAccessibleDescription(value);
  update();
}

void KpiTile::setProgress(double progress) {
  m_progress = progress;
  update();
}

double KpiTile::scale() const {
  // Each tile starts 0.05 later than the one before and all end together at progress 1. Tile 3
  // starts at 0.15, so at progress 0.575 it is halfway: 0.425 / 0.85 = 0.5. The cap of 0.85,
  // reached at index 17, keeps the divisor below from shrinking to zero.
  const double start = std::min(m_index * 0.05, 0.85);
  const double local = std::clamp((m_progress - start) / (1.0 - start), 0.0, 1.0);
  // OutBack runs a little past 1 before it settles, so a tile is briefly drawn larger than its
  // widget and its edges are clipped.
  return QEasingCurve(QEasingCurve::OutBack).valueForProgress(local);
}

QSize KpiTile::sizeHint() const { return {width() > 0 ? width() : 200, 82}; }

void KpiTile::paintEvent(QPaintEvent*) {
  const double s = scale();
  // At a scale of almost zero there is nothing to see, and the transform could not be inverted.
  if (s <= 0.001) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QPointF centre = QRectF(rect()).center();
  // Moving the centre to the origin and back makes the tile grow from its middle instead of its
  // top left corner.
  p.translate(centre);
  p.scale(s, s);
  p.translate(-centre);

  // Half a pixel in on each side keeps the one-pixel border whole inside the widget.
  const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(Palette::border, 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(panel, 14, 14);

  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF inner = panel.adjusted(12, 12, -12, -12);
  const QRectF iconBox(rtl ? inner.right() - 38 : inner.left(), inner.center().y() - 19, 38, 38);
  p.setPen(QPen(Palette::border, 1));
  p.setBrush(Palette::tint(m_color, 0.10));
  p.drawRoundedRect(iconBox, 12, 12);
  p.drawPixmap(QRectF(iconBox.center().x() - 9, iconBox.center().y() - 9, 18, 18).toRect(),
               appIconPixmap(m_icon, 18, m_color));

  // The 48 is the 38-pixel icon box plus a gap of 10, taken off the side where the icon sits.
  const QRectF textArea = rtl ? QRectF(inner.left(), inner.top(), inner.width() - 48, inner.height())
                              : QRectF(inner.left() + 48, inner.top(), inner.width() - 48, inner.height());
  const QFont valueFont = TextStyle::font(16.2, 900);
  const QFont titleFont = TextStyle::font(12.6, 800);
  const QFontMetricsF vm(valueFont), tm(titleFont);
  const double blockHeight = vm.height() + 2 + tm.height();
  const double top = textArea.center().y() - blockHeight / 2;
  // The side is already chosen from the layout direction; AlignAbsolute stops Qt from mirroring it
  // a second time.
  const int align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;

  p.setFont(valueFont);
  p.setPen(Palette::text);
  drawBidiText(&p, QRectF(textArea.left(), top, textArea.width(), vm.height()), align,
                   vm.elidedText(m_value, Qt::ElideRight, textArea.width()));
  p.setFont(titleFont);
  p.setPen(Palette::muted);
  drawBidiText(&p, QRectF(textArea.left(), top + vm.height() + 2, textArea.width(), tm.height()), align,
                   tm.elidedText(m_title, Qt::ElideRight, textArea.width()));
}

// ---------------------------------------------------------------------------------------------

PageDots::PageDots(QWidget* parent) : QWidget(parent), m_anim(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("pageDots"));
  setFixedHeight(6);
  m_anim->setStartValue(0.0);
  m_anim->setEndValue(1.0);
  m_anim->setDuration(220);
  connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_t = v.toDouble();
    update();
  });
}

void PageDots::setCount(int count) {
  m_count = count;
  // Starts settled on the first page: with m_t at 1, its dot is drawn wide without an animation.
  m_current = m_previous = 0;
  m_t = 1;
  updateGeometry();
  update();
}

void PageDots::setCurrent(int index) {
  if (index == m_current) return;
  // The old index is kept so that paintEvent can shrink that dot while the new one grows. An index
  // outside the count matches no dot, and none is drawn wide.
  m_previous = m_current;
  m_current = index;
  m_anim->stop();
  m_t = 0;
  m_anim->start();
}

// One wide dot takes 16 + 6 and each other dot 6 + 6, so three dots need 46 pixels.
QSize PageDots::sizeHint() const { return {std::max(0, m_count * 12 + 10), 6}; }

void PageDots::paintEvent(QPaintEvent*) {
  if (m_count <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QList<double> widths;
  double total = 0;
  for (int i = 0; i < m_count; ++i) {
    const double from = i == m_previous ? 16 : 6;
    const double to = i == m_current ? 16 : 6;
    // What the old dot loses the new one gains: halfway through both are 11 wide. The total stays
    // the same, so the centred row does not shift during the change.
    widths << from + (to - from) * m_t;
    total += widths.last() + 6;
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double x = (width() - total) / 2;
  // Lay the dots out in reading order: the first banner's dot at the start side.
  double cursor = rtl ? x + total : x;
  for (int i = 0; i < m_count; ++i) {
    const double w = widths[i];
    // Each slot is the dot plus 6, with 3 on either side. From right to left the cursor marks the
    // slot's right edge, so the slot's width is taken off first.
    const double slotStart = rtl ? cursor - w - 6 : cursor;
    const double weight = i == m_current ? m_t : (i == m_previous ? 1 - m_t : 0);
    p.setBrush(mix(Palette::border, Palette::primary, weight));
    p.drawRoundedRect(QRectF(slotStart + 3, 0, w, 6), 3, 3);
    cursor = rtl ? cursor - w - 6 : cursor + w + 6;
  }
}

// ---------------------------------------------------------------------------------------------

BannerCarousel::BannerCarousel(QWidget* parent)
    : QWidget(parent), m_slide(new QVariantAnimation(this)), m_timer(new QTimer(this)) {
  setObjectName(QStringLiteral("bannerCarousel"));
  setCursor(Qt::OpenHandCursor);
  m_slide->setDuration(kSlideMs);
  m_slide->setEasingCurve(fastOutSlowIn());
  connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_position = v.toDouble();
    update();
  });
  connect(m_slide, &QVariantAnimation::finished, this, &BannerCarousel::settle);
  m_timer->setInterval(kAdvanceMs);
  connect(m_timer, &QTimer::timeout, this, [this] {
    // A tick that falls in a drag or a running slide is dropped, not saved up; the next one comes
    // a full interval later.
    if (!m_dragging && m_slide->state() != QAbstractAnimation::Running) next();
  });
}

BannerCarousel::~BannerCarousel() { ++m_generation; }

void BannerCarousel::setUrls(const QStringList& urls) {
  // Raised before anything else, so images still on their way for the old list are thrown away
  // when they arrive.
  ++m_generation;
  m_slide->stop();
  m_urls = urls;
  // Both lists get their full size before the fetches start, because each fetch writes to its own
  // index.
  m_images = QList<QImage>(urls.size());
  m_states = QList<Load>(urls.size(), Load::Loading);
  m_position = 0;
  // Page 0 counts as already reported: no pageChanged follows a new list, so whoever shows the
  // page must go back to the first one itself.
  m_reported = 0;
  for (int i = 0; i < urls.size(); ++i) fetch(i, urls[i], m_generation);
  if (urls.size() > 1) m_timer->start();
  else m_timer->stop();
  update();
}

// The url is taken by value because the coroutine outlives the call, and a reference could dangle
// after the wait.
QCoro::Task<> BannerCarousel::fetch(int i, QString url, int generation) {
  QPointer<BannerCarousel> self(this);
  const QImage image = co_await ImageLoader::load(QUrl(url));
  // The widget may have been destroyed during the wait, so self is tested first; the other two
  // tests read members.
  if (!self || generation != m_generation || i >= m_states.size()) co_return;
  m_images[i] = image;
  m_states[i] = image.isNull() ? Load::Failed : Load::Loaded;
  update();
}

// Both this and isFailed are false while an image is loading and for an index out of range.
bool BannerCarousel::isLoaded(int i) const { return i >= 0 && i < m_states.size() && m_states[i] == Load::Loaded; }
bool BannerCarousel::isFailed(int i) const { return i >= 0 && i < m_states.size() && m_states[i] == Load::Failed; }

int BannerCarousel::wrap(int i) const {
  const int n = int(m_urls.size());
  // C++ keeps the sign of a remainder, so n is added back: with four pages, -1 becomes 3 and 4
  // becomes 0. An empty list gives 0, which is not a valid index.
  return n == 0 ? 0 : ((i % n) + n) % n;
}

int BannerCarousel::current() const { return wrap(int(std::lround(m_position))); }

double BannerCarousel::direction() const { return layoutDirection() == Qt::RightToLeft ? -1.0 : 1.0; }

void BannerCarousel::next() {
  if (m_urls.size() < 2) return;
  // The target may lie one past the last page. paintPage wraps it, so the last banner slides
  // straight on to the first instead of running back through all of them.
  slideTo(std::round(m_position) + 1);
}

void BannerCarousel::slideTo(double target) {
  m_slide->stop();
  // Starts from wherever the banner stands, so a released drag or an interrupted slide carries on
  // without a jump.
  m_slide->setStartValue(m_position);
  m_slide->setEndValue(target);
  m_slide->start();
}

void BannerCarousel::settle() {
  // Brings the position back into range after a slide over either end: with four banners, 4
  // becomes 0. Both paint the same page, so nothing moves on screen.
  m_position = wrap(int(std::lround(m_position)));
  update();
  const int index = current();
  // A drag that springs back to its own page is not reported.
  if (index != m_reported) {
    m_reported = index;
    Q_EMIT pageChanged(index);
  }
}

void BannerCarousel::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || m_urls.size() < 2) return;
  // Stopped part-way, the slide emits no finished signal, so settle does not run and the banner
  // stays under the pointer at its fractional position.
  m_slide->stop();
  m_timer->stop();
  m_dragging = true;
  m_dragStartX = e->position().x();
  m_dragStartPos = m_position;
  setCursor(Qt::ClosedHandCursor);
}

void BannerCarousel::mouseMoveEvent(QMouseEvent* e) {
  if (!m_dragging || width() <= 0) return;
  const double dx = e->position().x() - m_dragStartX;
  // One full width is one page. Dragging 150 pixels left on a 600-pixel banner adds 0.25 from left
  // to right, and takes 0.25 away from right to left.
  m_position = m_dragStartPos - dx / width() * direction();
  update();
}

void BannerCarousel::mouseReleaseEvent(QMouseEvent*) {
  if (!m_dragging) return;
  m_dragging = false;
  setCursor(Qt::OpenHandCursor);
  const double moved = m_position - m_dragStartPos;
  // Counted from where the drag began, so even a long drag turns one page at most. Rounding is
  // needed because a press may have caught a slide midway, say at 2.4, which counts as page 2.
  const double base = std::round(m_dragStartPos);
  if (moved > 0.2) slideTo(base + 1);
  else if (moved < -0.2) slideTo(base - 1);
  else slideTo(base);
  // Restarting gives the page a full interval before the next automatic advance.
  m_timer->start();
}

void BannerCarousel::paintPage(QPainter& p, int index, const QRectF& rect) {
  const int i = wrap(index);
  if (i < m_states.size() && m_states[i] == Load::Loaded) {
    // Only a non-null image is marked Loaded, so the divisions below never meet a zero size.
    const QImage& image = m_images[i];
    // Cover: scale to fill and crop the overflow evenly.
    const double scale = std::max(rect.width() / image.width(), rect.height() / image.height());
    // The visible part in image pixels. A 1200 x 400 image in a 600 x 300 banner scales by 0.75,
    // shows 800 x 400 and loses 200 on each side.
    const QSizeF shown(rect.width() / scale, rect.height() / scale);
    const QRectF source((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2, shown.width(),
                        shown.height());
    p.drawImage(rect, image, source);
    return;
  }
  // A loading page stays a plain fill; a failed one gets an icon on top.
  p.fillRect(rect, Palette::page);
  if (i < m_states.size() && m_states[i] == Load::Failed) {
    const QPixmap icon = appIconPixmap(iconName("broken_image", "image"), 36, Palette::muted);
    p.drawPixmap(QPointF(rect.center().x() - 18, rect.center().y() - 18), icon);
  }
}

void BannerCarousel::paintEvent(QPaintEvent*) {
  if (m_urls.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 14, 14);
  p.setClipPath(clip);

  // Floor, not truncation, so a drag before the first page works: -0.25 gives page -1 and a
  // fraction of 0.75, with page 0 entering a quarter of the width in.
  const double base = std::floor(m_position);
  const double frac = m_position - base;
  const double w = width();
  const double dir = direction();
  paintPage(p, int(base), QRectF(-frac * w * dir, 0, w, height()));
  // At rest a single page covers the widget, so the neighbour is drawn only while the banner is
  // between pages.
  if (frac > 0.0001) paintPage(p, int(base) + 1, QRectF((1 - frac) * w * dir, 0, w, height()));
}

}  // namespace dashboard
