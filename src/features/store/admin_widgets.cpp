#include "features/store/admin_widgets.h"

#include "ui/kit/delete_action.h"
#include "ui/kit/form_host.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/record_actions.h"
#include "ui/kit/write_road.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/result_relay.h"

#include "ui/elided_label.h"
#include "ui/icon_text_row.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <utility>
#include <QVBoxLayout>

namespace admin {

QLabel* heading(const QString& text) {
  auto* label = plainLabel(text);
  label->setFont(TextStyle::font(15, 900));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::text)));
  return label;
}

SaveButton::SaveButton(const QString& text, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  m_button = new QPushButton(appIcon(QStringLiteral("save"), Qt::white), text);
  m_button->setObjectName(QStringLiteral("saveButton"));
  m_button->setCursor(Qt::PointingHandCursor);
  m_button->setMinimumHeight(44);
  m_button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                         " font-weight: 800; padding: 0 18px; text-align: center; }")
                              .arg(Palette::css(Palette::primary)));
  row->addWidget(m_button, 1);
  m_spinner = new Spinner(nullptr, 30, 2.8, Palette::primary);
  m_spinner->hide();
  row->addWidget(m_spinner, 0, Qt::AlignCenter);
  connect(m_button, &QPushButton::clicked, this, &SaveButton::clicked);
}

void SaveButton::setBusy(bool busy) {
  m_button->setVisible(!busy);
  m_spinner->setVisible(busy);
}

RadioMark::RadioMark(bool selected, QWidget* parent) : QWidget(parent), m_selected(selected) {
  setFixedSize(24, 24);
  setObjectName(selected ? QStringLiteral("radioSelected") : QStringLiteral("radioEmpty"));
}

void RadioMark::setSelected(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  setObjectName(selected ? QStringLiteral("radioSelected") : QStringLiteral("radioEmpty"));
  update();
}

void RadioMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = m_selected ? Palette::primary : Palette::muted;
  p.setPen(QPen(color, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(3, 3, 18, 18));
  if (m_selected) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(7, 7, 10, 10));
  }
}

ChoiceCard::ChoiceCard(bool tappable, QWidget* parent) : QFrame(parent), m_tappable(tappable) {
  if (tappable) setCursor(Qt::PointingHandCursor);
}

void ChoiceCard::mouseReleaseEvent(QMouseEvent* e) {
  QFrame::mouseReleaseEvent(e);
  if (m_tappable && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT clicked();
}

QWidget* chip(const QString& text, const QString& icon, const QColor& color) {
  auto* pill = new QFrame;
  pill->setObjectName(QStringLiteral("chip"));
  pill->setStyleSheet(QStringLiteral("QFrame#chip { background: %1; border: 1px solid %2; border-radius: 11px; }")
                          .arg(Palette::css(Palette::tint(color, 0.10)), Palette::css(Palette::tint(color, 0.35))));
  auto* row = new QHBoxLayout(pill);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(4);
  auto* mark = new QLabel;
  mark->setPixmap(appIconPixmap(icon, 14, color));
  row->addWidget(mark);
  auto* label = plainLabel(text);
  label->setStyleSheet(QStringLiteral("color: %1; font-weight: 800; font-size: 12px; background: transparent; border: none;")
                           .arg(Palette::css(color)));
  row->addWidget(label);
  return pill;
}

QVBoxLayout* cardStart(QHBoxLayout* row, const QString& icon, const Json& record) {
  row->setSpacing(12);
  row->addWidget(kit::iconSquare(icon), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* name = new ElidedLabel(json::text(json::at(record, "name")), TextStyle::font(14.5, 900), Palette::text);
  name->setObjectName(QStringLiteral("cardName"));
  column->addWidget(name);
  row->addLayout(column, 1);
  return column;
}

QWidget* infoLine(const QString& icon, const QString& text, const char* name) {
  auto* label = new ElidedLabel(text, TextStyle::font(12.5, 500), Palette::muted);
  label->setObjectName(QString::fromLatin1(name));
  return iconTextRow(icon, 16, Palette::muted, 6, label);
}

kit::FormTexts pageFormTexts(bool editing, const QString& titleEdit, const QString& titleNew, const QString& saveNew) {
  kit::FormTexts t;
  t.title = editing ? titleEdit : titleNew;
  t.save = editing ? QStringLiteral("حفظ التعديلات") : saveNew;
  t.notices = {QStringLiteral("تم الحفظ"), QStringLiteral("فشل الحفظ"), QStringLiteral("خطأ أثناء الحفظ"), true};
  return t;
}

ChoicePage::ChoicePage(kit::ListConfig config, QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_page = new kit::ListPage(std::move(config), this);
  m_page->setBarsHiddenWhileLoading(true);
  outer->addWidget(m_page, 1);

  auto* bottom = new QFrame;
  bottom->setObjectName(QStringLiteral("bottomBar"));
  bottom->setStyleSheet(QStringLiteral("QFrame#bottomBar { background: white; border-top: 1px solid %1; }")
                            .arg(Palette::css(Palette::border)));
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(12, 10, 12, 10);
  m_save = new SaveButton(QStringLiteral("حفظ"));
  bottomLayout->addWidget(m_save);
  m_unknownNote = new kit::UnknownNote;
  outer->addWidget(m_unknownNote);
  outer->addWidget(bottom);
  connect(m_save, &SaveButton::clicked, this, [this] { _save(); });
  // A choice whose answer never came shows until a load shows it (from this page or a later one).
  static_cast<kit::UnknownNote*>(m_unknownNote)->follow({choiceKey()});
  connect(m_page->list(), &kit::RemoteList::finished, this, [this] {
    if (!m_reloadAfterSave) return;
    m_reloadAfterSave = false;
    setSaving(false);
  });
  m_held = heldChoice();
  noteHeld();
  connect(&kit::OutcomeEvents::instance(), &kit::OutcomeEvents::foundLanded, this, [this] { m_foundLanded = true; });
  connect(&kit::OutcomeEvents::instance(), &kit::OutcomeEvents::changed, this, &ChoicePage::outcomesChanged);
}

QString ChoicePage::heldChoice() const {
  const std::optional<ApiRequest> held = kit::heldWrite(choiceKey());
  // A choice's body is one key, the entry it sends.
  if (!held || !held->json || !held->json->is_object() || held->json->empty()) return {};
  return json::text(held->json->begin().value()).trimmed();
}

void ChoicePage::noteHeld() {
  if (!m_held.isEmpty() && !m_ownHeld.contains(m_held)) m_ownHeld.append(m_held);
}

void ChoicePage::outcomesChanged() {
  const bool landed = std::exchange(m_foundLanded, false);
  const QString was = std::exchange(m_held, heldChoice());
  noteHeld();
  // An earlier one may still be out behind the latest: nothing is known to have ended.
  if (was.isEmpty() || !m_held.isEmpty()) return;
  // Its mark ended without a read finding it: it was not stored, and can no longer land.
  if (!landed) {
    m_ownHeld.removeAll(was);
    return;
  }
  // Found landed by a read elsewhere (another page's, the memory's own): the list page follows
  // that decision and reads again by itself, keeping what the user picks meanwhile.
}

bool ChoicePage::loading() const { return m_page->list()->loading(); }

void ChoicePage::setSaving(bool on) {
  m_saving = on;
  m_save->setBusy(on);
}

ChoiceCard* ChoicePage::choiceCard(bool tappable, const QVariant& key, bool selected, QLayout* body) {
  auto* card = new ChoiceCard(tappable);
  auto* content = new QHBoxLayout;
  content->setSpacing(12);
  auto* mark = new RadioMark(selected);
  mark->setProperty("choiceKey", key);
  content->addWidget(mark, 0, Qt::AlignTop);
  content->addLayout(body, 1);
  auto* holder = new QVBoxLayout(card);
  holder->setContentsMargins(0, 0, 0, 0);
  holder->addWidget(glassCard(content));
  return card;
}

void ChoicePage::markChoice(const QVariant& key) {
  for (RadioMark* mark : m_page->findChildren<RadioMark*>())
    mark->setSelected(key.isValid() && mark->property("choiceKey") == key);
}

QString ChoicePage::choiceKey() const { return m_page->list()->config().path + QStringLiteral("#current"); }

void ChoicePage::showCurrent(const QVariant& current, const QVariantList& offered) {
  m_current = current;
  const bool ownLanding = current.isValid() && m_ownHeld.removeAll(current.toString()) > 0;
  if (ownLanding) m_ownLanded = current;
  // A pick not yet sent is the user's work: a load keeps it while the list still offers it and
  // the server holds another entry. One that went is forgotten: the load shows what came of it.
  if (m_pickSent || m_chosen == current || !offered.contains(m_chosen))
    m_chosen = QVariant();
  else if (ownLanding)
    m_pickedOver = current;  // the user's own earlier choice, no other till's: the pick stands over it
  m_pickSent = false;
}

bool ChoicePage::choiceMissing() {
  if (m_saving) return true;
  if (m_chosen.isValid() && !m_chosen.toString().trimmed().isEmpty()) return false;
  if (!m_chosen.isValid() && m_current.isValid()) {
    readWhatIsHeld();
    return true;
  }
  showToast(this, QStringLiteral("لم تختر شيئاً بعد: اضغط على أحد العناصر لاختياره ثم احفظ"), false);
  return true;
}

void ChoicePage::choose(const QVariant& key) {
  m_chosen = key;
  m_pickedOver = m_current;
  markChoice(key);
}

QCoro::Task<> ChoicePage::readWhatIsHeld() {
  QPointer<ChoicePage> self(this);
  setSaving(true);
  const QVariant shownThen = m_current;
  noteHeld();
  m_ownLanded = QVariant();
  kit::RemoteList* list = m_page->list();
  auto ended = signalOrGone(list, &kit::RemoteList::finished);
  m_page->reload();
  const bool came = co_await ended;
  if (!self) co_return;
  setSaving(false);
  if (!came || list->state() == kit::RemoteList::State::Failed || list->stale())
    showToast(this, kit::unknown::readBeforeFailed(), false);
  else if (m_current == shownThen)
    showToast(this, kit::unknown::heldAlready(), true);
  else if (m_ownLanded.isValid() && m_current == m_ownLanded)
    showToast(this, kit::unknown::landedNotice(), true);
  else
    showToast(this, kit::unknown::serverChangedNotice(), false);
}

QCoro::Task<> ChoicePage::sendChoice(ApiRequest request, kit::ActTexts texts, std::function<bool(const Json* data)> landed) {
  if (choiceMissing()) co_return;
  QPointer<ChoicePage> self(this);
  setSaving(true);
  const QVariant choice = m_chosen;
  // The server's entry as the page showed it when the user picked: a load since that found
  // another (an earlier choice landed late, another till's) keeps the pick but stops it below.
  const QVariant shownThen = m_pickedOver;
  // An earlier choice of the user's own that the reads before this one goes find landed is no
  // change by another till (see showCurrent).
  noteHeld();
  m_ownLanded = QVariant();
  std::optional<ApiRequest> req = std::move(request);
  // The choice is an edit of one setting: after one whose answer never came, another is asked
  // about, since the earlier may land after it.
  kit::Reread reread = kit::Reread::single(kit::Change::Edit, m_page->list()->config().path, std::move(landed));
  reread.part(QStringLiteral("current")).shownByReloading(m_page);
  // Just before it goes the page reads the list again: the server's entry held already is not sent,
  // and a choice made while the server held another entry than the page showed (an earlier choice
  // that landed late, another till's) is not sent either: the page shows the server's and waits.
  reread.readyBy([self, choice, shownThen](QPointer<QWidget>, ApiRequest) -> QCoro::Task<kit::Prepared> {
    if (!self) co_return kit::Prepared{kit::Ready::Stop};
    kit::RemoteList* list = self->m_page->list();
    auto ended = signalOrGone(list, &kit::RemoteList::finished);
    self->m_page->reload();
    const bool came = co_await ended;
    if (!self) co_return kit::Prepared{kit::Ready::Stop};
    if (!came || list->state() == kit::RemoteList::State::Failed || list->stale()) {
      showToast(self, kit::unknown::readBeforeFailed(), false);
      co_return kit::Prepared{kit::Ready::Stop};
    }
    if (self->m_current == choice) {
      showToast(self, kit::unknown::heldAlready(), true);
      co_return kit::Prepared{kit::Ready::Held};
    }
    if (self->m_current != shownThen) {
      // The user's own earlier choice that landed is what the page shows now: a different choice
      // stands, but the entry the page showed picked again would undo it unasked.
      const bool ownLanding = self->m_ownLanded.isValid() && self->m_current == self->m_ownLanded;
      if (!ownLanding || choice == shownThen) {
        showToast(self, ownLanding ? kit::unknown::landedNotice() : kit::unknown::serverChangedNotice(), ownLanding);
        // The page shows the server's entry and waits for the user to choose again.
        self->m_chosen = QVariant();
        self->markChoice(self->m_current);
        co_return kit::Prepared{kit::Ready::Stop};
      }
    }
    // The server holds what the page showed, or the user's own landing: the choice stands, and
    // goes.
    self->m_chosen = choice;
    self->markChoice(choice);
    self->m_pickSent = true;
    co_return kit::Prepared{};
  });
  auto task = kit::act(this, std::move(req), std::move(texts), std::move(reread));
  const kit::ActResult done = co_await task;
  if (!self) co_return;
  // Refused or failed, the pick is still the user's; a load after an answer that never came has
  // forgotten it already.
  m_pickSent = false;
  if (!done || done.landed) {
    // A choice found on the server after its answer never came was read with the page already.
    setSaving(false);
    co_return;
  }
  // The marks follow the server's new choice: busy until the reload has answered.
  m_reloadAfterSave = true;
  m_page->reload();
}

}  // namespace admin

// --- record actions of the status lists -----------------------------------------------------------

namespace {
Json adminStatusBody(qint64 id, bool on) {
  Json body = Json::object();
  body["id"] = id;
  body["status"] = lenient::flagAsOneOrZero(on);
  return body;
}

std::optional<ApiRequest> switchRequest(const QString& path, const Json& row, bool on) {
  const std::optional<qint64> id = kit::idOf(row);
  if (!id) return std::nullopt;
  return kit::request("POST", path + QStringLiteral("/status"), adminStatusBody(*id, on));
}

kit::ActTexts switchTexts() {
  return {QStringLiteral("تم تحديث الحالة"), QStringLiteral("فشل تحديث الحالة"), QStringLiteral("خطأ أثناء تحديث الحالة")};
}
kit::ActTexts adminDeleteTexts() { return {QStringLiteral("تم الحذف"), QStringLiteral("فشل الحذف"), QStringLiteral("خطأ أثناء الحذف")}; }
}  // namespace

namespace admin {

// Arguments and results of an await are named locals: GCC 12 mishandles temporaries there.
QCoro::Task<> switchStatus(kit::ListPage* page, QString path, Json row, bool on) {
  std::optional<ApiRequest> req = switchRequest(path, row, on);
  kit::ActTexts texts = switchTexts();
  QCoro::Task<kit::ActResult> switching = kit::switchRow(page, page, std::move(req), std::move(row), QStringLiteral("status"), on, std::move(texts));
  co_await switching;
}

QCoro::Task<> deleteRecord(kit::ListPage* page, QString path, Json row, QString text) {
  kit::Question question{std::move(text)};
  kit::ActTexts texts = adminDeleteTexts();
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(page, page, std::move(path), std::move(row), std::move(question), std::move(texts),
                         [page] { page->reload(); });
  co_await deleting;
}

QWidget* statusMenu(kit::ListPage* page, const QString& path, const Json& row, const QString& question,
                    std::function<void()> edit) {
  const bool active = lenient::flag(json::at(row, "status"));
  QList<kit::MenuEntry> entries;
  entries.append({QStringLiteral("تعديل"), QStringLiteral("edit"), Palette::primary, std::move(edit)});
  if (active)
    entries.append({QStringLiteral("تعطيل"), QStringLiteral("pause"), Palette::danger,
                    [page, path, row] { switchStatus(page, path, row, false); }});
  else
    entries.append({QStringLiteral("تفعيل"), QStringLiteral("play_arrow"), Palette::success,
                    [page, path, row] { switchStatus(page, path, row, true); }});
  entries.append({QStringLiteral("حذف"), QStringLiteral("delete"), Palette::danger,
                  [page, path, row, question] { deleteRecord(page, path, row, question); }});
  return kit::optionsButton(page, entries);
}

kit::ListPage* statusListPage(QWidget* screen, kit::ListConfig config, const std::function<QWidget*()>& filters,
                              std::function<QWidget*(const Json& row)> card, const QString& addLabel,
                              std::function<void()> add) {
  auto* page = kit::fillWithListPage(screen, std::move(config));
  page->addBar(filters());
  page->setBarsHiddenWhileLoading(true);
  page->setCard([page, card = std::move(card)](const Json& row, int) {
    QWidget* built = card(row);
    // Its menu (edit, switch, delete) takes no press while a write to the record is out.
    kit::holdWhileWriting(built, page, row);
    return built;
  });
  page->setAdd(addLabel, std::move(add));
  return page;
}

QWidget* statusFilter(QComboBox** box) {
  return kit::filterBox(QStringLiteral("الحالة"),
                        {{QStringLiteral("الكل"), QStringLiteral("all")},
                         {QStringLiteral("مفعل"), QStringLiteral("active")},
                         {QStringLiteral("غير مفعل"), QStringLiteral("inactive")}},
                        box);
}

}  // namespace admin
