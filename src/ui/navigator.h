#pragma once
// One Navigator per window: a page stack with fade transitions. A page pushed with push()
// resolves the opener's task with its result when it closes.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>
#include <functional>

class Navigator final : public QWidget {
  Q_OBJECT
 public:
  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  // The navigator that holds `w` (walks up the parents), or nullptr.
  static Navigator* of(const QWidget* w);

  // Pushes a page (taking ownership); the task resolves with the value the page pops with,
  // or an invalid QVariant when it is removed otherwise.
  QCoro::Task<QVariant> push(QWidget* page);
  // Pushes without waiting for a result.
  void pushPage(QWidget* page);
  // Closes the top page with a result. Does nothing when only one page is left.
  void pop(const QVariant& result = {});
  // Closes `page` (when it is the top page) with a result.
  void popPage(QWidget* page, const QVariant& result = {});
  // Replaces every page by `page` (sign-in to the shell, sign-out to the sign-in screen).
  void replaceAll(QWidget* page, bool fade = false);
  // Replaces the top page by the named route; false when no such route exists.
  bool replaceNamed(const QString& route, const QVariant& argument = {});
  bool pushNamed(const QString& route, const QVariant& argument = {});

  // A screen is "pushed" when it is itself a page of the stack; a screen shown inside the shell
  // panel is not, and never closes itself.
  static bool isPushed(const QWidget* screen);
  // Closes a pushed screen with a result; does nothing for an embedded one.
  static void closeScreen(QWidget* screen, const QVariant& result = {});
  // The user's way out of a pushed screen (its back arrow, Escape): closes it once the leave
  // check of ui/leave_guard lets it go. One at a time per page; does nothing for an embedded one.
  static void leaveScreen(QWidget* screen);
  // The result a pushed screen closes with when it closes without one (its back arrow): a screen
  // that changed a record says so here (true), so that its opener loads again when it comes back.
  // Does nothing for an embedded screen.
  static void setResult(QWidget* screen, const QVariant& result);
  // What setResult gave the pushed page holding `screen` (invalid when nothing was given).
  static QVariant resultOf(QWidget* screen);

  int depth() const;
  QWidget* top() const;
  bool contains(const QWidget* page) const;

  // The fade of the named routes (ease-out over the default duration).
  static constexpr int kFadeMs = 300;

 Q_SIGNALS:
  void topChanged(QWidget* page);

 protected:
  void resizeEvent(QResizeEvent*) override;
  // Escape on a pushed page does what its back button does (a page without one just closes).
  void keyPressEvent(QKeyEvent*) override;
  void showEvent(QShowEvent*) override;
  // Closing the window is a way out of every page: it passes the leave check first.
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  struct Entry;
  // Escape on a pushed page: leaves the sheet open over it, else the page (as its back button
  // does). False for any other key, and when there is no page to leave.
  bool escape(QKeyEvent* e);
  void show(QWidget* page, bool fade);
  void finish(QWidget* page, const QVariant& result);
  void forget();
  QList<Entry*> m_stack;
  QPointer<QWidget> m_window;          // the window whose close is checked
  bool m_windowAsking = false;
  bool m_windowMayClose = false;
};

// The named routes: "/login", "/shell", "/order-create", "/order-details".
// Areas register their builders; a name without a builder yields no route.
namespace Routes {
using Builder = std::function<QWidget*(const QVariant& argument)>;
void registerRoute(const QString& name, Builder builder);
QWidget* build(const QString& name, const QVariant& argument);
bool exists(const QString& name);
}  // namespace Routes

// Registers a route builder at static-initialisation time: one line in the area that owns the screen.
struct RouteRegistrar {
  RouteRegistrar(const QString& name, Routes::Builder builder) { Routes::registerRoute(name, std::move(builder)); }
};
