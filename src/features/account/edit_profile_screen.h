#pragma once
// The signed-in user's name, e-mail, picture and password. Shown in the shell's panel on wide
// windows; pushed as a page on narrow ones, where it shows a way back.

#include "core/api_client.h"
#include "ui/kit/write_road.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>
#include <utility>

class ErrorPanel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class Spinner;
namespace kit {
class UnknownNote;
}

namespace profile {
class AvatarView;
class FormField;
}  // namespace profile

class LeaveGuard;
class UserEdits;

class EditProfileScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit EditProfileScreen(QWidget* parent = nullptr);
  ~EditProfileScreen() override;

  QCoro::Task<> _loadProfile();
  QCoro::Task<> _pickFromGallery();
  QCoro::Task<> _pickFromCamera();
  QCoro::Task<> _saveProfile();
  QCoro::Task<> _changePassword();

  bool loading() const { return m_loading; }
  bool loaded() const { return m_loaded; }
  bool saving() const { return m_saving; }
  bool changingPassword() const { return m_changingPassword; }
  std::optional<QString> storedPicture() const { return m_storedPicture; }
  std::optional<QString> pickedPicture() const { return m_pickedPicture; }

  static constexpr int kPickQuality = 80;

 protected:
  void showEvent(QShowEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void buildUi();
  QWidget* buildPictureCard();
  QWidget* buildAccountCard();
  QWidget* buildPasswordCard();
  void renderLoading();
  void renderPicture();
  void renderBusy();
  QCoro::Task<> pick(bool camera);
  QCoro::Task<kit::Prepared> overServerProfile(ApiRequest going);
  // Once a read decided the save whose answer never came: not stored, the screen's values are the
  // server's again as it showed them before that save.
  void settleUnsureSave();

  bool m_loading = true;
  bool m_loaded = false;  // the profile arrived at least once
  bool m_saving = false;
  bool m_changingPassword = false;
  std::optional<QString> m_storedPicture;
  std::optional<QString> m_pickedPicture;
  // The name and e-mail of the last save that went through, while nothing else was loaded since.
  std::optional<std::pair<QString, QString>> m_savedAs;
  std::optional<QString> m_serverPicture;  // the picture the server held at the last load or save
  // The name and e-mail as the screen showed them from the server: a save sends what the user
  // changed of them over what the server holds then.
  QString m_shownName;
  QString m_shownEmail;
  // A save whose answer never came, as it went, and the name and e-mail shown before it.
  struct UnsureSave {
    ApiRequest sent;
    QString name;
    QString email;
  };
  std::optional<UnsureSave> m_unsure;

  UserEdits* m_edits = nullptr;
  LeaveGuard* m_guard = nullptr;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_accountBox = nullptr;  // the picture and account cards, once the profile loaded
  ErrorPanel* m_error = nullptr;
  kit::UnknownNote* m_saveNote = nullptr;     // a profile save whose answer never came
  QWidget* m_passwordNote = nullptr;  // a password change whose answer never came
  bool m_passwordHeld = false;        // the note shows one
  QWidget* m_backRow = nullptr;
  profile::AvatarView* m_avatar = nullptr;
  QPushButton* m_cameraButton = nullptr;
  QPushButton* m_galleryButton = nullptr;
  QLabel* m_noCamera = nullptr;
  profile::FormField* m_name = nullptr;
  profile::FormField* m_email = nullptr;
  profile::FormField* m_currentPassword = nullptr;
  profile::FormField* m_newPassword = nullptr;
  QPushButton* m_saveButton = nullptr;
  Spinner* m_saveSpinner = nullptr;
  QPushButton* m_passwordButton = nullptr;
  Spinner* m_passwordSpinner = nullptr;
};
