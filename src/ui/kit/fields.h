#pragma once
// The form fields of the kit, each a caption, the input and its validation line under it.
// Validation runs when the form is saved (validate()), never while typing.

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class PictureDisc;

// The validation line under a field.
// A one-line text field. `icon` (optional) sits at the start of the input.
class LabeledField : public QWidget {
  Q_OBJECT
 public:
  enum class Fill { White, Page };
  // A validator returns the message to show, or an empty text when the value is fine.
  using Validator = std::function<QString(const QString&)>;

  LabeledField(const QString& label, Fill fill = Fill::White, QWidget* parent = nullptr);
  LabeledField(const QString& label, const QString& icon, QWidget* parent = nullptr);
  QLineEdit* edit() const { return m_edit; }
  QString text() const { return m_edit->text(); }
  void setText(const QString& t) { m_edit->setText(t); }
  void setValidator(Validator v) { m_validator = std::move(v); }
  void setNumeric(bool decimal);  // number keyboard hint
  void setPassword();
  void setPhone();
  // Runs the validator and shows or clears its message; true when valid.
  bool validate();
  QString error() const;

  // The required-value check of the forms: blank or all-space shows "مطلوب".
  static QString required(const QString& value);

 protected:
  void setErrorState(const QString& message);

 private:
  QLabel* m_label;
  QLineEdit* m_edit;
  QLabel* m_error;
  Validator m_validator;
  Fill m_fill;
};

// A number typed in Western or Arabic-Indic digits. An empty field is valid unless required;
// anything that does not read as a number shows "رقم غير صحيح".
class NumberField final : public LabeledField {
  Q_OBJECT
 public:
  NumberField(const QString& label, const QString& icon = {}, bool required = false, QWidget* parent = nullptr);
  std::optional<double> value() const;
  // The typed number with Western digits ("" when empty or unreadable), for bodies sent as text.
  QString normalized() const;
};

// A drop-down of server entries by id. Reacts to the user's activation (also of the entry shown),
// and keeps an id it does not know (shown as its number) so an edited record is sent back intact.
class DropDownField final : public QWidget {
  Q_OBJECT
 public:
  DropDownField(const QString& label, const QString& placeholder = {}, QWidget* parent = nullptr);
  void setItems(const QList<LookupItem>& items);
  void setCurrentId(std::optional<qint64> id);
  std::optional<qint64> currentId() const { return m_id; }
  QComboBox* box() const { return m_box; }
  // Required: no choice shows `message`.
  bool validate(const QString& message);
  QString error() const;

 Q_SIGNALS:
  void picked(std::optional<qint64> id);

 private:
  void rebuild();
  QComboBox* m_box;
  QLabel* m_error;
  QList<LookupItem> m_items;
  std::optional<qint64> m_id;
  QString m_placeholder;
};

// A day, picked through the function given (the platform date picker); travels as "YYYY-MM-DD".
class DateField final : public QWidget {
  Q_OBJECT
 public:
  using Pick = std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QDate initial)>;
  DateField(const QString& label, Pick pick, QWidget* parent = nullptr);
  void setDate(std::optional<QDate> date);
  std::optional<QDate> date() const { return m_date; }
  QString text() const;  // "YYYY-MM-DD" or ""
  bool validate(const QString& messageWhenEmpty);
  QPushButton* button() const { return m_button; }

 Q_SIGNALS:
  void changed(std::optional<QDate> date);

 private:
  QCoro::Task<> pick();
  Pick m_pick;
  QPushButton* m_button;
  QLabel* m_error;
  std::optional<QDate> m_date;
};

// A picture: the record's URL until a new file is picked through the function given
// (the platform image picker); only a picked file travels with the save.
class PictureField final : public QWidget {
  Q_OBJECT
 public:
  using Pick = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;
  PictureField(const QString& label, const QString& placeholderIcon, Pick pick, QWidget* parent = nullptr);
  void setUrl(const QString& url);
  const QString& pickedFile() const { return m_file; }
  bool validate(const QString& messageWhenEmpty);
  QPushButton* button() const { return m_button; }

 Q_SIGNALS:
  void changed(const QString& file);

 private:
  QCoro::Task<> pick();
  Pick m_pick;
  PictureDisc* m_disc;
  QPushButton* m_button;
  QLabel* m_error;
  QString m_url;
  QString m_file;
};
