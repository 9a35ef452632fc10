#include "ui/kit/form_host.h"
#include "core/loose_text.h"

#include "ui/kit/held_write.h"
#include "ui/kit/proof_reads.h"

#include "ui/result_relay.h"

#include "ui/icons.h"
#include "ui/kit/fields.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/navigator.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QApplication>
#include <cmath>
#include <QCloseEvent>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kit {

namespace {
enum Page { LoadingPage, ErrorPage, FormPage };
}

FormHost::FormHost(Shown shown, FormTexts texts, QWidget* parent)
    : QWidget(parent), m_shown(shown), m_texts(std::move(texts)) {
  setObjectName(QStringLiteral("formHost"));
  setLayoutDirection(Qt::RightToLeft);
  m_edits = new UserEdits(this);
  m_guard = new LeaveGuard(this, kDiscardChangesText, [this] { return leaveState(); });
  // Whatever closes a form whose save went unanswered, its opener reads again.
  m_guard->setChangedOnLeave([this] { return m_unknown; });
  m_guard->setQuestion([this] { return m_unknown ? kLeaveUnknownText : kDiscardChangesText; });
  QVBoxLayout* outer = nullptr;
  if (m_shown == Shown::Dialog) {
    setWindowTitle(m_texts.title);
    outer = dialogFrame(this, m_texts.title, 12, &m_title);
  } else {
    outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
  }
  if (m_shown == Shown::Page) {
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#formHost { background: %1; }").arg(Palette::css(Palette::page)));
    m_bar = new AppBar(this, m_texts.title);
    outer->addWidget(m_bar);
  } else if (m_shown == Shown::Sheet && m_texts.sheetHeader) {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 8);
    if (!m_texts.sheetIcon.isEmpty()) {
      auto* icon = new QLabel;
      icon->setFixedSize(34, 34);
      icon->setAlignment(Qt::AlignCenter);
      icon->setPixmap(appIconPixmap(m_texts.sheetIcon, 18, Palette::primary));
      icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; border: none;")
                              .arg(Palette::css(Palette::tint(Palette::primary, 0.10))));
      header->addWidget(icon, 0, Qt::AlignVCenter);
    }
    m_title = plainLabel(m_texts.title);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setFont(TextStyle::font(16, 800));
    m_title->setWordWrap(true);
    header->addWidget(m_title, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("sheetClose"));
    close->setIcon(appIcon(QStringLiteral("close"), Palette::text));
    close->setIconSize(QSize(22, 22));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("إغلاق"));
    close->setAccessibleName(QStringLiteral("إغلاق"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] { leave(); });
    m_close = close;
    header->addWidget(close, 0, Qt::AlignTop);
    if (m_texts.sheetIcon.isEmpty()) {
      outer->addLayout(header);
    } else {
      auto* strip = new QFrame;
      strip->setObjectName(QStringLiteral("sheetHeader"));
      strip->setStyleSheet(QStringLiteral("QFrame#sheetHeader { background: %1; border-radius: 12px; border: none; }")
                               .arg(Palette::css(Palette::page)));
      header->setContentsMargins(10, 8, 6, 8);
      header->setAlignment(close, Qt::AlignVCenter);
      strip->setLayout(header);
      outer->addWidget(strip);
      outer->addSpacing(12);
    }
  }

  m_stack = new QStackedWidget;
  outer->addWidget(m_stack, 1);
  auto* loading = new QWidget;
  (new QVBoxLayout(loading))->addWidget(new Spinner(nullptr, 30, 2.8, Palette::primary), 0, Qt::AlignCenter);
  m_stack->addWidget(loading);
  m_error = new ErrorPanel(m_texts.loadFailed);
  connect(m_error, &ErrorPanel::retry, this, [this] { startLoad(); });
  m_stack->addWidget(m_error);

  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("formFields"));
  auto* formColumn = new QVBoxLayout(form);
  formColumn->setContentsMargins(0, 0, 0, 0);
  formColumn->setSpacing(12);
  m_fields = new QVBoxLayout;
  m_fields->setSpacing(12);
  if (m_shown == Shown::Sheet) {
    // A sheet's fields scroll above a save row that stays in reach, however tall the form and
    // however short the window: the sheet gives the form its room rather than scrolling it whole.
    setProperty(BottomSheet::kScrollsItself, true);
    auto* fieldsHost = new QWidget;
    auto* hostColumn = new QVBoxLayout(fieldsHost);
    hostColumn->setContentsMargins(0, 0, 0, 0);
    hostColumn->addLayout(m_fields);
    hostColumn->addStretch(1);
    formColumn->addWidget(new GrowingScrollArea(fieldsHost), 1);
  } else {
    formColumn->addLayout(m_fields);
  }

  m_save = new QPushButton(appIcon(m_texts.saveIcon, Qt::white), m_texts.save);
  m_save->setObjectName(QStringLiteral("saveButton"));
  m_save->setCursor(Qt::PointingHandCursor);
  m_save->setMinimumHeight(44);
  m_save->setStyleSheet(QStringLiteral("QPushButton#saveButton { background: %1; color: white; border: none;"
                                       " border-radius: 12px; font-weight: 800; padding: 0 18px; }"
                                       "QPushButton#saveButton:disabled { background: %2; }")
                            .arg(Palette::css(Palette::primary), Palette::css(Palette::tint(Palette::primary, 0.45))));
  connect(m_save, &QPushButton::clicked, this, [this] { save(); });
  // Shown only while the outcome of a save is unknown.
  m_unknownNote = plainLabel(unknown::note());
  m_unknownNote->setObjectName(QStringLiteral("unknownOutcomeNote"));
  m_unknownNote->setWordWrap(true);
  m_unknownNote->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; padding: 8px 10px;"
                                              " font-weight: 700; }")
                                   .arg(Palette::css(Palette::tint(Palette::warning, 0.14)), Palette::css(Palette::text)));
  m_unknownNote->hide();
  // Shown while a save found fields both the user and the server changed.
  m_conflictNote = new ConflictNote;
  connect(m_conflictNote, &ConflictNote::picked, this, &FormHost::conflictPicked);
  m_check = new QPushButton(unknown::check());
  m_check->setObjectName(QStringLiteral("checkButton"));
  m_check->setProperty("kind", "outlined");
  m_check->setCursor(Qt::PointingHandCursor);
  m_check->setMinimumHeight(44);
  m_check->hide();
  connect(m_check, &QPushButton::clicked, this, [this] {
    if (m_unknown && !m_saving) checkSaved();
  });

  if (m_shown == Shown::Dialog) {
    // Cancel and save at the end; while saving the save icon becomes a small spinner.
    m_stack->addWidget(form);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("إلغاء"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setProperty("kind", "outlined");
    connect(m_cancel, &QPushButton::clicked, this, [this] { leave(); });
    actions->addWidget(m_cancel);
    actions->addWidget(m_check);
    actions->addWidget(m_save);
    m_inButtonSpinner = new Spinner(m_save, 16, 2, Qt::white);
    m_inButtonSpinner->hide();
    outer->addWidget(m_conflictNote);
    outer->addWidget(m_unknownNote);
    outer->addLayout(actions);
    setMinimumWidth(380);
  } else {
    // The save button under the fields; while saving a spinner stands in its place (or the
    // button shows the saving text).
    auto* saveRow = new QHBoxLayout;
    saveRow->setSpacing(10);
    if (m_texts.cancel == FormTexts::Cancel::Beside) {
      m_cancel = new QPushButton(QStringLiteral("إلغاء"));
      m_cancel->setObjectName(QStringLiteral("cancelButton"));
      m_cancel->setProperty("kind", "outlined");
      m_cancel->setMinimumHeight(44);
      connect(m_cancel, &QPushButton::clicked, this, [this] { leave(); });
      saveRow->addWidget(m_cancel, 1);
    }
    saveRow->addWidget(m_check, 1);
    saveRow->addWidget(m_save, 1);
    if (m_texts.savingText.isEmpty()) {
      m_saveSpinner = new Spinner(nullptr, 30, 2.8, Palette::primary);
      m_saveSpinner->hide();
      saveRow->addWidget(m_saveSpinner, 0, Qt::AlignCenter);
    }
    formColumn->addWidget(m_conflictNote);
    formColumn->addWidget(m_unknownNote);
    formColumn->addLayout(saveRow);
    if (m_texts.cancel == FormTexts::Cancel::Below) {
      m_cancel = new QPushButton(QStringLiteral("إلغاء"));
      m_cancel->setObjectName(QStringLiteral("cancelButton"));
      m_cancel->setProperty("kind", "outlined");
      m_cancel->setMinimumHeight(44);
      connect(m_cancel, &QPushButton::clicked, this, [this] { leave(); });
      formColumn->addWidget(m_cancel);
    }
    if (m_shown != Shown::Sheet) formColumn->addStretch(1);
    if (m_shown == Shown::Page) {
      m_stack->addWidget(formPageScroll(form));
    } else {
      m_stack->addWidget(form);
    }
  }
  redraw();
  m_held = new HeldWrite(this);
  connect(m_held, &HeldWrite::told, this, [this](const HeldWrite::Told& told) { heldWriteDecided(told); });
  // Loading starts once the subclass is built (its loadRecord is virtual).
  QTimer::singleShot(0, this, [this] { startLoad(); });
}

FormHost::~FormHost() {
  // The form's own parts are gone by now: only those outside it (the opener) hear the close.
  QObject::disconnect(this, &FormHost::closed, this, nullptr);
  // An opener still waiting learns that nothing was saved.
  if (!m_finished) {
    m_finished = true;
    Q_EMIT closed(false);
  }
}

QAbstractButton* FormHost::saveButton() const { return m_save; }
QAbstractButton* FormHost::cancelButton() const { return m_cancel; }
QAbstractButton* FormHost::checkButton() const { return m_check; }

bool FormHost::saveMayCreate(const ApiRequest& request) const { return mayCreate(request); }

namespace {
void bringIntoView(QWidget* w);
}  // namespace

void FormHost::checkSaved() {
  if (m_shown != Shown::Page || Navigator::isPushed(this)) {
    findAndClose();
    return;
  }
  // Embedded: what the server holds now replaces what was sent.
  m_unknown = false;
  m_sent.reset();
  m_held->release();
  startLoad();
}

QCoro::Task<> FormHost::findAndClose() {
  QPointer<FormHost> self(this);
  m_saving = true;  // the form stays held while it looks
  m_checkingHeld = true;
  redraw();
  auto checking = m_held->check();
  co_await checking;  // what it found comes through `told`
  if (!self) co_return;
  m_checkingHeld = false;
  m_saving = false;
  redraw();
  m_guard->notify();
}

void FormHost::heldWriteDecided(const HeldWrite::Told& told) {
  // A save waiting on the held one hears from the road what the read found.
  if (m_finished || (m_saving && !m_checkingHeld)) return;
  QWidget* context = parentWidget() ? parentWidget() : this;
  switch (told.verdict) {
    case HeldWrite::Verdict::Saved:
      showToast(context, told.notice, true);
      m_unknown = false;
      finish(true);
      return;
    case HeldWrite::Verdict::NotStored:
    case HeldWrite::Verdict::Unconfirmed:
      // The form is the user's again with what was typed: a save sends it as new (a password or a
      // picture that could not be confirmed goes again unasked; a create asks first).
      m_unknown = false;
      m_sent.reset();
      m_heldNote = told.note;
      redraw();
      bringIntoView(m_unknownNote);
      return;
    case HeldWrite::Verdict::MayArrive:
      if (!m_unknown) return;
      m_unknownNote->setText(told.note);
      if (!m_saving) bringIntoView(m_unknownNote);
      return;
    case HeldWrite::Verdict::CheckFailed:
      if (!told.notice.isEmpty()) showToast(this, told.notice, false);
      return;
  }
}

QString FormHost::unshownOf(const ApiRequest& sent) const {
  bool secret = false;
  bool picture = false;
  for (const SentValue& v : sentValues(sent)) {
    if (v.file) picture = true;
    else if (kindOf(QString::fromStdString(v.key)) == ValueKind::Secret) secret = true;
  }
  if (secret && picture) return QStringLiteral("كلمة المرور والصورة");
  if (secret) return QStringLiteral("كلمة المرور");
  if (picture) return QStringLiteral("الصورة");
  return {};
}

namespace {

// One value a save sent (see sentValues()), with what it is (none: read as sent) and whether the
// user changed its input since the record loaded (none: the form cannot tell).
struct KindedValue {
  SentValue sent;
  std::optional<ValueKind> kind;
  std::optional<bool> changed;
};

// The path a write went to, without a query, and the record it names by its last segment.
QString plainPath(const QString& path) { return path.section(QLatin1Char('?'), 0, 0); }
std::optional<qint64> lastId(const QString& path) {
  bool ok = false;
  const qint64 id = plainPath(path).section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty).toLongLong(&ok);
  return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}
}  // namespace

FormHost::FieldRead FormHost::readAt(const QString& recordPath) { return kit::readAt(recordPath); }

void FormHost::readsBack(const QString& sentKey, FieldRead read) { m_readers.insert(sentKey, std::move(read)); }
void FormHost::readsBack(const QString& sentKey, const QString& recordPath) { readsBack(sentKey, readAt(recordPath)); }

void FormHost::sendsAs(const QString& sentKey, ValueKind kind) { m_kinds.insert(sentKey, kind); }

void FormHost::readsPicture(const QString& sentKey, const QString& recordPath, const QString& loaded) {
  m_pictures.insert(sentKey, {readAt(recordPath), loaded.trimmed()});
}

namespace {
// What an input holds, as text: a field's text, a choice, a tick; a widget of several, each of its
// inputs. Empty for a widget that holds none of these.
QString inputText(const QWidget* w) {
  if (const auto* labeled = qobject_cast<const LabeledField*>(w)) return labeled->text();
  if (const auto* drop = qobject_cast<const DropDownField*>(w)) return drop->currentId() ? QString::number(*drop->currentId()) : QString();
  if (const auto* date = qobject_cast<const DateField*>(w)) return date->text();
  if (const auto* line = qobject_cast<const QLineEdit*>(w)) return line->text();
  if (const auto* box = qobject_cast<const QComboBox*>(w)) return box->currentData().toString() + QLatin1Char('#') + QString::number(box->currentIndex());
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return button->isCheckable() && button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return plain->toPlainText();
  if (const auto* rich = qobject_cast<const QTextEdit*>(w)) return rich->toPlainText();
  QStringList parts;
  for (const QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) parts.append(inputText(child));
  return parts.join(QChar(0x1F));
}
}  // namespace

std::optional<FormHost::ValueKind> FormHost::kindOf(const QString& key) const {
  if (const auto it = m_kinds.constFind(key); it != m_kinds.cend()) return *it;
  for (const auto& [fieldKey, field] : m_serverFields) {
    if (fieldKey != key || !field) continue;
    if (qobject_cast<NumberField*>(field)) return ValueKind::Amount;
    if (const auto* labeled = qobject_cast<LabeledField*>(field))
      return labeled->edit()->property("secret").toBool() ? ValueKind::Secret : ValueKind::Text;
  }
  return std::nullopt;
}

ValueReads FormHost::valueReads(const ApiRequest& sent) const {
  ValueReads reads;
  reads.readers = m_readers;
  for (const SentValue& v : sentValues(sent)) {
    const QString key = QString::fromStdString(v.key);
    if (const std::optional<ValueKind> kind = kindOf(key)) reads.kinds.insert(key, *kind);
  }
  return reads;
}

std::optional<bool> FormHost::changedSinceLoad(const QString& key) const {
  const auto loaded = m_loadedInputs.constFind(key);
  if (loaded == m_loadedInputs.cend()) return std::nullopt;
  for (const auto& [fieldKey, field] : m_serverFields)
    if (fieldKey == key && field) return inputText(field) != *loaded;
  return std::nullopt;
}

void FormHost::rememberLoadedInputs() {
  m_loadedInputs.clear();
  for (const auto& [key, field] : m_serverFields)
    if (field && !m_loadedInputs.contains(key)) m_loadedInputs.insert(key, inputText(field));
}

Reread::RowMatch FormHost::savedRecordMatcher(const ApiRequest& sent) const {
  const QList<SentValue> values = sentValues(sent);
  const ValueReads reads = valueReads(sent);
  // The value that names the record: the one its list is searched by, else the first text sent
  // that is no number.
  QString naming = m_searchSent;
  if (naming.isEmpty())
    for (const SentValue& v : values) {
      const QString key = QString::fromStdString(v.key);
      const QString text = !v.file && v.value.is_string() && reads.kind(key) != ValueKind::Amount ? valueText(v.value) : QString();
      if (!text.isEmpty() && reads.kind(key) != ValueKind::Secret && !numtext::parseUserNumber(text)) {
        naming = key;
        break;
      }
    }
  return [values, reads, naming](const Json& row) {
    // Only its name rules a row out: a value the server fills, derives or rounds may read otherwise
    // than sent. A row that shares the name is it when every other value the row gives back is the
    // one sent (a value sent empty proves nothing: the server may fill it), and one of them a text
    // that is no number (a status or an amount alike is no proof that this is the record); else it
    // could be it.
    bool named = false;
    bool all = true;
    for (const SentValue& v : values) {
      const QString key = QString::fromStdString(v.key);
      const std::optional<ValueKind> kind = reads.kind(key);
      if (v.file || kind == ValueKind::Secret) continue;
      const std::optional<Json> held = reads.read(row, key);
      if (key == naming && held && !emptySent(v.value) && sameLoosely(*held, v.value, kind) == Seen::NotYet) return Seen::NotYet;
      if (!held || emptySent(v.value)) continue;
      if (sameLoosely(*held, v.value, kind) != Seen::Landed) {
        all = false;
        continue;
      }
      const QString text = v.value.is_string() && kind != ValueKind::Amount ? valueText(v.value) : QString();
      if (!text.isEmpty() && (kind == ValueKind::Text || !numtext::parseUserNumber(text))) named = true;
    }
    return all && named ? Seen::Landed : Seen::Unread;
  };
}

namespace {
// How a row found stored by a create is named in the question before the same create goes again:
// the first text sent that is no number, as the row gives it back (a name, a title).
std::function<QString(const Json& row)> savedRowName(const QList<SentValue>& values, const ValueReads& reads) {
  return [values, reads](const Json& row) {
    for (const SentValue& v : values) {
      const QString text = !v.file && v.value.is_string() ? valueText(v.value) : QString();
      if (text.isEmpty() || numtext::parseUserNumber(text)) continue;
      if (const std::optional<Json> held = reads.read(row, QString::fromStdString(v.key)); held && !held->is_null())
        return valueText(*held);
    }
    return QString();
  };
}
}  // namespace

Reread::Judge FormHost::editLanded(const ApiRequest& sent, std::optional<ApiRequest> earlier) const {
  const ValueReads reads = valueReads(sent);
  const QHash<QString, Picture> pictures = m_pictures;
  return [sent, earlier, reads, pictures](const Json* record) {
    if (!record) return Seen::NotYet;  // gone: this edit is not what the server holds
    // Value by value beside the record before it went (EditEvidence). A picture no read shows is
    // proven by a value the user changed with it, read back; one whose record shows its address, by
    // another address than the form opened with.
    EditEvidence seen;
    seen.addAll(*record, sent, earlier, reads);
    for (const SentValue& v : sentValues(sent)) {
      if (!v.file) continue;
      const auto picture = pictures.constFind(QString::fromStdString(v.key));
      const std::optional<Json> address = picture != pictures.cend() ? picture->address(*record) : std::nullopt;
      if (!address) seen.unshown = true;
      else if (valueText(*address) == picture->loaded) seen.notLanded = true;  // still the picture the form opened with
      else seen.landed = true;
    }
    return seen.verdict();
  };
}

QString FormHost::saveCollection(const ApiRequest& sent) const {
  const QString path = plainPath(sent.path);
  if (saveMayCreate(sent)) return path;
  return lastId(path) ? path.section(QLatin1Char('/'), 0, -2, QString::SectionSkipEmpty | QString::SectionIncludeLeadingSep) : path;
}

std::optional<qint64> FormHost::savedRecordId(const ApiRequest& sent) const {
  if (const std::optional<qint64> id = lastId(sent.path)) return id;
  if (sent.json) return idOf(json::at(*sent.json, "id"));
  if (sent.form)
    for (const FormPart& part : sent.form->parts())
      if (!part.isFile() && part.name == QLatin1String("id")) return idOf(Json(part.value.toStdString()));
  return std::nullopt;
}

FormHost::SavedList FormHost::savedList(const ApiRequest& sent) const {
  const QString collection = saveCollection(sent);
  if (!m_searchKey.isEmpty()) {
    return searched(collection, {{m_searchKey, sentText(sent, m_searchSent)}});
  }
  return {collection, {}, {}, {}, {}, true};
}

void FormHost::searchedBy(QString queryKey, QString sentKey) {
  m_searchKey = std::move(queryKey);
  m_searchSent = std::move(sentKey);
}

RecordFind FormHost::recordFind(const SavedList& list, qint64 id) {
  RecordFind find;
  find.collection = list.collection;
  if (!list.recordsAt.isEmpty()) find.alone = list.recordsAt + QLatin1Char('/') + QString::number(id);
  if (!list.search.isEmpty()) find.searches.append(list.search);
  find.searches += list.moreSearches;
  find.wholeList = list.wholeList;
  return find;
}

FormHost::SavedList FormHost::searched(QString collection, QueryItems query, QString recordsAt) {
  return {std::move(collection), {}, std::move(recordsAt), std::move(query), {}, true};
}

FormHost::SavedList FormHost::rowsUnder(QString collection, QString path, QString key) {
  return {std::move(collection), [path, key]() -> QCoro::Task<std::optional<Json>> {
            auto reading = ApiClient::getClient()->get(path);
            const ApiResult result = co_await reading;
            if (!result.ok() || !envelope::statusTrue(result.body())) co_return std::nullopt;
            const Json& rows = json::at(json::at(result.body(), "data"), key.toStdString().c_str());
            if (!rows.is_array()) co_return std::nullopt;
            co_return rows;
          }, {}, {}, {}, true};
}

QCoro::Task<Seen> FormHost::findSaved() {
  if (!m_sent || m_key.isEmpty()) co_return Seen::Unread;
  // The memory reads the target as it knows it (the record alone where the server reads it, else
  // its list) and judges it.
  auto reading = checkWrite(m_key, m_sent);
  const Checked checked = co_await reading;
  // A write no read shows is never taken for saved.
  if (checked.fate == Fate::Landed) co_return Seen::Landed;
  if (checked.fate == Fate::NotStored) co_return Seen::NotYet;
  co_return checked.readFailed || checked.unknownWrite ? Seen::Unread : Seen::NotYet;
}

void FormHost::setTitle(const QString& title) {
  m_texts.title = title;
  if (m_bar) m_bar->setTitle(title);
  if (m_title) m_title->setText(title);
  // A sheet with its own header keeps the sheet frame's title empty.
  if (!(m_shown == Shown::Sheet && m_texts.sheetHeader)) setWindowTitle(title);
}

QCoro::Task<bool> FormHost::loadRecord() { co_return true; }

QCoro::Task<> FormHost::startLoad() {
  QPointer<FormHost> self(this);
  m_loaded = false;
  m_stack->setCurrentIndex(LoadingPage);
  redraw();
  const bool ok = co_await loadRecord();
  if (!self) co_return;
  m_loaded = ok;
  if (ok) {
    m_loadLanded = landedSerial();
    rememberLoadedInputs();
    // What the form shows, as the edit it would send: a save sends what the user changed of it.
    m_shownWrite.reset();
    m_adopted.clear();
    m_conflicts.clear();
    m_conflictNote->clear();
    m_loadedWrite.reset();
    if (std::optional<ApiRequest> shown = saveRequest(); shown && !saveMayCreate(*shown) && savedRecordId(*shown)) {
      m_shownWrite = std::move(shown);
      if (m_shownRecord) m_loadedWrite = writeOf(*m_shownRecord);
    }
  }
  m_stack->setCurrentIndex(ok ? FormPage : ErrorPage);
  redraw();
}

void FormHost::redraw() {
  // Nothing goes while a conflict waits for the user's pick, nor once the form finished.
  const bool ready = m_loaded && !m_saving && !m_finished && !m_conflictNote->open();
  // Held while the save is out, and as it was sent while its outcome is unknown.
  const bool held = m_saving || m_unknown;
  m_save->setEnabled(ready);
  // The ways out stay open while saving: they wait for the save (and the read after an answer
  // that never came) and ask when its outcome stays unknown, so the opener learns how it ended.
  m_check->setVisible(m_unknown);
  m_check->setEnabled(!m_saving);
  if (!m_unknown && !m_heldNote.isEmpty()) m_unknownNote->setText(m_heldNote);
  m_unknownNote->setVisible(m_unknown || !m_heldNote.isEmpty());
  if (QWidget* fieldsWidget = m_fields->parentWidget()) fieldsWidget->setEnabled(true);
  for (int i = 0; i < m_fields->count(); ++i)
    if (QWidget* w = m_fields->itemAt(i)->widget()) w->setEnabled(!held);
  const QString idle = m_unknown ? unknown::sendAgain() : m_texts.save;
  m_save->setText(m_saving && !m_texts.savingText.isEmpty() ? m_texts.savingText : idle);
  if (m_saveSpinner) {
    m_save->setVisible(!m_saving);
    m_saveSpinner->setVisible(m_saving);
  }
  if (m_inButtonSpinner) {
    m_save->setIcon(m_saving ? QIcon() : appIcon(m_texts.saveIcon, Qt::white));
    m_inButtonSpinner->setVisible(m_saving);
    if (m_saving) m_inButtonSpinner->move(14, (m_save->height() - m_inButtonSpinner->height()) / 2);
  }
  // Fields built since (a loaded record's) are watched too; a way out waiting on the save goes on.
  m_edits->scan();
  for (QLabel* line : findChildren<QLabel*>(QStringLiteral("fieldError"))) line->installEventFilter(this);
  m_guard->notify();
}

Held FormHost::leaveState() const {
  if (m_finished) return Held::Nothing;
  if (m_saving) return Held::Saving;
  return m_edits->touched() || m_unknown ? Held::Work : Held::Nothing;
}

void FormHost::leave() {
  leaveThen(this, [this] { finish(false); });
}

void FormHost::serverField(const QString& key, QWidget* field) { m_serverFields.append({key, field}); }

namespace {
// Brings `w` into view in every scroll area around it (a page's, a sheet's).
void bringIntoView(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 16, 24);
}

// The scroll positions of the areas around `w`, so a failed save leaves the form where it was.
QList<QPair<QPointer<QScrollBar>, int>> scrollPositions(QWidget* w) {
  QList<QPair<QPointer<QScrollBar>, int>> out;
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) out.append({area->verticalScrollBar(), area->verticalScrollBar()->value()});
  return out;
}
}  // namespace

QWidget* FormHost::markServerErrors(const Json& answer) {
  const Json& errors = json::at(answer, "errors");
  if (!errors.is_object()) return nullptr;
  QWidget* first = nullptr;
  // The server's order decides which field is first.
  for (auto it = errors.begin(); it != errors.end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    const QString message = firstFieldMessage(it.value());
    if (message.isEmpty()) continue;
    for (const auto& [fieldKey, field] : m_serverFields) {
      if (fieldKey != key || !field) continue;
      showFieldMessage(field, message);
      m_marked.append(field);
      if (!first && field->isVisible()) first = field;
    }
  }
  return first;
}

void FormHost::clearServerErrors() {
  for (const QPointer<QWidget>& field : std::as_const(m_marked))
    if (field) showFieldMessage(field, QString());
  m_marked.clear();
}

Reread FormHost::saveTarget(const ApiRequest& request, bool creates) {
  QPointer<FormHost> self(this);
  // While the form is shown its check reads (as it would read it); after it, the memory reads for
  // itself.
  auto shown = [self]() -> QCoro::Task<Seen> {
    if (!self) co_return Seen::Unread;
    co_return co_await self->findSaved();
  };
  const SavedList list = savedList(request);
  const QString collection = list.collection;
  if (creates) {
    // What was sent, whole: a second form of the same values is the same target.
    QStringList values;
    if (request.json) {
      Json body = *request.json;
      if (body.is_object())
        for (auto it = body.begin(); it != body.end();) it = it.key().rfind('_', 0) == 0 ? body.erase(it) : std::next(it);
      values.append(QString::fromStdString(body.dump()));
    }
    if (request.form)
      for (const FormPart& part : request.form->parts()) {
        if (part.isFile()) values.append(part.name + QStringLiteral("=@") + part.fileName);
        else if (!part.name.startsWith(QLatin1Char('_'))) values.append(part.name + QLatin1Char('=') + part.value);
      }
    Reread r = Reread::createdJudged(collection, values.join(QLatin1Char('&')), savedRecordMatcher(request));
    r.describedBy(savedRowName(sentValues(request), valueReads(request)));
    if (list.read) {
      r.listedBy(list.read, list.showsAbsence);
    } else {
      // A search by a text the server may keep otherwise can miss the record it stored: its rows
      // never show the create absent.
      ListQuery query{collection, list.search, {}};
      for (const auto& [key, value] : list.search) query.showsAbsence = query.showsAbsence && !loose::keptOtherwise(value);
      r.searchedIn(std::move(query));
    }
    return r.shownBy(shown, true).in(this);
  }
  if (const std::optional<qint64> id = savedRecordId(request)) {
    // The proof follows the write as it goes: the step before it may rebuild it.
    auto judge = std::make_shared<Reread::Judge>(editLanded(request, m_shownWrite));
    Reread r = Reread::recordJudged(Change::Edit, collection, *id, [judge](const Json* record) { return (*judge)(record); });
    if (!list.recordsAt.isEmpty()) r.readAlone(list.recordsAt + QLatin1Char('/') + QString::number(*id));
    r.readyBy([self, judge](QPointer<QWidget> sender, ApiRequest sent) -> QCoro::Task<Prepared> {
      if (!self) co_return Prepared{Ready::Stop};
      co_return co_await self->prepareEdit(sender, std::move(sent), judge);
    });
    if (list.read) r.listedBy(list.read);
    else r.foundBy(recordFind(list, *id));
    return r.shownBy(shown, true).in(this);
  }
  // A save to a path of its own (a setting): nothing lists it; past its bound it can no longer arrive.
  return Reread(Change::Edit, []() -> QCoro::Task<Seen> { co_return Seen::Unread; }).unshowable().in(this);
}

QCoro::Task<> FormHost::save() {
  // One save per press, and none once the form finished: a press that reaches it while it closes
  // (queued behind the one that saved) finds it done.
  if (m_saving || !m_loaded || m_finished) co_return;
  QPointer<FormHost> self(this);
  std::optional<ApiRequest> request;
  if (m_unknown && m_sent) {
    // The held save goes again as it went; the road looks for it first and asks before it goes.
    request = m_sent;
  } else {
    clearServerErrors();
    if (!validate()) co_return;
    request = saveRequest();
    if (!request) {
      showToast(this, m_texts.notices.failed, false);
      co_return;
    }
    if (m_held->asksBeforeResend()) {
      // The earlier save could not be confirmed and may be stored: a second may store it twice.
      m_saving = true;
      redraw();
      auto asking = askResend(this, m_held->resendQuestion());
      const bool again = co_await asking;
      if (!self) co_return;
      m_saving = false;
      redraw();
      if (!again) co_return;
      m_held->resendAsked();
    }
  }
  const bool resending = m_unknown && m_sent;
  m_heldNote.clear();
  const bool creates = saveMayCreate(*request);
  Reread reread = saveTarget(*request, creates);
  if (resending) reread.resend();
  m_sent = request;
  m_key = reread.key(*request);
  // Disabling the fields while saving moves the focus and with it the scroll position.
  QPointer<QWidget> focused = QApplication::focusWidget();
  if (focused && !isAncestorOf(focused)) focused = nullptr;
  const auto positions = scrollPositions(m_fields->parentWidget());
  m_saving = true;
  redraw();
  // Notices go to the opener's window: a dialog's own window closes with it.
  QWidget* context = parentWidget() ? parentWidget() : this;
  const ActResult result = co_await act(context, std::move(request), m_texts.notices, std::move(reread));
  if (!self) co_return;
  m_saving = false;
  if (result.landed) {
    // The held save was found stored, or the same edit is on the server already: nothing went.
    m_unknown = false;
    m_held->release();
    finish(true);
    co_return;
  }
  if (result.skipped && result.why == NotSent::Held) {
    // The server holds every value the save would send: nothing went, and nothing is left to save.
    m_unknown = false;
    m_sent.reset();
    showToast(context, conflicts::heldAlready(), true);
    finish(true);
    co_return;
  }
  if (result.skipped) {
    // Nothing went ("إلغاء" to a question, a conflict to pick, a read that failed): everything
    // typed stays, held as it went when its outcome is unknown.
    if (!m_unknown) m_sent.reset();
    redraw();
    m_guard->notify();
    co_return;
  }
  m_unknown = !result.ok && result.unanswered;
  m_heldNote.clear();
  if (!m_unknown) {
    m_sent.reset();
    m_held->release();
  } else {
    m_held->hold(m_key, *m_sent, creates ? Change::Create : Change::Edit, unshownOf(*m_sent));
    m_unknownNote->setText(m_held->note());
    // Decided already by the read right after the time-out (a value no read shows, past a short
    // bound): said now.
    if (const std::optional<HeldWrite::Told> known = m_held->knownNow(); known && known->verdict != HeldWrite::Verdict::MayArrive)
      QTimer::singleShot(0, this, [this] { m_held->check(); });
  }
  redraw();
  if (!result.ok) {
    // Everything typed stays, and the form stays where the fault is. The save button is back in
    // place of its spinner only once the layout has run, and with it the scroll range.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (const auto& [bar, value] : positions)
      if (bar) bar->setValue(value);
    if (QWidget* marked = markServerErrors(result.answer)) {
      // The reasons under the fields change their heights: lay them out before scrolling to one.
      for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      bringIntoView(marked);
      if (auto* labeled = qobject_cast<LabeledField*>(marked)) labeled->edit()->setFocus(Qt::OtherFocusReason);
    } else if (m_unknown) {
      // The note and its two ways on sit above the save button: the user must see them.
      for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      bringIntoView(m_unknownNote);
    } else if (focused && focused->isEnabled()) {
      focused->setFocus(Qt::OtherFocusReason);
    }
    // The notice came while the spinner stood in for the save button: clear of it now.
    placeToastAgain(context);
    co_return;
  }
  saved(result.answer);
  finish(true);
}

QCoro::Task<Prepared> FormHost::prepareEdit(QPointer<QWidget> sender, ApiRequest request, std::shared_ptr<Reread::Judge> judge) {
  QPointer<FormHost> self(this);
  const std::optional<qint64> id = savedRecordId(request);
  if (!id || !m_shownWrite) co_return Prepared{};
  // The record as the server holds it now: its own read, else the rows of a search by the values
  // the form showed (which the server most likely still holds), else sought by its id.
  const SavedList list = savedList(*m_shownWrite);
  std::optional<Json> record;
  Finding finding = Finding::Failed;
  if (list.read) {
    auto reading = list.read();
    const std::optional<Json> rows = co_await reading;
    if (rows) {
      sawRows(list.collection, *rows, false);
      record = rowWithId(*rows, *id);
      finding = record ? Finding::Found : Finding::Gone;
    }
  } else {
    auto finding_ = findRecord(recordFind(list, *id), *id);
    FoundRecord found = co_await finding_;
    finding = found.finding;
    if (finding == Finding::Found) record = std::move(found.record);
  }
  if (!self) co_return Prepared{Ready::Stop};
  QWidget* context = sender ? sender.data() : this;
  if (finding == Finding::Failed) {
    showToast(context, unknown::readBeforeFailed(), false);
    co_return Prepared{Ready::Stop};
  }
  if (finding == Finding::Gone) {
    showToast(context, unknown::goneNotice(), false);
    co_return Prepared{Ready::Stop};
  }
  // The small reads cannot find it (renamed and moved elsewhere): the edit goes as the form built
  // it, over what the form showed.
  if (!record) {
    m_sent = request;
    *judge = editLanded(request, m_shownWrite);
    co_return Prepared{};
  }
  // The server's record as the form would write it, judged against what the form made of the
  // record it loaded: a value the form would show as it did then is no change on the server.
  const ApiRequest server = writeOf(*record);
  if (!self) co_return Prepared{Ready::Stop};
  Merged merged = mergeEdit({request, *m_shownWrite, m_loadedWrite, server, record}, valueReads(request), m_adopted, m_rowLists.keys());
  // The user's own earlier writes of this record that a read found landed since the form loaded
  // (while this save waited for them): a value the server holds because of them is the user's, no
  // other till's change to ask about; the value typed now goes over it.
  const QList<ApiRequest> own = ownLandings(recordKey(list.collection, *id), m_loadLanded);
  dropOwnLandings(merged.conflicts, own, valueReads(request), ownUnconfirmed(recordKey(list.collection, *id)));
  if (!merged.rowsMoved.isEmpty()) {
    showToast(context, m_rowLists.value(merged.rowsMoved), false);
    co_return Prepared{Ready::Stop};
  }
  if (!merged.conflicts.isEmpty()) {
    showConflicts(merged.conflicts);
    co_return Prepared{Ready::Stop};
  }
  if (merged.held) co_return Prepared{Ready::Held};
  // What goes is what "تحقق" and "إرسال مرة أخرى" hold, and what its proof reads back.
  m_sent = merged.request;
  *judge = editLanded(merged.request, server);
  co_return Prepared{Ready::Send, merged.request};
}

ApiRequest FormHost::writeOf(const Json& record) {
  const ApiRequest shown = m_shownWrite.value_or(ApiRequest{});
  return writtenAsRead(shown, record, valueReads(shown));
}

void FormHost::showsRecord(const Json& record) { m_shownRecord = record; }

void FormHost::rowsByPosition(const QString& list, const QString& stopped) { m_rowLists.insert(list, stopped); }

QString shownAs(QWidget* field, const Json& value) {
  if (field) {
    if (qobject_cast<NumberField*>(field)) return NumberField::shownText(value);
    if (auto* drop = qobject_cast<DropDownField*>(field)) {
      if (const std::optional<qint64> id = lenient::idOrNone(value)) {
        const std::optional<qint64> was = drop->currentId();
        drop->setCurrentId(id);
        const QString text = drop->box()->currentText();
        drop->setCurrentId(was);
        if (!text.isEmpty()) return text;
      }
    } else if (auto* box = qobject_cast<QComboBox*>(field) ? qobject_cast<QComboBox*>(field) : field->findChild<QComboBox*>()) {
      // A plain drop-down: the entry of that value (an entry without one stands for none).
      const QString text = valueText(value);
      for (int i = 0; i < box->count(); ++i) {
        const QVariant data = box->itemData(i);
        if (data.isValid() ? data.toString() == text : text.isEmpty()) return box->itemText(i);
      }
    }
    const auto* tick = qobject_cast<QAbstractButton*>(field);
    if (!tick) tick = field->findChild<QAbstractButton*>();
    if (tick && tick->isCheckable() && !qobject_cast<LabeledField*>(field))
      return lenient::flag(value.is_string() ? Json(valueText(value).toStdString()) : value) ? QStringLiteral("مفعّل") : QStringLiteral("غير مفعّل");
  }
  return valueText(value);
}

namespace {
// The caption of the input given for a key, as the form shows it.
QString captionOf(QWidget* field, const QString& key) {
  if (auto* labeled = qobject_cast<LabeledField*>(field)) return labeled->label()->text();
  if (field)
    if (auto* caption = field->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly); caption && !caption->text().isEmpty())
      return caption->text();
  return key;
}

// Puts `value` into the input of `field`; false when the form's input is of a kind it cannot set.
bool setInput(QWidget* field, const Json& value) {
  if (!field) return false;
  if (qobject_cast<NumberField*>(field)) {
    static_cast<NumberField*>(field)->setText(NumberField::shownText(value));
    return true;
  }
  if (auto* labeled = qobject_cast<LabeledField*>(field)) {
    labeled->setText(valueText(value));
    return true;
  }
  if (auto* drop = qobject_cast<DropDownField*>(field)) {
    drop->setCurrentId(lenient::idOrNone(value));
    return true;
  }
  if (auto* line = qobject_cast<QLineEdit*>(field)) {
    line->setText(valueText(value));
    return true;
  }
  if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
    plain->setPlainText(valueText(value));
    return true;
  }
  auto* tick = qobject_cast<QAbstractButton*>(field);
  if (!tick) tick = field->findChild<QAbstractButton*>();
  if (tick && tick->isCheckable()) {
    tick->setChecked(lenient::flag(value.is_string() ? Json(valueText(value).toStdString()) : value));
    return true;
  }
  return false;
}
}  // namespace

void FormHost::showConflicts(const QList<Conflict>& found) {
  m_conflicts.clear();
  QList<ConflictNote::Row> rows;
  for (const Conflict& c : found) {
    QWidget* field = nullptr;
    for (const auto& [key, input] : m_serverFields)
      if (key == c.key && input) field = input;
    m_conflicts.insert(c.key, c.server);
    // The user's own number as the field shows it, as typed.
    auto* number = qobject_cast<NumberField*>(field);
    rows.append({c.key, captionOf(field, c.key), shownAs(field, c.server), number ? number->text().trimmed() : shownAs(field, c.mine)});
    if (field) {
      showFieldMessage(field, conflicts::onServerNow(shownAs(field, c.server)));
      m_marked.append(field);
    }
  }
  m_conflictNote->show(rows);
  redraw();
  for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  bringIntoView(m_conflictNote);
}

void FormHost::conflictPicked(const QString& key, bool server) {
  const auto it = m_conflicts.constFind(key);
  if (it == m_conflicts.cend()) return;
  const Json value = *it;
  m_conflicts.remove(key);
  // The server's value is what the form has seen now: the user's pick decides against it.
  for (std::optional<ApiRequest>* write : {&m_shownWrite, &m_loadedWrite}) {
    if (!*write) continue;
    for (const SentValue& v : sentValues(**write))
      if (QString::fromStdString(v.key) == key) **write = withValue(**write, key, sentLike(value, v.value));
  }
  for (const auto& [fieldKey, field] : m_serverFields)
    if (fieldKey == key && field) {
      showFieldMessage(field, QString());
      if (server && setInput(field, value)) server = false;  // the input holds it now
    }
  if (server) m_adopted.insert(key);
  else m_adopted.remove(key);
  redraw();
}

void FormHost::finish(bool saved) {
  if (m_finished) return;
  m_finished = true;
  m_save->setEnabled(false);
  // A record that may have been stored: the opener loads its list again however the form closes.
  if (m_unknown) saved = true;
  Q_EMIT closed(saved);
  switch (m_shown) {
    case Shown::Page: Navigator::closeScreen(this, saved); break;
    case Shown::Sheet:
      if (BottomSheet* sheet = BottomSheet::of(this)) sheet->close(saved);
      break;
    case Shown::Dialog:
      hide();
      deleteLater();
      break;
  }
}

bool FormHost::eventFilter(QObject* o, QEvent* e) {
  // A field's line that comes or goes moves what is under it. The save button under the pointer
  // stays where it is: the scroll area around it takes up the difference.
  if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && m_save && m_save->underMouse() && !m_keepingSave) {
    m_keepingSave = true;
    const int before = m_save->mapTo(window(), QPoint()).y();
    QTimer::singleShot(0, this, [this, before] {
      m_keepingSave = false;
      if (!m_save || !m_save->isVisible()) return;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      const int moved = m_save->mapTo(window(), QPoint()).y() - before;
      if (moved == 0) return;
      for (QWidget* p = m_save->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
          area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + moved);
          break;
        }
    });
  }
  return QWidget::eventFilter(o, e);
}

void FormHost::keyPressEvent(QKeyEvent* e) {
  if (m_shown == Shown::Dialog && e->key() == Qt::Key_Escape) {
    leave();  // waits for a save like the cancel button, and asks before typed work goes
    return;
  }
  QWidget::keyPressEvent(e);
}

void FormHost::closeEvent(QCloseEvent* e) {
  if (m_shown == Shown::Dialog) {
    if (!m_finished && (m_saving || leaveState() != Held::Nothing)) {
      e->ignore();
      leave();
      return;
    }
    finish(false);
  }
  QWidget::closeEvent(e);
}

QCoro::Task<bool> openForm(QWidget* opener, FormHost* form) {
  QPointer<QWidget> self(opener);
  switch (form->shown()) {
    case FormHost::Shown::Page: {
      Navigator* nav = opener ? Navigator::of(opener) : nullptr;
      if (!nav) {
        delete form;
        co_return false;
      }
      const QVariant result = co_await nav->push(form);
      co_return self && result.toBool();
    }
    case FormHost::Shown::Sheet: {
      auto* sheet = new BottomSheet(opener, form, form->windowTitle());
      const QVariant result = co_await sheet->exec();
      co_return self && result.toBool();
    }
    case FormHost::Shown::Dialog: {
      QPointer<FormHost> dialog(form);
      form->setParent(opener ? opener->window() : nullptr, Qt::Dialog);
      form->setWindowModality(Qt::WindowModal);
      form->adjustSize();
      form->show();
      QCoro::Task<QVariant> closed = resultOrGone(form, &FormHost::closed);  // also when destroyed unanswered
      const QVariant saved = co_await closed;
      co_return self && saved.toBool();
    }
  }
  co_return false;
}

}  // namespace kit
