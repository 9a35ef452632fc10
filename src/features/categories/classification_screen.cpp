/*
 * Runs a page of picture cards and the sheet that adds or edits one record, with
 * ClassificationKind supplying path, wording and optional parts. _fetch loads records into m_rows,
 * redraw filters them and rebuilds the cards, and relayoutGrid sizes and places them. Toggling,
 * deleting and saving each send a request and on success call _fetch, so the cards show what the
 * server returned, not a local edit. Widgets may be deleted while a request is pending, so the
 * coroutines hold QPointers and test them after the wait.
 */
#include "features/categories/classification_screen.h"

#include "core/api_client.h"
#include "ui/flow_layout.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/picture_disc.h"
#include "ui/toggle_switch.h"
#include "platform/image_picker.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Request bodies are built outside the coroutines: GCC 12 miscompiles braced lists there.
// Multipart updates go as POST with the form override in the query.
QueryItems methodOverrideQuery() {
  QueryItems query;
  query.append({QStringLiteral("_method"), QStringLiteral("PUT")});
  return query;
}

// The toggle sends a JSON boolean, while the sheet sends the same field as the form text 1 or 0.
Json statusBody(bool on) {
  Json body = Json::object();
  body["status"] = on;
  return body;
}

// Built outside the coroutines: GCC 12 rejects literal temporaries in their conditionals.
QString switchedText(bool wasActive) {
  return wasActive ? QStringLiteral("تم التعطيل") : QStringLiteral("تم التفعيل");
}

constexpr int kGridSpacing = 12;
constexpr int kMaxCardSide = 250;
// The order is shared with kFlagLabels, m_flags and the chips, so an entry must move in all of
// them together. The keys are used to read the record, to name the chips and as form field names.
const char* const kFlagKeys[5] = {"variationCapacity", "variationColor", "variationSize", "variationType",
                                  "variationWeight"};
const char* const kFlagLabels[5] = {"السعة", "اللون", "المقاس", "النوع", "الوزن"};

// Null, booleans, arrays and objects become an empty string, so a field of the wrong type shows as
// blank; a number is shown as text.
QString textOf(const Json& record, const char* key) {
  const Json& v = json::at(record, key);
  return v.is_string() || v.is_number() ? json::text(v) : QString();
}

// The sheet reads a flag as on for true or 1; the card stays stricter (see classificationActive).
bool sheetFlag(const Json& record, const char* key, bool whenAbsent) {
  const Json& v = json::at(record, key);
  // Only null takes the default. An explicit false goes on to lenient::f1, so it is not mistaken
  // for a missing field.
  if (v.is_null()) return whenAbsent;
  return lenient::f1(v);
}

// The colours are worked out from the checked state at the time of the call, with no :checked rule
// in the style sheet, so this must be called again after each change of state.
void styleChip(QPushButton* chip) {
  const bool on = chip->isChecked();
  chip->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:16px;"
                                     "padding:6px 14px;font-weight:700;font-size:13px;}")
                          .arg(on ? Palette::css(Palette::tint(Palette::primary, 0.12)) : QStringLiteral("white"),
                               on ? Palette::css(Palette::primary) : Palette::css(Palette::text),
                               on ? Palette::css(Palette::primary) : QStringLiteral("#D1D5DB")));
}
}  // namespace

std::optional<qint64> classificationId(const Json& record) { return classificationIdValue(json::at(record, "id")); }

// Turns an id from the server into a positive integer, or nothing. Callers put the result into a
// request path, so they must stop when it is empty.
std::optional<qint64> classificationIdValue(const Json& v) {
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Checked before the conversion so that a fraction is refused rather than cut: 3.5 ends here,
    // 3.0 goes on.
    if (!std::isfinite(d) || d != std::floor(d)) return std::nullopt;
  }
  if (!v.is_number() && !v.is_string()) return std::nullopt;
  const std::optional<qint64> id = lenient::n2(v);
  // Zero and negative ids are refused as well.
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

// Only a JSON true counts. A record with status 1 is drawn veiled, and a tap on it sends true.
bool classificationActive(const Json& record) {
  const Json& v = json::at(record, "status");
  return v.is_boolean() && v.get<bool>();
}

// ----- card --------------------------------------------------------------------------------------

void ClassificationCard::mousePressEvent(QMouseEvent* e) {
  m_pressed = e->button() == Qt::LeftButton;
  // Accepting the press keeps it from going on to the parent and makes this card the receiver of
  // the matching release.
  e->accept();
}

void ClassificationCard::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  // The layout has placed the labels already: elide each to the width it got.
  for (QLabel* l : findChildren<QLabel*>()) {
    const QString full = l->property("fullText").toString();
    // The full text stays in the property, so a card that grows again gets back what was cut.
    // Labels without the property, such as the veil in PictureDisc, are skipped.
    if (!full.isEmpty()) l->setText(l->fontMetrics().elidedText(full, Qt::ElideRight, l->contentsRect().width()));
  }
}

void ClassificationCard::mouseReleaseEvent(QMouseEvent* e) {
  // A tap needs a left press on this card and a left release inside it; dragging off the card
  // before letting go cancels it.
  const bool tap = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  m_pressed = false;
  e->accept();
  if (tap) Q_EMIT tapped();
}

// ----- screen ------------------------------------------------------------------------------------

ClassificationScreen::ClassificationScreen(ClassificationKind kind, QWidget* parent)
    : QWidget(parent), m_kind(std::move(kind)) {
  setLayoutDirection(Qt::RightToLeft);
  // A QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setProperty("page", true);
  setStyleSheet(QStringLiteral("ClassificationScreen{background:%1;}").arg(Palette::css(Palette::page)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  m_bar = new AppBar(this, m_kind.title);
  m_bar->addRefreshAction();
  connect(m_bar, &AppBar::refreshRequested, this, [this] { _fetch(); });
  outer->addWidget(m_bar);

  auto* searchStrip = new QFrame;
  searchStrip->setObjectName(QStringLiteral("searchStrip"));
  searchStrip->setStyleSheet(QStringLiteral("QFrame#searchStrip{background:white;border-bottom:1px solid %1;}")
                                 .arg(Palette::css(Palette::border)));
  auto* searchRow = new QHBoxLayout(searchStrip);
  searchRow->setContentsMargins(12, 8, 12, 10);
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("searchField"));
  m_search->setPlaceholderText(m_kind.searchHint);
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  m_search->setClearButtonEnabled(true);
  // Filtering works on the rows already loaded, so typing sends no request. Emptying the field
  // brings all of them back.
  connect(m_search, &QLineEdit::textChanged, this, [this] { redraw(); });
  searchRow->addWidget(m_search);
  outer->addWidget(searchStrip);

  // redraw picks the pages by number, so the order they are added in matters: 0 spinner, 1 empty
  // text, 2 card grid.
  m_body = new QStackedWidget;
  auto* spinnerPage = new QWidget;
  auto* spinnerLayout = new QVBoxLayout(spinnerPage);
  spinnerLayout->addWidget(new Spinner, 0, Qt::AlignCenter);
  m_body->addWidget(spinnerPage);

  m_empty = plainLabel(m_kind.emptyText);
  m_empty->setObjectName(QStringLiteral("emptyText"));
  m_empty->setAlignment(Qt::AlignCenter);
  m_empty->setStyleSheet(QStringLiteral("color:%1;font-size:15px;").arg(Palette::css(Palette::muted)));
  m_body->addWidget(m_empty);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  m_gridHost = new QWidget;
  m_gridHost->setObjectName(QStringLiteral("cardGrid"));
  m_grid = new QGridLayout(m_gridHost);
  m_grid->setSpacing(kGridSpacing);
  // Room under the last row for the floating button.
  m_grid->setContentsMargins(16, 16, 16, 84);
  m_grid->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll->setWidget(m_gridHost);
  m_body->addWidget(scroll);
  outer->addWidget(m_body, 1);

  // The button is a child of the page but in no layout, so it floats above the grid; resizeEvent
  // has to place it.
  m_add = new QPushButton(appIcon(QStringLiteral("add"), Qt::white), m_kind.addLabel, this);
  m_add->setObjectName(QStringLiteral("addButton"));
  m_add->setCursor(Qt::PointingHandCursor);
  m_add->setStyleSheet(QStringLiteral("QPushButton#addButton{border-radius:16px;padding:12px 20px;}"));
  connect(m_add, &QPushButton::clicked, this, [this] { _openDialog(); });

  redraw();
  _fetch();
}

ClassificationScreen::~ClassificationScreen() = default;

void ClassificationScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The size must be settled before the move, because the position is counted up from the bottom:
  // on a page 600 high, a button 44 high goes to y 540.
  m_add->adjustSize();
  // The end side of a right-to-left page: bottom left.
  m_add->move(16, height() - m_add->height() - 16);
  m_add->raise();
  relayoutGrid();
}

// Reloads the whole list, showing the spinner meanwhile. On failure m_rows keeps its former
// content, so the earlier cards come back along with the toast.
QCoro::Task<> ClassificationScreen::_fetch() {
  QPointer<ClassificationScreen> self(this);
  m_loading = true;
  redraw();
  const ApiResult result = co_await ApiClient::getClient()->get(m_kind.path);
  if (!self) co_return;
  const Json& data = json::at(result.body(), "data");
  // A null `data` in a successful answer counts as an empty list; another type that is not an
  // array is treated as a failed load.
  if (result.ok() && (data.is_array() || data.is_null())) {
    m_rows = data.is_array() ? data : Json::array();
  } else {
    showToast(this, m_kind.loadFailed, false);
  }
  m_loading = false;
  redraw();
}

// Returns the rows whose name, or description where the kind has one, contains the trimmed search
// text, ignoring case. A blank search returns every row in the order received.
Json ClassificationScreen::_filtered() const {
  const QString q = m_search->text().trimmed().toLower();
  if (q.isEmpty()) return m_rows;
  Json out = Json::array();
  for (const Json& row : m_rows) {
    bool match = textOf(row, "name").toLower().contains(q);
    if (!match && m_kind.hasDescription) match = textOf(row, "description").toLower().contains(q);
    if (match) out.push_back(row);
  }
  return out;
}

// Sends the opposite of the state the card was drawn with: an active category 7 gives a PUT to
// /v1/store/categories/7 with status false. The id is taken by value so that it stays in the
// coroutine while it is suspended.
QCoro::Task<> ClassificationScreen::_toggleStatus(Json idValue, bool isActive) {
  QPointer<ClassificationScreen> self(this);
  const std::optional<qint64> id = classificationIdValue(idValue);
  if (!id) {
    showToast(this, m_kind.toggleFailed, false);
    co_return;
  }
  const ApiResult result =
      co_await ApiClient::getClient()->put(m_kind.path + QLatin1Char('/') + QString::number(*id), statusBody(!isActive));
  if (!self) co_return;
  if (!result.ok()) {
    showToast(this, m_kind.toggleFailed, false);
    co_return;
  }
  showToast(this, switchedText(isActive));
  _fetch();
}

QCoro::Task<> ClassificationScreen::_delete(Json idValue) {
  QPointer<ClassificationScreen> self(this);
  const std::optional<bool> yes = co_await showConfirmDialog(this, QStringLiteral("تأكيد الحذف"), m_kind.deleteQuestion);
  // The answer is optional, and an empty one also differs from true, so only an explicit yes goes
  // on to delete.
  if (!self || yes != true) co_return;
  const std::optional<qint64> id = classificationIdValue(idValue);
  if (!id) {
    showToast(this, m_kind.deleteFailed, false);
    co_return;
  }
  const ApiResult result = co_await ApiClient::getClient()->del(m_kind.path + QLatin1Char('/') + QString::number(*id));
  if (!self) co_return;
  if (!result.ok()) {
    showToast(this, m_kind.deleteFailed, false);
    co_return;
  }
  showToast(this, m_kind.deleteDone);
  _fetch();
}

// Without a record the sheet opens for a new entry, with one it edits that record. The sheet gets
// its own copy, so a reload of m_rows does not change what is being edited.
QCoro::Task<> ClassificationScreen::_openDialog(std::optional<Json> record) {
  auto* content = new ClassificationSheet(this, m_kind, std::move(record));
  auto* sheet = new BottomSheet(this, content);
  // The save itself reloads the list; the sheet's result needs no handling here.
  co_await sheet->exec();
}

void ClassificationScreen::redraw() {
  // Returns before any card is deleted, so the old cards stay behind the spinner until the load
  // has ended.
  if (m_loading) {
    m_body->setCurrentIndex(0);
    return;
  }
  const Json rows = _filtered();
  // The cards are rebuilt from scratch on each call; no pointer to a card may be kept across a
  // redraw. Deleting a widget also takes it out of its layout.
  qDeleteAll(m_cards);
  m_cards.clear();
  if (rows.empty()) {
    m_body->setCurrentIndex(1);
    return;
  }
  for (const Json& row : rows) m_cards.append(makeCard(row));
  // makeCard returns cards without a parent; adding them to the grid here gives them one before
  // the page is shown.
  relayoutGrid();
  m_body->setCurrentIndex(2);
}

void ClassificationScreen::relayoutGrid() {
  if (!m_grid) return;
  // The 32 is the grid's left and right margin of 16 each. A body 400 wide leaves 356, so each
  // card is (356 - 12) / 2 = 172. At 700 the result would be 322, which is capped at 250. The
  // floor of 200 keeps the side at 94 or more when the body is still very narrow.
  const int available = std::max(200, m_body->width() - 32 - 12);
  const int side = std::min(kMaxCardSide, (available - kGridSpacing) / 2);
  for (int i = 0; i < m_cards.size(); ++i) {
    m_cards[i]->setFixedSize(side, side);
    // Two cards to a row: index 3 goes to row 1, column 1.
    m_grid->addWidget(m_cards[i], i / 2, i % 2);
  }
}

// Builds one card from a record. The labels start empty and carry their text in the `fullText`
// property; the card's resizeEvent fills them in once the width is known.
QWidget* ClassificationScreen::makeCard(const Json& record) {
  const bool active = classificationActive(record);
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
  picture->setVeiled(!active);
  col->addStretch(1);
  col->addWidget(picture, 0, Qt::AlignHCenter);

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
    // A dash stands in for a missing description, so the line is not left blank.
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
    // With Ignored the label's text has no say in the width, so a long name cannot push the card's
    // content wider than the card.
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

  // The handlers capture copies, because `record` refers to a row in a list that is gone once
  // redraw returns.
  connect(edit, &QToolButton::clicked, this, [this, record] { _openDialog(record); });
  connect(remove, &QToolButton::clicked, this, [this, id] { _delete(id); });
  connect(card, &ClassificationCard::tapped, this, [this, id, active] { _toggleStatus(id, active); });
  return card;
}

// ----- sheet -------------------------------------------------------------------------------------

ClassificationSheet::ClassificationSheet(ClassificationScreen* screen, const ClassificationKind& kind,
                                         std::optional<Json> record)
    : m_screen(screen), m_kind(kind), m_record(std::move(record)) {
  setObjectName(QStringLiteral("classificationSheet"));
  setLayoutDirection(Qt::RightToLeft);
  const Json empty = Json::object();
  // Gives a new entry an empty object to read from, so the fields below are filled the same way in
  // both cases. The reference is valid only inside this constructor.
  const Json& rec = m_record ? *m_record : empty;
  if (m_record) m_id = classificationId(rec);
  m_iconUrl = textOf(rec, "icon").trimmed();
  // A variation that is missing from the record starts as off, whereas a missing status further
  // down starts as on, which is what a new entry gets.
  if (m_kind.hasVariations)
    for (int i = 0; i < 5; ++i) m_flags[i] = sheetFlag(rec, kFlagKeys[i], false);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* form = new QVBoxLayout;
  form->setSpacing(12);

  auto* heading = plainLabel(m_record ? m_kind.sheetEdit : m_kind.sheetNew);
  heading->setObjectName(QStringLiteral("sheetHeading"));
  heading->setFont(TextStyle::font(18, 800));
  form->addWidget(heading);

  auto* pictureButton = new QToolButton;
  pictureButton->setObjectName(QStringLiteral("pictureButton"));
  pictureButton->setCursor(Qt::PointingHandCursor);
  pictureButton->setFixedSize(104, 104);
  pictureButton->setToolTip(QStringLiteral("اختيار صورة"));
  pictureButton->setStyleSheet(QStringLiteral("QToolButton#pictureButton{border:2px solid %1;border-radius:52px;padding:0;}")
                                   .arg(Palette::css(Palette::tint(Palette::primary, 0.35))));
  auto* disc = new PictureDisc(96, QStringLiteral("photo_camera"), pictureButton);
  disc->setObjectName(QStringLiteral("sheetPicture"));
  // Centres the disc of 96 in the button of 104, leaving 4 on each side for the ring. The border
  // radius of 52 is half the button, which makes it round.
  disc->move(4, 4);
  disc->setUrl(m_iconUrl);
  m_picture = pictureButton;
  connect(pictureButton, &QToolButton::clicked, this, [this] { _pickImage(); });
  form->addWidget(pictureButton, 0, Qt::AlignHCenter);

  auto* nameLabel = plainLabel(m_kind.nameLabel);
  nameLabel->setStyleSheet(QStringLiteral("color:%1;font-weight:700;").arg(Palette::css(Palette::muted)));
  form->addWidget(nameLabel);
  m_name = new QLineEdit(textOf(rec, "name"));
  m_name->setObjectName(QStringLiteral("nameField"));
  m_name->setAccessibleName(m_kind.nameLabel);
  form->addWidget(m_name);
  m_nameError = plainLabel(m_kind.nameRequired);
  m_nameError->setObjectName(QStringLiteral("nameError"));
  m_nameError->setStyleSheet(QStringLiteral("color:%1;font-size:12.5px;").arg(Palette::css(Palette::danger)));
  m_nameError->hide();
  form->addWidget(m_nameError);
  connect(m_name, &QLineEdit::textEdited, this, [this] {
    // Checks while typing only once the error is showing, so the user is not told off before the
    // first attempt to save.
    if (!m_nameError->isHidden()) validate();
  });

  if (m_kind.hasDescription) {
    auto* descriptionLabel = plainLabel(QStringLiteral("الوصف (اختياري)"));
    descriptionLabel->setStyleSheet(nameLabel->styleSheet());
    form->addWidget(descriptionLabel);
    // Created only for kinds with a description; _save tests the same flag before it reads the
    // field.
    m_description = new QPlainTextEdit(textOf(rec, "description"));
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setAccessibleName(QStringLiteral("الوصف (اختياري)"));
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 2 + 26);
    form->addWidget(m_description);
  }

  if (m_kind.hasVariations) {
    auto* variations = plainLabel(QStringLiteral("خيارات التباين (Variations)"));
    variations->setFont(TextStyle::font(14.5, 800));
    form->addWidget(variations);
    // The chips wrap onto a second line in a narrow sheet.
    auto* chipRow = new FlowLayout(nullptr, 8);
    for (int i = 0; i < 5; ++i) {
      auto* chip = new QPushButton(QString::fromUtf8(kFlagLabels[i]));
      chip->setObjectName(QStringLiteral("chip_%1").arg(QLatin1String(kFlagKeys[i])));
      chip->setCheckable(true);
      chip->setChecked(m_flags[i]);
      chip->setCursor(Qt::PointingHandCursor);
      // The initial state is set before `toggled` is connected, so the first styling has to be
      // done by hand.
      styleChip(chip);
      connect(chip, &QPushButton::toggled, this, [this, chip, i](bool on) {
        m_flags[i] = on;
        styleChip(chip);
      });
      m_chips.append(chip);
      chipRow->addWidget(chip);
    }
    form->addLayout(chipRow);
  }

  m_status = new ToggleSwitch(m_kind.switchLabel);
  m_status->setObjectName(QStringLiteral("statusSwitch"));
  m_status->setChecked(sheetFlag(rec, "status", true));
  form->addWidget(m_status);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  m_cancelButton = new QPushButton(QStringLiteral("إلغاء"));
  m_cancelButton->setProperty("kind", "outlined");
  // Made without a caption; redraw at the end of the constructor sets it.
  m_saveButton = new QPushButton;
  m_saveButton->setObjectName(QStringLiteral("saveButton"));
  actions->addWidget(m_cancelButton, 1);
  actions->addWidget(m_saveButton, 1);
  form->addLayout(actions);
  connect(m_cancelButton, &QPushButton::clicked, this, [this] {
    if (BottomSheet* sheet = BottomSheet::of(this)) sheet->close(false);
  });
  connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });

  auto* inner = new QWidget;
  auto* innerLayout = new QVBoxLayout(inner);
  innerLayout->setContentsMargins(0, 0, 0, 0);
  innerLayout->addWidget(glassCard(form, QMargins(16, 4, 16, 16), QMargins(16, 16, 16, 16)));
  scroll->setWidget(inner);
  outer->addWidget(scroll);
  // Content 500 high gives a minimum of 504, content 900 high gives 640, and whatever does not fit
  // is reached by scrolling.
  setMinimumHeight(std::min(inner->sizeHint().height() + 4, 640));
  redraw();
}

// Shows the saving state. Both buttons are off while a request runs, which must be followed by
// another call once m_saving is cleared.
void ClassificationSheet::redraw() {
  m_saveButton->setText(m_saving ? QStringLiteral("جارٍ الحفظ...")
                                 : (m_record ? QStringLiteral("تحديث") : QStringLiteral("حفظ")));
  m_saveButton->setEnabled(!m_saving);
  m_cancelButton->setEnabled(!m_saving);
}

// Only the name is required, and a name made of spaces counts as empty. The result drives the
// error text and the field's `error` property.
bool ClassificationSheet::validate() {
  const bool ok = !m_name->text().trimmed().isEmpty();
  m_nameError->setVisible(!ok);
  m_name->setProperty("error", !ok);
  // Qt does not reapply style sheet rules when a dynamic property changes; unpolish and polish
  // make it do so.
  m_name->style()->unpolish(m_name);
  m_name->style()->polish(m_name);
  return ok;
}

QCoro::Task<> ClassificationSheet::_pickImage() {
  QPointer<ClassificationSheet> self(this);
  const std::optional<QString> path = co_await ImagePicker::instance().pickFromGallery(this, 85);
  // Leaving the picker without a choice keeps the file picked earlier, if there is one.
  if (!self || !path || path->isEmpty()) co_return;
  // Only remembered and previewed here; the file is uploaded by _save.
  m_pickedFile = *path;
  if (auto* disc = findChild<PictureDisc*>(QStringLiteral("sheetPicture"))) disc->setLocalFile(*path);
}

QCoro::Task<> ClassificationSheet::_save() {
  // The m_saving test stops a second click from sending the form twice.
  if (m_saving || !validate()) co_return;
  QPointer<ClassificationSheet> self(this);
  // A local copy, because m_screen goes away with the sheet if that is closed during the request,
  // and the list still has to be reloaded afterwards.
  QPointer<ClassificationScreen> screen = m_screen;
  QWidget* toastContext = screen ? static_cast<QWidget*>(screen.data()) : this;
  if (m_record && !m_id) {
    // An edited record without a usable id has no path to go to.
    showToast(toastContext, m_kind.saveFailed, false);
    co_return;
  }
  m_saving = true;
  redraw();

  MultipartForm form;
  form.add(m_kind.nameField, m_name->text().trimmed());
  if (m_kind.hasDescription) form.add(QStringLiteral("description"), m_description->toPlainText().trimmed());
  form.add(QStringLiteral("status"), QString::number(m_status->isChecked() ? 1 : 0));
  if (m_kind.hasVariations)
    for (int i = 0; i < 5; ++i) form.add(QLatin1String(kFlagKeys[i]), QString::number(m_flags[i] ? 1 : 0));
  // The icon part is added only when a new file was picked, so saving other changes does not send
  // the old picture again.
  if (m_pickedFile) form.addFile(QStringLiteral("icon"), *m_pickedFile, QFileInfo(*m_pickedFile).fileName());

  const bool isNew = !m_record;
  // Starts out as an error and is replaced in whichever branch runs.
  ApiResult result = ApiResult(ApiError{});
  if (isNew) {
    result = co_await ApiClient::getClient()->postMultipart(m_kind.path, form);
  } else {
    // For the brand with id 7 this posts to /v1/store/brands/7 with _method=PUT in the query.
    result = co_await ApiClient::getClient()->postMultipart(m_kind.path + QLatin1Char('/') + QString::number(*m_id), form,
                                                            methodOverrideQuery());
  }
  if (!result.ok()) {
    if (screen || self) showToast(screen ? static_cast<QWidget*>(screen.data()) : self.data(), m_kind.saveFailed, false);
    if (self) {
      // The sheet stays open with its fields as they were, and the buttons come back so the user
      // can try again.
      m_saving = false;
      redraw();
    }
    co_return;
  }
  if (screen) showToast(screen, isNew ? m_kind.savedNew : m_kind.savedEdit);
  if (self) {
    m_saving = false;
    redraw();
    if (BottomSheet* sheet = BottomSheet::of(self)) sheet->close(true);
  }
  // Runs even if the sheet is already gone, since the record was saved and the cards are out of
  // date.
  if (screen) screen->_fetch();
}
