#pragma once
// The online shop's advertisements: list with search, the on/off switch, delete, and the
// bottom-sheet form with a picture from the camera or the gallery, sent as one multipart body.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class LabeledField;
class NetworkImage;
class PictureDisc;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class SubmitSearch;
class SwitchRow;
namespace kit { class ListPage; }

class AdvertisementsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit AdvertisementsScreen(QWidget* parent = nullptr);

  void _fetchAds();
  QCoro::Task<> _openAdForm(std::optional<Json> ad = std::nullopt);
  QCoro::Task<> _toggleAd(Json ad);
  QCoro::Task<> _deleteAd(Json ad);
  // "top" -> "أعلى", "middle" -> "وسط", "bottom" -> "أسفل"; anything else as it is.
  static QString positionLabel(const QString& position);

  bool loading() const;
  const Json& rows() const;
  kit::ListPage* page() const { return m_page; }
  SubmitSearch* search() const { return m_search; }

 private:
  QWidget* _adCard(const Json& ad);

  kit::ListPage* m_page = nullptr;
  SubmitSearch* m_search = nullptr;
};

class AdvertisementForm final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit AdvertisementForm(std::optional<Json> ad, QWidget* parent = nullptr);
  ~AdvertisementForm() override;
  QCoro::Task<> pickImage();
  const std::optional<QString>& pickedFile() const { return m_file; }
  QString position() const { return m_position; }
  Held leaveState() const override;

 protected:
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  ApiRequest writeOf(const Json& record) override;

 private:
  void showPicture();

  std::optional<Json> m_ad;
  NetworkImage* m_picture = nullptr;
  LabeledField* m_title = nullptr;
  QPlainTextEdit* m_description = nullptr;
  LabeledField* m_link = nullptr;
  QComboBox* m_positionBox = nullptr;
  SwitchRow* m_status = nullptr;
  QString m_position = QStringLiteral("top");
  std::optional<QString> m_file;
  bool m_closed = false;  // saved or left: a picked picture holds nothing any more
  QMetaObject::Connection m_closedWatch;
};
