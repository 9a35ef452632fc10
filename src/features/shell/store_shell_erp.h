#pragma once
// The main window after sign-in: a dark sidebar with the navigation table, a content panel
// showing a primary tab or one sidebar entry, and a top bar. Lays itself out as desktop,
// tablet or mobile by window width.

#include "core/json.h"
#include "features/shell/shell_items.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QFrame;
class QTimer;
class QVBoxLayout;
class QHBoxLayout;
class ShellSidebar;
class ShellDrawer;
class ShellTopBar;
class ShellAppBar;
class ShellBottomNav;
class ShellContentHost;

class StoreShellERP final : public QWidget {
  Q_OBJECT
 public:
  enum class LayoutKind { Desktop, Tablet, Mobile };
  static constexpr int kDesktopMin = 1120;
  static constexpr int kTabletMin = 720;
  static constexpr int kPanelMaxWidth = 1320;
  static LayoutKind kindForWidth(int width);

  explicit StoreShellERP(int initialTab = 0, QWidget* parent = nullptr);
  ~StoreShellERP() override;

  // State, read by the shell's own pieces.
  LayoutKind layoutKind() const { return m_kind; }
  int windowWidth() const;
  int tabIndex() const { return m_tabIndex; }
  const ShellItem* openItem() const { return m_openItem ? &*m_openItem : nullptr; }
  QString pageTitle() const;
  QString contentKey() const;
  QWidget* contentWidget() const;
  bool sidebarCollapsed() const { return m_sidebarCollapsed; }
  bool isSectionOpen(const QString& key) const;
  const QList<ShellItem>& primaryItems() const { return m_primaryItems; }
  const QList<ShellSection>& sections() const { return m_sections; }
  const ShellItem& editProfileItem() const { return m_editProfile; }
  QString userNameText() const;  // with the header's fallbacks
  QString userRoleText() const;
  QString userInitial() const;
  QString avatarUrl() const { return m_avatarUrl.value_or(QString()); }
  QString branchLabel() const;
  // A branch switch whose answer never came and that no read has shown yet.
  bool branchSwitchUnknown() const;
  // While one is, the shell reads the profile this often (and on every screen change) until a
  // read settles it. Tests shorten it; 0 restores the default.
  static constexpr int kSwitchCheckMs = 15000;
  static void setSwitchCheckInterval(int ms);
  bool hasUnread() const { return m_hasUnread; }
  int unreadBadge() const { return m_unreadBadge; }
  const Json& branches() const { return m_branches; }
  bool drawerOpen() const;
  bool signingOut() const { return m_signingOut; }
  // The branch dialog is open or its switch is out: another press opens nothing.
  bool switchingBranch() const { return m_switchingBranch; }

  // Navigation.
  void selectPrimary(int index);
  void openSecondary(const ShellItem& item, int width);
  void backToTabs();
  void toggleSection(const QString& key);
  void setSidebarCollapsed(bool collapsed);
  void openDrawer();
  void closeDrawer();

  // Header actions.
  void openChat();
  QCoro::Task<> openSwitchBranchDialog();
  QCoro::Task<> confirmLogout();
  QCoro::Task<> switchBranch(std::optional<qint64> branchId);
  // The open sheets and the panel's screen pass their leave check.
  QCoro::Task<bool> mayLeavePanel();
  // The active branch of a profile answer (the switch's nests it in `active_branch`).
  void applyProfile(const Json& data, bool activeBranchNested);
  QCoro::Task<> logout();
  // One new customer message on the user's channel.
  void onUserMessage(const Json& message);

 Q_SIGNALS:
  void stateChanged();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void initPrefs();
  void persistSidebarCollapsed();
  void persistOpenSections();
  // Reads the profile; the header shows its working branch and, with `user` (the read when the
  // shell opens), the user's name, role and picture.
  QCoro::Task<> loadProfile(bool user = false);
  // Shows the working branch of a profile as read.
  void showBranchOf(const Json& data);
  // Follows whether a branch switch is unconfirmed: the header's mark and the reads until it settles.
  void markSwitch(bool marked);
  // A read of the profile while a switch is unconfirmed, unless one is out already.
  void checkSwitch();
  // An unconfirmed switch settled: by a read the header shows already (`shown`; `shownBy` is the
  // screen that showed it), or otherwise. When the profile shows the switch, the panel follows it.
  QCoro::Task<> switchSettled(bool shown, QPointer<QObject> shownBy);
  QCoro::Task<> loadBranches();
  void initRealtimeChat();
  void refresh();
  void applyLayout();
  void syncContent();
  // Runs `change`, which replaces the content with the screen of `nextKey`, once the screen shown
  // may go: an entry with unsaved work asks first and a save that is out is waited for.
  void leaveContentThen(const QString& nextKey, std::function<void()> change);

  int m_tabIndex = 0;
  std::optional<ShellItem> m_openItem;
  bool m_sidebarCollapsed = false;
  QList<QPair<QString, bool>> m_openSections;
  bool m_prefsLoaded = false;
  QList<ShellItem> m_primaryItems;
  QList<ShellSection> m_sections;
  ShellItem m_editProfile;

  QString m_userName = QStringLiteral("—");
  QString m_userRole = QStringLiteral("—");
  std::optional<QString> m_avatarUrl;
  std::optional<qint64> m_activeBranchId;
  std::optional<QString> m_activeBranchName;
  Json m_branches = Json::array();
  bool m_loadingBranches = false;
  bool m_signingOut = false;
  bool m_switchingBranch = false;
  bool m_switchOut = false;     // switchBranch() is sending or reading
  bool m_switchMarked = false;  // the header marks a switch whose outcome is unknown
  // The branch the unconfirmed switch asked for (none: the general mode), while the memory holds it.
  std::optional<std::optional<qint64>> m_unsureBranch;
  QTimer* m_switchCheck = nullptr;
  bool m_hasUnread = false;
  int m_unreadBadge = 0;

  LayoutKind m_kind = LayoutKind::Desktop;
  bool m_kindApplied = false;

  ShellSidebar* m_sidebar = nullptr;
  ShellDrawer* m_drawer = nullptr;
  ShellAppBar* m_appBar = nullptr;
  ShellTopBar* m_topBar = nullptr;
  QWidget* m_topBarGap = nullptr;
  QFrame* m_panel = nullptr;
  QWidget* m_panelArea = nullptr;
  QHBoxLayout* m_panelRow = nullptr;
  ShellContentHost* m_content = nullptr;
  std::function<void()> m_pendingLeave;
  ShellBottomNav* m_bottomNav = nullptr;
};
