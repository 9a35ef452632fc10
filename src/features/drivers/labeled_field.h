#pragma once
// One labelled one-line form field with its own validation message, for the bottom-sheet forms
// of the delivery screens. Validation runs only when the form is saved.

#include <QLineEdit>
#include <QWidget>
#include <functional>

class QLabel;

class LabeledField final : public QWidget {
  Q_OBJECT
 public:
  enum class Fill { White, Page };
  // A validator returns the message to show, or an empty text when the value is fine.
  using Validator = std::function<QString(const QString&)>;

  LabeledField(const QString& label, Fill fill = Fill::White, QWidget* parent = nullptr);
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

 private:
  void setErrorState(const QString& message);
  QLabel* m_label;
  QLineEdit* m_edit;
  QLabel* m_error;
  Validator m_validator;
  Fill m_fill;
};
