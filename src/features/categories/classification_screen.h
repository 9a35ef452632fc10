#pragma once
// The common body of the categories and brands screens: a grid of picture cards filtered locally,
// a one-tap status switch, delete after a question, and an add/edit bottom sheet with a picture.
// The two screens differ only in the texts, paths and fields their `ClassificationKind` gives.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppBar;
class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QStackedWidget;

struct ClassificationKind {
  QString path;              // "/v1/store/categories"
  QString title, searchHint, emptyText, addLabel, placeholderIcon;
  QString loadFailed, toggleFailed, deleteQuestion, deleteDone, deleteFailed;
  QString sheetNew, sheetEdit, nameLabel, nameRequired, switchLabel;
  QString savedNew, savedEdit, saveFailed;
  QString nameField;         // multipart name of the name field
  bool hasDescription = false;  // brands
  bool hasVariations = false;   // categories
};

// The record id as a path segment: integers, whole reals and integer text; anything else none.
std::optional<qint64> classificationId(const Json& record);
std::optional<qint64> classificationIdValue(const Json& id);
// Cards count only the boolean true as active.
bool classificationActive(const Json& record);

class ClassificationScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ClassificationScreen(ClassificationKind kind, QWidget* parent = nullptr);
  ~ClassificationScreen() override;

  QCoro::Task<> _fetch();
  Json _filtered() const;
  QCoro::Task<> _toggleStatus(Json id, bool isActive);
  QCoro::Task<> _delete(Json id);
  QCoro::Task<> _openDialog(std::optional<Json> record = std::nullopt);

  bool loading() const { return m_loading; }
  const Json& rows() const { return m_rows; }
  QLineEdit* searchField() const { return m_search; }
  const ClassificationKind& kind() const { return m_kind; }

 private:
  void redraw();
  void relayoutGrid();
  QWidget* makeCard(const Json& record);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  ClassificationKind m_kind;
  bool m_loading = true;
  Json m_rows = Json::array();

  AppBar* m_bar = nullptr;
  QLineEdit* m_search = nullptr;
  QStackedWidget* m_body = nullptr;
  QLabel* m_empty = nullptr;
  QWidget* m_gridHost = nullptr;
  QGridLayout* m_grid = nullptr;
  QList<QWidget*> m_cards;
  QPushButton* m_add = nullptr;
};

// One card: a tap outside its two buttons switches the record's status.
class ClassificationCard final : public QFrame {
  Q_OBJECT
 public:
  explicit ClassificationCard(QWidget* parent = nullptr) : QFrame(parent) {}
 Q_SIGNALS:
  void tapped();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool m_pressed = false;
};

// The add/edit sheet's content.
class ClassificationSheet final : public QWidget {
  Q_OBJECT
 public:
  ClassificationSheet(ClassificationScreen* screen, const ClassificationKind& kind, std::optional<Json> record);

  QCoro::Task<> _pickImage();
  QCoro::Task<> _save();

  bool saving() const { return m_saving; }
  QLineEdit* nameField() const { return m_name; }
  QPlainTextEdit* descriptionField() const { return m_description; }
  QCheckBox* statusSwitch() const { return m_status; }
  QList<QPushButton*> chips() const { return m_chips; }
  QPushButton* saveButton() const { return m_saveButton; }
  QPushButton* cancelButton() const { return m_cancelButton; }
  QAbstractButton* pictureButton() const { return m_picture; }
  QLabel* nameError() const { return m_nameError; }

 private:
  void redraw();
  bool validate();

  QPointer<ClassificationScreen> m_screen;
  ClassificationKind m_kind;
  std::optional<Json> m_record;
  std::optional<qint64> m_id;
  QString m_iconUrl;
  std::optional<QString> m_pickedFile;
  bool m_flags[5] = {false, false, false, false, false};
  bool m_saving = false;

  QLineEdit* m_name = nullptr;
  QLabel* m_nameError = nullptr;
  QPlainTextEdit* m_description = nullptr;
  QCheckBox* m_status = nullptr;
  QList<QPushButton*> m_chips;
  QPushButton* m_saveButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
  QAbstractButton* m_picture = nullptr;
};

// Small drawn glyphs the bundled icon set lacks: "block", "toggle_on", "toggle_off".
QPixmap catalogueGlyph(const QString& name, int size, const QColor& color);
