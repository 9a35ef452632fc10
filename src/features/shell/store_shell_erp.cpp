#include "features/shell/store_shell_erp.h"

#include "core/api_client.h"
#include "ui/kit/record_actions.h"
#include "ui/navigator.h"
#include "core/collections.h"
#include "core/preferences.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/auth/login_screen.h"
#include "features/shell/shell_dialogs.h"
#include "features/shell/shell_events.h"
#include "features/shell/shell_realtime.h"
#include "features/shell/shell_registry.h"
#include "features/shell/shell_sidebar.h"
#include "features/shell/shell_widgets.h"
#include "ui/entry/entry_session.h"
#include "ui/leave_guard.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcShell, "kestrova.shell")

static RouteRegistrar shellRoute(QStringLiteral("/shell"), [](const QVariant&) { return new StoreShellERP(0); });

namespace {

const QString kCollapsedKey = QStringLiteral("erp.shell.sidebarCollapsed");
const QString kOpenSectionsKey = QStringLiteral("erp.shell.openSections");
const QString kBranchIdKey = QStringLiteral("active_branch_id");
const QString kBranchNameKey = QStringLiteral("active_branch_name");

// A switch whose answer never came usually lands within seconds, at worst within the server's own
// limit on a request. A small read every 15 s clears the header's mark soon after, well before a
// user acts on it, at a cost of one small GET while a switch is unconfirmed; a screen change reads
// at once anyway.
int switchCheckMs = StoreShellERP::kSwitchCheckMs;

// The branch an unconfirmed switch asked for, as the memory holds its write (none: the general
// mode); nullopt when it holds none.
std::optional<std::optional<qint64>> heldSwitchBranch() {
  const std::optional<ApiRequest> held = kit::heldWrite(branchSwitchKey());
  if (!held || !held->json) return std::nullopt;
  return lenient::integerFromText(json::at(*held->json, "branch_id"));
}

std::optional<QString> trimmedOrNone(const Json& value) {
  const QString t = json::text(value).trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Keeps the active branch for the next start: none clears it, and a name stored earlier stays
// when the answer carries none.
void rememberActiveBranch(std::optional<qint64> id, const std::optional<QString>& name) {
  auto& prefs = Preferences::instance();
  if (!id) {
    prefs.remove(kBranchIdKey);
    prefs.remove(kBranchNameKey);
  } else {
    prefs.setInteger(kBranchIdKey, int(*id));
    if (name) prefs.setText(kBranchNameKey, *name);
  }
}

}  // namespace

StoreShellERP::LayoutKind StoreShellERP::kindForWidth(int width) {
  if (width >= kDesktopMin) return LayoutKind::Desktop;
  if (width >= kTabletMin) return LayoutKind::Tablet;
  return LayoutKind::Mobile;
}

StoreShellERP::StoreShellERP(int initialTab, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StoreShellERP"));
  setLayoutDirection(Qt::RightToLeft);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Palette::page);
  setPalette(pal);

  m_tabIndex = qBound(0, initialTab, ShellTable::kTabCount - 1);
  m_primaryItems = ShellTable::primaryItems();
  m_sections = ShellTable::sections();
  m_editProfile = ShellTable::editProfileItem();
  for (const ShellSection& s : m_sections) m_openSections.append({s.key, s.initiallyOpen});

  // Row: sidebar at the start edge, then the content column.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_sidebar = new ShellSidebar(this, ShellSidebar::Form::Fixed);
  // A pick in the sidebar under an open sheet goes through: the sheet's leave check, then the pick.
  m_sidebar->setProperty(BottomSheet::kStaysLive, true);
  row->addWidget(m_sidebar);

  auto* column = new QWidget;
  auto* colLayout = new QVBoxLayout(column);
  colLayout->setContentsMargins(0, 0, 0, 0);
  colLayout->setSpacing(0);
  m_appBar = new ShellAppBar(this);
  colLayout->addWidget(m_appBar);

  m_panelArea = new QWidget;
  m_panelRow = new QHBoxLayout(m_panelArea);
  m_panelRow->setContentsMargins(12, 10, 12, 12);
  m_panel = new QFrame;
  m_panel->setObjectName(QStringLiteral("shellPanel"));
  m_panel->setStyleSheet(QStringLiteral("#shellPanel{background:white;border:1px solid %1;border-radius:14px;}")
                             .arg(Palette::css(Palette::border)));
  m_panel->setMaximumWidth(kPanelMaxWidth);
  auto* panelCol = new QVBoxLayout(m_panel);
  panelCol->setContentsMargins(1, 1, 1, 1);
  panelCol->setSpacing(0);
  m_topBar = new ShellTopBar(this);
  panelCol->addWidget(m_topBar);
  m_topBarGap = new QWidget;
  m_topBarGap->setFixedHeight(10);
  panelCol->addWidget(m_topBarGap);
  m_content = new ShellContentHost;
  panelCol->addWidget(m_content, 1);
  m_panelRow->addWidget(m_panel);
  colLayout->addWidget(m_panelArea, 1);

  auto* bottomWrap = new QWidget;
  bottomWrap->setObjectName(QStringLiteral("bottomWrap"));
  auto* bottomLayout = new QVBoxLayout(bottomWrap);
  bottomLayout->setContentsMargins(12, 0, 12, 12);
  m_bottomNav = new ShellBottomNav(this);
  bottomLayout->addWidget(m_bottomNav);
  colLayout->addWidget(bottomWrap);
  m_bottomNav->setProperty("wrap", QVariant::fromValue<QObject*>(bottomWrap));
  row->addWidget(column, 1);

  m_drawer = new ShellDrawer(this);

  m_kind = kindForWidth(windowWidth());
  initPrefs();
  loadProfile(true);
  // A switch made on the branches screen: the profile names the branch the server now works in.
  connect(&ShellEvents::instance(), &ShellEvents::workingBranchChanged, this, [this] { loadProfile(); });
  // The same when a read, not the shell's, decides a write to a branch or the profile whose answer
  // never came (the working branch deleted, renamed or switched): the header names what the
  // server now holds.
  kit::followDecisions(
      this,
      [](const kit::Decision& d) {
        return !ShellEvents::instance().telling() && (d.in(collections::branches()) || d.at(kProfilePath));
      },
      [this] { loadProfile(); });
  connect(&ShellEvents::instance(), &ShellEvents::profileRead, this, &StoreShellERP::showBranchOf);
  // A branch switch whose answer never came is marked on the header until a read of the profile
  // settles it, and the shell reads the profile meanwhile; when a read shows it landed, the panel
  // is built again for the new branch.
  m_switchCheck = new QTimer(this);
  connect(m_switchCheck, &QTimer::timeout, this, &StoreShellERP::checkSwitch);
  markSwitch(branchSwitchUnknown());
  connect(&kit::OutcomeEvents::instance(), &kit::OutcomeEvents::changed, this, [this] {
    const bool marked = branchSwitchUnknown();
    if (marked == m_switchMarked) {
      if (marked) m_unsureBranch = heldSwitchBranch();  // a later unconfirmed switch
      return;
    }
    markSwitch(marked);
    const ShellEvents& events = ShellEvents::instance();
    if (!marked && !m_switchOut && !m_signingOut) switchSettled(events.telling(), events.toldShownBy());
    refresh();
  });
  initRealtimeChat();
  refresh();
}

StoreShellERP::~StoreShellERP() = default;

int StoreShellERP::windowWidth() const {
  const QWidget* w = window();
  return w ? w->width() : width();
}

QString StoreShellERP::pageTitle() const { return m_openItem ? m_openItem->title : ShellTable::tabTitle(m_tabIndex); }

QString StoreShellERP::contentKey() const { return m_content->key(); }
QWidget* StoreShellERP::contentWidget() const { return m_content->screen(); }

bool StoreShellERP::isSectionOpen(const QString& key) const {
  for (const auto& [k, open] : m_openSections)
    if (k == key) return open;
  return false;
}

QString StoreShellERP::userNameText() const {
  const QString n = m_userName.trimmed();
  return n.isEmpty() || n == QStringLiteral("—") ? QStringLiteral("اسم المستخدم") : m_userName;
}

QString StoreShellERP::userRoleText() const {
  const QString r = m_userRole.trimmed();
  return r.isEmpty() || r == QStringLiteral("—") ? QStringLiteral("—") : m_userRole;
}

QString StoreShellERP::userInitial() const {
  return m_userName.isEmpty() ? QStringLiteral("؟") : m_userName.left(m_userName.at(0).isHighSurrogate() ? 2 : 1);
}

bool StoreShellERP::branchSwitchUnknown() const { return kit::unknownAt(branchSwitchKey()); }

void StoreShellERP::setSwitchCheckInterval(int ms) { switchCheckMs = ms > 0 ? ms : kSwitchCheckMs; }

void StoreShellERP::markSwitch(bool marked) {
  m_switchMarked = marked;
  if (!marked) {
    m_switchCheck->stop();
    return;
  }
  m_unsureBranch = heldSwitchBranch();
  if (!m_switchCheck->isActive()) m_switchCheck->start(switchCheckMs);
}

void StoreShellERP::checkSwitch() {
  if (!m_switchMarked || m_signingOut) return;
  // The next check comes a full interval after this one.
  m_switchCheck->start(switchCheckMs);
  // A read that is out tells the header and the memory what it finds.
  if (!profileReadOut()) loadProfile();
}

QCoro::Task<> StoreShellERP::switchSettled(bool shown, QPointer<QObject> shownBy) {
  QPointer<StoreShellERP> self(this);
  // Settled by the memory's own read, or by a later switch's answer: the header reads the profile.
  if (!shown) {
    auto reading = loadProfile();
    co_await reading;
    if (!self) co_return;
  }
  // Settled without the switch (a later one was answered): the header shows what the server holds.
  if (m_unsureBranch && *m_unsureBranch != m_activeBranchId) co_return;
  showToast(window(), m_activeBranchId ? QStringLiteral("✅ تم تبديل الفرع بنجاح") : QStringLiteral("✅ تم الرجوع للوضع العام"), true);
  // What the panel shows was read for the branch left behind, unless the read that showed the
  // switch is all it shows; work the user holds there stays.
  QWidget* screen = m_content->screen();
  if (screen && shownBy == screen) co_return;
  if (heldUnder(screen) == Held::Nothing) m_content->reload();
}

QString StoreShellERP::branchLabel() const {
  if (!m_activeBranchId) return QStringLiteral("عام");
  if (m_activeBranchName && !m_activeBranchName->isEmpty()) return *m_activeBranchName;
  return QStringLiteral("#%1").arg(*m_activeBranchId);
}

bool StoreShellERP::drawerOpen() const { return m_drawer->isOpen(); }

// ---- navigation ----

void StoreShellERP::selectPrimary(int index) {
  if (index < 0 || index >= ShellTable::kTabCount) return;
  leaveContentThen(QStringLiteral("tab_%1").arg(index), [this, index] {
    m_openItem.reset();
    m_tabIndex = index;
    refresh();
  });
}

void StoreShellERP::openSecondary(const ShellItem& item, int width) {
  if (!item.builder) return;
  if (width >= kTabletMin) {
    leaveContentThen(item.key, [this, item] {
      m_openItem = item;
      refresh();
    });
    return;
  }
  if (Navigator* nav = Navigator::of(this)) {
    if (QWidget* screen = item.builder()) {
      nav->pushPage(screen);
      checkSwitch();
    }
  }
}

void StoreShellERP::backToTabs() {
  if (!m_openItem) return;
  leaveContentThen(QStringLiteral("tab_%1").arg(m_tabIndex), [this] {
    m_openItem.reset();
    refresh();
  });
}

void StoreShellERP::leaveContentThen(const QString& nextKey, std::function<void()> change) {
  QWidget* screen = m_content->screen();
  // A sheet left open would stay over the next screen: it is part of what is left.
  const bool sheetsOpen = !BottomSheet::openOver(window()).isEmpty();
  if (nextKey == m_content->key() || (!m_pendingLeave && !sheetsOpen && heldUnder(screen) == Held::Nothing)) {
    change();
    return;
  }
  // The screen holds work or a save: the leave check goes first. The latest choice made meanwhile wins.
  const bool asking = bool(m_pendingLeave);
  m_pendingLeave = std::move(change);
  if (asking) return;
  [](QPointer<StoreShellERP> self, QPointer<QWidget> screen) -> QCoro::Task<> {
    auto sheets = BottomSheet::leaveAll(self->window());
    const bool sheetsLeft = co_await sheets;
    if (!self) co_return;
    auto asking = mayLeave(screen);
    const bool leave = sheetsLeft && co_await asking;
    if (!self) co_return;
    std::function<void()> change = std::exchange(self->m_pendingLeave, nullptr);
    if (leave && change && self->m_content->screen() == screen) change();
  }(this, screen);
}

void StoreShellERP::toggleSection(const QString& key) {
  for (auto& entry : m_openSections)
    if (entry.first == key) entry.second = !entry.second;
  persistOpenSections();
  refresh();
}

void StoreShellERP::setSidebarCollapsed(bool collapsed) {
  m_sidebarCollapsed = collapsed;
  persistSidebarCollapsed();
  refresh();
}

void StoreShellERP::openDrawer() {
  if (m_kind != LayoutKind::Mobile) return;
  m_drawer->sidebar()->sync();
  m_drawer->open();
}

void StoreShellERP::closeDrawer() { m_drawer->close(); }

void StoreShellERP::keyPressEvent(QKeyEvent* e) {
  if (m_kind == LayoutKind::Mobile) {
    QWidget::keyPressEvent(e);
    return;
  }
  const auto mods = e->modifiers() & ~Qt::KeypadModifier;
  if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
    backToTabs();
    e->accept();
    return;
  }
  if (mods == Qt::ControlModifier && e->key() >= Qt::Key_1 && e->key() <= Qt::Key_5) {
    selectPrimary(e->key() - Qt::Key_1);
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void StoreShellERP::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  applyLayout();
  setFocus(Qt::OtherFocusReason);
}

void StoreShellERP::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  applyLayout();
}

// ---- preferences ----

void StoreShellERP::initPrefs() {
  auto& prefs = Preferences::instance();
  m_prefsLoaded = true;
  m_sidebarCollapsed = prefs.flag(kCollapsedKey, false);
  const QStringList open = prefs.textList(kOpenSectionsKey);
  for (int i = 0; i < m_openSections.size(); ++i)
    m_openSections[i].second = open.contains(m_openSections[i].first) || m_sections[i].initiallyOpen;
  if (prefs.contains(kBranchIdKey)) {
    m_activeBranchId = prefs.integer(kBranchIdKey);
    const QString name = prefs.text(kBranchNameKey).trimmed();
    m_activeBranchName = name.isEmpty() ? std::nullopt : std::optional<QString>(prefs.text(kBranchNameKey));
  }
}

void StoreShellERP::persistSidebarCollapsed() {
  if (!m_prefsLoaded) return;
  Preferences::instance().setFlag(kCollapsedKey, m_sidebarCollapsed);
}

void StoreShellERP::persistOpenSections() {
  if (!m_prefsLoaded) return;
  QStringList open;
  for (const auto& [key, isOpen] : m_openSections)
    if (isOpen) open.append(key);
  Preferences::instance().setTextList(kOpenSectionsKey, open);
}

// ---- server state ----

QCoro::Task<> StoreShellERP::loadProfile(bool user) {
  QPointer<StoreShellERP> self(this);
  // The header shows the branch of every read of the profile as it comes (profileRead).
  auto reading = readProfile();
  const std::optional<Json> data = co_await reading;
  if (!data) {
    qCInfo(lcShell) << "profile not loaded, or refused, or not an object";
    co_return;
  }
  // The user is the one read when the shell opened: an edit of the profile shows once the shell
  // opens again.
  if (!self || !user) co_return;
  if (data->contains("name")) m_userName = json::text(json::at(*data, "name"));
  if (data->contains("role")) m_userRole = json::text(json::at(*data, "role"));
  m_avatarUrl = trimmedOrNone(json::at(*data, "image"));
  refresh();
}

void StoreShellERP::showBranchOf(const Json& data) {
  applyProfile(data, false);
  refresh();
}

QCoro::Task<> StoreShellERP::loadBranches() {
  QPointer<StoreShellERP> self(this);
  m_loadingBranches = true;
  auto client = ApiClient::getClient();
  const ApiResult result = co_await client->get(collections::branches());
  if (!self) co_return;
  if (result.ok()) {
    const Json& data = json::at(result.body(), "data");
    if (data.is_null()) {
      m_branches = Json::array();
    } else if (data.is_array()) {
      Json list = Json::array();
      for (const Json& b : data)
        if (b.is_object()) list.push_back(b);
      m_branches = std::move(list);
    }
  }
  m_loadingBranches = false;
}

QCoro::Task<> StoreShellERP::openSwitchBranchDialog() {
  // A double press opens one dialog; a switch that is out takes no second one.
  if (m_switchingBranch) co_return;
  m_switchingBranch = true;
  QPointer<StoreShellERP> self(this);
  co_await loadBranches();
  if (!self) co_return;
  // The user went elsewhere while the list was read: nothing opens over another screen.
  Navigator* nav = Navigator::of(this);
  if (!isVisible() || (nav && nav->top() != this)) {
    m_switchingBranch = false;
    co_return;
  }
  const auto choice = co_await runBranchSwitchDialog(this, m_branches, m_loadingBranches, m_activeBranchId,
                                                     m_activeBranchName.value_or(QString()));
  if (!self) co_return;
  if (choice) co_await switchBranch(*choice);
  if (self) m_switchingBranch = false;
}

QCoro::Task<bool> StoreShellERP::mayLeavePanel() {
  QPointer<StoreShellERP> self(this);
  auto sheets = BottomSheet::leaveAll(window());
  if (!co_await sheets || !self) co_return false;
  auto leaving = mayLeave(m_content->screen());
  const bool leave = co_await leaving;
  co_return self && leave;
}

void StoreShellERP::applyProfile(const Json& data, bool activeBranchNested) {
  // An integer or integer text ("3"); anything else is the general mode.
  const std::optional<qint64> id = lenient::integerFromText(json::at(data, "active_branch_id"));
  std::optional<QString> name;
  if (activeBranchNested) {
    const Json& branch = json::at(data, "active_branch");
    name = branch.is_object() ? trimmedOrNone(json::at(branch, "name")) : std::optional<QString>();
  } else {
    name = trimmedOrNone(json::at(data, "active_branch_name"));
  }
  rememberActiveBranch(id, name);
  m_activeBranchId = id;
  m_activeBranchName = name;
}

QCoro::Task<> StoreShellERP::switchBranch(std::optional<qint64> branchId) {
  QPointer<StoreShellERP> self(this);
  // The panel is built afresh for the new branch: what it holds is settled before the switch goes.
  auto leaving = mayLeavePanel();
  if (!co_await leaving || !self) co_return;
  // The leave check waited as long as a way out does and the user chose to go on without a save's
  // answer: the panel is not held for it again once the switch is through.
  const bool letGo = heldUnder(m_content->screen()) == Held::Saving;
  Json body = Json::object();
  body["branch_id"] = branchId ? Json(*branchId) : Json(nullptr);
  // While the switch is out the panel takes no input.
  QPointer<ShellBusyOverlay> busy = new ShellBusyOverlay(QStringLiteral("جارٍ تبديل الفرع…"), this);
  // After an answer that never came: the profile says which branch the server holds. The switch is
  // one setting of the profile, whoever reads it next.
  kit::Reread profile = branchSwitchTarget(branchId);
  profile.shownBy([self]() -> QCoro::Task<kit::Seen> {
    if (!self) co_return kit::Seen::Unread;
    auto reading = self->loadProfile();
    co_await reading;
    co_return kit::Seen::NotYet;
  });
  m_switchOut = true;
  auto sending = kit::send(this, kit::request("POST", collections::profile() + QStringLiteral("/switch"), body), std::move(profile));
  const kit::Sent sent = co_await sending;
  if (!self) co_return;
  m_switchOut = false;
  markSwitch(branchSwitchUnknown());
  std::optional<Json> data;
  if (sent.result.ok()) data = profilePayload(sent.result.body());
  // The server works in that branch already (the read just before it went showed it, and the
  // header shows it): nothing went, and the panel reloads as after a switch.
  const bool already = sent.skipped && sent.why == kit::NotSent::Held;
  const bool switched = data || sent.landed || already;
  if (!switched) {
    if (busy) delete busy;
    if (sent.skipped) co_return;
    if (sent.unknown) {
      // The server may switch later: the header shows the branch it holds now, and the user knows.
      showToast(window(), QStringLiteral("لم يصل رد الخادم على تبديل الفرع؛ يظهر الفرع المسجل على الخادم الآن"), false);
      co_return;
    }
    qCInfo(lcShell) << "branch switch failed";
    showToast(window(), kit::failedWriteText(sent.result, QStringLiteral("❌ فشل تبديل الفرع")), false);
    co_return;
  }
  if (data) applyProfile(*data, true);
  refresh();
  // A save that went out before the switch is answered before its screen is built again, as long
  // as a way out would wait for it; then the user is asked.
  if (!letGo) {
    auto settling = waitForSaves(m_content->screen());
    co_await settling;
    if (!self) co_return;
  }
  if (busy) delete busy;
  // What the panel shows was read for the branch left behind.
  m_content->reload();
  if (already)
    showToast(window(), m_activeBranchId ? QStringLiteral("✅ يعمل الخادم على هذا الفرع بالفعل، فلم يُرسل شيء")
                                         : QStringLiteral("✅ يعمل الخادم في الوضع العام بالفعل، فلم يُرسل شيء"),
              true);
  else
    showToast(window(), m_activeBranchId ? QStringLiteral("✅ تم تبديل الفرع بنجاح") : QStringLiteral("✅ تم الرجوع للوضع العام"),
              true);
}

void StoreShellERP::initRealtimeChat() {
  auto& prefs = Preferences::instance();
  if (!prefs.contains(QStringLiteral("user_id"))) return;
  const qint64 userId = prefs.integer(QStringLiteral("user_id"));
  QPointer<StoreShellERP> self(this);
  ShellRealtime::subscribeToUserMessages(this, [self](const Json& message) {
    if (self) self->onUserMessage(message);
  }, userId);
}

void StoreShellERP::onUserMessage(const Json&) {
  m_hasUnread = true;
  m_unreadBadge = qBound(0, m_unreadBadge + 1, 999);
  refresh();
  showToast(window(), QStringLiteral("💬 رسالة جديدة من زبون"), true);
}

void StoreShellERP::openChat() {
  m_hasUnread = false;
  m_unreadBadge = 0;
  refresh();
  // The chat list belongs to the messaging area; without it there is nothing to open.
  if (QWidget* chat = ShellRegistry::build(QStringLiteral("chat_list"))) {
    if (Navigator* nav = Navigator::of(this)) {
      nav->pushPage(chat);
      checkSwitch();
    } else {
      delete chat;
    }
  }
}

QCoro::Task<> StoreShellERP::confirmLogout() {
  if (m_signingOut) co_return;
  QPointer<StoreShellERP> self(this);
  auto leaving = mayLeavePanel();
  const bool leave = co_await leaving;
  if (!self || !leave) co_return;
  const bool yes = co_await runLogoutConfirm(this);
  if (!self || !yes) co_return;
  co_await logout();
}

QCoro::Task<> StoreShellERP::logout() {
  // One sign-out at a time: a second confirmation while the first waits on the server is dropped.
  if (m_signingOut) co_return;
  m_signingOut = true;
  QPointer<StoreShellERP> self(this);
  new ShellBusyOverlay(QStringLiteral("جارٍ تسجيل الخروج…"), this);
  // Signing out always completes locally, whatever the server answers.
  auto sending = kit::send(this, kit::request("POST", QStringLiteral("/v1/sign-out")), kit::Reread::nothingShown(kit::Change::Action));
  const kit::Sent sent = co_await sending;
  if (!sent.result.ok()) qCInfo(lcShell) << "sign-out request failed; signing out locally";
  // What this store's writes left unknown is kept, and nothing is read for them until a sign-in: a
  // sign-in of the same store goes on waiting on them (another store's forgets them).
  kit::signedOut();
  co_await ShellRealtime::dispose();
  Preferences::instance().clear();
  if (!self) co_return;
  if (Navigator* nav = Navigator::of(this)) nav->replaceAll(new LoginScreen);
}

// ---- layout ----

void StoreShellERP::applyLayout() {
  const LayoutKind kind = kindForWidth(windowWidth());
  const bool changed = kind != m_kind || !m_kindApplied;
  m_kind = kind;
  m_kindApplied = true;
  // Centre the panel once the window is wider than its maximum.
  const int free = m_panelArea->width() - kPanelMaxWidth - 24;
  const int side = 12 + qMax(0, free / 2);
  m_panelRow->setContentsMargins(side, 10, side, m_kind == LayoutKind::Mobile ? 10 : 12);
  if (changed) refresh();
}

void StoreShellERP::refresh() {
  const bool mobile = m_kind == LayoutKind::Mobile;
  m_sidebar->setVisible(!mobile);
  if (m_kind == LayoutKind::Desktop)
    m_sidebar->setFixedWidth(m_sidebarCollapsed ? 86 : 300);
  else
    m_sidebar->setFixedWidth(290);
  m_topBar->setVisible(!mobile);
  m_topBarGap->setVisible(!mobile);
  m_appBar->setVisible(mobile);
  if (auto* wrap = qobject_cast<QWidget*>(m_bottomNav->property("wrap").value<QObject*>())) wrap->setVisible(mobile);
  if (!mobile && m_drawer->isOpen()) m_drawer->close();

  m_sidebar->sync();
  if (m_drawer->isOpen()) m_drawer->sidebar()->sync();
  m_topBar->sync();
  m_appBar->sync();
  m_bottomNav->sync();
  syncContent();
  Q_EMIT stateChanged();
}

void StoreShellERP::syncContent() {
  const QPointer<QWidget> before = m_content->screen();
  if (m_openItem && m_openItem->builder) {
    m_content->show(m_openItem->key, m_openItem->builder, false);
  } else {
    const int tab = m_tabIndex;
    const QString registryKey = ShellTable::tabKey(tab);
    const ShellItem& primary = m_primaryItems[tab];
    m_content->show(QStringLiteral("tab_%1").arg(tab), [registryKey, primary]() -> QWidget* {
      if (QWidget* screen = ShellRegistry::build(registryKey)) return screen;
      return makeTabPlaceholder(primary.title, primary.icon);
    }, true);
  }
  // Another screen: a good moment to see whether an unconfirmed switch landed. A screen that reads
  // the profile as it opens has its read out by now, and that one tells.
  if (m_content->screen() != before) checkSwitch();
}
