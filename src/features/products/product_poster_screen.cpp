/*
 * Draws a poster for one product and lets the user tune it before copying its caption, sharing it
 * or saving it to the gallery. Each design control writes straight into m_options and then calls
 * redraw(), which restyles the controls, rebuilds the poster inputs and resizes the preview.
 * PosterView loads the photo by itself and reports through imageReady(); the first report sets
 * m_previewReady, which _capturePngSafe() demands. Sharing and saving both go through that
 * capture, which renders the poster again at export width. These steps are coroutines, so after
 * each co_await they check a QPointer in case the widget was destroyed meanwhile.
 */
#include "features/products/product_poster_screen.h"

#include "core/api_client.h"
#include "platform/gallery_saver.h"
#include "platform/share_sheet.h"
#include "ui/icons.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QCoro/QCoroTimer>
#include <chrono>

using namespace std::chrono_literals;

// ----- the drawn poster --------------------------------------------------------------------------

PosterView::PosterView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("posterPreview"));
  // Layouts must not stretch the poster, since its height follows from its width and ratio;
  // redraw() sets the exact size with setFixedSize().
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Leaves the photo and its loading state alone, so typing a headline or changing the template does
// not start another download.
void PosterView::setInputs(const PosterInputs& inputs, PosterRatio ratio) {
  m_inputs = inputs;
  m_ratio = ratio;
  update();
}

// Drops the current photo at once, even when the same URL is passed again. Raising m_generation
// makes any load still under way stale, also when the new URL is empty.
void PosterView::setPhotoUrl(const QString& url) {
  m_url = url;
  m_photo = {};
  ++m_generation;
  if (url.isEmpty()) {
    m_state = Photo::none;
  } else {
    m_state = Photo::loading;
    // A URL that replaces one still loading keeps the running timer; starting a second would lose
    // the first id, and fetch() could then no longer stop it.
    if (!m_spinTimer) m_spinTimer = startTimer(16);
    // The state and the timer are set before this call because a QCoro task starts running at
    // once; a load that finished without suspending would otherwise have its result overwritten
    // with `loading`.
    fetch(url, m_generation);
  }
  update();
}

// The URL is taken by value since the coroutine can outlive the caller's string. `generation` is
// the value of m_generation when the load began.
QCoro::Task<> PosterView::fetch(QString url, int generation) {
  QPointer<PosterView> self(this);
  const QImage image = co_await ImageLoader::load(QUrl(url));
  // `self` has to be tested first, because reading m_generation through a destroyed widget would
  // be invalid. With URL A loading as generation 1 and URL B as 2, a late answer for A finds 1 !=
  // 2 and is dropped, leaving the state and spinner to B's load.
  if (!self || generation != m_generation) co_return;
  m_photo = image;
  // A null image is how a failed load is recognised; it still counts as settled, so the poster can
  // be exported on a plain background.
  m_state = image.isNull() ? Photo::failed : Photo::shown;
  if (m_spinTimer) killTimer(m_spinTimer);
  m_spinTimer = 0;
  update();
}

// Both `none` and `failed` fall to the plain background. paintEvent() and capture() share this
// mapping, so the export uses the same background as the screen.
PosterBackground PosterView::background() const {
  switch (m_state) {
    case Photo::loading: return PosterBackground::loading;
    case Photo::shown: return PosterBackground::photo;
    default: return PosterBackground::plain;
  }
}

// Passes the on-screen width for the layout and `pixelWidth` for the output, so line breaks and
// proportions can follow the preview while the image is larger. A widget without width gives a
// null image, which _capturePngSafe() reports as a failure.
QImage PosterView::capture(int pixelWidth) const {
  if (width() <= 0) return {};
  return renderPoster(m_inputs, m_ratio, width(), pixelWidth, background(), m_photo);
}

// The aspect is width divided by height, so an aspect of 0.8 turns a width of 360 into a height of
// 450.
int PosterView::heightForWidth(int w) const { return qRound(w / posterAspect(m_ratio)); }
QSize PosterView::sizeHint() const { return {360, heightForWidth(360)}; }

// Each tick turns the spinner by 8 degrees, so a full turn takes 45 ticks, or about 720 ms at the
// 16 ms interval. The modulo keeps the angle in 0 to 359.
void PosterView::timerEvent(QTimerEvent*) {
  m_angle = (m_angle + 8) % 360;
  update();
}

// Any repaint in a settled state queues imageReady() again, and redraw() itself causes repaints,
// so a listener has to tolerate repeats; _onImageReady() does so with m_readyNoted. The zero timer
// also keeps slots from resizing the widget in the middle of painting.
void PosterView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintPoster(painter, QRectF(rect()), m_inputs, background(), m_photo, m_angle);
  painter.end();
  // Settled once the photo is on screen or has failed: say so after this frame.
  if (m_state == Photo::shown || m_state == Photo::failed)
    QTimer::singleShot(0, this, [this] { Q_EMIT imageReady(); });
}

// ----- the designer ------------------------------------------------------------------------------

namespace {

constexpr int kPreviewMaxWidth = 420;
// Width of the exported image in pixels, independent of the preview, which redraw() keeps between
// 120 and 420 wide.
constexpr int kCapturePixels = 1080;

// In the selected style %2 appears twice, so one colour argument serves both text and border; the
// unselected style takes its border colour separately as %3.
QString chipStyle(bool selected) {
  return selected ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; border-radius: 16px;"
                                   " padding: 6px 14px; font-weight: 800; }")
                        .arg(Palette::css(Palette::tint(Palette::primary, 0.12)), Palette::css(Palette::primary))
                  : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 16px;"
                                   " padding: 6px 14px; font-weight: 600; }")
                        .arg(Palette::css(Palette::page), Palette::css(Palette::muted), Palette::css(Palette::border));
}

QIcon hollowCircle(const QColor& colour) {
  QPixmap pm(36, 36);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 3));
  // The 3-wide pen reaches 1.5 beyond the rectangle on each side, so the ring spans 3.5 to 32.5
  // and is not clipped by the 36-pixel pixmap.
  p.drawEllipse(QRectF(5, 5, 26, 26));
  // Painting must be finished before the pixmap is handed to the icon.
  p.end();
  return QIcon(pm);
}

QLabel* productPosterSectionTitle(const QString& text) {
  QLabel* label = plainLabel(text);
  label->setFont(TextStyle::titleMedium());
  label->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::text)));
  return label;
}

QToolButton* productPosterBarAction(const QString& icon, const QString& tooltip) {
  auto* button = new QToolButton;
  button->setIcon(appIcon(icon, Palette::text));
  button->setIconSize(QSize(22, 22));
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QString nowMs() { return QString::number(QDateTime::currentMSecsSinceEpoch()); }

// Accepts a JSON boolean true and nothing else: 1 or the text "true" give false. The type test
// must come first, as get_ref throws on a value of another type.
bool productPosterStrictTrue(const Json& v) { return v.is_boolean() && v.get_ref<const bool&>(); }

}  // namespace

// Builds the whole page once; later changes go through redraw(). The order matters near the end:
// the imageReady connection precedes the photo load, and the first redraw() comes when the
// preview, status labels and refreshers exist.
ProductPosterScreen::ProductPosterScreen(Json product, QWidget* parent) : QWidget(parent), m_product{std::move(product)} {
  setObjectName(QStringLiteral("productPosterScreen"));
  fillWithPageColour(this);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new AppBar(this, QStringLiteral("مصمم منشور المنتج"));
  QToolButton* copyAction = productPosterBarAction(QStringLiteral("content_copy"), QStringLiteral("نسخ الكابتشن"));
  QToolButton* saveAction = productPosterBarAction(QStringLiteral("download"), QStringLiteral("حفظ للمعرض"));
  QToolButton* shareAction = productPosterBarAction(QStringLiteral("share"), QStringLiteral("مشاركة"));
  bar->addAction(copyAction);
  bar->addAction(saveAction);
  bar->addAction(shareAction);
  root->addWidget(bar);

  m_scroll = new QScrollArea;
  // The content follows the viewport's width, which is why redraw() can derive the preview size
  // from the viewport.
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // By finger; a mouse press stays a click on the buttons of the page.
  QScroller::grabGesture(m_scroll->viewport(), QScroller::TouchGesture);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("posterContent"));
  content->setStyleSheet(QStringLiteral("#posterContent { background: %1; }").arg(Palette::css(Palette::page)));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  m_scroll->setWidget(content);
  root->addWidget(m_scroll, 1);

  // Preview card.
  auto* previewLayout = new QVBoxLayout;
  previewLayout->setSpacing(10);
  previewLayout->addWidget(productPosterSectionTitle(QStringLiteral("المعاينة")));
  m_previewHolder = new QWidget;
  auto* holderRow = new QHBoxLayout(m_previewHolder);
  holderRow->setContentsMargins(0, 0, 0, 0);
  m_preview = new PosterView;
  // Equal stretches on both sides keep the fixed-size preview centred in a wide card.
  holderRow->addStretch(1);
  holderRow->addWidget(m_preview);
  holderRow->addStretch(1);
  previewLayout->addWidget(m_previewHolder);
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(6);
  m_statusIcon = new QLabel;
  m_statusText = plainLabel();
  m_statusText->setObjectName(QStringLiteral("posterStatus"));
  statusRow->addWidget(m_statusIcon);
  statusRow->addWidget(m_statusText, 1);
  previewLayout->addLayout(statusRow);
  column->addWidget(glassCard(previewLayout));

  // Tools card.
  auto* tools = new QVBoxLayout;
  tools->setSpacing(12);
  // In these three rows the chip index is cast directly to the enum, so the labels must stay in
  // the order of the enumerators, with values starting at 0.
  tools->addWidget(chipRow(QStringLiteral("القالب"), {QStringLiteral("قالب 1"), QStringLiteral("قالب 2"), QStringLiteral("قالب 3")},
                           [this] { return static_cast<int>(m_options.templ); },
                           [this](int i) { m_options.templ = static_cast<PosterTemplate>(i); }));
  tools->addWidget(chipRow(QStringLiteral("المقاس"), {QStringLiteral("1:1"), QStringLiteral("4:5"), QStringLiteral("9:16")},
                           [this] { return static_cast<int>(m_options.ratio); },
                           [this](int i) { m_options.ratio = static_cast<PosterRatio>(i); }));
  tools->addWidget(chipRow(QStringLiteral("نوع السعر"), {QStringLiteral("بيع"), QStringLiteral("جملة"), QStringLiteral("تاجر")},
                           [this] { return static_cast<int>(m_options.priceType); },
                           [this](int i) { m_options.priceType = static_cast<PriceType>(i); }));

  // The order here fixes the indexes of field() in the header: 0 headline, 1 CTA, 2 phone, 3 extra
  // line.
  const QList<QPair<QString, QString*>> texts{
      {QStringLiteral("العنوان (Headline)"), &m_options.headline},
      {QStringLiteral("زر الدعوة (CTA)"), &m_options.cta},
      {QStringLiteral("رقم/واتساب (اختياري)"), &m_options.phone},
      {QStringLiteral("سطر إضافي (Caption)"), &m_options.captionExtra},
  };
  for (const auto& [label, target] : texts) {
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    QLabel* caption = plainLabel(label);
    caption->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(Palette::css(Palette::muted)));
    box->addWidget(caption);
    auto* edit = new QLineEdit(*target);
    edit->setAccessibleName(label);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 10px;"
                                       " padding: 8px 10px; }")
                            .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
    // The handler keeps this pointer by value. It points into m_options, a member of the screen,
    // so it stays valid after the local list is gone.
    QString* slot = target;
    // Connected after the edit was given its starting text, so building the page does not trigger
    // redraw() while later members are still null.
    connect(edit, &QLineEdit::textChanged, this, [this, slot](const QString& t) {
      *slot = t;
      redraw();
    });
    box->addWidget(edit);
    m_fields << edit;
    tools->addLayout(box);
  }

  const QList<QPair<QString, bool*>> switches{
      {QStringLiteral("السعر"), &m_options.showPrice},
      {QStringLiteral("المخزون"), &m_options.showStock},
      {QStringLiteral("العلامة"), &m_options.showBrand},
      {QStringLiteral("التصنيف"), &m_options.showCategory},
      {QStringLiteral("كود المنتج"), &m_options.showCode},
      {QStringLiteral("شارات (عرض/شائع/مميز)"), &m_options.showBadges},
      {QStringLiteral("علامة مائية"), &m_options.showWatermark},
  };
  auto* toggleHost = new QWidget;
  m_toggleGrid = new QGridLayout(toggleHost);
  m_toggleGrid->setContentsMargins(0, 0, 0, 0);
  m_toggleGrid->setSpacing(8);
  for (const auto& [label, flag] : switches) {
    auto* pill = new QPushButton(label);
    pill->setCursor(Qt::PointingHandCursor);
    pill->setIconSize(QSize(16, 16));
    bool* value = flag;
    // Reads the flag through the pointer each time it runs, so the same lambda serves the first
    // look and every later refresh from redraw().
    const auto look = [pill, value] {
      pill->setIcon(*value ? appIcon(QStringLiteral("check_circle"), Qt::white) : hollowCircle(Palette::muted));
      pill->setProperty("on", *value);
      pill->setStyleSheet(
          *value ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                                  " padding: 7px 12px; font-weight: 700; }")
                       .arg(Palette::css(Palette::information))
                 : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 16px;"
                                  " padding: 7px 12px; font-weight: 600; }")
                       .arg(Palette::css(Palette::page), Palette::css(Palette::muted), Palette::css(Palette::border)));
    };
    look();
    m_refreshers << look;
    connect(pill, &QPushButton::clicked, this, [this, value] {
      *value = !*value;
      redraw();
    });
    // The pill is not placed in the grid yet, because the number of columns depends on a width
    // that is unknown until layout; layoutToggles() places it on the first resize.
    m_toggles << pill;
  }
  tools->addWidget(toggleHost);
  column->addWidget(glassCard(tools));

  // Actions.
  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  auto* saveButton = new QPushButton(appIcon(QStringLiteral("download"), Palette::primary), QStringLiteral("حفظ للمعرض"));
  saveButton->setObjectName(QStringLiteral("posterSave"));
  saveButton->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                                           " border-radius: 12px; padding: 11px; font-weight: 800; }")
                                .arg(Palette::css(Palette::primary)));
  auto* shareButton = new QPushButton(appIcon(QStringLiteral("share"), Qt::white), QStringLiteral("مشاركة الآن"));
  shareButton->setObjectName(QStringLiteral("posterShare"));
  shareButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                            " border-radius: 12px; padding: 12px; font-weight: 800; }")
                                 .arg(Palette::css(Palette::primary)));
  actions->addWidget(saveButton, 1);
  actions->addWidget(shareButton, 1);
  column->addLayout(actions);
  auto* copyButton = new QPushButton(appIcon(QStringLiteral("content_copy"), Palette::primary), QStringLiteral("نسخ الكابتشن"));
  copyButton->setObjectName(QStringLiteral("posterCopy"));
  copyButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                           " border-radius: 12px; padding: 12px; font-weight: 800; }")
                                .arg(Palette::css(Palette::tint(Palette::primary, 0.12)), Palette::css(Palette::primary)));
  column->addWidget(copyButton);
  column->addStretch(1);

  for (QPushButton* b : {saveButton, shareButton, copyButton}) b->setCursor(Qt::PointingHandCursor);
  // The tasks returned in these handlers are dropped on purpose: a QCoro task keeps running
  // without its handle, which is why each coroutine guards itself against the screen closing.
  connect(copyAction, &QToolButton::clicked, this, [this] { _copyCaption(); });
  connect(copyButton, &QPushButton::clicked, this, [this] { _copyCaption(); });
  connect(saveAction, &QToolButton::clicked, this, [this] { _saveToGallery(); });
  connect(saveButton, &QPushButton::clicked, this, [this] { _saveToGallery(); });
  connect(shareAction, &QToolButton::clicked, this, [this] { _share(); });
  connect(shareButton, &QPushButton::clicked, this, [this] { _share(); });

  connect(m_preview, &PosterView::imageReady, this, [this] { _onImageReady(); });
  const QString photo = m_product.photo();
  m_preview->setPhotoUrl(photo);
  // Without a photo there is nothing to wait for once the first frame is up.
  if (photo.isEmpty()) QTimer::singleShot(0, this, [this] { _onImageReady(); });
  redraw();
}

// Builds one titled row of exclusive choices. The row stores no selection: `current` reads it and
// `choose` writes it, so m_options stays the single source of truth.
QWidget* ProductPosterScreen::chipRow(const QString& title, const QStringList& labels, std::function<int()> current,
                                      std::function<void(int)> choose) {
  auto* host = new QWidget;
  auto* box = new QVBoxLayout(host);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(6);
  QLabel* heading = plainLabel(title);
  heading->setStyleSheet(QStringLiteral("font-weight: 800; color: %1;").arg(Palette::css(Palette::text)));
  box->addWidget(heading);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  for (int i = 0; i < labels.size(); ++i) {
    auto* chip = new QPushButton(labels[i]);
    chip->setCursor(Qt::PointingHandCursor);
    // Captures copies of `current` and `i`, as the lambda lives on in m_refreshers after this
    // function returns.
    const auto look = [chip, current, i] {
      chip->setProperty("selected", current() == i);
      chip->setStyleSheet(chipStyle(current() == i));
    };
    look();
    m_refreshers << look;
    connect(chip, &QPushButton::clicked, this, [this, choose, i] {
      choose(i);
      // Refreshes all chips, not just the clicked one, so the previously selected chip loses its
      // highlight.
      redraw();
    });
    row->addWidget(chip);
  }
  row->addStretch(1);
  box->addLayout(row);
  return host;
}

// Brings the whole page in line with m_options and m_previewReady. It may be called at any time
// after construction and changes neither of them.
void ProductPosterScreen::redraw() {
  for (const auto& refresh : m_refreshers) refresh();
  m_preview->setInputs(PosterInputs::from(m_product, m_options), m_options.ratio);
  // The room comes from the page, not from the holder: the holder is at least as wide as the
  // fixed preview, so it would never let a narrower window shrink it. Page margins (16 each side),
  // the card's padding (14 each side) and its border stand between the two.
  const int viewport = m_scroll->viewport()->width();
  // A viewport of 400 leaves 400 - 32 - 28 - 2 = 338. These numbers mirror the margins set
  // elsewhere and must change with them. Before the viewport has a width, the maximum is assumed.
  const int room = viewport > 0 ? viewport - 2 * 16 - 2 * 14 - 2 : kPreviewMaxWidth;
  // Room for 538 is cut to 420, and room for 88 is raised to 120, so the preview keeps a usable
  // size even where it no longer fits.
  const int w = qMax(120, qMin(kPreviewMaxWidth, room));
  // setInputs() above has to run first, since heightForWidth() uses the ratio stored there;
  // otherwise a new ratio would get the old height.
  m_preview->setFixedSize(w, m_preview->heightForWidth(w));
  m_statusIcon->setPixmap(m_previewReady ? appIconPixmap(QStringLiteral("check_circle"), 18, Palette::information)
                                         : appIconPixmap(QStringLiteral("hourglass_empty"), 18, Palette::muted));
  m_statusText->setText(m_previewReady ? QStringLiteral("جاهز للمشاركة") : QStringLiteral("جاري تحميل المعاينة…"));
  m_statusText->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;")
                                  .arg(Palette::css(m_previewReady ? Palette::information : Palette::muted)));
}

void ProductPosterScreen::layoutToggles() {
  // Each column is counted as 182 plus the 8 spacing, and adding 8 offsets the gap the last column
  // does not have. A width of 372 gives 380 / 190 = 2 columns, 371 gives 1; the result is held
  // between 1 and 4.
  const int columns = qBound(1, (m_toggleGrid->parentWidget()->width() + 8) / 190, 4);
  // m_toggleColumns starts at 0, which no computed count can equal, so the first call does place
  // the pills.
  if (columns == m_toggleColumns) return;
  m_toggleColumns = columns;
  // All pills leave the grid before any is added back, so none keeps an old cell. With 2 columns,
  // the pill at index 5 then lands in row 2, column 1.
  for (QPushButton* pill : m_toggles) m_toggleGrid->removeWidget(pill);
  for (int i = 0; i < m_toggles.size(); ++i) m_toggleGrid->addWidget(m_toggles[i], i / columns, i % columns);
}

void ProductPosterScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The holder's width is known only once the layout has run.
  QTimer::singleShot(0, this, [this] {
    layoutToggles();
    redraw();
  });
}

void ProductPosterScreen::_onImageReady() {
  // Later signals stop here; without this, each redraw() would repaint the preview, raise
  // imageReady() and call redraw() again without end.
  if (m_readyNoted) return;
  m_readyNoted = true;
  m_previewReady = true;
  redraw();
}

QString ProductPosterScreen::_buildCaption() const { return buildCaption(m_product, m_options); }

// Needs no finished preview, because the caption is built from the product and options alone. It
// has no co_await, so it completes within the call.
QCoro::Task<> ProductPosterScreen::_copyCaption() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) {
    showToast(this, QStringLiteral("فشل نسخ الكابتشن"), false);
    co_return;
  }
  clipboard->setText(_buildCaption());
  showToast(this, QStringLiteral("تم نسخ الكابتشن ✅"), true);
}

// Shared first half of sharing and saving. An empty result means the capture was given up; the
// user has already been told by a toast, unless the screen was destroyed, so callers just return.
QCoro::Task<std::optional<QByteArray>> ProductPosterScreen::_capturePngSafe() {
  QPointer<ProductPosterScreen> self(this);
  if (!m_previewReady) {
    showToast(this, QStringLiteral("انتظر… جاري تجهيز المعاينة"), false);
    co_return std::nullopt;
  }
  QScrollBar* bar = m_scroll->verticalScrollBar();
  if (bar->value() != 0) {
    // The animation deletes itself when it stops, hence the QPointer: after the wait it may
    // already be gone.
    QPointer<QPropertyAnimation> scroll = new QPropertyAnimation(bar, "value", this);
    scroll->setDuration(250);
    scroll->setEasingCurve(QEasingCurve::OutCubic);
    scroll->setEndValue(0);
    scroll->start(QAbstractAnimation::DeleteWhenStopped);
    // The same 250 ms as the animation, giving it time to bring the preview into view before the
    // capture.
    co_await QCoro::sleepFor(250ms);
    if (!self) co_return std::nullopt;
    // On a busy machine the animation may still be short of the top: stop it there, so no later
    // frame moves the picture while it is captured.
    if (scroll) scroll->stop();
    m_scroll->verticalScrollBar()->setValue(0);
  }
  // Yields to the event loop so that pending layout and paint events can be handled before the
  // preview is measured.
  co_await QCoro::sleepFor(120ms);
  if (!self) co_return std::nullopt;
  // Checked after the waits, because the page may have been hidden while the coroutine was
  // suspended.
  if (!m_preview->isVisible() || m_preview->width() <= 0) {
    showToast(this, QStringLiteral("المعاينة غير جاهزة"), false);
    co_return std::nullopt;
  }
  const QImage image = m_preview->capture(kCapturePixels);
  QByteArray png;
  QBuffer buffer(&png);
  // The tests run left to right: the buffer must be open before save() encodes into it, and `png`
  // fills through the buffer, so it has to be declared first.
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    showToast(this, QStringLiteral("فشل توليد الصورة"), false);
    co_return std::nullopt;
  }
  co_return png;
}

// Returns the full path of the written file, or nothing if the directory or any write step failed.
// The file lives in m_temp and so disappears with the screen.
std::optional<QString> ProductPosterScreen::_writeTemp(const QByteArray& png) {
  if (!m_temp.isValid()) return std::nullopt;
  // The millisecond stamp gives shares made at different moments their own files, so an earlier
  // one is not overwritten while a receiver still reads it.
  QFile file(m_temp.path() + QLatin1Char('/') + QStringLiteral("product_post_") + nowMs() + QStringLiteral(".png"));
  // A short write counts as failure, and flush() pushes Qt's buffer out so that write errors show
  // up here; the file is closed when `file` goes out of scope.
  if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.flush()) return std::nullopt;
  return file.fileName();
}

QCoro::Task<> ProductPosterScreen::_share() {
  QPointer<ProductPosterScreen> self(this);
  const std::optional<QByteArray> png = co_await _capturePngSafe();
  if (!self || !png) co_return;
  const std::optional<QString> file = _writeTemp(*png);
  if (!file) co_return;
  ShareSheet& sheet = ShareSheet::instance();
  const QString notice = sheet.doneNotice();
  QStringList files;
  files << *file;
  // The caption is built here, after the capture, so it reflects the options at the moment the
  // sheet opens.
  const bool shared = co_await sheet.shareFiles(this, files, _buildCaption());
  if (!self) co_return;
  // The notice appears only if sharing was reported as done and the sheet supplied a text for it.
  if (shared && !notice.isEmpty()) showToast(this, notice, true);
}

QCoro::Task<> ProductPosterScreen::_saveToGallery() {
  QPointer<ProductPosterScreen> self(this);
  // Access is asked for before the capture, so a refusal ends the action without scrolling the
  // page or rendering an image.
  const bool granted = co_await GallerySaver::instance().requestAccess();
  if (!self) co_return;
  if (!granted) {
    showToast(this, QStringLiteral("تم رفض إذن المعرض"), false);
    co_return;
  }
  const std::optional<QByteArray> png = co_await _capturePngSafe();
  if (!self || !png) co_return;
  const QString name = QStringLiteral("product_post_") + m_product.name().trimmed() + QLatin1Char('_') + nowMs();
  const Json answer = co_await GallerySaver::instance().savePng(*png, name, 100);
  if (!self) co_return;
  // Either key may report success, but it must be a real boolean true; a missing or differently
  // typed value counts as a failed save.
  const bool saved = productPosterStrictTrue(json::at(answer, "isSuccess")) || productPosterStrictTrue(json::at(answer, "success"));
  if (!saved) {
    showToast(this, QStringLiteral("فشل حفظ الصورة"), false);
    co_return;
  }
  // The path is optional: when the answer has none, the toast shows just the success message
  // without a second line.
  const QString where = json::text(json::at(answer, "filePath"));
  showToast(this, QStringLiteral("تم حفظ الصورة في المعرض ✅") + (where.isEmpty() ? QString() : QLatin1Char('\n') + where),
            true);
}
