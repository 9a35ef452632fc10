#pragma once
// The store's company data and invoice settings with the company and invoice logos, saved in one
// multipart request. The form cannot be saved until the business record has loaded. A save sends
// what the user changed over the record as read just before it goes (ui/kit/edit_merge.h).

#include "core/api_client.h"
#include "core/json.h"
#include "ui/kit/edit_merge.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QVariant>
#include <QWidget>
#include <optional>

class AppBar;
class LabeledField;
class PictureDisc;
class QComboBox;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class ErrorPanel;
class LeaveGuard;
class UserEdits;
namespace kit {
class UnknownNote;
}
namespace admin { class SaveButton; }

class BusinessSettingsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit BusinessSettingsScreen(QWidget* parent = nullptr);

  // The refresh: asks before typed edits or picked pictures are replaced, then loads again.
  void _refresh();
  QCoro::Task<> _boot();
  QCoro::Task<> _loadBusiness();
  QCoro::Task<> _loadDropdowns();
  QCoro::Task<> _pickLogo();
  QCoro::Task<> _pickInvoiceLogo();
  QCoro::Task<> _save();

  bool loading() const { return m_loading; }
  bool saving() const { return m_saving; }
  bool loaded() const { return m_loaded; }
  // The pictures shown: a picked file, else the URL, else "".
  QString _imgProvider(const std::optional<QString>& url, const std::optional<QString>& file) const;
  QString logoShown() const;
  QString invoiceLogoShown() const;

 private:
  void buildUi();
  void showState();
  void fillChoices();
  void showPictures();
  // The save the form's values make (with the picked pictures when `withPictures`).
  ApiRequest businessWrite(bool withPictures) const;
  // The fields both the user and the server changed since the form loaded, beside the server's.
  void showConflicts(const QList<kit::Conflict>& found);
  void conflictPicked(const QString& key, bool server);
  // Shows `value` (as a save sends it) in the part of the form the key `key` names.
  void showValue(const QString& key, const QString& value);
  // A refused save's `errors`: each first reason under the part of the form it names.
  void markServerErrors(const Json& answer);
  void clearServerErrors();

  AppBar* m_bar = nullptr;
  UserEdits* m_edits = nullptr;
  LeaveGuard* m_guard = nullptr;
  QStackedWidget* m_stack = nullptr;
  ErrorPanel* m_error = nullptr;
  LabeledField* m_companyName = nullptr;
  LabeledField* m_address = nullptr;
  LabeledField* m_phone = nullptr;
  QPlainTextEdit* m_invoiceNote = nullptr;
  LabeledField* m_gratitude = nullptr;
  LabeledField* m_vatName = nullptr;
  LabeledField* m_vatNo = nullptr;
  QComboBox* m_category = nullptr;
  QComboBox* m_rounding = nullptr;
  QComboBox* m_size = nullptr;
  QComboBox* m_noteLevel = nullptr;
  PictureDisc* m_logoDisc = nullptr;
  PictureDisc* m_invoiceDisc = nullptr;
  admin::SaveButton* m_save = nullptr;
  kit::UnknownNote* m_unknownNote = nullptr;  // a save whose answer never came
  QScrollArea* m_scroll = nullptr;
  // The part of the form each key of the save's body names, each with its "fieldError" line.
  QList<QPair<QString, QWidget*>> m_serverFields;

  bool m_loading = true;
  bool m_saving = false;
  bool m_loaded = false;  // the business record arrived at least once
  Json m_categories = Json::array();
  Json m_roundings = Json::array();
  Json m_sizes = Json::array();
  Json m_noteLevels = Json::array();
  std::optional<qint64> m_categoryId;
  QString m_roundingId = QStringLiteral("none");
  QString m_noteLevelId = QStringLiteral("none");
  std::optional<QString> m_sizeId;
  std::optional<QString> m_logoUrl;
  std::optional<QString> m_invoiceLogoUrl;
  std::optional<QString> m_logoFile;
  std::optional<QString> m_invoiceLogoFile;
  // The pictures as the server held them at the last load or save.
  std::optional<QString> m_serverLogo;
  std::optional<QString> m_serverInvoiceLogo;
  // The save the form would have sent when the record loaded (what it showed), what it made of the
  // record it loaded (unset after a save: what it shows is what went), and the conflicts open.
  std::optional<ApiRequest> m_shownWrite;
  std::optional<ApiRequest> m_loadedWrite;
  // kit::landedSerial() when the form last took the server's record as shown: the user's own
  // writes found landed since are no other till's change (see kit::ownLandings).
  quint64 m_shownLanded = 0;
  QHash<QString, Json> m_conflicts;
  kit::ConflictNote* m_conflictNote = nullptr;
};
