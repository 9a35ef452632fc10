/*
 * Builds the kit's form inputs as widgets of one shape: a caption, the input, and an error line
 * that stays hidden until there is a message. Each field's validate() turns its state into a
 * message, showError() puts it on the line, and error() reads it back from there. NumberField adds
 * number reading by plugging its own validator into LabeledField. The drop-down, date and picture
 * fields hold their value in a member and treat the box, button or disc as a view of it. The date
 * and picture pickers are coroutines that may outlive their field. showFieldMessage() lets a form
 * put a message on a field from outside.
 */
#include "ui/kit/fields.h"

#include "ui/icons.h"
#include "ui/picture_disc.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

namespace {
QLabel* caption(const QString& text, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  l->setFont(TextStyle::font(13, 700));
  l->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::text)));
  // A field named by the title above it has no caption, and leaves no empty line for one.
  l->setVisible(!text.isEmpty());
  return l;
}

// The object name is a contract: showFieldMessage() and FormHost look the line up as "fieldError".
// Hidden, it takes no room in the layout.
QLabel* errorLine(QWidget* parent) {
  auto* l = plainLabel({}, parent);
  l->setObjectName(QStringLiteral("fieldError"));
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(Palette::css(Palette::danger)));
  l->hide();
  return l;
}

// Text and visibility change together, so a hidden line means "no error" to error() and to the
// recheck while typing.
void showError(QLabel* line, const QString& message) {
  line->setText(message);
  line->setVisible(!message.isEmpty());
}

QVBoxLayout* column(QWidget* w) {
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  return col;
}
}  // namespace

LabeledField::LabeledField(const QString& label, Fill fill, QWidget* parent) : QWidget(parent), m_fill(fill) {
  auto* col = column(this);
  m_label = caption(label, this);
  m_edit = new QLineEdit(this);
  m_edit->setObjectName(QStringLiteral("formField"));
  m_edit->setAccessibleName(label);
  m_edit->setMinimumHeight(42);
  const QString bg = m_fill == Fill::Page ? Palette::css(Palette::page) : QStringLiteral("white");
  // The invalid rule stands after the focus rule because both are equally specific and the later
  // one wins: a marked field keeps its danger border while it has the focus.
  m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 4px 12px; }"
                                       "QLineEdit:focus { border: 1.5px solid %3; }"
                                       "QLineEdit[invalid=\"true\"] { border: 1.5px solid %4; }")
                            .arg(bg, Palette::css(Palette::border), Palette::css(Palette::primary),
                                 Palette::css(Palette::danger)));
  m_error = errorLine(this);
  col->addWidget(m_label);
  col->addWidget(m_edit);
  col->addWidget(m_error);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // A field marked by a save is checked again as it is corrected, so the mark goes with the fault.
  connect(m_edit, &QLineEdit::textChanged, this, [this] {
    if (!m_error->isHidden()) validate();
  });
}

// The other constructor has run in full before this body, so m_edit exists and its object name is
// replaced here by the label.
LabeledField::LabeledField(const QString& label, const QString& icon, QWidget* parent)
    : LabeledField(label, Fill::White, parent) {
  m_edit->setObjectName(label);
  m_edit->setPlaceholderText(label);
  if (!icon.isEmpty()) m_edit->addAction(appIcon(icon, Palette::muted), QLineEdit::LeadingPosition);
}

// The hint steers on-screen keyboards and filters nothing typed on a real one, so the text still
// needs its validator.
void LabeledField::setNumeric(bool decimal) {
  m_edit->setInputMethodHints(decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
}

// FormHost::kindOf() reads the "secret" property to class the value as ValueKind::Secret; without
// it the password would be compared with what the server returns.
void LabeledField::setPassword() {
  m_edit->setEchoMode(QLineEdit::Password);
  // What it holds is a secret however it is shown: no read of a record gives it back.
  m_edit->setProperty("secret", true);
}

void LabeledField::setPhone() { m_edit->setInputMethodHints(Qt::ImhDialableCharactersOnly); }

QString LabeledField::required(const QString& value) {
  return value.trimmed().isEmpty() ? QStringLiteral("مطلوب") : QString();
}

// A field without a validator is valid. The validator gets the text untrimmed.
bool LabeledField::validate() {
  const QString message = m_validator ? m_validator(m_edit->text()) : QString();
  setErrorState(message);
  return message.isEmpty();
}

// Asks isHidden() rather than isVisible(): a message also counts while the page around the field
// is not on screen.
QString LabeledField::error() const { return m_error->isHidden() ? QString() : m_error->text(); }

void LabeledField::setErrorState(const QString& message) {
  showError(m_error, message);
  m_edit->setProperty("invalid", !message.isEmpty());
  // Qt does not evaluate a style sheet again when a dynamic property changes; unpolish and polish
  // make the [invalid="true"] rule take effect or let go.
  m_edit->style()->unpolish(m_edit);
  m_edit->style()->polish(m_edit);
}

// ----- number ------------------------------------------------------------------------------------

NumberField::NumberField(const QString& label, const QString& icon, bool required, QWidget* parent)
    : LabeledField(label, icon, parent), m_required(required) {
  useRule();
}

NumberField::NumberField(const QString& label, Fill fill, QWidget* parent) : LabeledField(label, fill, parent) { useRule(); }

// The validator reads m_rule each time it runs, so a new rule needs no new validator, just the
// matching keyboard hint.
void NumberField::setRule(const Rule& rule) {
  m_rule = rule;
  setNumeric(!m_rule.whole);
}

void NumberField::useRule() {
  // A number reads left to right on every page: "-5", never "5-". A line edit takes its line's
  // direction from the direction keys alone (Ctrl with a Shift on Windows, which also switches the
  // keyboard's language), so the field is set to left to right once and keeps it; the field itself
  // stays in the page's direction, its text at the start (right) and its icon beside it.
  QKeyEvent leftToRight(QEvent::KeyPress, Qt::Key_Direction_L, Qt::NoModifier);
  // Must go before the event filter is installed, since the filter swallows this very key.
  // sendEvent() delivers at once, so an event on the stack is enough.
  QCoreApplication::sendEvent(edit(), &leftToRight);
  edit()->installEventFilter(this);
  setNumeric(!m_rule.whole);
  // The order matters: an empty text is judged by m_required alone, then the rule gives its
  // reason, and m_check sees a number that already passed. The members are read at call time, so
  // setRequired() and setCheck() work after construction. Calling setValidator() on a number field
  // replaces this whole chain; extra bounds belong in setCheck().
  setValidator([this](const QString& text) {
    const numtext::TypedNumber n = numtext::readTyped(text, m_rule);
    if (n.empty()) return m_required ? m_requiredText : QString();
    if (!n.ok()) return numtext::typedReason(n, m_rule);
    return m_check ? m_check(n.value) : QString();
  });
}

bool NumberField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning true keeps the key from the line edit, which would otherwise turn its text
    // direction.
    if (key == Qt::Key_Direction_L || key == Qt::Key_Direction_R) return true;
  }
  return LabeledField::eventFilter(watched, event);
}

// None stands for both an empty and an invalid text; isEmpty() tells them apart.
std::optional<double> NumberField::value() const {
  const numtext::TypedNumber n = read();
  return n.ok() ? std::optional<double>(n.value) : std::nullopt;
}

std::optional<qint64> NumberField::whole() const {
  const numtext::TypedNumber n = read();
  return n.ok() ? n.whole : std::nullopt;
}

QString NumberField::normalized() const {
  const numtext::TypedNumber n = read();
  return n.ok() ? n.text : QString();
}

Json NumberField::number() const {
  const numtext::TypedNumber n = read();
  if (!n.ok()) return nullptr;
  // Kept as an integer so that the body says 12 and not 12.0.
  if (n.whole) return static_cast<Json::number_integer_t>(*n.whole);
  return n.value;
}

// Null, a boolean or a list empties the field. Setting the text also runs the validator again if
// an error is showing.
void NumberField::setNumber(const Json& value) {
  const Json& raw = value.is_object() ? json::at(value, "raw") : value;
  setText(raw.is_string() || raw.is_number() ? json::text(raw) : QString());
}

QString NumberField::shownText(const Json& value) {
  const Json& raw = value.is_object() ? json::at(value, "raw") : value;
  std::optional<double> number;
  if (raw.is_number()) number = lenient::number(raw);
  else if (raw.is_string()) number = numtext::parseUserNumber(json::text(raw).trimmed());
  if (!number || !std::isfinite(*number)) return json::text(raw).trimmed();
  // 350.0 equals its floor and prints as 350, while 12.25 goes on to decimal(). The 1e15 limit
  // keeps the cast within qint64 and below 2^53, up to which a double holds whole numbers exactly.
  if (std::floor(*number) == *number && std::abs(*number) < 1e15) return numtext::integer(qint64(*number));
  return numtext::decimal(*number);
}

// Goes through the same reader as read(), so a value that breaks the rule gives an empty text.
QString NumberField::normalizedOf(const Json& value, const Rule& rule) {
  const numtext::TypedNumber n = numtext::readTyped(shownText(value), rule);
  return n.ok() ? n.text : QString();
}

// ----- drop-down ---------------------------------------------------------------------------------

DropDownField::DropDownField(const QString& label, const QString& placeholder, QWidget* parent)
    : QWidget(parent), m_placeholder(placeholder) {
  auto* col = column(this);
  col->addWidget(caption(label, this));
  m_box = new QComboBox(this);
  m_box->setObjectName(label);
  m_box->setAccessibleName(label);
  m_box->setMinimumHeight(40);
  col->addWidget(m_box);
  m_error = errorLine(this);
  col->addWidget(m_error);
  // activated fires for the user's choice and not for setCurrentIndex(), so setCurrentId() and
  // setItems() never emit picked.
  connect(m_box, &QComboBox::activated, this, [this](int index) {
    const QVariant v = m_box->itemData(index);
    // The placeholder entry carries no data, and so means no choice.
    m_id = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
    showError(m_error, {});
    Q_EMIT picked(m_id);
  });
  rebuild();
}

// The chosen id survives a new list, so items and id may be set in either order: an id 7 shown as
// "#7" gets its name once a list with 7 arrives.
void DropDownField::setItems(const QList<LookupItem>& items) {
  m_items = items;
  rebuild();
}

void DropDownField::setCurrentId(std::optional<qint64> id) {
  m_id = id;
  rebuild();
}

void DropDownField::rebuild() {
  // Filling an empty box selects its first entry by itself; listeners on box() must not hear of
  // such passing states.
  const QSignalBlocker block(m_box);
  m_box->clear();
  if (!m_placeholder.isEmpty()) m_box->addItem(m_placeholder);
  int current = m_placeholder.isEmpty() ? -1 : 0;
  for (const LookupItem& item : m_items) {
    // An entry without an id would look like the placeholder, whose data is invalid.
    if (!item.id) continue;
    m_box->addItem(item.name, QVariant::fromValue(*item.id));
    // With a placeholder and ids 3 and 7, a chosen 7 gives index 2.
    if (m_id && *item.id == *m_id) current = m_box->count() - 1;
  }
  // Index 0 with invalid data is the placeholder, so the id was not found. With ids 3 and 7, a
  // chosen 9 is appended as "#9" at index 3.
  if (m_id && (current < 0 || !m_box->itemData(current).isValid())) {
    // An id the list does not hold (an inactive or deleted entry) stays chosen.
    m_box->addItem(QStringLiteral("#") + QString::number(*m_id), QVariant::fromValue(*m_id));
    current = m_box->count() - 1;
  }
  m_box->setCurrentIndex(current);
}

// With no choice the result is false even when the message is empty and no line shows.
bool DropDownField::validate(const QString& message) {
  showError(m_error, m_id ? QString() : message);
  return m_id.has_value();
}

QString DropDownField::error() const { return m_error->isHidden() ? QString() : m_error->text(); }

// ----- date --------------------------------------------------------------------------------------

DateField::DateField(const QString& label, Pick pick, QWidget* parent) : QWidget(parent), m_pick(std::move(pick)) {
  auto* col = column(this);
  col->addWidget(caption(label, this));
  m_button = new QPushButton(appIcon(QStringLiteral("calendar_today"), Palette::muted), QString(), this);
  m_button->setObjectName(label);
  m_button->setAccessibleName(label);
  m_button->setProperty("kind", "outlined");
  m_button->setMinimumHeight(40);
  col->addWidget(m_button);
  m_error = errorLine(this);
  col->addWidget(m_error);
  // Inside the constructor the bare name pick is the parameter, hence this->. The returned task is
  // dropped, but a QCoro coroutine starts at once and runs on without it.
  connect(m_button, &QPushButton::clicked, this, [this] { this->pick(); });
  setDate(std::nullopt);
}

void DateField::setDate(std::optional<QDate> date) {
  // An invalid date is stored as none, so m_date holds a valid day or nothing. It is set before
  // the button, whose caption comes from text().
  m_date = date && date->isValid() ? date : std::nullopt;
  m_button->setText(m_date ? text() : QStringLiteral("اختر التاريخ"));
}

QString DateField::text() const { return m_date ? m_date->toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

bool DateField::validate(const QString& messageWhenEmpty) {
  showError(m_error, m_date ? QString() : messageWhenEmpty);
  return m_date.has_value();
}

QCoro::Task<> DateField::pick() {
  if (!m_pick) co_return;
  QPointer<DateField> self(this);
  const std::optional<QDate> picked = co_await m_pick(this, m_date.value_or(QDate::currentDate()));
  // The field may be destroyed while the picker is open, so self is checked before any member is
  // touched. A cancelled pick leaves date and error as they were.
  if (!self || !picked) co_return;
  setDate(picked);
  showError(m_error, {});
  Q_EMIT changed(m_date);
}

// ----- picture -----------------------------------------------------------------------------------

PictureField::PictureField(const QString& label, const QString& placeholderIcon, Pick pick, QWidget* parent)
    : QWidget(parent), m_pick(std::move(pick)) {
  auto* col = column(this);
  col->addWidget(caption(label, this));
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  m_disc = new PictureDisc(72, placeholderIcon, this);
  row->addWidget(m_disc);
  m_button = new QPushButton(appIcon(QStringLiteral("image"), Palette::primary), QStringLiteral("اختيار صورة"), this);
  m_button->setObjectName(QStringLiteral("pickPicture"));
  m_button->setProperty("kind", "outlined");
  row->addWidget(m_button);
  row->addStretch(1);
  col->addLayout(row);
  m_error = errorLine(this);
  col->addWidget(m_error);
  connect(m_button, &QPushButton::clicked, this, [this] { this->pick(); });
}

void PictureField::setUrl(const QString& url) {
  m_url = url;
  // A picked file stays on the disc; the new URL is just remembered.
  if (m_file.isEmpty()) m_disc->setUrl(url);
}

bool PictureField::validate(const QString& messageWhenEmpty) {
  // Either a picked file or a URL that is not blank satisfies the field.
  const bool ok = !m_file.isEmpty() || !m_url.trimmed().isEmpty();
  showError(m_error, ok ? QString() : messageWhenEmpty);
  return ok;
}

QCoro::Task<> PictureField::pick() {
  if (!m_pick) co_return;
  QPointer<PictureField> self(this);
  const std::optional<QString> file = co_await m_pick(this);
  if (!self || !file) co_return;
  // Stored before changed is emitted, so a listener that calls pickedFile() gets the new path.
  m_file = *file;
  m_disc->setLocalFile(m_file);
  showError(m_error, {});
  Q_EMIT changed(m_file);
}

// Works on any field from outside, where setErrorState() is out of reach; `field` must not be
// null. On a LabeledField the shown line also arms the recheck: the next edit runs validate(),
// whose verdict replaces this message.
void showFieldMessage(QWidget* field, const QString& message) {
  if (auto* labeled = qobject_cast<LabeledField*>(field)) {
    QLineEdit* edit = labeled->edit();
    edit->setProperty("invalid", !message.isEmpty());
    edit->style()->unpolish(edit);
    edit->style()->polish(edit);
  }
  if (auto* line = field->findChild<QLabel*>(QStringLiteral("fieldError"))) {
    line->setText(message);
    line->setVisible(!message.isEmpty());
  }
}

// ["a", "b"] gives "a", and a bare "a" gives the same. Null gives an empty text, which
// FormHost::markServerErrors() skips.
QString firstFieldMessage(const Json& messages) {
  const Json& first = messages.is_array() ? json::at(messages, 0) : messages;
  return first.is_null() ? QString() : json::text(first).trimmed();
}
