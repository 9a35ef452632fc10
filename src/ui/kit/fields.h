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
// Shows (or clears, with an empty text) a reason under a field of the kit: its "fieldError" line,
// and the red border of a text field.
void showFieldMessage(QWidget* field, const QString& message);
// The first message of an `errors` entry of a refused save (a list of texts, or one text).
QString firstFieldMessage(const Json& messages);

class LabeledField : public QWidget {
  Q_OBJECT
 public:
  enum class Fill { White, Page };
  // A validator returns the message to show, or an empty text when the value is fine.
  using Validator = std::function<QString(const QString&)>;

  LabeledField(const QString& label, Fill fill = Fill::White, QWidget* parent = nullptr);
  LabeledField(const QString& label, const QString& icon, QWidget* parent = nullptr);
  QLineEdit* edit() const { return m_edit; }
  QLabel* label() const { return m_label; }  // the caption above the input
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

// The one input of money, quantities and counts: Western or Arabic-Indic digits read against a rule
// by meaning (sign, whole, bounds; see numtext::readTyped). On save, validate() marks a value that
// breaks the rule with its reason; the form then sends nothing. An empty field is valid unless
// required, and its value for a body is null, never 0. Its number reads left to right ("-5") in
// a field that keeps the page's direction.
class NumberField final : public LabeledField {
  Q_OBJECT
 public:
  using Rule = numtext::NumberRule;
  NumberField(const QString& label, const QString& icon = {}, bool required = false, QWidget* parent = nullptr);
  NumberField(const QString& label, Fill fill, QWidget* parent = nullptr);
  void setRule(const Rule& rule);
  const Rule& rule() const { return m_rule; }
  // A bound that depends on other values (a down payment within the total, dates within a range):
  // given the number once it reads by the rule, returns the reason to show, or "".
  void setCheck(std::function<QString(double)> check) { m_check = std::move(check); }
  // Required: an empty field shows `message`.
  void setRequired(bool required, const QString& message = QStringLiteral("مطلوب")) {
    m_required = required;
    m_requiredText = message;
  }

  numtext::TypedNumber read() const { return numtext::readTyped(text(), m_rule); }
  bool isEmpty() const { return read().empty(); }
  // The number when the text is a valid one, else none (empty, or breaking the rule).
  std::optional<double> value() const;
  std::optional<qint64> whole() const;  // under a whole rule
  // The valid number in Western digits without separators, as typed (7.50 stays 7.50); "" otherwise.
  QString normalized() const;
  // For a JSON body: null when empty or invalid; an integer under a whole rule, else a decimal.
  Json number() const;
  // Shows a server value for editing: an amount object's `raw`, else the value's text; "" when missing.
  void setNumber(const Json& value);
  // A number as a field shows one: whole numbers without a decimal point (4200, not 4200.0),
  // others by their shortest text, numeric text read as its number; anything else as its text.
  static QString shownText(const Json& value);
  // What a field under `rule` sends for a server value it was given (its normalized() then): "" when
  // that is no valid number.
  static QString normalizedOf(const Json& value, const Rule& rule);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void useRule();
  Rule m_rule;
  bool m_required = false;
  QString m_requiredText = QStringLiteral("مطلوب");
  std::function<QString(double)> m_check;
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
