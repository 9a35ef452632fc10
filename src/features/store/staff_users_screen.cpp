/*
 * Shows the staff list with its search and holds the sheet that creates or edits one member. The
 * page asks for m_query when it builds a request, so a new search text has to be stored there
 * before the reload. Branches load on their own from the constructor, and branchesChanged tells an
 * open sheet to rebuild its picker from the screen's list. The sheet's inputs and the records it
 * is compared with or filled from pass through the same helpers, staffShown() and staffBody(), so
 * both sides read and write a member alike.
 */
#include "features/store/staff_users_screen.h"

#include "core/collections.h"
#include "ui/icons.h"
#include "ui/kit/delete_action.h"
#include "ui/kit/fields.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_screen.h"
#include "ui/kit/record_actions.h"
#include "ui/theme.h"
#include "ui/toggle_switch.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"
#include "features/store/admin_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
KESTROVA_REGISTER_SCREEN("staff_users", [] { return new StaffUsersScreen; });
const QString kStaffUsersPath = QStringLiteral("/v1/store/staff-users");

// Visible when the value is 1 or true; a missing value counts as visible.
bool visibleOf(const Json& user) {
  const Json& v = json::at(user, "visibility");
  return v.is_null() ? true : lenient::flag(v);
}

// A value that is no id (12.5, 0) is no branch, never another branch's id.
std::optional<qint64> branchIdOf(const Json& user) {
  // A branch object decides alone, with no second try at branch_id: a branch with id 12.5 beside
  // branch_id 4 gives no branch, not 4.
  const Json& branch = json::at(user, "branch");
  return lenient::idOrNone(branch.is_object() ? json::at(branch, "id") : json::at(user, "branch_id"));
}

// A staff member as the sheet shows one, read one way for the load and for what the server holds
// at a save: a missing visibility is visible, a branch that is no id none.
struct StaffShown {
  QString name;
  QString email;
  // Empty means no branch, which staffBody() writes as null.
  std::optional<qint64> branchId;
  bool visible = true;
};

StaffShown staffShown(const Json& user) {
  return {json::text(json::at(user, "name")), json::text(json::at(user, "email")), branchIdOf(user), visibleOf(user)};
}

// The save's values but the password.
Json staffBody(const QString& name, const QString& email, std::optional<qint64> branchId, bool visible) {
  // Trimming happens here, not in the callers, so a record's values and the sheet's inputs end up
  // in the same form before they are sent.
  Json body = Json::object();
  body["name"] = name.trimmed().toStdString();
  body["email"] = email.trimmed().toStdString();
  // The key is sent even without a branch, as null, so that taking a member's branch away is
  // stated in the request and not just left out.
  body["branch_id"] = branchId ? Json(*branchId) : Json(nullptr);
  body["visibility"] = lenient::flagAsOneOrZero(visible);
  return body;
}

QWidget* visibilityPill(bool visible) {
  const QColor color = visible ? Palette::success : Palette::danger;
  auto* pill = plainLabel(visible ? QStringLiteral("مرئي") : QStringLiteral("مخفي"));
  // The style below selects by this object name; changing one without the other loses the pill's
  // look.
  pill->setObjectName(QStringLiteral("visibilityPill"));
  pill->setAlignment(Qt::AlignCenter);
  pill->setStyleSheet(QStringLiteral("QLabel#visibilityPill { color: %1; background: %2; border: 1px solid %3;"
                                     " border-radius: 10px; padding: 2px 10px; font-size: 11px; font-weight: 800; }")
                          .arg(Palette::css(color), Palette::css(Palette::tint(color, visible ? 0.12 : 0.10)),
                               Palette::css(Palette::tint(color, visible ? 0.25 : 0.20))));
  return pill;
}
}  // namespace

StaffUsersScreen::StaffUsersScreen(QWidget* parent) : QWidget(parent) {
  kit::ListConfig config;
  // The page, the query function and the card callbacks below all use this screen through a
  // captured pointer, so they must not be run after it is gone.
  config.path = kStaffUsersPath;
  // `q` always goes, empty too, as the search box holds it at that moment.
  config.query = [this] { return QueryItems{{QStringLiteral("q"), m_query}}; };
  config.success = kit::Success::StatusTrue;
  // Unlike the plan lists, a refused load empties the list, and no notice goes with it.
  config.clearRowsOnRefusal = true;
  config.onRefusal = kit::Show::Nothing;
  config.texts = {QStringLiteral("الموظفون"), QStringLiteral("لا يوجد موظفون حالياً"),
                  QStringLiteral("⚠️ فشل تحميل الموظفين"), {}};
  m_page = kit::fillWithListPage(this, std::move(config));
  // The box stays while a search runs, so typing goes on without losing focus.
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("searchField"));
  m_search->setPlaceholderText(QStringLiteral("ابحث بالاسم أو البريد..."));
  m_search->setClearButtonEnabled(true);
  m_search->setMinimumHeight(42);
  m_search->addAction(appIcon(QStringLiteral("search"), Palette::muted), QLineEdit::LeadingPosition);
  m_search->setStyleSheet(QStringLiteral("QLineEdit#searchField { background: white; border: 1px solid %1;"
                                         " border-radius: 14px; padding: 0 10px; }")
                              .arg(Palette::css(Palette::border)));
  // textChanged also fires for a paste, the clear button and a setText() from code, so each of
  // these starts a load at once. The text goes as typed here, while the refresh, delete and form
  // paths trim it.
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { _fetchUsers(text); });
  m_page->addBar(m_search);
  m_page->setPullToRefresh(false);
  m_page->setCard([this](const Json& row, int) { return _userRow(row); }, 10);
  m_page->setAdd(QStringLiteral("موظف جديد"), [this] { _openUserForm(); });
  // The refresh action sends the trimmed search text.
  connect(m_page, &kit::ListPage::refreshRequested, this, [this] { m_query = m_search->text().trimmed(); });
  // A QCoro task runs at once up to its first suspension, so the returned task can be dropped. The
  // staff load does not wait for the branches; rows carry their own branch names.
  _fetchBranches();
  _fetchUsers();
}

bool StaffUsersScreen::loading() const { return m_page->list()->loading(); }
const Json& StaffUsersScreen::rows() const { return m_page->list()->rows(); }

void StaffUsersScreen::_fetchUsers(const QString& q) {
  // Must come before reload(), because the query function reads m_query and not an argument.
  // Called without a text, this clears the search that is sent but leaves the search box as it is.
  m_query = q;
  m_page->reload();
}

QCoro::Task<> StaffUsersScreen::_fetchBranches() {
  // The screen can be destroyed while the request is out. After the co_await no member may be
  // touched until this pointer has been checked.
  QPointer<StaffUsersScreen> self(this);
  m_branchesLoading = true;
  // Sent after the flag is set, because listeners read branchesLoading() when the signal reaches
  // them; the picker can then show its loading hint.
  Q_EMIT branchesChanged();
  auto client = ApiClient::getClient();
  const ApiResult result = co_await client->get(collections::branches());
  if (!self) co_return;
  if (result.ok() && envelope::statusTrue(result.response().body)) {
    const Json& data = json::at(result.response().body, "data");
    // A successful reply with null data means no branches. Data of another kind, like a failed
    // request, keeps the list from the load before.
    if (data.is_null()) m_branches = Json::array();
    else if (data.is_array()) m_branches = data;
  }
  // Cleared on failure too, else the picker would go on showing the loading hint. It has to change
  // before the signal, as the sheet reads it while rebuilding.
  m_branchesLoading = false;
  Q_EMIT branchesChanged();
}

QWidget* StaffUsersScreen::_userRow(const Json& user) {
  auto* layout = new QHBoxLayout;
  QVBoxLayout* column = admin::cardStart(layout, QStringLiteral("person"), user);
  const QString email = json::text(json::at(user, "email"));
  column->addWidget(admin::infoLine(QStringLiteral("email"), email.isEmpty() ? QStringLiteral("-") : email, "userEmail"));
  const Json& branch = json::at(user, "branch");
  // The name comes only from a branch object; a row with just a branch_id shows the "not set"
  // text, since the id is not looked up in m_branches.
  const QString branchName = branch.is_object() ? json::text(json::at(branch, "name")) : QString();
  column->addWidget(admin::infoLine(QStringLiteral("store"),
                                    QStringLiteral("الفرع: ") + (branchName.isEmpty() ? QStringLiteral("غير محدد") : branchName),
                                    "userBranch"));

  auto* end = new QVBoxLayout;
  end->setSpacing(6);
  end->addWidget(visibilityPill(visibleOf(user)), 0, Qt::AlignHCenter);
  // The menu actions run later, when the row reference may no longer be valid, so each captures
  // its own copy.
  const Json record = user;
  QList<kit::MenuEntry> entries;
  entries.append({QStringLiteral("تعديل"), QStringLiteral("edit"), Palette::information,
                  [this, record] { _openUserForm(record); }});
  entries.append({QStringLiteral("حذف"), QStringLiteral("delete"), Palette::danger, [this, record] {
                    const std::optional<qint64> id = kit::idOf(record);
                    // A row without a usable id gets the failure notice straight away, with no
                    // question and no request.
                    if (id) _deleteUser(*id);
                    else showToast(this, QStringLiteral("⚠️ فشل الحذف"), false);
                  }});
  end->addWidget(kit::optionsButton(this, entries), 0, Qt::AlignHCenter);
  end->addStretch(1);
  layout->addLayout(end);
  QWidget* card = glassCard(layout, std::nullopt, QMargins(12, 12, 12, 12));
  // Its menu takes no press while a write to the user is out.
  kit::holdWhileWriting(card, m_page, user);
  return card;
}

QCoro::Task<> StaffUsersScreen::_deleteUser(qint64 id) {
  kit::Question question{QStringLiteral("هل تريد حذف هذا الموظف؟"), QStringLiteral("تأكيد الحذف")};
  kit::ActTexts texts{QStringLiteral("تم حذف الموظف"), QStringLiteral("⚠️ فشل الحذف"), QStringLiteral("⚠️ فشل الحذف")};
  // The callback reloads with the trimmed text of the search box at that moment, not the text from
  // when the delete began.
  QCoro::Task<kit::ActResult> deleting =
      kit::confirmDelete(m_page, m_page, kStaffUsersPath, Json(id), std::move(question), std::move(texts),
                         [this] { _fetchUsers(m_search->text().trimmed()); });
  co_await deleting;
}

QCoro::Task<> StaffUsersScreen::_openUserForm(std::optional<Json> user) {
  // An empty record opens the sheet for a new member, a filled one for editing. The last callback
  // only updates m_query from the search box; it starts no load itself.
  QCoro::Task<bool> opened = m_page->openForm(
      this, std::move(user), [this](std::optional<Json> record) { return new StaffUserForm(this, std::move(record)); },
      [this] { m_query = m_search->text().trimmed(); });
  co_await opened;
}

// ---- the sheet ----

namespace {
kit::FormTexts staffUsersFormTexts(bool editing) {
  kit::FormTexts t;
  t.title = editing ? QStringLiteral("تعديل موظف") : QStringLiteral("إضافة موظف");
  t.save = editing ? QStringLiteral("حفظ التعديلات") : QStringLiteral("حفظ");
  t.notices = {QStringLiteral("تم الحفظ"), QStringLiteral("⚠️ فشل الحفظ"), QStringLiteral("⚠️ حدث خطأ أثناء الحفظ"), true};
  t.sheetHeader = true;  // the title with a close button that saves nothing
  return t;
}
}  // namespace

// The base class is initialised first, so user.has_value() is read before the record is moved into
// m_user. From then on m_user alone tells editing from creating.
StaffUserForm::StaffUserForm(StaffUsersScreen* screen, std::optional<Json> user, QWidget* parent)
    : FormHost(Shown::Sheet, staffUsersFormTexts(user.has_value()), parent), m_screen(screen), m_user(std::move(user)) {
  m_name = new LabeledField(QStringLiteral("اسم الموظف"), LabeledField::Fill::Page);
  m_name->setValidator(&LabeledField::required);
  m_name->edit()->setObjectName(QStringLiteral("اسم الموظف"));
  m_email = new LabeledField(QStringLiteral("البريد الإلكتروني"), LabeledField::Fill::Page);
  m_email->setValidator(&LabeledField::required);
  m_email->edit()->setObjectName(QStringLiteral("البريد الإلكتروني"));
  m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  const QString passwordLabel = m_user ? QStringLiteral("كلمة المرور (اختياري)") : QStringLiteral("كلمة المرور");
  m_password = new LabeledField(passwordLabel, LabeledField::Fill::Page);
  m_password->setPassword();
  m_password->edit()->setObjectName(QStringLiteral("passwordField"));
  // Required only for a new member. When editing, a blank password is allowed and saveRequest()
  // leaves it out.
  if (!m_user) m_password->setValidator(&LabeledField::required);
  for (LabeledField* f : {m_name, m_email, m_password}) fields()->addWidget(f);

  m_branch = new QComboBox;
  m_branch->setObjectName(QStringLiteral("branchPicker"));
  m_branch->setMinimumHeight(42);
  m_branch->setStyleSheet(QStringLiteral("QComboBox#branchPicker { background: %1; border: 1px solid %2;"
                                         " border-radius: 12px; padding: 0 10px; }")
                              .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  // activated fires for the user's own choice and not for setCurrentIndex(), so rebuilding the
  // list can't overwrite m_branchId.
  connect(m_branch, &QComboBox::activated, this, [this](int index) {
    const QVariant v = m_branch->itemData(index);
    // The hint is no choice: picking it leaves the stored id as it was.
    if (v.toString() == QLatin1String("hint")) return;
    // The "none" entry was added without data, so its invalid QVariant clears the branch; the
    // entries after it carry their id.
    m_branchId = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
  });
  fields()->addWidget(m_branch);
  m_visible = new SwitchRow(QStringLiteral("مرئي"), QStringLiteral("إظهار/إخفاء الموظف في القوائم"));
  m_visible->toggle()->setObjectName(QStringLiteral("visibleSwitch"));
  fields()->addWidget(m_visible);

  if (m_user) {
    const StaffShown shown = staffShown(*m_user);
    m_name->setText(shown.name);
    m_email->setText(shown.email);
    m_branchId = shown.branchId;
    m_visible->setOn(shown.visible);
  } else {
    m_visible->setOn(true);
  }
  // Runs after m_branchId is filled from the record, because the rebuild uses it to pick the
  // selected entry and to decide whether a hint is needed.
  rebuildBranches();
  if (m_screen) connect(m_screen, &StaffUsersScreen::branchesChanged, this, &StaffUserForm::rebuildBranches);
  serverField(QStringLiteral("name"), m_name);
  // The list searches it by its name: a saved record is looked for there, not in the whole list.
  searchedBy(QStringLiteral("q"), QStringLiteral("name"));
  serverField(QStringLiteral("email"), m_email);
  serverField(QStringLiteral("password"), m_password);
  // The branch goes as `branch_id`; a row gives it back as its `branch` object, else `branch_id`,
  // and says "none" with either key null. A row with neither shows nothing of it.
  readsBack(QStringLiteral("branch_id"), [](const Json& row) -> std::optional<Json> {
    const Json& branch = json::at(row, "branch");
    if (branch.is_object()) return json::at(branch, "id");
    if (json::has(row, "branch_id")) return json::at(row, "branch_id");
    // A key that is present but null is an answer, "no branch", while a row with neither key gives
    // none at all. So {"branch": null} returns null, and a row with only a name returns nullopt.
    if (row.is_object() && (row.contains("branch") || row.contains("branch_id"))) return Json(nullptr);
    return std::nullopt;
  });
  if (m_user) showsRecord(*m_user);
}

void StaffUserForm::rebuildBranches() {
  // Clearing, filling and selecting would each send index signals; they are held back until the
  // function returns.
  const QSignalBlocker block(m_branch);
  m_branch->clear();
  const Json empty = Json::array();
  const Json& list = m_screen ? m_screen->branches() : empty;
  // Having no branch counts as known, since the "none" entry stands for it; otherwise the stored
  // id has to turn up in the loop.
  bool known = !m_branchId;
  QList<QPair<QString, qint64>> entries;
  for (const Json& b : list) {
    const std::optional<qint64> id = lenient::idOrNone(json::at(b, "id"));
    // The id must be a JSON number as well: an id sent as the text "7" gets no entry.
    if (!b.is_object() || !id || !json::at(b, "id").is_number()) continue;
    entries.append({json::text(json::at(b, "name")), *id});
    if (m_branchId && *id == *m_branchId) known = true;
  }
  if (!known) {
    // The user's branch is not (yet) among the entries: a hint, and the id is kept as it is.
    const bool loading = m_screen && m_screen->branchesLoading();
    m_branch->addItem(loading ? QStringLiteral("تحميل الفروع...") : QStringLiteral("اختر الفرع (اختياري)"),
                      QStringLiteral("hint"));
  }
  m_branch->addItem(QStringLiteral("بدون تحديد"));
  for (const auto& [name, id] : entries) m_branch->addItem(name, id);
  int current = 0;
  // With branch 7 stored and branches 3 and 7 loaded, the entries are none at 0, 3 at 1 and 7 at
  // 2, so index 2 is selected. If 7 is missing from the list, the hint takes index 0 and stays
  // selected.
  if (known && m_branchId) current = m_branch->findData(*m_branchId);
  else if (known) current = 0;
  // findData() gives -1 when nothing matches; the first entry is selected then.
  m_branch->setCurrentIndex(qMax(0, current));
}

bool StaffUserForm::validate() {
  bool ok = m_name->validate();
  // The field is checked before ok is read, so one failure doesn't stop the later fields from
  // being validated in the same pass.
  ok = m_email->validate() && ok;
  ok = m_password->validate() && ok;
  return ok;
}

ApiRequest StaffUserForm::writeOf(const Json& record) {
  // Read as the sheet fills its inputs (a null visibility is visible), written as the save writes
  // them; the record shows no password.
  const StaffShown shown = staffShown(record);
  // Built with the same staffBody() as the save: a record named " Sara " and an input of "Sara"
  // give the same name here.
  return kit::request("PUT", kStaffUsersPath, staffBody(shown.name, shown.email, shown.branchId, shown.visible));
}

std::optional<ApiRequest> StaffUserForm::saveRequest() {
  // Takes the branch from m_branchId, not from the picker, so a branch missing from the loaded
  // list is still sent unchanged.
  Json body = staffBody(m_name->text(), m_email->text(), m_branchId, m_visible->isOn());
  const QString password = m_password->text().trimmed();
  // A blank or spaces-only password adds no key to the body. Spaces around a typed password are
  // removed as well.
  if (!password.isEmpty()) body["password"] = password.toStdString();
  // An existing member goes out as a PUT made from its record, a new one as a POST to the list's
  // path.
  if (m_user) return kit::recordRequest("PUT", kStaffUsersPath, *m_user, body);
  return kit::request("POST", kStaffUsersPath, body);
}
