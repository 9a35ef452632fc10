/*
 * Runs a print screen from loading through preview to printing. The frame fills the given screen
 * with a bar, a body that is either a spinner page or a scrolled column, and a floating print
 * button. runStartUp() awaits the screen's own steps, which hand over their drawing through
 * setPreview(), and then connects the saved printer; printNow() sends the held picture to the
 * printer's write function. State goes into members first and redraw() then shows it. As the
 * screen can close during a wait, the coroutines check a QPointer to the frame, directly or
 * through guard(), before they touch members again.
 */
#include "ui/print_screen_frame.h"

#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kPrint = QStringLiteral("طباعة");
const QString kPrintingNow = QStringLiteral("جارٍ الطباعة...");
const QString kStartUpError = QStringLiteral("⚠️ خطأ: ");
const QString kPrintError = QStringLiteral("⚠️ خطأ أثناء الطباعة: ");
const QString kPrinted = QStringLiteral("🟢 تمت الطباعة");
const QString kPrintFailed = QStringLiteral("🔴 فشلت الطباعة");
const QString kConnectFailed = QStringLiteral("❌ فشل الاتصال بالطابعة");
const QString kMayStillPrint = QStringLiteral("⏳ قد تكون الطابعة ما زالت تطبع المستند، انتظر حتى تنتهي");

// A white arc turned by `angle`: the print button's busy icon.
QIcon busyIcon(int angle) {
  QPixmap pm(22, 22);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
  // drawArc() counts in sixteenths of a degree and anticlockwise, so the negated start turns the
  // arc clockwise. It spans 270 degrees, and the open quarter makes the turning visible.
  p.drawArc(QRectF(3, 3, 16, 16), -angle * 16, 270 * 16);
  return QIcon(pm);
}
}  // namespace

// ----- PrintChip ---------------------------------------------------------------------------------

namespace {
// Keeps its whole text (tests and screen readers read it) and paints it elided to its width.
class ChipText final : public QLabel {
 public:
  using QLabel::QLabel;
  // A minimum width of 0 lets the layout squeeze the label below its text; paintEvent() then
  // elides.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = contentsRect();
    // visualAlignment() resolves the chip's AlignLeft to the right side on a right-to-left page,
    // as QLabel's own painting would.
    style()->drawItemText(&p, r, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(), isEnabled(),
                          fontMetrics().elidedText(text(), Qt::ElideRight, r.width()), foregroundRole());
  }
};
}  // namespace

// The Maximum policy makes the sizeHint() the widest the chip gets: it hugs its text and gives way
// when room is short.
PrintChip::PrintChip(const QString& objectName, QWidget* parent) : QFrame(parent) {
  setObjectName(objectName);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 5, 10, 5);
  row->setSpacing(6);
  m_icon = new QLabel(this);
  m_icon->setFixedSize(16, 16);
  m_text = new ChipText(this);
  m_text->setTextFormat(Qt::PlainText);
  m_text->setFont(TextStyle::font(13, 700));
  m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  row->addWidget(m_icon);
  row->addWidget(m_text, 1);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// The rule for the frame is bound to the object name given at construction, so renaming the chip
// later would lose its fill and border until the next call. The tooltip carries the whole text,
// since the label may show it cut.
void PrintChip::set(const QString& icon, const QString& text, const QColor& fill, const QColor& border,
                    const QColor& foreground, int radius) {
  m_icon->setPixmap(appIconPixmap(icon, 16, foreground));
  m_text->setText(text);
  setToolTip(text);
  setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }"
                               "QLabel { color: %5; background: transparent; border: none; }")
                    .arg(objectName(), Palette::css(fill), Palette::css(border))
                    .arg(radius)
                    .arg(Palette::css(foreground)));
  updateGeometry();
}

QString PrintChip::text() const { return m_text->text(); }

// A chip may shrink to 90 pixels but is never forced up to that: one that needs 60 keeps 60 as its
// minimum, one that needs 240 can go down to 90.
QSize PrintChip::minimumSizeHint() const {
  const QSize full = sizeHint();
  return {std::min(full.width(), 90), full.height()};
}

// ----- PrintPreview ------------------------------------------------------------------------------

PrintPreview::PrintPreview(const QString& waitingText, bool spinner, QColor border, int radius, QWidget* parent)
    : QWidget(parent), m_border(border), m_radius(radius) {
  setObjectName(QStringLiteral("printPreview"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag the parent layout would not ask heightForWidth(), and the picture's height
  // would not follow its width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  m_waiting = new QWidget(this);
  auto* col = new QVBoxLayout(m_waiting);
  col->setContentsMargins(0, 12, 0, 12);
  if (spinner) col->addWidget(new Spinner(m_waiting), 0, Qt::AlignHCenter);
  auto* text = plainLabel(waitingText, m_waiting);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  text->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  col->addWidget(text);

  m_failure = new QWidget(this);
  m_failure->setObjectName(QStringLiteral("printLoadFailed"));
  auto* fcol = new QVBoxLayout(m_failure);
  fcol->setContentsMargins(0, 12, 0, 12);
  fcol->setSpacing(10);
  m_failureText = plainLabel(QString(), m_failure);
  m_failureText->setAlignment(Qt::AlignCenter);
  m_failureText->setWordWrap(true);
  m_failureText->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(Palette::css(Palette::danger)));
  fcol->addWidget(m_failureText);
  auto* again = new QPushButton(appIcon(QStringLiteral("refresh"), Qt::white), QStringLiteral("إعادة المحاولة"), m_failure);
  again->setObjectName(QStringLiteral("printRetry"));
  again->setCursor(Qt::PointingHandCursor);
  connect(again, &QPushButton::clicked, this, &PrintPreview::retry);
  fcol->addWidget(again, 0, Qt::AlignHCenter);
  m_failure->hide();
  // No layout of its own: a layout would answer heightForWidth in its place.
}

void PrintPreview::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  m_waiting->setGeometry(rect());
  m_failure->setGeometry(rect());
}

// isHidden() reads the widget's own flag, so the answer is right even before the preview is on
// screen, when isVisible() would be false for both.
QWidget* PrintPreview::placeholder() const { return m_failure->isHidden() ? m_waiting : m_failure; }

bool PrintPreview::failed() const { return !m_failure->isHidden(); }

void PrintPreview::setPicture(const PrintPicture& picture) {
  m_picture = picture;  // shared with the frame, not copied
  // The new picture can have the same size as the old one, and paintEvent() compares sizes only,
  // so the scaled copy has to be dropped here.
  m_scaled = QImage();
  if (!m_picture.isNull()) m_failure->hide();
  m_waiting->setVisible(m_picture.isNull() && m_failure->isHidden());
  updateGeometry();
  update();
}

// An empty message takes the failure away and brings the waiting text back. While a picture is
// held neither of them shows, whatever the message.
void PrintPreview::setFailure(const QString& message) {
  m_failureText->setText(message);
  m_failure->setVisible(!message.isEmpty() && m_picture.isNull());
  m_waiting->setVisible(m_picture.isNull() && m_failure->isHidden());
  updateGeometry();
  update();
}

// The picture is shrunk to fit but never enlarged, and is centred across the widget. A 576 x 1152
// picture in a widget 402 wide with a border gets 400 x 800 at (1, 1). The lower bound of 1 keeps
// the width positive in a very narrow widget.
QRect PrintPreview::imageRect() const {
  if (m_picture.isNull()) return {};
  const int frame = m_border.isValid() ? 1 : 0;
  const int w = std::max(1, std::min(width() - 2 * frame, m_picture.width()));
  const int h = int(std::lround(double(w) * m_picture.height() / m_picture.width()));
  return {(width() - w) / 2, frame, w, h};
}

// Must use the same arithmetic as imageRect(), or the picture would be cut or leave a gap below.
// For the 576 x 1152 picture, a width of 402 with a border gives 800 + 2 = 802.
int PrintPreview::heightForWidth(int w) const {
  if (m_picture.isNull()) {
    const int h = placeholder()->heightForWidth(w);
    // A negative answer means the placeholder's height does not depend on its width, so its size
    // hint is used.
    return h < 0 ? placeholder()->sizeHint().height() : h;
  }
  const int frame = m_border.isValid() ? 1 : 0;
  const int inner = std::max(1, std::min(w - 2 * frame, m_picture.width()));
  return int(std::lround(double(inner) * m_picture.height() / m_picture.width())) + 2 * frame;
}

QSize PrintPreview::sizeHint() const {
  if (m_picture.isNull()) return placeholder()->sizeHint();
  const int frame = m_border.isValid() ? 2 : 0;
  return m_picture.size() + QSize(frame, frame);
}

QSize PrintPreview::minimumSizeHint() const {
  return {80, m_picture.isNull() ? placeholder()->minimumSizeHint().height() : 0};
}

void PrintPreview::paintEvent(QPaintEvent* e) {
  if (m_picture.isNull()) return;
  const QRect target = imageRect();
  // A scaled copy of a long statement would cost as much memory again as the picture: past this
  // size only the strip being painted is scaled, a band at a time.
  constexpr qint64 kCachedPixels = 4'000'000;
  const bool asIs = target.width() == m_picture.width();
  // Only a picture of a single band is kept scaled. At 400 x 800 that is 320,000 pixels and is
  // cached; at 400 x 12,000 it is 4.8 million and is drawn in strips. The product is taken in 64
  // bits so that a tall picture cannot overflow it.
  const bool cached = !asIs && m_picture.bands().size() == 1 && qint64(target.width()) * target.height() <= kCachedPixels;
  if (cached && m_scaled.size() != target.size())
    m_scaled = m_picture.bands().first().scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Gives back the memory of a copy left from a size at which caching still applied.
  if (!cached) m_scaled = QImage();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int frame = m_border.isValid() ? 1 : 0;
  // With a border the outline runs half a pixel outside the picture, the middle of the one-pixel
  // frame around it, so the pen fills exactly that frame. Without one it is drawn in by half a
  // pixel.
  const QRectF box = QRectF(target).adjusted(-frame + 0.5, -frame + 0.5, frame - 0.5, frame - 0.5);
  QPainterPath clip;
  clip.addRoundedRect(box, m_radius, m_radius);
  p.fillPath(clip, Qt::white);
  p.save();
  p.setClipPath(clip);
  if (cached) {
    p.drawImage(target.topLeft(), m_scaled);
  } else {
    const QRect strip = e->rect() & target;
    // Picture rows per widget row. At a scale of 2, a band of 1000 rows takes 500 on the widget.
    // If that band starts at 500 and painting starts at 700, its source begins at row (700 - 500)
    // * 2 = 400.
    const double scale = double(m_picture.height()) / target.height();
    p.setRenderHint(QPainter::SmoothPixmapTransform, !asIs);
    int bandTop = 0;
    for (const QImage& band : m_picture.bands()) {
      // The band's rows on the widget, and the part of them being painted.
      const QRectF onScreen(target.left(), target.top() + bandTop / scale, target.width(), band.height() / scale);
      // Advanced before the skip below, so that bands outside the strip still count towards the
      // position of those after them.
      bandTop += band.height();
      const QRectF shown = onScreen & QRectF(strip);
      if (shown.isEmpty()) continue;
      const QRectF source(0, (shown.top() - onScreen.top()) * scale, band.width(), shown.height() * scale);
      p.drawImage(shown, band, source);
    }
  }
  // Ends the clip first; it would otherwise cut off the outer half of the border line.
  p.restore();
  if (frame) {
    p.setPen(QPen(m_border, 1));
    p.drawPath(clip);
  }
}

// ----- PrintScreenFrame --------------------------------------------------------------------------

PrintScreenFrame::PrintScreenFrame(QWidget* screen, PrintScreenTexts texts, PrintScreenPrinter printer)
    : QWidget(screen), m_screen(screen), m_texts(std::move(texts)), m_printer(std::move(printer)) {
  setObjectName(QStringLiteral("printScreenFrame"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Palette::page);
  setPalette(pal);

  // The frame installs the screen's layout itself, so the screen must not have one already.
  auto* screenLayout = new QVBoxLayout(screen);
  screenLayout->setContentsMargins(0, 0, 0, 0);
  screenLayout->addWidget(this);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(screen, m_texts.title, this);
  root->addWidget(m_bar);

  // The order of adding matters: redraw() picks index 0 for the spinner page and 1 for the
  // scrolled content.
  m_body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  auto* sp = new QVBoxLayout(spinnerPage);
  sp->addStretch(1);
  sp->addWidget(new Spinner(spinnerPage), 0, Qt::AlignHCenter);
  // How far a long document's drawing has come.
  m_progressText = plainLabel(QString(), spinnerPage);
  m_progressText->setObjectName(QStringLiteral("printProgressText"));
  m_progressText->setAlignment(Qt::AlignCenter);
  m_progressText->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::muted)));
  sp->addSpacing(8);
  sp->addWidget(m_progressText);
  m_progressBar = new QProgressBar(spinnerPage);
  m_progressBar->setObjectName(QStringLiteral("printProgress"));
  m_progressBar->setRange(0, 100);
  m_progressBar->setTextVisible(false);
  m_progressBar->setFixedSize(220, 6);
  sp->addWidget(m_progressBar, 0, Qt::AlignHCenter);
  sp->addStretch(1);
  m_progressText->hide();
  m_progressBar->hide();
  m_body->addWidget(spinnerPage);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("printScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  m_content = new QWidget;
  m_content->setObjectName(QStringLiteral("printContent"));
  m_content->setStyleSheet(QStringLiteral("QWidget#printContent { background: %1; }").arg(Palette::css(Palette::page)));
  m_column = new QVBoxLayout(m_content);
  // Room below for the floating print button.
  m_column->setContentsMargins(16, 16, 16, 88);
  m_column->setSpacing(0);
  scroll->setWidget(m_content);
  m_body->addWidget(scroll);
  root->addWidget(m_body, 1);

  m_printButton = new QPushButton(appIcon(QStringLiteral("print"), Qt::white), kPrint, this);
  m_printButton->setObjectName(QStringLiteral("printButton"));
  m_printButton->setCursor(Qt::PointingHandCursor);
  m_printButton->setMinimumHeight(52);
  m_printButton->setIconSize(QSize(22, 22));
  m_printButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                                              " font-weight: 800; font-size: 15px; padding: 0 22px; }"
                                              "QPushButton:disabled { background: %2; }")
                                   .arg(Palette::css(Palette::primary), Palette::css(Palette::muted)));
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // handle.
  connect(m_printButton, &QPushButton::clicked, this, [this] { printNow(); });
  redraw();
}

PrintScreenFrame::~PrintScreenFrame() = default;

// The click is not connected here; the screen does that with the returned button.
QToolButton* PrintScreenFrame::addSettingsAction() {
  auto* settings = new QToolButton;
  settings->setObjectName(QStringLiteral("printSettingsAction"));
  settings->setIcon(appIcon(QStringLiteral("settings"), Palette::text));
  settings->setIconSize(QSize(22, 22));
  settings->setAutoRaise(true);
  settings->setCursor(Qt::PointingHandCursor);
  settings->setToolTip(QStringLiteral("إعدادات الطباعة"));
  settings->setAccessibleName(QStringLiteral("إعدادات الطباعة"));
  m_bar->addAction(settings);
  return settings;
}

// The preview comes without a parent, for the screen to place. It is brought up to the current
// state at once, so it may be made before, during or after a load, and it is remembered so that
// later pictures and failures reach it. Its retry runs the last start-up steps again, and is
// ignored while a load is under way.
PrintPreview* PrintScreenFrame::makePreview(const QString& waitingText, bool spinner, QColor border, int radius) {
  auto* preview = new PrintPreview(waitingText, spinner, border, radius);
  preview->setPicture(m_picture);
  if (m_failed) preview->setFailure(m_texts.loadFailed);
  connect(preview, &PrintPreview::retry, this, [this] {
    if (m_startUp && !m_loading) runStartUp(m_startUp);
  });
  m_previews << preview;
  return preview;
}

// No address at all always means no printer. An empty address counts as one unless the screen's
// texts say that empty means none.
bool PrintScreenFrame::hasPrinter() const {
  return m_address && !(m_texts.emptyAddressIsNone && m_address->isEmpty());
}

void PrintScreenFrame::setPrinter(std::optional<QString> address, std::optional<QString> name, int widthDots) {
  m_address = std::move(address);
  m_name = std::move(name);
  m_widthDots = widthDots;
  redraw();
}

// A null picture also drops the PNG, so the two never disagree. It leaves the failure flag alone;
// only a real picture clears that.
void PrintScreenFrame::setPreview(const PrintPicture& picture, const QByteArray& png) {
  m_picture = picture;
  m_preview = picture.isNull() ? QByteArray() : png;
  if (!picture.isNull()) m_failed = false;
  for (const auto& p : m_previews)
    if (p) p->setPicture(picture);
  redraw();
}

// A negative percentage hides the text and the bar, which is how runStartUp() resets them; values
// above 100 are capped.
void PrintScreenFrame::setProgress(int percent) {
  m_progress = std::min(percent, 100);
  const bool shown = m_progress >= 0;
  m_progressText->setVisible(shown);
  m_progressBar->setVisible(shown);
  if (!shown) return;
  m_progressBar->setValue(m_progress);
  m_progressText->setText(m_texts.drawing + QLatin1Char(' ') + QString::number(m_progress) + QLatin1Char('%'));
}

void PrintScreenFrame::toast(const QString& message) { showPlainToast(this, message); }

void PrintScreenFrame::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placePrintButton();
}

// The button floats over the body outside any layout, so it has to be placed again whenever the
// frame's size or the button's label changes. It is at least 124 x 52 and keeps 16 pixels from the
// edges.
void PrintScreenFrame::placePrintButton() {
  const QSize s = m_printButton->sizeHint().expandedTo(QSize(124, 52));
  m_printButton->resize(s);
  // The floating button sits in the end corner: bottom left on a right-to-left page.
  const int x = isRightToLeft() ? 16 : width() - s.width() - 16;
  m_printButton->move(x, height() - s.height() - 16);
  m_printButton->raise();
}

void PrintScreenFrame::timerEvent(QTimerEvent* e) {
  if (e->timerId() != m_spinTimer) return QWidget::timerEvent(e);
  // 30 degrees every 80 ms makes a full turn in 12 steps, just under a second.
  m_spinAngle = (m_spinAngle + 30) % 360;
  m_printButton->setIcon(busyIcon(m_spinAngle));
}

// Safe to call repeatedly: m_spinTimer is 0 while nothing spins, so a second call during printing
// starts no second timer.
void PrintScreenFrame::redraw() {
  m_body->setCurrentIndex(m_loading ? 0 : 1);
  if (m_printing && !m_spinTimer) {
    m_spinTimer = startTimer(80);
    m_printButton->setIcon(busyIcon(m_spinAngle));
  } else if (!m_printing && m_spinTimer) {
    killTimer(m_spinTimer);
    m_spinTimer = 0;
    m_printButton->setIcon(appIcon(QStringLiteral("print"), Qt::white));
  }
  // With a busy label the button changes its text and stays enabled; further clicks are then
  // turned away by the m_printing check in printNow(). Without one it keeps its text and is
  // disabled.
  if (m_texts.busyLabel)
    m_printButton->setText(m_printing ? kPrintingNow : kPrint);
  else
    m_printButton->setEnabled(!m_printing);
  placePrintButton();
  Q_EMIT changed();
}

// Awaits the task, then throws PrintScreenGone if the frame was destroyed meanwhile, which stops
// the awaiting steps before they touch a dead screen. An exception from the task itself passes
// through before that check is made.
QCoro::Task<> PrintScreenFrame::guard(QCoro::Task<> task) {
  QPointer<PrintScreenFrame> self(this);
  co_await std::move(task);
  if (!self) throw PrintScreenGone{};
}

// Start-up steps that fetch through here are stopped by guard() when the screen closes before the
// reply.
QCoro::Task<ApiResult> PrintScreenFrame::get(QString path) {
  return guard(ApiClient::get(std::move(path)));
}

// `steps` is taken by value so that it lives in the coroutine: a lambda's captures must outlast
// every wait inside the task it returned. The copy in m_startUp serves the retry button.
QCoro::Task<> PrintScreenFrame::runStartUp(std::function<QCoro::Task<>()> steps) {
  QPointer<PrintScreenFrame> self(this);
  m_startUp = steps;
  m_loading = true;
  m_failed = false;
  for (const auto& p : m_previews)
    if (p) p->setFailure({});
  // What an earlier run showed belongs to an earlier load: it is neither shown nor printed now.
  setPreview(PrintPicture(), QByteArray());
  setProgress(-1);
  try {
    // Permissions come first, then the screen's steps, then the printer; an exception in one skips
    // those after it.
    if (m_printer.askPermissions) co_await guard(m_printer.askPermissions());
    co_await guard(steps());
    co_await connectSaved();
  } catch (const PrintScreenGone&) {
    // The frame no longer exists here, so no member may be used.
    co_return;
  } catch (const std::exception& e) {
    // Still needed beside the catch above: a task that throws its own error after the frame has
    // gone arrives here instead.
    if (!self) co_return;
    toast(kStartUpError + m_printer.errorText(e));
  }
  if (!self) co_return;
  m_loading = false;
  setProgress(-1);
  // Success is judged by the picture, not by exceptions: steps that end quietly without a drawing
  // count as failed, while an error in connecting leaves a finished preview in place.
  if (m_picture.isNull()) {
    m_failed = true;
    for (const auto& p : m_previews)
      if (p) p->setFailure(m_texts.loadFailed);
  }
  redraw();
}

// A refused connection brings no message here, as printNow() tries again when the user prints.
QCoro::Task<> PrintScreenFrame::connectSaved() {
  if (!hasPrinter()) co_return;
  const bool ok = co_await guard(m_printer.connect(*m_address));
  m_connected = ok;
  redraw();
}

QCoro::Task<> PrintScreenFrame::printNow() {
  // Ignores a click while a print runs or its question is open. The question has its own flag so
  // that the button does not look busy before printing starts.
  if (m_printing || m_asking) co_return;
  QPointer<PrintScreenFrame> self(this);
  if (m_picture.isNull()) {
    toast(m_texts.noPreview);
    co_return;
  }
  if (!hasPrinter()) {
    toast(m_texts.noPrinter);
    co_return;
  }
  if (m_printer.mayStart) {
    m_asking = true;
    const bool go = co_await m_printer.mayStart(this);
    if (!self) co_return;
    m_asking = false;
    if (!go) co_return;
  }
  // Reached when the start-up connection failed or has not been made; a failure is now told to the
  // user and ends the attempt.
  if (!m_connected) {
    const bool ok = co_await m_printer.connect(*m_address);
    if (!self) co_return;
    m_connected = ok;
    redraw();
    if (!ok) {
      toast(kConnectFailed);
      co_return;
    }
  }
  m_printing = true;
  redraw();
  QString notice;
  try {
    const PrintWriteEnd end = co_await m_printer.write(m_picture, m_widthDots);
    if (!self) co_return;
    // The third outcome is neither success nor failure: the user is told to wait, as the printer
    // may still be working on the document.
    notice = end == PrintWriteEnd::Written ? kPrinted : end == PrintWriteEnd::Failed ? kPrintFailed : kMayStillPrint;
  } catch (const std::exception& e) {
    if (!self) co_return;
    notice = kPrintError + m_printer.errorText(e);
  }
  if (!self) co_return;
  toast(notice);
  // Both the normal end and a caught error come through here, so the button is released after
  // either.
  m_printing = false;
  redraw();
}

// Takes over the page: without a navigator to own it, it is deleted and `then` is not run.
// Otherwise `then` runs once the page has closed, whatever its result, provided the frame still
// exists.
QCoro::Task<> PrintScreenFrame::openPage(QWidget* page, std::function<void()> then) {
  QPointer<PrintScreenFrame> self(this);
  Navigator* nav = Navigator::of(this);
  if (!nav) {
    delete page;
    co_return;
  }
  co_await nav->push(page);
  if (!self) co_return;
  then();
}
