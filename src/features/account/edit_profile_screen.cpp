#include "features/account/edit_profile_screen.h"

#include "core/api_client.h"
#include "core/collections.h"
#include "ui/icons.h"
#include "ui/kit/edit_merge.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/navigator.h"
#include "ui/page_parts.h"
#include "ui/leave_guard.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/account/profile_rules.h"
#include "features/account/profile_widgets.h"
#include "features/shell/shell_events.h"
#include "features/shell/shell_registry.h"
#include "platform/image_picker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

Q_LOGGING_CATEGORY(lcProfile, "kestrova.account.profile")

using namespace profile;

namespace {

KESTROVA_REGISTER_SCREEN("edit_profile", [] { return new EditProfileScreen; });

const QString kLoadFailed = QStringLiteral("⚠️ فشل تحميل البيانات");
const QString kSaveFailed = QStringLiteral("⚠️ فشل الحفظ");
const QString kPasswordFailed = QStringLiteral("⚠️ فشل تغيير كلمة المرور");

// A picture URL as the server sent it, or none when blank.
std::optional<QString> pictureFrom(const Json& record) {
  const QString url = json::text(json::at(record, "image"));
  if (url.trimmed().isEmpty()) return std::nullopt;
  return url;
}

// The profile's save: its name and e-mail as texts (a picked picture goes beside them as a file).
ApiRequest profileWrite(const QString& name, const QString& email) {
  MultipartForm form;
  form.add(QStringLiteral("name"), name);
  form.add(QStringLiteral("email"), email);
  ApiRequest request;
  request.method = "POST";
  request.path = collections::profile();
  request.form = std::move(form);
  return request;
}

QLabel* heading(const QString& text) {
  auto* label = plainLabel(text);
  label->setFont(TextStyle::font(15, 900));
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 900; }").arg(Palette::css(Palette::text)));
  return label;
}

QPushButton* outlinedButton(const QString& icon, const QString& text) {
  auto* button = new QPushButton(appIcon(icon, Palette::primary), text);
  button->setProperty("kind", "outlined");
  button->setIconSize(QSize(18, 18));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 900; }").arg(Palette::css(Palette::primary)));
  return button;
}

}  // namespace

EditProfileScreen::EditProfileScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("EditProfileScreen"));
  buildUi();
  // The two cards are saved apart: typed passwords are work until they go (and are cleared),
  // whatever the account card holds.
  for (FormField* password : {m_currentPassword, m_newPassword}) password->edit()->setProperty("leaveIgnores", true);
  m_edits = new UserEdits(this);
  m_edits->scan();
  m_guard = new LeaveGuard(this, kDiscardChangesText, [this] {
    if (m_saving || m_changingPassword) return Held::Saving;
    const bool passwordTyped = !m_currentPassword->text().isEmpty() || !m_newPassword->text().isEmpty();
    return m_edits->touched() || m_pickedPicture || passwordTyped ? Held::Work : Held::Nothing;
  });
  // After a save or a password change whose answer never came, what leaving drops may be on the
  // server already.
  m_guard->setQuestion([this] {
    const bool unknown = kit::unknownAt(collections::profile() + QStringLiteral("#details")) || !m_passwordNote->isHidden();
    return unknown ? kLeaveUnknownText : kDiscardChangesText;
  });
  connect(&kit::OutcomeEvents::instance(), &kit::OutcomeEvents::changed, this, [this] { settleUnsureSave(); });
  _loadProfile();
}

EditProfileScreen::~EditProfileScreen() = default;

// --- building ------------------------------------------------------------------------------------

void EditProfileScreen::buildUi() {
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#EditProfileScreen { background: %1; }").arg(Palette::css(Palette::page)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  m_stack = new QStackedWidget;
  outer->addWidget(m_stack);

  auto* loadingPage = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loadingPage);
  loadingLayout->addWidget(new Spinner(nullptr, 30, 2.8, Palette::primary), 0, Qt::AlignCenter);
  m_stack->addWidget(loadingPage);

  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setSpacing(12);

  // No app bar of its own: when pushed on a narrow window, this row is the way back.
  m_backRow = new QWidget;
  auto* backLayout = new QHBoxLayout(m_backRow);
  backLayout->setContentsMargins(0, 0, 0, 0);
  auto* back = new QPushButton(appIcon(QStringLiteral("arrow_forward"), Palette::text), QStringLiteral("رجوع"));
  back->setObjectName(QStringLiteral("backButton"));
  back->setProperty("kind", "text");
  back->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(Palette::css(Palette::text)));
  connect(back, &QPushButton::clicked, this, [this] { Navigator::leaveScreen(this); });
  backLayout->addWidget(back);
  backLayout->addStretch(1);
  m_backRow->hide();
  column->addWidget(m_backRow);

  // A load that failed or was refused shows why, with a retry, never an empty form to save; the
  // password change needs nothing loaded and stays usable.
  m_accountBox = new QWidget;
  auto* accountColumn = new QVBoxLayout(m_accountBox);
  accountColumn->setContentsMargins(0, 0, 0, 0);
  accountColumn->setSpacing(12);
  accountColumn->addWidget(buildPictureCard());
  accountColumn->addWidget(buildAccountCard());
  column->addWidget(m_accountBox);
  m_error = new ErrorPanel(kLoadFailed);
  m_error->setObjectName(QStringLiteral("profileLoadFailed"));
  connect(m_error, &ErrorPanel::retry, this, [this] { _loadProfile(); });
  column->addWidget(m_error);
  column->addWidget(buildPasswordCard());
  column->addStretch(1);
  m_stack->addWidget(formPageScroll(holder));

  renderLoading();
  renderBusy();
}

QWidget* EditProfileScreen::buildPictureCard() {
  auto* column = new QVBoxLayout;
  column->setSpacing(10);
  m_avatar = new AvatarView;
  column->addWidget(m_avatar, 0, Qt::AlignHCenter);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  m_cameraButton = outlinedButton(QStringLiteral("photo_camera"), QStringLiteral("كاميرا"));
  m_galleryButton = outlinedButton(QStringLiteral("image"), QStringLiteral("معرض"));
  buttons->addWidget(m_cameraButton);
  buttons->addWidget(m_galleryButton);
  buttons->addStretch(1);
  column->addLayout(buttons);
  connect(m_cameraButton, &QPushButton::clicked, this, [this] { _pickFromCamera(); });
  connect(m_galleryButton, &QPushButton::clicked, this, [this] { _pickFromGallery(); });

  m_noCamera = plainLabel(QStringLiteral("لا توجد كاميرا متاحة على هذا الجهاز"));
  m_noCamera->setObjectName(QStringLiteral("noCamera"));
  m_noCamera->setAlignment(Qt::AlignCenter);
  m_noCamera->setFont(TextStyle::font(12.5, 700));
  m_noCamera->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(Palette::css(Palette::muted)));
  column->addWidget(m_noCamera);
  const bool camera = ImagePicker::instance().hasCamera();
  m_cameraButton->setEnabled(camera);
  m_noCamera->setVisible(!camera);
  return glassCard(column);
}

QWidget* EditProfileScreen::buildAccountCard() {
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->addWidget(heading(QStringLiteral("بيانات الحساب")));
  column->addSpacing(12);
  m_name = new FormField(QStringLiteral("الاسم"), QStringLiteral("person"));
  m_name->setObjectName(QStringLiteral("nameField"));
  column->addWidget(m_name);
  column->addSpacing(12);
  m_email = new FormField(QStringLiteral("البريد الإلكتروني"), QStringLiteral("email"));
  m_email->setObjectName(QStringLiteral("emailField"));
  m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  column->addWidget(m_email);
  column->addSpacing(14);
  m_saveNote = new kit::UnknownNote;
  column->addWidget(m_saveNote);

  m_saveSpinner = new Spinner(nullptr, 30, 2.8, Palette::primary);
  column->addWidget(m_saveSpinner, 0, Qt::AlignHCenter);
  m_saveButton = new QPushButton(appIcon(QStringLiteral("save"), Qt::white), QStringLiteral("حفظ التعديلات"));
  m_saveButton->setIconSize(QSize(18, 18));
  m_saveButton->setCursor(Qt::PointingHandCursor);
  // Keeps icon and label together in the middle of a full-width button.
  m_saveButton->setStyleSheet(QStringLiteral("QPushButton { text-align: center; }"));
  column->addWidget(m_saveButton);
  connect(m_saveButton, &QPushButton::clicked, this, [this] { _saveProfile(); });
  return glassCard(column);
}

QWidget* EditProfileScreen::buildPasswordCard() {
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->addWidget(heading(QStringLiteral("تغيير كلمة المرور")));
  column->addSpacing(12);
  m_currentPassword = new FormField(QStringLiteral("كلمة المرور الحالية"), QStringLiteral("lock"));
  m_currentPassword->setObjectName(QStringLiteral("currentPasswordField"));
  m_currentPassword->edit()->setEchoMode(QLineEdit::Password);
  column->addWidget(m_currentPassword);
  column->addSpacing(12);
  m_newPassword = new FormField(QStringLiteral("كلمة المرور الجديدة"), QStringLiteral("lock_reset"));
  if (!hasAppIcon(QStringLiteral("lock_reset")))
    m_newPassword->edit()->actions().value(0)->setIcon(appIcon(QStringLiteral("lock"), Palette::muted));
  m_newPassword->setObjectName(QStringLiteral("newPasswordField"));
  m_newPassword->edit()->setEchoMode(QLineEdit::Password);
  column->addWidget(m_newPassword);
  column->addSpacing(14);
  m_passwordNote = new kit::UnknownNote(nullptr, QStringLiteral("لم يصل رد الخادم على تغيير كلمة المرور؛ ربما تم تغييرها. إن لم تنجح كلمة المرور الحالية فاستخدم الجديدة"));
  m_passwordNote->setObjectName(QStringLiteral("passwordUnknownNote"));
  column->addWidget(m_passwordNote);
  // No read shows a password: past its bound the road decides it can no longer arrive and ends the
  // note, and the user learns why (a change under way then says so itself).
  connect(&kit::OutcomeEvents::instance(), &kit::OutcomeEvents::changed, this, [this] {
    if (!m_passwordHeld || !m_passwordNote->isHidden()) return;
    m_passwordHeld = false;
    if (!m_changingPassword) showToast(this, kit::unknown::earlierUnshown(), false);
  });

  m_passwordSpinner = new Spinner(nullptr, 30, 2.8, Palette::primary);
  column->addWidget(m_passwordSpinner, 0, Qt::AlignHCenter);
  const QString key = hasAppIcon(QStringLiteral("key")) ? QStringLiteral("key") : QStringLiteral("lock");
  m_passwordButton = new QPushButton(appIcon(key, Qt::white), QStringLiteral("تغيير كلمة المرور"));
  m_passwordButton->setIconSize(QSize(18, 18));
  m_passwordButton->setCursor(Qt::PointingHandCursor);
  m_passwordButton->setStyleSheet(QStringLiteral("QPushButton { padding: 12px 14px; font-weight: 900; text-align: center; }"));
  column->addWidget(m_passwordButton);
  connect(m_passwordButton, &QPushButton::clicked, this, [this] { _changePassword(); });
  return glassCard(column);
}

void EditProfileScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  m_backRow->setVisible(Navigator::isPushed(this));
}

void EditProfileScreen::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && Navigator::isPushed(this)) {
    Navigator::leaveScreen(this);
    return;
  }
  QWidget::keyPressEvent(e);
}

// --- rendering -----------------------------------------------------------------------------------

void EditProfileScreen::renderLoading() {
  m_stack->setCurrentIndex(m_loading ? 0 : 1);
  m_accountBox->setVisible(m_loaded);
  m_error->setVisible(!m_loaded);
}

void EditProfileScreen::renderPicture() {
  if (m_pickedPicture) m_avatar->showFile(*m_pickedPicture);
  else if (m_storedPicture) m_avatar->showUrl(*m_storedPicture);
  else m_avatar->showNone();
}

void EditProfileScreen::renderBusy() {
  m_saveButton->setVisible(!m_saving);
  m_saveSpinner->setVisible(m_saving);
  m_passwordButton->setVisible(!m_changingPassword);
  m_passwordSpinner->setVisible(m_changingPassword);
  if (m_guard) m_guard->notify();
}

// --- steps ---------------------------------------------------------------------------------------

QCoro::Task<> EditProfileScreen::_loadProfile() {
  QPointer<EditProfileScreen> self(this);
  m_loading = true;
  renderLoading();

  // Through the app's one reader of the profile: the shell's header and the memory of writes see
  // this read too, and a branch switch it shows landed needs no read of their own.
  auto reading = readProfileAnswer(this);
  const ProfileRead read = co_await reading;
  if (!self) co_return;

  const ApiResult& result = read.result;
  const Json& body = result.ok() ? result.response().body : Json();
  const bool refused = result.ok() && json::at(body, "status") == Json(false);
  const Json data = read.profile.value_or(Json());
  if (data.is_object() && !data.empty()) {
    m_name->setText(json::text(json::at(data, "name")));
    m_email->setText(json::text(json::at(data, "email")));
    m_shownName = m_name->text().trimmed();
    m_shownEmail = m_email->text().trimmed();
    m_storedPicture = pictureFrom(data);
    m_serverPicture = m_storedPicture;
    m_pickedPicture.reset();
    m_edits->setTouched(false);
    m_savedAs.reset();
    m_loaded = true;
    renderPicture();
  } else {
    if (!result.ok()) qCWarning(lcProfile) << "profile load failed" << result.error().detail;
    const QString why = refused ? envelope::messageOr(body, kLoadFailed) : kLoadFailed;
    m_error->setMessage(why);
    // A later load that fails keeps the form of an earlier one, with what was typed in it.
    showToast(this, why, false);
  }
  m_loading = false;
  renderLoading();
}

QCoro::Task<> EditProfileScreen::_pickFromGallery() { return pick(false); }

QCoro::Task<> EditProfileScreen::_pickFromCamera() { return pick(true); }

QCoro::Task<> EditProfileScreen::pick(bool camera) {
  QPointer<EditProfileScreen> self(this);
  ImagePicker& picker = ImagePicker::instance();
  std::optional<QString> path;
  if (camera) path = co_await picker.pickFromCamera(this, kPickQuality);
  else path = co_await picker.pickFromGallery(this, kPickQuality);
  if (!self || !path) co_return;
  // Shown at once; sent only with the next save.
  m_pickedPicture = *path;
  m_storedPicture.reset();
  renderPicture();
}

QCoro::Task<> EditProfileScreen::_saveProfile() {
  const bool nameOk = m_name->validate(validateName);
  const bool emailOk = m_email->validate(validateEmail);
  if (!nameOk || !emailOk || m_saving || !m_loaded) co_return;

  const QString name = m_name->text().trimmed();
  const QString email = m_email->text().trimmed();
  // A save just done with nothing changed since has nothing more to send: the presses of a quick
  // double or triple click after the first are that one save.
  if (!m_pickedPicture && m_savedAs == std::make_pair(name, email)) co_return;

  QPointer<EditProfileScreen> self(this);
  m_saving = true;
  m_savedAs.reset();  // until this one is known saved
  renderBusy();

  ApiRequest request = profileWrite(name, email);
  const bool sendsPicture = m_pickedPicture.has_value();
  if (m_pickedPicture) request.form->addFile(QStringLiteral("image"), *m_pickedPicture, QStringLiteral("profile.jpg"));

  // With no answer, the profile is read again: the save landed when it holds the name and e-mail
  // sent and, when a picture went, a picture other than the one it held before. Any later read of
  // the profile (this screen's, the shell's) is judged the same way.
  auto found = std::make_shared<Json>();
  const std::optional<QString> pictureBefore = m_serverPicture;
  // What goes: the step just before it may carry the server's value of a field the user left.
  auto going = std::make_shared<QPair<QString, QString>>(name, email);
  auto sentAs = std::make_shared<std::optional<ApiRequest>>();
  const QString shownName = m_shownName;
  const QString shownEmail = m_shownEmail;
  kit::Reread reread = kit::Reread::singleJudged(kit::Change::Edit, collections::profile(), [=](const Json* data) {
    if (!data) return kit::Seen::NotYet;
    if (!data->is_object() || data->empty()) return kit::Seen::Unread;
    // Each value beside what the screen showed, as a server may keep it (an e-mail in small
    // letters): not there only when what changed reads as it was.
    const auto held = [data](const char* key) { return data->contains(key) ? std::optional<Json>(json::at(*data, key)) : std::nullopt; };
    kit::EditEvidence seen;
    seen.add(held("name"), Json(going->first.toStdString()), Json(shownName.toStdString()), kit::ValueKind::Text);
    seen.add(held("email"), Json(going->second.toStdString()), Json(shownEmail.toStdString()), kit::ValueKind::Text);
    if (sendsPicture) {
      if (pictureFrom(*data) != pictureBefore) seen.landed = true;
      else seen.notLanded = true;
    }
    const kit::Seen verdict = seen.verdict();
    if (verdict == kit::Seen::Landed) *found = *data;
    return verdict;
  });
  reread.part(QStringLiteral("details"));
  // Just before it goes: the user's changes over the profile as the server holds it now. A value
  // the user left carries the server's (the e-mail is the sign-in name: another till's change of
  // it must not be undone by a save of the name); one both changed since asks first.
  reread.readyBy([self, going, sentAs](QPointer<QWidget>, ApiRequest write) -> QCoro::Task<kit::Prepared> {
    if (!self) co_return kit::Prepared{kit::Ready::Stop};
    auto preparing = self->overServerProfile(std::move(write));
    kit::Prepared ready = co_await preparing;
    *sentAs = ready.request;
    if (ready.request && ready.request->form)
      for (const FormPart& part : ready.request->form->parts()) {
        if (part.name == QLatin1String("name")) going->first = part.value.trimmed();
        if (part.name == QLatin1String("email")) going->second = part.value.trimmed();
      }
    co_return ready;
  });
  m_saveNote->follow({collections::profile() + QStringLiteral("#details")});
  const kit::Sent sent = co_await kit::send(this, std::move(request), std::move(reread));
  if (!self) co_return;

  const ApiResult& result = sent.result;
  auto saved = [this, name, email](const Json& record) {
    m_savedAs = std::make_pair(name, email);
    m_storedPicture = pictureFrom(record);
    m_serverPicture = m_storedPicture;
    m_pickedPicture.reset();
    m_edits->setTouched(false);
    renderPicture();
  };
  // What the screen showed stays the server's until the server takes the save: a refused one
  // leaves it as it was, one whose answer never came waits for a read to decide it.
  if (!sent.skipped) {
    m_unsure.reset();
    const bool stored = sent.landed || (!sent.unknown && result.ok() && envelope::statusTrue(result.response().body));
    if (sent.unknown && !sent.landed && *sentAs) {
      m_unsure = UnsureSave{**sentAs, shownName, shownEmail};
    } else if (!stored) {
      m_shownName = shownName;
      m_shownEmail = shownEmail;
    }
  }
  if (sent.skipped) {
    // Nothing went. What it sends is the profile already (a read made now shows it; the road said
    // so): what was typed is saved. Otherwise "إلغاء" to a question:
    // what was typed and picked stays.
    if (sent.landed && found->is_object()) saved(*found);
  } else if (sent.unknown) {
    if (sent.landed) {
      saved(*found);
      showToast(this, QStringLiteral("تم حفظ التعديلات"));
    } else {
      // What was typed and picked stays, so the next save sends it again.
      showToast(this, kit::unknown::changeNote(), false);
    }
  } else if (result.ok() && envelope::statusTrue(result.response().body)) {
    const Json& body = result.response().body;
    saved(envelope::payloadObject(body));
    showToast(this, envelope::messageOr(body, QStringLiteral("تم حفظ التعديلات")));
  } else {
    // The picked picture stays, so the next save sends it again.
    if (!result.ok()) qCWarning(lcProfile) << "profile save failed" << result.error().detail;
    showToast(this, kit::failedWriteText(result, kSaveFailed), false);
  }
  m_saving = false;
  renderBusy();
}

void EditProfileScreen::settleUnsureSave() {
  if (!m_unsure) return;
  const kit::Checked known = kit::knownOf(collections::profile() + QStringLiteral("#details"), m_unsure->sent);
  if (known.fate == kit::Fate::Open && !known.unknownWrite) return;
  // Never stored: a server still holding what was shown before it is no other till's change.
  if (known.fate == kit::Fate::NotStored) {
    m_shownName = m_unsure->name;
    m_shownEmail = m_unsure->email;
  }
  m_unsure.reset();
}

QCoro::Task<kit::Prepared> EditProfileScreen::overServerProfile(ApiRequest going) {
  QPointer<EditProfileScreen> self(this);
  // The earlier save is decided by now (the road waited for a read of it).
  settleUnsureSave();
  auto reading = readProfileAnswer(this);
  const ProfileRead read = co_await reading;
  if (!self) co_return kit::Prepared{kit::Ready::Stop};
  const Json data = read.profile.value_or(Json());
  if (!data.is_object() || data.empty()) {
    showToast(this, kit::unknown::readBeforeFailed(), false);
    co_return kit::Prepared{kit::Ready::Stop};
  }
  // The user's name and e-mail (and the picture picked) over the profile as the server holds it,
  // each as the screen shows it: trimmed text. A value both the user and the server changed since
  // it showed, to different values, is shown beside the server's and nothing goes; saved again,
  // the user's goes.
  ApiRequest mine = std::move(going);
  const std::optional<MultipartForm> picked = std::move(mine.form);
  mine.form = profileWrite(m_name->text().trimmed(), m_email->text().trimmed()).form;
  if (picked)
    for (const FormPart& part : picked->parts())
      if (part.isFile()) mine.form->addFile(part.name, part.filePath, part.fileName);
  const auto serverText = [&data](const char* key) { return json::text(json::at(data, key)).trimmed(); };
  kit::ValueReads reads;
  reads.kinds.insert(QStringLiteral("name"), kit::ValueKind::Text);
  reads.kinds.insert(QStringLiteral("email"), kit::ValueKind::Text);
  const kit::Merged merged = kit::mergeEdit(
      {mine, profileWrite(m_shownName, m_shownEmail), std::nullopt, profileWrite(serverText("name"), serverText("email")), data}, reads);
  for (const kit::Conflict& clash : merged.conflicts) {
    const bool name = clash.key == QLatin1String("name");
    const QString server = kit::valueText(clash.server);
    (name ? m_name : m_email)->setError(kit::conflicts::onServerNow(server));
    (name ? m_shownName : m_shownEmail) = server;  // the user has seen it now: the next save decides against it
  }
  if (!merged.conflicts.isEmpty()) {
    showToast(this, kit::conflicts::heading(), false);
    co_return kit::Prepared{kit::Ready::Stop};
  }
  if (merged.held) {
    showToast(this, kit::conflicts::heldAlready(), true);
    co_return kit::Prepared{kit::Ready::Held};
  }
  // The fields show what goes.
  for (const kit::SentValue& v : kit::sentValues(merged.request)) {
    const QString value = kit::valueText(v.value);
    if (v.key == "name") {
      m_name->setText(value);
      m_shownName = value;
    } else if (v.key == "email") {
      m_email->setText(value);
      m_shownEmail = value;
    }
  }
  co_return kit::Prepared{kit::Ready::Send, merged.request};
}

QCoro::Task<> EditProfileScreen::_changePassword() {
  const bool currentOk = m_currentPassword->validate(validateCurrentPassword);
  const bool nextOk = m_newPassword->validate(validateNewPassword);
  if (!currentOk || !nextOk || m_changingPassword) co_return;

  QPointer<EditProfileScreen> self(this);
  m_changingPassword = true;
  renderBusy();

  Json body = Json::object();
  body["current_password"] = m_currentPassword->text().trimmed().toStdString();
  body["password"] = m_newPassword->text().trimmed().toStdString();
  // No read can show a password: an answer that never came is noted, and the next change waits until
  // it can no longer arrive.
  kit::Reread reread = kit::Reread::nothingShown(kit::Change::Edit);
  reread.noted(m_passwordNote);
  const kit::Sent sent =
      co_await kit::send(this, kit::request("POST", collections::profile() + QStringLiteral("/change-password"), body), std::move(reread));
  if (!self) co_return;

  const ApiResult& result = sent.result;
  if (!sent.skipped) m_passwordHeld = sent.unknown;
  if (sent.skipped) {
    // The user stopped waiting for an earlier change that may still arrive: what was typed stays.
  } else if (sent.unknown) {
    showToast(this, kit::unknown::changeNote(), false);
  } else if (!result.ok()) {
    qCWarning(lcProfile) << "password change failed" << result.error().detail;
    showToast(this, kit::failedWriteText(result, kPasswordFailed), false);
  } else if (envelope::statusTrue(result.response().body)) {
    showToast(this, envelope::messageOr(result.response().body, QStringLiteral("تم تغيير كلمة المرور")));
    m_currentPassword->setText({});
    m_newPassword->setText({});
  } else {
    showToast(this, kit::failedWriteText(result, kPasswordFailed), false);
  }
  m_changingPassword = false;
  renderBusy();
}
