#pragma once
// The store's delivery drivers: a searchable grid of cards (wide) or list of tiles (narrow), a
// bottom-sheet form sent as a multipart form with an optional photo, the verified switch,
// delete with confirmation, and the driver's details.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <optional>

class AppBar;
class LabeledField;
class NetworkImage;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class Spinner;
class DriversScreen;

// The rows under the search box, laid out by the width they get.
class DriversArea final : public QScrollArea {
  Q_OBJECT
 public:
  explicit DriversArea(DriversScreen* screen);
  void setRows(const Json& rows);
  int columns() const { return m_columns; }  // 0: the tile list

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void relayout(bool force);
  DriversScreen* m_screen;
  Json m_rows = Json::array();
  int m_columns = -1;
  QWidget* m_content = nullptr;
};

class DriversScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit DriversScreen(QWidget* parent = nullptr);

  QCoro::Task<> _fetchDrivers(QString q = {});
  QCoro::Task<> _openDriverForm(std::optional<Json> driver = std::nullopt);
  QCoro::Task<> _deleteDriver(Json id);
  QCoro::Task<> _toggleVerify(Json driver);
  void openDetails(const Json& driver);
  void reload();  // with the trimmed search text

  QWidget* _driverCard(const Json& row);
  QWidget* _driverTile(const Json& row);

  bool loading() const { return m_loading; }
  const Json& rows() const { return m_rows; }
  QLineEdit* searchBox() const { return m_search; }
  QPushButton* addButton() const { return m_add; }
  DriversArea* area() const { return m_area; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void render();
  QWidget* actionButtons(const Json& row, bool tile);

  bool m_loading = true;
  Json m_rows = Json::array();
  int m_fetchSeq = 0;
  AppBar* m_bar;
  QStackedWidget* m_body;
  QLineEdit* m_search;
  QStackedWidget* m_results;
  DriversArea* m_area;
  QPushButton* m_add;
};

// The form sheet's content.
class DriverForm final : public QWidget {
  Q_OBJECT
 public:
  DriverForm(DriversScreen* screen, std::optional<Json> driver);
  LabeledField* nameField() const { return m_name; }
  LabeledField* phoneField() const { return m_phone; }
  LabeledField* vehicleField() const { return m_vehicle; }
  LabeledField* licenseField() const { return m_license; }
  LabeledField* passwordField() const { return m_password; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cameraButton() const { return m_camera; }
  QPushButton* galleryButton() const { return m_gallery; }
  QPushButton* removeButton() const { return m_remove; }
  QPushButton* cancelButton() const { return m_cancel; }
  QToolButton* closeButton() const { return m_close; }
  bool saving() const { return m_saving; }
  bool showsImage() const { return !m_newImage.isEmpty() || !m_photoUrl.trimmed().isEmpty(); }
  const QString& newImage() const { return m_newImage; }

  QCoro::Task<> pickFromCamera();
  QCoro::Task<> pickFromGallery();
  void clearPhoto();
  QCoro::Task<> submit();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QCoro::Task<> pick(bool camera);
  void setSaving(bool on);
  void showPhoto();
  void closeSheet();

  QPointer<DriversScreen> m_screen;
  std::optional<Json> m_driver;
  QString m_newImage;
  QString m_photoUrl;
  bool m_saving = false;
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
  QPushButton* m_save;
  QWidget* m_saveSpinner;
  QPushButton* m_cancel;
  QToolButton* m_close;
};

// A circular picture with the person icon on a light primary tint when there is none.
NetworkImage* driverAvatar(const QString& url, int radius, QWidget* parent = nullptr);
