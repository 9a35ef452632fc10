#pragma once
// The common body of the categories and brands screens: a grid of picture cards filtered locally,
// a one-tap status switch, delete after a question, and an add/edit bottom sheet with a picture.
// The two screens differ only in the texts, paths and fields their `ClassificationKind` gives.

#include "core/json.h"
#include "ui/kit/form_host.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>
#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class LabeledField;
class PictureDisc;
namespace kit { class ListPage; }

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

// Cards count only the boolean true as active.
bool classificationActive(const Json& record);

class ClassificationScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ClassificationScreen(ClassificationKind kind, QWidget* parent = nullptr);
  ~ClassificationScreen() override;

  void _fetch();
  // The rows the search lets through.
  const Json& _filtered() const;
  QCoro::Task<> _toggleStatus(Json id, bool isActive);
  QCoro::Task<> _delete(Json id);
  QCoro::Task<> _openDialog(std::optional<Json> record = std::nullopt);

  bool loading() const;
  const Json& rows() const;
  QLineEdit* searchField() const { return m_search; }
  const ClassificationKind& kind() const { return m_kind; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* makeCard(const Json& record);

  ClassificationKind m_kind;
  kit::ListPage* m_page = nullptr;
  QLineEdit* m_search = nullptr;
  double m_tileAspect = 1.0;  // tile width ÷ height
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

// The add/edit sheet.
class ClassificationSheet final : public kit::FormHost {
  Q_OBJECT
 public:
  ClassificationSheet(const ClassificationKind& kind, std::optional<Json> record);

  QCoro::Task<> _pickImage();

  QLineEdit* nameField() const;
  QLabel* nameError() const;
  QPlainTextEdit* descriptionField() const { return m_description; }
  QCheckBox* statusSwitch() const { return m_status; }
  QList<QPushButton*> chips() const { return m_chips; }
  QAbstractButton* pictureButton() const { return m_picture; }
  // A picked picture not yet saved is work too.
  Held leaveState() const override;

 protected:
  bool validate() override;
  std::optional<ApiRequest> saveRequest() override;
  ApiRequest writeOf(const Json& record) override;

 private:
  ClassificationKind m_kind;
  std::optional<Json> m_record;
  std::optional<QString> m_pickedFile;
  std::shared_ptr<bool> m_closed = std::make_shared<bool>(false);

  LabeledField* m_name = nullptr;
  QPlainTextEdit* m_description = nullptr;
  QCheckBox* m_status = nullptr;
  QList<QPushButton*> m_chips;
  QAbstractButton* m_picture = nullptr;
  PictureDisc* m_disc = nullptr;
};
