/*
 * Manages one kind of classification record as a grid of cards and an edit sheet, with a
 * ClassificationKind supplying the path, the texts and the optional parts. The screen loads the
 * list and filters it locally; a tap on a card switches the record's status, and its buttons open
 * the sheet or delete. The sheet fills its inputs from a record, or from nothing for a new one,
 * and saveRequest turns them into a form. Status changes and deletes end in a fresh load through
 * _fetch. The flag keys, their labels and the sheet's chips are matched by index, so their order
 * must stay the same.
 */
#include "features/shared/classification_screen.h"

#include "core/api_client.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/not_false.h"
#include "ui/kit/write_road.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/picture_disc.h"
#include "ui/toggle_switch.h"
#include "platform/image_picker.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kGridSpacing = 12;
constexpr int kMaxCardSide = 250;
// Runs parallel to kFlagLabels and, in the sheet, to m_chips: entry 1 is the color key, the color
// label and the second chip. A change in one needs the same change in the others.
const char* const kFlagKeys[5] = {"variationCapacity", "variationColor", "variationSize", "variationType",
                                  "variationWeight"};
const char* const kFlagLabels[5] = {"السعة", "اللون", "المقاس", "النوع", "الوزن"};

// Takes strings and numbers, and gives an empty text for the rest: null, a boolean, an object or a
// list. A name sent as the number 12 therefore still shows.
QString textOf(const Json& record, const char* key) {
  const Json& v = json::at(record, key);
  return v.is_string() || v.is_number() ? json::text(v) : QString();
}

// A missing or null value takes the caller's default, and lenient::flag reads the others. The
// sheet passes true for the status and false for the variation flags.
bool sheetFlag(const Json& record, const char* key, bool whenAbsent) {
  const Json& v = json::at(record, key);
  if (v.is_null()) return whenAbsent;
  return lenient::flag(v);
}

// The colors depend on the checked state and are written into the style sheet as fixed values, so
// this has to run again after each toggle.
void styleChip(QPushButton* chip) {
  const bool on = chip->isChecked();
  chip->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:16px;"
                                     "padding:6px 14px;font-weight:700;font-size:13px;}")
                          .arg(on ? Palette::css(Palette::tint(Palette::primary, 0.12)) : QStringLiteral("white"),
                               on ? Palette::css(Palette::primary) : Palette::css(Palette::text),
                               on ? Palette::css(Palette::primary) : QStringLiteral("#D1D5DB")));
}

kit::ListConfig listConfig(const ClassificationKind& kind) {
  kit::ListConfig config;
  config.path = kind.path;
  // `status` is not needed, but an explicit false is a failed load; the rows stay.
  kit::keepRowsOnRefusal(config, kit::Refusal::Fixed);
  config.search = kit::Search::Local;
  // Copied out so that the lambda does not hold a reference to `kind`, which may be gone when a
  // search runs.
  const bool withDescription = kind.hasDescription;
  config.matches = [withDescription](const Json& row, const QString& term) {
    // Both sides are lowercased, so "RED" finds "Dark red". The description counts only for kinds
    // that have one.
    const QString q = term.toLower();
    return textOf(row, "name").toLower().contains(q) ||
           (withDescription && textOf(row, "description").toLower().contains(q));
  };
  config.texts = {kind.title, kind.emptyText, kind.loadFailed, kind.loadFailed};
  return config;
}

// A delivered answer is a success unless it says `"status": false`: a refusal, told by its
// `message` or else the failure text.
kit::ActTexts writeTexts(const QString& done, const QString& failed) { return kit::notFalseTexts(done, failed); }

// The status change sends this field alone, so the name and the other fields are not part of that
// write.
Json statusBody(bool on) {
  Json body = Json::object();
  body["status"] = on;
  return body;
}

// A new record and an edit differ in the button's word and the success notice; the failure text is
// shared.
kit::FormTexts sheetTexts(const ClassificationKind& kind, bool isNew) {
  kit::FormTexts t;
  t.save = isNew ? QStringLiteral("حفظ") : QStringLiteral("تحديث");
  t.saveIcon.clear();  // a plain filled button
  t.savingText = QStringLiteral("جارٍ الحفظ...");
  t.cancel = kit::FormTexts::Cancel::Beside;
  t.notices = writeTexts(isNew ? kind.savedNew : kind.savedEdit, kind.saveFailed);
  return t;
}
}  // namespace

// Takes no default, unlike sheetFlag: lenient::flag gets the value as it stands.
bool classificationActive(const Json& record) { return lenient::flag(json::at(record, "status")); }

// ----- card --------------------------------------------------------------------------------------

void ClassificationCard::mousePressEvent(QMouseEvent* e) {
  // Accepting the press keeps it from going on to the parent and makes Qt send the matching
  // release to this card.
  m_pressed = e->button() == Qt::LeftButton;
  e->accept();
}

void ClassificationCard::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  // The layout has placed the labels already: elide each to the width it got.
  for (QLabel* l : findChildren<QLabel*>()) {
    // The full text is kept in a property and the cut starts from it each time. Cutting the
    // label's current text instead would lose letters for good once the card had been narrow.
    const QString full = l->property("fullText").toString();
    if (!full.isEmpty()) l->setText(l->fontMetrics().elidedText(full, Qt::ElideRight, l->contentsRect().width()));
  }
}

void ClassificationCard::mouseReleaseEvent(QMouseEvent* e) {
  // A tap is a left press and a left release, both on the card; dragging off before letting go
  // cancels it. A press on the edit or delete button is taken by that button and does not get
  // here.
  const bool tap = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  // Cleared before the signal goes out, so the handler finds the card at rest.
  m_pressed = false;
  e->accept();
  if (tap) Q_EMIT tapped();
}

// ----- screen ------------------------------------------------------------------------------------

ClassificationScreen::ClassificationScreen(ClassificationKind kind, QWidget* parent)
    : QWidget(parent), m_kind(std::move(kind)) {
  setLayoutDirection(Qt::RightToLeft);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Reads m_kind, not `kind`: the parameter has already been moved from.
  m_page = new kit::ListPage(listConfig(m_kind), this);
  outer->addWidget(m_page);
  m_search = m_page->addSearch(m_kind.searchHint);
  // Two columns of square cards; a narrow window makes them taller than wide so nothing overlaps.
  m_page->setGrid([this](const Json& row, int) { return makeCard(row); }, [](int) { return 2; },
                  [this](int) { return m_tileAspect; }, kGridSpacing);
  m_page->setAdd(m_kind.addLabel, [this] { _openDialog(); });
  // The load comes after the grid, the search and the add button are in place, so the first rows
  // find their card builder.
  _fetch();
}

ClassificationScreen::~ClassificationScreen() = default;

bool ClassificationScreen::loading() const { return m_page->list()->loading(); }
const Json& ClassificationScreen::rows() const { return m_page->list()->allRows(); }
const Json& ClassificationScreen::_filtered() const { return m_page->list()->rows(); }
void ClassificationScreen::_fetch() { m_page->reload(); }

void ClassificationScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The cards grow to kMaxCardSide at most; a wide window centres the two columns.
  const int gridWidth = 2 * kMaxCardSide + kGridSpacing;
  // At a width of 800 the grid needs 512, so each side gets (800 - 512 - 12) / 2 = 138 and a tile
  // is (800 - 276 - 24) / 2 = 250. At 360 the sum is negative, the side stays at 16 and a tile is
  // 152 wide.
  const int side = std::max(16, (width() - gridWidth - 12) / 2);
  const int tile = (width() - 2 * side - 12 - kGridSpacing) / 2;
  const int tallest = m_kind.hasDescription ? 196 : 172;  // picture, name, (description,) buttons
  // Width over height. A 152 wide tile with a description gives 152 / 196, about 0.78, which
  // leaves the full 196 for its content; a 250 wide one is capped at 1.0, a square. The cast
  // matters, as integer division would give 0 or 1. Set before the margins, so that a layout they
  // cause reads the new ratio through the grid's lambda.
  m_tileAspect = std::clamp(double(tile) / tallest, 0.5, 1.0);
  m_page->setBodyMargins(side, 16, side, 84);
}

// `isActive` is the state the card shows; the body, the wanted value and the success notice all
// stand for its opposite. An active record sends {"status": false} and is told as disabled. The id
// is used for both the request and the row, so it must not be moved into the first.
QCoro::Task<> ClassificationScreen::_toggleStatus(Json id, bool isActive) {
  std::optional<ApiRequest> request = kit::recordRequest("PUT", m_kind.path, id, statusBody(!isActive));
  kit::ActTexts texts = writeTexts(isActive ? QStringLiteral("تم التعطيل") : QStringLiteral("تم التفعيل"), m_kind.toggleFailed);
  auto task = kit::switchRow(this, m_page, std::move(request), Json{{"id", id}}, QStringLiteral("status"), !isActive,
                             std::move(texts), [this] { _fetch(); });
  co_await task;
}

// Hands the question, the notices and the id to confirmDelete together with the reload. No confirm
// word is set here, so the question keeps its default.
QCoro::Task<> ClassificationScreen::_delete(Json id) {
  kit::Question question;
  question.message = m_kind.deleteQuestion;
  question.title = QStringLiteral("تأكيد الحذف");
  kit::ActTexts texts = writeTexts(m_kind.deleteDone, m_kind.deleteFailed);
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(this, m_page, m_kind.path, std::move(id), std::move(question), std::move(texts),
                         [this] { _fetch(); });
  co_await deleting;
}

// Without a record the sheet opens for a new entry. The lambda builds it from `shown`, the record
// openForm passes in, since the argument has been moved away by then.
QCoro::Task<> ClassificationScreen::_openDialog(std::optional<Json> record) {
  QCoro::Task<bool> opened = m_page->openForm(this, std::move(record), [this](std::optional<Json> shown) {
    return new ClassificationSheet(m_kind, std::move(shown));
  });
  co_await opened;
}

QWidget* ClassificationScreen::makeCard(const Json& record) {
  const bool active = classificationActive(record);
  // A copy, so the card's handlers keep a valid id after a reload has replaced the rows.
  const Json id = json::at(record, "id");
  auto* card = new ClassificationCard;
  card->setObjectName(QStringLiteral("classificationCard"));
  card->setCursor(Qt::PointingHandCursor);
  card->setProperty("recordName", textOf(record, "name"));
  card->setStyleSheet(QStringLiteral("QFrame#classificationCard{background:white;border:1px solid %1;border-radius:12px;}")
                          .arg(Palette::css(Palette::border)));
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(6);

  auto* picture = new PictureDisc(72, m_kind.placeholderIcon);
  picture->setUrl(textOf(record, "icon"));
  // The veil marks a record that is switched off.
  picture->setVeiled(!active);
  col->addStretch(1);
  col->addWidget(picture, 0, Qt::AlignHCenter);

  // Starts empty: the full name goes into the `fullText` property, and the card's resizeEvent
  // writes as much of it as fits. The tooltip always has the whole name.
  auto* name = plainLabel(QString());
  name->setObjectName(QStringLiteral("cardName"));
  name->setFont(TextStyle::font(15, 800));
  name->setAlignment(Qt::AlignCenter);
  const QString nameText = textOf(record, "name");
  name->setToolTip(nameText);
  name->setProperty("fullText", nameText);
  col->addWidget(name);
  QLabel* description = nullptr;
  QString descriptionText;
  if (m_kind.hasDescription) {
    descriptionText = textOf(record, "description").trimmed();
    // The dash keeps the line in place, so cards with and without a description have the same
    // rows.
    if (descriptionText.isEmpty()) descriptionText = QStringLiteral("—");
    description = plainLabel(QString());
    description->setObjectName(QStringLiteral("cardDescription"));
    description->setAlignment(Qt::AlignCenter);
    description->setStyleSheet(QStringLiteral("color:%1;font-size:12.5px;").arg(Palette::css(Palette::muted)));
    col->addWidget(description);
  }
  // One line each, cut with an ellipsis at the card's width once the card has its size.
  for (QLabel* l : {name, description}) {
    if (!l) continue;
    // With the width ignored, a long text cannot push the card wider; the column decides the width
    // and the label is cut to it.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setMinimumWidth(1);
  }
  if (description) description->setProperty("fullText", descriptionText);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  buttons->addStretch(1);
  auto* edit = new QToolButton;
  edit->setObjectName(QStringLiteral("editButton"));
  edit->setIcon(appIcon(QStringLiteral("edit"), Palette::information));
  edit->setIconSize(QSize(20, 20));
  edit->setToolTip(QStringLiteral("تعديل"));
  auto* remove = new QToolButton;
  remove->setObjectName(QStringLiteral("deleteButton"));
  remove->setIcon(appIcon(QStringLiteral("delete"), Palette::danger));
  remove->setIconSize(QSize(20, 20));
  remove->setToolTip(QStringLiteral("حذف"));
  buttons->addWidget(edit);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  col->addLayout(buttons);
  col->addStretch(1);

  // Editing captures the whole record, because the sheet fills its inputs from it without another
  // request; deleting needs the id alone.
  connect(edit, &QToolButton::clicked, this, [this, record] { _openDialog(record); });
  connect(remove, &QToolButton::clicked, this, [this, id] { _delete(id); });
  // The card is the status switch, and holds the edit and delete: busy while a write to the record
  // is on its way. Its body is the switch itself, so a tap that reaches it then (not through the
  // cover) starts nothing either.
  const std::optional<qint64> key = kit::idOf(record);
  // Empty for a record without a readable id. The check in the handler is then skipped, as there
  // is no key under which a write could be found.
  const QString written = key ? kit::recordKey(m_kind.path, *key) : QString();
  connect(card, &ClassificationCard::tapped, this, [this, id, active, written] {
    if (!written.isEmpty() && kit::writing(written)) return;
    _toggleStatus(id, active);
  });
  kit::holdWhileWriting(card, m_page, record);
  return card;
}

// ----- sheet -------------------------------------------------------------------------------------

ClassificationSheet::ClassificationSheet(const ClassificationKind& kind, std::optional<Json> record)
    : FormHost(Shown::Sheet, sheetTexts(kind, !record)), m_kind(kind), m_record(std::move(record)) {
  setObjectName(QStringLiteral("classificationSheet"));
  // The base emits `closed` from its destructor too, after this class is gone: the lambda holds the
  // flag itself, never `this`.
  connect(this, &FormHost::closed, this, [closed = m_closed] { *closed = true; });
  // A new entry reads from an empty object, so one path fills both cases: the texts come out
  // empty, the flags off and the status on. `rec` is a reference, so `empty` has to live as long
  // as it is used.
  const Json empty = Json::object();
  const Json& rec = m_record ? *m_record : empty;

  auto* heading = plainLabel(m_record ? m_kind.sheetEdit : m_kind.sheetNew);
  heading->setObjectName(QStringLiteral("sheetHeading"));
  heading->setFont(TextStyle::font(18, 800));
  fields()->addWidget(heading);

  // The picture in a thin ring: the picked file, else the record's picture, else a camera.
  auto* pictureButton = new QToolButton;
  pictureButton->setObjectName(QStringLiteral("pictureButton"));
  pictureButton->setCursor(Qt::PointingHandCursor);
  pictureButton->setFixedSize(104, 104);
  pictureButton->setToolTip(QStringLiteral("اختيار صورة"));
  pictureButton->setStyleSheet(QStringLiteral("QToolButton#pictureButton{border:2px solid %1;border-radius:52px;padding:0;}")
                                   .arg(Palette::css(Palette::tint(Palette::primary, 0.35))));
  m_disc = new PictureDisc(96, QStringLiteral("photo_camera"), pictureButton);
  m_disc->setObjectName(QStringLiteral("sheetPicture"));
  // Centers the disc in its button: (104 - 96) / 2 = 4 on each side. The ring's radius of 52 is
  // half of 104, which makes it a circle.
  m_disc->move(4, 4);
  m_disc->setUrl(textOf(rec, "icon").trimmed());
  m_picture = pictureButton;
  connect(pictureButton, &QToolButton::clicked, this, [this] { _pickImage(); });
  fields()->addWidget(pictureButton, 0, Qt::AlignHCenter);

  m_name = new LabeledField(m_kind.nameLabel);
  m_name->setText(textOf(rec, "name"));
  m_name->edit()->setObjectName(QStringLiteral("nameField"));
  const QString required = m_kind.nameRequired;
  // The validator returns the message to show, or an empty text when the name is fine. A name of
  // spaces alone is refused, in line with the trimmed name the save sends.
  m_name->setValidator([required](const QString& v) { return v.trimmed().isEmpty() ? required : QString(); });
  fields()->addWidget(m_name);

  if (m_kind.hasDescription) {
    auto* descriptionLabel = plainLabel(QStringLiteral("الوصف (اختياري)"));
    descriptionLabel->setFont(TextStyle::font(13, 700));
    fields()->addWidget(descriptionLabel);
    // Stays unset for kinds without a description; both request builders test the pointer before
    // adding the field.
    m_description = new QPlainTextEdit(textOf(rec, "description"));
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setAccessibleName(QStringLiteral("الوصف (اختياري)"));
    m_description->setTabChangesFocus(true);
    // Two lines of text plus 26 pixels for the frame: a line spacing of 18 gives 62.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 2 + 26);
    fields()->addWidget(m_description);
  }

  if (m_kind.hasVariations) {
    auto* variations = plainLabel(QStringLiteral("خيارات التباين (Variations)"));
    variations->setFont(TextStyle::font(14.5, 800));
    fields()->addWidget(variations);
    // The chips wrap onto a second line in a narrow sheet.
    auto* chipRow = new FlowLayout(nullptr, 8);
    for (int i = 0; i < 5; ++i) {
      auto* chip = new QPushButton(QString::fromUtf8(kFlagLabels[i]));
      chip->setObjectName(QStringLiteral("chip_%1").arg(QLatin1String(kFlagKeys[i])));
      chip->setCheckable(true);
      chip->setChecked(sheetFlag(rec, kFlagKeys[i], false));
      chip->setCursor(Qt::PointingHandCursor);
      styleChip(chip);
      connect(chip, &QPushButton::toggled, chip, [chip] { styleChip(chip); });
      // Kinds without variations leave this list empty, so the loops over it add no flag fields to
      // a request.
      m_chips.append(chip);
      chipRow->addWidget(chip);
    }
    fields()->addLayout(chipRow);
  }

  m_status = new ToggleSwitch(m_kind.switchLabel);
  m_status->setObjectName(QStringLiteral("statusSwitch"));
  // A new record, or one without a status, starts switched on.
  m_status->setChecked(sheetFlag(rec, "status", true));
  fields()->addWidget(m_status);
  serverField(m_kind.nameField, m_name);
  // The name goes under a key of its own and comes back in the list as `name`.
  readsBack(m_kind.nameField, QStringLiteral("name"));
  // A picked icon is stored under a new address.
  if (m_record) readsPicture(QStringLiteral("icon"), QStringLiteral("icon"), textOf(rec, "icon"));
  if (m_record) showsRecord(*m_record);
}

QLineEdit* ClassificationSheet::nameField() const { return m_name->edit(); }
// Looked up by object name, so it is null if the field has no child called `fieldError`.
QLabel* ClassificationSheet::nameError() const { return m_name->findChild<QLabel*>(QStringLiteral("fieldError")); }

bool ClassificationSheet::validate() { return m_name->validate(); }

// A picked picture is not part of what the base reports, so it is added here: with nothing else
// held and the sheet still open, it counts as work. Other answers of the base pass through
// unchanged.
Held ClassificationSheet::leaveState() const {
  const Held held = FormHost::leaveState();
  return held == Held::Nothing && !*m_closed && m_pickedFile ? Held::Work : held;
}

QCoro::Task<> ClassificationSheet::_pickImage() {
  // The sheet can be destroyed while the gallery is open, so the pointer is tested before any
  // member is touched after the wait. No path or an empty one leaves the picture as it was.
  QPointer<ClassificationSheet> self(this);
  const std::optional<QString> path = co_await ImagePicker::instance().pickFromGallery(this, 85);
  if (!self || !path || path->isEmpty()) co_return;
  // Read by its content, not its name: what cannot be shown is not sent as the picture.
  if (!QImageReader(*path).canRead()) {
    showToast(this, QStringLiteral("الملف المختار ليس صورة"), false);
    co_return;
  }
  // Stored after the check alone, so a file that cannot be read leaves an earlier choice in place.
  m_pickedFile = *path;
  m_disc->setLocalFile(*path);
}

ApiRequest ClassificationSheet::writeOf(const Json& record) {
  // Read as the sheet fills its inputs (a missing status is on, a missing flag off), written as the
  // save writes them.
  MultipartForm form;
  // The field names, the trimming and the 1 or 0 must match saveRequest below; a field added there
  // needs its twin here. No file is added, as a record holds just the address of its icon.
  form.add(m_kind.nameField, textOf(record, "name").trimmed());
  if (m_description) form.add(QStringLiteral("description"), textOf(record, "description").trimmed());
  form.add(QStringLiteral("status"), QString::number(sheetFlag(record, "status", true) ? 1 : 0));
  for (int i = 0; i < m_chips.size(); ++i)
    form.add(QLatin1String(kFlagKeys[i]), QString::number(sheetFlag(record, kFlagKeys[i], false) ? 1 : 0));
  return kit::request("POST", m_kind.path, std::move(form));
}

// Builds the form from the inputs, for a new record and an edit alike. Without a record it posts
// to the kind's path; with one it posts to the record's own path and adds `_method=PUT` to the
// query.
std::optional<ApiRequest> ClassificationSheet::saveRequest() {
  ApiRequest request;
  request.method = "POST";
  if (m_record) {
    // An update is a POST with the form override; an edited record without an id has no path.
    const std::optional<QString> path = kit::recordPath(m_kind.path, *m_record);
    // Nothing is returned in this case alone, so an edit cannot turn into a new record by falling
    // back to the kind's path.
    if (!path) return std::nullopt;
    request.path = *path;
    request.query.append({QStringLiteral("_method"), QStringLiteral("PUT")});
  } else {
    request.path = m_kind.path;
  }
  MultipartForm form;
  form.add(m_kind.nameField, m_name->text().trimmed());
  if (m_description) form.add(QStringLiteral("description"), m_description->toPlainText().trimmed());
  form.add(QStringLiteral("status"), QString::number(m_status->isChecked() ? 1 : 0));
  // Switches go out as "1" or "0", including those that are off, so turning a flag off reaches the
  // server too.
  for (int i = 0; i < m_chips.size(); ++i)
    form.add(QLatin1String(kFlagKeys[i]), QString::number(m_chips[i]->isChecked() ? 1 : 0));
  // The icon field is present only after a pick; otherwise the form does not mention the picture
  // at all.
  if (m_pickedFile) form.addFile(QStringLiteral("icon"), *m_pickedFile, QFileInfo(*m_pickedFile).fileName());
  request.form = std::move(form);
  return request;
}
