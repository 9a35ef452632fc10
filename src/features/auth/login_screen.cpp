/*
 * Draws the sign-in page and carries one sign-in through. A click or Enter goes through submit to
 * login, which checks both fields, clears the stored session, posts the credentials and waits. An
 * accepted answer is written to the preferences, the client is renewed and the shell replaces this
 * page; a refusal or failure puts a text in the error box and gives the button back. m_busy spans
 * the attempt and refuses a second one. Since the page can be destroyed during the wait, the code
 * after it tests a QPointer before touching a member.
 */
#include "features/auth/login_screen.h"

#include "ui/bidi_text.h"
#include "core/api_client.h"
#include "ui/icons.h"
#include "ui/kit/write_road.h"
#include "core/json.h"
#include "ui/navigator.h"
#include "core/preferences.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

Q_LOGGING_CATEGORY(lcAuth, "kestrova.auth")

static RouteRegistrar loginRoute(QStringLiteral("/login"), [](const QVariant&) { return new LoginScreen; });

// The main button: a sign-in icon when idle, a turning white arc while busy; icon and text
// are drawn centred together in reading order.
class BusyButton final : public QPushButton {
 public:
  explicit BusyButton(QWidget* parent = nullptr) : QPushButton(parent) {
    m_timer.setInterval(40);
    // 30 degrees every 40 ms makes 12 steps, so a full turn takes about half a second.
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
      m_angle = (m_angle + 30) % 360;
      m_pixmap = arcPixmap();
      update();
    });
  }
  // The timer stops before the icon is set, as a further tick would draw the arc over it.
  void setIdle(const QPixmap& icon, const QString& text) {
    m_timer.stop();
    m_pixmap = icon;
    setText(text);
    setEnabled(true);
  }
  void setBusy(const QString& text) {
    setText(text);
    setEnabled(false);
    m_pixmap = arcPixmap();
    m_timer.start();
  }

 protected:
  // The style draws only the button's frame and background, from an option with text and icon
  // emptied; both are then placed by hand as one centred group. With width 200 and a text of 74,
  // left is (200 - 100) / 2 = 50: left to right the icon is at 50 and the text at 76, right to
  // left the text is at 50 and the icon at 132.
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, opt);
    p.setFont(font());
    const int textWidth = p.fontMetrics().horizontalAdvance(text());
    const int gap = 8;
    const int left = (width() - (18 + gap + textWidth)) / 2;
    const QRect first(left, (height() - 18) / 2, 18, 18);
    const QRect iconRect = isRightToLeft() ? QRect(left + textWidth + gap, first.y(), 18, 18) : first;
    const QRect textRect = isRightToLeft() ? QRect(left, 0, textWidth, height())
                                           : QRect(left + 18 + gap, 0, textWidth, height());
    p.drawPixmap(iconRect, m_pixmap);
    p.setPen(Qt::white);
    drawBidiText(&p, textRect, Qt::AlignCenter, text());
  }

 private:
  QPixmap arcPixmap() const {
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels but drawn in logical ones: at a ratio of 2 it holds 36 by 36 pixels
    // and still covers 18 by 18, so the arc stays sharp.
    QPixmap pm(QSize(18, 18) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign makes
    // the arc turn clockwise. 270 degrees leave a quarter open, and the inset of 1 leaves room for
    // half of the pen's width of 2.
    p.drawArc(QRectF(1, 1, 16, 16), -m_angle * 16, 270 * 16);
    return pm;
  }
  QTimer m_timer;
  QPixmap m_pixmap;
  int m_angle = 0;
};

namespace {

const QString kTitle = QStringLiteral("تسجيل دخول المدير");
const QString kSubtitle = QStringLiteral("أدخل بريدك وكلمة المرور للمتابعة");
const QString kIdleText = QStringLiteral("تسجيل الدخول");
const QString kBusyText = QStringLiteral("جاري تسجيل الدخول...");
const QString kNoConnection = QStringLiteral("تعذر الاتصال بالخادم، تحقق من الإنترنت أو رابط الـ API");

QPixmap signInIcon() {
  return appIconPixmap(hasAppIcon(QStringLiteral("login")) ? QStringLiteral("login") : QStringLiteral("arrow_back"), 18,
                       Qt::white);
}

QLabel* fieldCaption(const QString& text) {
  auto* l = new QLabel(text);
  l->setFont(TextStyle::font(13, 600));
  l->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(Palette::muted)));
  return l;
}

// Starts hidden, and hidden has a meaning: recheckMarked takes a visible label as the sign that
// its field was marked.
QLabel* fieldErrorLabel() {
  auto* l = plainLabel();
  l->setFont(TextStyle::font(12, 600));
  l->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(Palette::danger)));
  l->setWordWrap(true);
  l->hide();
  return l;
}

QString codeText(int status) { return QStringLiteral("فشل تسجيل الدخول (كود: %1)").arg(status); }

// The text shown when the server refused or gave an answer that is not a sign-in.
QString refusalText(const Json& body, int status) {
  // The order goes from the most to the least specific text: the server's own reason, then the
  // whole answer if it parsed and is not blank, then the status code.
  if (const std::optional<QString> message = envelope::reason(body, envelope::Reason::Message)) return *message;
  if (!body.is_null() && !body.is_discarded()) {
    const QString whole = json::text(body);
    // An empty answer body would leave the error box blank.
    if (!whole.trimmed().isEmpty()) return whole;
  }
  return codeText(status);
}

}  // namespace

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LoginScreen"));
  // Child widgets inherit this direction, and BusyButton reads it to decide on which side its icon
  // goes.
  setLayoutDirection(Qt::RightToLeft);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Palette::page);
  setPalette(pal);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  auto* viewport = new QWidget;
  viewport->setObjectName(QStringLiteral("loginViewport"));
  // The rule names the object, so the background applies to this widget alone and is not passed
  // down to the widgets inside it.
  viewport->setStyleSheet(QStringLiteral("#loginViewport{background:%1;}").arg(Palette::css(Palette::page)));
  scroll->setWidget(viewport);
  auto* center = new QVBoxLayout(viewport);
  center->setContentsMargins(16, 16, 16, 16);

  // Card content.
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* badge = new QLabel;
  badge->setFixedSize(44, 44);
  badge->setAlignment(Qt::AlignCenter);
  badge->setPixmap(appIconPixmap(QStringLiteral("storefront"), 24, Palette::primary));
  badge->setStyleSheet(QStringLiteral("background:%1;border:1px solid %2;border-radius:12px;")
                           .arg(Palette::css(Palette::tint(Palette::primary, 0.10)), Palette::css(Palette::border)));
  header->addWidget(badge, 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  auto* title = new QLabel(kTitle);
  title->setFont(TextStyle::font(18, 900));
  title->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(Palette::text)));
  auto* subtitle = new QLabel(kSubtitle);
  subtitle->setFont(TextStyle::font(13, 600));
  subtitle->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(Palette::muted)));
  subtitle->setWordWrap(true);
  titles->addWidget(title);
  titles->addWidget(subtitle);
  header->addLayout(titles, 1);
  col->addLayout(header);

  col->addSpacing(16);
  col->addWidget(dividerLine());
  col->addSpacing(14);

  // Error box, shown only while a message is set.
  m_errorBox = new QFrame;
  m_errorBox->setObjectName(QStringLiteral("loginErrorBox"));
  m_errorBox->setStyleSheet(QStringLiteral("#loginErrorBox{background:%1;border:1px solid %2;border-radius:12px;}")
                                .arg(Palette::css(Palette::tint(Palette::danger, 0.08)),
                                     Palette::css(Palette::tint(Palette::danger, 0.25))));
  auto* errRow = new QHBoxLayout(m_errorBox);
  errRow->setContentsMargins(12, 12, 12, 12);
  errRow->setSpacing(8);
  auto* errIcon = new QLabel;
  errIcon->setPixmap(appIconPixmap(QStringLiteral("error"), 20, Palette::danger));
  errIcon->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
  errRow->addWidget(errIcon, 0, Qt::AlignTop);
  m_errorText = plainLabel();
  m_errorText->setObjectName(QStringLiteral("loginErrorText"));
  m_errorText->setWordWrap(true);
  m_errorText->setFont(TextStyle::font(13.5, 700));
  m_errorText->setStyleSheet(
      QStringLiteral("color:%1;background:transparent;border:none;").arg(Palette::css(Palette::danger)));
  errRow->addWidget(m_errorText, 1);
  // The wrapper holds the 12 pixel gap under the box, so hiding it removes the gap together with
  // the box.
  auto* errorWrap = new QWidget;
  auto* errorWrapCol = new QVBoxLayout(errorWrap);
  errorWrapCol->setContentsMargins(0, 0, 0, 12);
  errorWrapCol->addWidget(m_errorBox);
  col->addWidget(errorWrap);
  errorWrap->hide();
  // setError finds the wrapper through this property; without it the box would never be shown,
  // because the wrapper starts hidden.
  m_errorBox->setProperty("wrap", QVariant::fromValue<QObject*>(errorWrap));

  // E-mail.
  col->addWidget(fieldCaption(QStringLiteral("البريد الإلكتروني")));
  col->addSpacing(4);
  m_email = new QLineEdit;
  m_email->setObjectName(QStringLiteral("email"));
  m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  m_email->addAction(appIcon(QStringLiteral("email")), QLineEdit::LeadingPosition);
  m_email->setMinimumHeight(42);
  col->addWidget(m_email);
  m_emailError = fieldErrorLabel();
  col->addWidget(m_emailError);

  // Password.
  col->addSpacing(12);
  col->addWidget(fieldCaption(QStringLiteral("كلمة المرور")));
  col->addSpacing(4);
  m_password = new QLineEdit;
  m_password->setObjectName(QStringLiteral("password"));
  m_password->setEchoMode(QLineEdit::Password);
  // The echo mode only hides the text on screen; these hints also ask input methods not to predict
  // from it or keep it.
  m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  m_password->addAction(appIcon(QStringLiteral("lock")), QLineEdit::LeadingPosition);
  m_eye = m_password->addAction(appIcon(QStringLiteral("visibility_off")), QLineEdit::TrailingPosition);
  m_eye->setObjectName(QStringLiteral("passwordToggle"));
  m_eye->setToolTip(QStringLiteral("إظهار"));
  connect(m_eye, &QAction::triggered, this, &LoginScreen::togglePassword);
  m_password->setMinimumHeight(42);
  col->addWidget(m_password);
  m_passwordError = fieldErrorLabel();
  col->addWidget(m_passwordError);
  // Connected for both fields, so that correcting a marked one updates its message without another
  // sign-in attempt.
  connect(m_email, &QLineEdit::textChanged, this, &LoginScreen::recheckMarked);
  connect(m_password, &QLineEdit::textChanged, this, &LoginScreen::recheckMarked);

  // The keyboard starts in the e-mail field: the page takes the focus when shown and hands it on,
  // so the first typing lands there.
  setFocusProxy(m_email);
  // Enter does not pass through the button, so disabling the button does not stop it; the m_busy
  // test in submit does.
  connect(m_email, &QLineEdit::returnPressed, this, &LoginScreen::submit);
  connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::submit);

  // Buttons.
  col->addSpacing(16);
  m_submit = new BusyButton;
  m_submit->setObjectName(QStringLiteral("loginButton"));
  m_submit->setIdle(signInIcon(), kIdleText);
  m_submit->setMinimumHeight(46);
  m_submit->setCursor(Qt::PointingHandCursor);
  connect(m_submit, &QPushButton::clicked, this, &LoginScreen::submit);
  col->addWidget(m_submit);

  col->addSpacing(10);
  m_forgot = new QPushButton(QStringLiteral("نسيت كلمة المرور؟"));
  m_forgot->setObjectName(QStringLiteral("forgotButton"));
  m_forgot->setProperty("kind", QStringLiteral("text"));
  m_forgot->setFont(TextStyle::font(13.5, 700));
  m_forgot->setStyleSheet(QStringLiteral("QPushButton{color:%1;}QPushButton:disabled{color:%2;}")
                              .arg(Palette::css(Palette::muted), Palette::css(Palette::tint(Palette::muted, 0.5))));
  // No password-reset request exists on the server; the button stays without an action.
  col->addWidget(m_forgot, 0, Qt::AlignHCenter);

  auto* card = glassCard(content, std::nullopt, QMargins(18, 18, 18, 18));
  card->setMaximumWidth(420);
  m_card = card;
  center->addStretch(1);
  center->addWidget(card, 0, Qt::AlignHCenter);
  center->addStretch(1);

  // Fade the card in once.
  auto* effect = new QGraphicsOpacityEffect(card);
  effect->setOpacity(0.0);
  card->setGraphicsEffect(effect);
  m_fade = new QPropertyAnimation(effect, "opacity", this);
  m_fade->setDuration(650);
  m_fade->setStartValue(0.0);
  m_fade->setEndValue(1.0);
  m_fade->setEasingCurve(QEasingCurve::Linear);
  // Setting no effect also deletes the old one, so the card is painted directly from then on. The
  // card is the connection's context, so the lambda cannot run after the card is destroyed.
  connect(m_fade, &QPropertyAnimation::finished, card, [card] { card->setGraphicsEffect(nullptr); });
  m_fade->start(QAbstractAnimation::DeleteWhenStopped);
}

LoginScreen::~LoginScreen() = default;

// A window 360 wide gives a card of 328 and one 1000 wide gives 420; below 32 the outer qMax keeps
// the width from going negative.
void LoginScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Up to 420 wide, with the page margin of 16 on narrow windows.
  m_card->setFixedWidth(qMax(0, qMin(420, width() - 32)));
}

// The icon shows the present state, while the tooltip names what the next click will do.
void LoginScreen::togglePassword() {
  m_passwordHidden = !m_passwordHidden;
  m_password->setEchoMode(m_passwordHidden ? QLineEdit::Password : QLineEdit::Normal);
  m_eye->setIcon(appIcon(m_passwordHidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility")));
  m_eye->setToolTip(m_passwordHidden ? QStringLiteral("إظهار") : QStringLiteral("إخفاء"));
}

// An empty text clears the mark. The field is polished again because its style does not follow a
// changed property by itself.
void LoginScreen::setFieldError(QLineEdit* field, QLabel* errorLabel, const QString& text) {
  errorLabel->setText(text);
  errorLabel->setVisible(!text.isEmpty());
  field->setProperty("error", !text.isEmpty());
  field->style()->unpolish(field);
  field->style()->polish(field);
}

// Both fields are judged before either is marked, so one attempt shows all that is missing. Each
// call also clears the mark of a field that now passes.
bool LoginScreen::validate() {
  const QString email = m_email->text().trimmed();
  QString emailError;
  if (email.isEmpty())
    emailError = QStringLiteral("البريد الإلكتروني مطلوب");
  else if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.')))
    emailError = QStringLiteral("بريد غير صحيح");
  // Blanks count as a password: it is sent exactly as typed.
  const QString passwordError = m_password->text().isEmpty() ? QStringLiteral("كلمة المرور مطلوبة") : QString();
  setFieldError(m_email, m_emailError, emailError);
  setFieldError(m_password, m_passwordError, passwordError);
  return emailError.isEmpty() && passwordError.isEmpty();
}

void LoginScreen::recheckMarked() {
  // Only fields a sign-in attempt marked are looked at again, as the user corrects them.
  const bool emailMarked = !m_emailError->isHidden();
  const bool passwordMarked = !m_passwordError->isHidden();
  if (!emailMarked && !passwordMarked) return;
  // validate rewrites both marks, which is why the old ones were read first. If only the e-mail
  // was marked and the password is still empty, this call marks the password too, and the lines
  // below take that mark off again.
  validate();
  if (!emailMarked) setFieldError(m_email, m_emailError, {});
  if (!passwordMarked) setFieldError(m_password, m_passwordError, {});
}

// The flag, the button and the forgot link change together here. Each path of login that leaves
// this page open must end with false, or no further attempt could start.
void LoginScreen::setBusy(bool busy) {
  m_busy = busy;
  if (busy)
    m_submit->setBusy(kBusyText);
  else
    m_submit->setIdle(signInIcon(), kIdleText);
  m_forgot->setEnabled(!busy);
}

// Only a null string hides the box. An empty but non-null one would show it blank, so callers pass
// QString() to clear it and a real text otherwise.
void LoginScreen::setError(const QString& message) {
  m_error = message;
  m_errorText->setText(message);
  if (auto* wrap = qobject_cast<QWidget*>(m_errorBox->property("wrap").value<QObject*>()))
    wrap->setVisible(!message.isNull());
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
// without being awaited.
void LoginScreen::submit() {
  if (m_busy) return;
  login();
}

QCoro::Task<> LoginScreen::login() {
  if (m_busy) co_return;
  if (QWidget* f = focusWidget()) f->clearFocus();
  // Checked before anything stored is touched, so an incomplete form leaves the saved session as
  // it was.
  if (!validate()) co_return;

  // Set before the first co_await, since the event loop runs during the wait and could deliver
  // another Enter.
  setBusy(true);
  setError(QString());

  // A failed attempt must leave nobody signed in, and the client must not send the old token.
  auto& prefs = Preferences::instance();
  prefs.remove(Preferences::kToken);
  prefs.remove(QStringLiteral("business_id"));
  prefs.remove(QStringLiteral("user_id"));
  // Called with true after the old token is removed, and again below after the new one is stored;
  // both times the preferences must change first.
  ApiClient::getClient(true);

  Json body = Json::object();
  // Trimmed just as validate trimmed it, so the address sent is the one that was checked.
  body["email"] = m_email->text().trimmed().toStdString();
  body["password"] = m_password->text().toStdString();

  // From the co_await on, the page may be gone. Local variables live on in the coroutine, but
  // members may be used only after self has been tested.
  QPointer<LoginScreen> self(this);
  auto client = ApiClient::getClient();
  const ApiResult result = co_await client->post(WriteAccess(), QStringLiteral("/v1/sign-in"), body);

  if (result.ok()) {
    const int status = result.status();
    const Json& answer = result.body();
    const Json& data = json::at(answer, "data");
    const Json& token = json::at(data, "token");
    // All of this must hold to count as signed in. An answer of 200 with a null token goes to the
    // error text below, and the preferences stay cleared.
    if (status == 200 && answer.is_object() && data.is_object() && !token.is_null()) {
      // The session is stored before self is tested, so a sign-in that succeeded is kept even if
      // the page was closed during the wait.
      prefs.setText(Preferences::kToken, json::text(token));

      const Json& user = json::at(data, "user");
      // A pointer, because it is moved on to the next place while the value is null: first the
      // data itself, then the user, then the business object's id.
      const Json* businessId = &json::at(data, "business_id");
      if (businessId->is_null()) businessId = &json::at(user, "business_id");
      if (businessId->is_null()) businessId = &json::at(json::at(data, "business"), "id");
      const QString businessText = json::text(*businessId);
      // A blank id is not written, and since the old one was removed above, the preference is then
      // absent rather than stale.
      if (!businessText.trimmed().isEmpty()) prefs.setText(QStringLiteral("business_id"), businessText);

      const std::optional<qint64> userId = lenient::integerFromText(json::at(user, "id"));
      // The range is tested before the cast: 3000000000 is above the int limit of 2147483647 and
      // would turn into another number, so such an id is not stored.
      if (userId && *userId >= std::numeric_limits<int>::min() && *userId <= std::numeric_limits<int>::max())
        prefs.setInteger(QStringLiteral("user_id"), int(*userId));

      ApiClient::getClient(true);
      // Writes of this store that may still arrive stay remembered; another store's are forgotten.
      kit::signedInTo(kit::currentStore());
      qCInfo(lcAuth) << "signed in";
      if (!self) co_return;
      // Raised on the window so the notice outlives this page.
      showToast(window(), QStringLiteral("تم تسجيل الدخول بنجاح"), true);
      // The shell is opened by its route: it opens this screen again on sign-out.
      Navigator* nav = Navigator::of(this);
      // Without a navigator, or when the route builds nothing, shell is null and this page stays
      // open with its button enabled again.
      if (QWidget* shell = nav ? Routes::build(QStringLiteral("/shell"), {}) : nullptr) {
        nav->replaceAll(shell);
        co_return;  // this screen is gone once replaced
      }
      setBusy(false);
      co_return;
    }
    qCInfo(lcAuth) << "sign-in answer not accepted, status" << status;
    if (!self) co_return;
    // Reached when the request went through but the answer is no sign-in: the server's message is
    // preferred, with the status code as the fallback.
    setError(envelope::messageOr(answer, codeText(status)));
    setBusy(false);
    co_return;
  }

  const ApiError& error = result.error();
  qCInfo(lcAuth) << "sign-in failed, status" << error.status;
  if (!self) co_return;
  // Three cases in order: an answer that could not be used shows the error's own detail, a refusal
  // shows what the server said, and no answer at all shows the connection text.
  if (error.badAnswer()) setError(error.detail);
  else setError(error.hasAnswer() ? refusalText(error.body, error.status) : kNoConnection);
  setBusy(false);
}
