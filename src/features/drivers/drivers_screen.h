#pragma once
// The store's delivery drivers: a searchable grid of cards (wide) or list of tiles (narrow), a
// bottom-sheet form sent as a multipart form with an optional photo, the verified switch,
// delete with confirmation, and the driver's details.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>

class LabeledField;
class NetworkImage;
class QBoxLayout;
class QLineEdit;
class QPushButton;
namespace kit { class ListPage; }

class DriversScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit DriversScreen(QWidget* parent = nullptr);

  void _fetchDrivers(const QString& q = {});
  QCoro::Task<> _openDriverForm(std::optional<Json> driver = std::nullopt);
  QCoro::Task<> _deleteDriver(Json id);
  QCoro::Task<> _toggleVerify(Json driver);
  void openDetails(const Json& driver);
  void reload();  // with the trimmed search text

  QWidget* _driverCard(const Json& row);
  QWidget* _driverTile(const Json& row);

  bool loading() const;
  const Json& rows() const;
  QLineEdit* searchBox() const { return m_search; }
  QPushButton* addButton() const { return m_add; }
  // Columns of the card grid shown; 0 while the rows are the tile list.
  int columns() const;

 private:
  QWidget* actionButtons(const Json& row, bool tile);

  QString m_query;
  kit::ListPage* m_page;
  QLineEdit* m_search;
  QPushButton* m_add;
};

// The form sheet: photo panel, fields, save and cancel.
class DriverForm final : public kit::FormHost {
  Q_OBJECT
 public:
  explicit DriverForm(std::optional<Json> driver);
  LabeledField* nameField() const { return m_name; }
  LabeledField* phoneField() const { return m_phone; }
  LabeledField* vehicleField() const { return m_vehicle; }
  LabeledField* passwordField() const { return m_password; }
  QPushButton* cameraButton() const { return m_camera; }
  QPushButton* galleryButton() const { return m_gallery; }
  QPushButton* removeButton() const { return m_remove; }
  bool showsImage() const { return !m_newImage.isEmpty() || !m_photoUrl.trimmed().isEmpty(); }
  const QString& newImage() const { return m_newImage; }
  // A picked photo not yet saved is work, as typing is.
  Held leaveState() const override;

  QCoro::Task<> pickFromCamera();
  QCoro::Task<> pickFromGallery();
  void clearPhoto();

 protected:
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  kit::Reread::RowMatch savedRecordMatcher(const ApiRequest& sent) const override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QCoro::Task<> pick(bool camera);
  void showPhoto();

  std::optional<Json> m_driver;
  QString m_newImage;
  QString m_photoUrl;
  std::shared_ptr<bool> m_closed = std::make_shared<bool>(false);
  QBoxLayout* m_arrangement;
  NetworkImage* m_avatar;
  LabeledField* m_name;
  LabeledField* m_phone;
  LabeledField* m_vehicle;
  LabeledField* m_license;
  LabeledField* m_password;
  QPushButton* m_camera;
  QPushButton* m_gallery;
  QPushButton* m_remove;
};
