/*
 * Stacks a caption, an input and an error line. validate passes the validator's message to
 * setErrorState, which sets the error line and the red border together; an empty message means
 * valid.
 */
#include "features/drivers/labeled_field.h"

#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

LabeledField::LabeledField(const QString& label, Fill fill, QWidget* parent) : QWidget(parent), m_fill(fill) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  m_label = plainLabel(label, this);
  m_label->setFont(TextStyle::font(13, 700));
  m_label->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::text)));
  m_edit = new QLineEdit(this);
  m_edit->setObjectName(QStringLiteral("formField"));
  m_edit->setAccessibleName(label);
  m_edit->setMinimumHeight(42);
  const QString bg = m_fill == Fill::Page ? Palette::css(Palette::page) : QStringLiteral("white");
  m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 4px 12px; }"
                                       "QLineEdit:focus { border: 1.5px solid %3; }"
                                       "QLineEdit[invalid=\"true\"] { border: 1.5px solid %4; }")
                            .arg(bg, Palette::css(Palette::border), Palette::css(Palette::primary),
                                 Palette::css(Palette::danger)));
  m_error = plainLabel({}, this);
  m_error->setObjectName(QStringLiteral("fieldError"));
  m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(Palette::css(Palette::danger)));
  m_error->hide();
  col->addWidget(m_label);
  col->addWidget(m_edit);
  col->addWidget(m_error);
  // Fixed height keeps the field from stretching when its column has room to spare.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// A hint steers on-screen keyboards only; a hardware keyboard can still type letters.
void LabeledField::setNumeric(bool decimal) {
  m_edit->setInputMethodHints(decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
}

void LabeledField::setPassword() { m_edit->setEchoMode(QLineEdit::Password); }

void LabeledField::setPhone() { m_edit->setInputMethodHints(Qt::ImhDialableCharactersOnly); }

// Blanks alone count as empty, so "  " is refused.
QString LabeledField::required(const QString& value) {
  return value.trimmed().isEmpty() ? QStringLiteral("مطلوب") : QString();
}

// Without a validator the message is empty, so the field passes and an earlier error is cleared.
bool LabeledField::validate() {
  const QString message = m_validator ? m_validator(m_edit->text()) : QString();
  setErrorState(message);
  return message.isEmpty();
}

// isHidden reports the label's own state; isVisible would also be false while the sheet is not yet
// shown.
QString LabeledField::error() const { return m_error->isHidden() ? QString() : m_error->text(); }

void LabeledField::setErrorState(const QString& message) {
  m_error->setText(message);
  m_error->setVisible(!message.isEmpty());
  m_edit->setProperty("invalid", !message.isEmpty());
  // Qt does not reapply a style sheet when a property changes, so without this the `invalid`
  // border would not follow.
  m_edit->style()->unpolish(m_edit);
  m_edit->style()->polish(m_edit);
}
