#pragma once
// Shared pieces of every screen: notices, the framed card, confirmations, spinner, error panel,
// the bottom sheet overlay and a network picture.

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QLabel>
#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <optional>

class QDialog;
class QVBoxLayout;
class QHBoxLayout;
class QAbstractButton;
class QToolButton;

// Notices: one queue per window, each notice shows 1700 ms in turn; a new one never replaces
// the one on screen. `context` is any widget of the window.
void showToast(QWidget* context, const QString& message, bool success = true);
constexpr int kToastMs = 1700;
// Lays out what waits to be laid out, then places the notice shown in `context`'s window again,
// clear of the buttons as they now stand (a save button back in place of its spinner).
void placeToastAgain(QWidget* context);

// Every notice raised in this run, in order (tests read it).
struct ToastRecord {
  QString message;
  bool success = true;
  bool plain = false;
};
const QList<ToastRecord>& toastHistory();
void clearToastHistory();

// The print screens' plain centred notice.
void showPlainToast(QWidget* context, const QString& message);

// White card with a 1 px border, radius 12 and padding 14 unless given.
QFrame* glassCard(QWidget* child, std::optional<QMargins> margin = std::nullopt,
                  std::optional<QMargins> padding = std::nullopt, double radius = 12);
// The same frame around a layout.
QFrame* glassCard(QLayout* layout, std::optional<QMargins> margin = std::nullopt,
                  std::optional<QMargins> padding = std::nullopt, double radius = 12);

// true on "تأكيد", false on "إلغاء", nullopt when dismissed.
// `confirmText`: the red button ("تأكيد" unless a screen names it otherwise, e.g. "حذف").
// `shown` gets the open dialog, for a caller whose question may go unanswered (closed, it answers
// nullopt).
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, QString title, QString message,
                                                   QString confirmText = QStringLiteral("تأكيد"),
                                                   QPointer<QDialog>* shown = nullptr);
// Title "تأكيد العملية"; dismissed counts as no.
QCoro::Task<bool> showConfirm(QWidget* context, QString message);

// A label for server or user text: never interprets markup.
QLabel* plainLabel(const QString& text = {}, QWidget* parent = nullptr);

// A circular busy indicator in the primary colour.
class Spinner final : public QWidget {
  Q_OBJECT
 public:
  explicit Spinner(QWidget* parent = nullptr, int size = 30, double stroke = 2.8,
                   QColor color = QColor(0x71, 0x4B, 0x67));
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void timerEvent(QTimerEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  int m_size;
  double m_stroke;
  QColor m_color;
  int m_angle = 0;
  int m_timer = 0;
};

// A message with the retry button "إعادة المحاولة".
class ErrorPanel final : public QWidget {
  Q_OBJECT
 public:
  explicit ErrorPanel(const QString& message, QWidget* parent = nullptr);
  void setMessage(const QString& message);
 Q_SIGNALS:
  void retry();

 private:
  QLabel* m_label;
};

// A scroll area that asks for its content's whole height (a plain one caps its hint at a few
// lines): as tall as its content up to what its place allows, and scrolling only beyond it.
class GrowingScrollArea final : public QScrollArea {
  Q_OBJECT
 public:
  explicit GrowingScrollArea(QWidget* content = nullptr, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // Wrapped lines are as tall as the width they get: the height asked is the one at that width.
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  // Content that grows or shrinks changes this hint: the layouts around hear of it.
  bool event(QEvent* e) override;
};

// A panel that slides up from the bottom of the window over a dimmed page. Closing by the
// backdrop or Escape resolves with nullopt.
class BottomSheet final : public QWidget {
  Q_OBJECT
 public:
  // Set to true on a content that scrolls its own body and keeps its actions below it: the sheet
  // gives it its room as it is, so those actions stay in view, instead of scrolling it whole.
  static constexpr const char* kScrollsItself = "sheetScrollsItself";
  // Set to true on a widget of the window that stays live beside open sheets (the shell's
  // sidebar): the backdrop neither covers nor dims it, a press there reaches it, and the panel
  // stands over the rest of the window. What it opens passes the sheets' leave check first.
  static constexpr const char* kStaysLive = "staysLiveBesideSheets";
  BottomSheet(QWidget* context, QWidget* content, const QString& title = {});
  // Shows the sheet and resolves with the value given to close(), or an invalid QVariant when dismissed.
  QCoro::Task<QVariant> exec();
  void close(const QVariant& result);
  // False: the backdrop and Escape leave the sheet open (a save under way must report back).
  void setDismissible(bool on) { m_dismissible = on; }
  // The backdrop and Escape: closes without a result once the leave check lets the sheet go.
  void dismiss();
  static BottomSheet* of(QWidget* content);
  // The sheets open over `window`, the latest first.
  static QList<BottomSheet*> openOver(const QWidget* window);
  // A screen change under open sheets: each sheet passes its leave check (waiting for a save,
  // asking about typed work) and closes, so no sheet stays open over another screen. False when
  // the user chose to stay in one.
  static QCoro::Task<bool> leaveAll(QWidget* window);

 Q_SIGNALS:
  void finished(const QVariant& result);

 protected:
  // Tab and Shift+Tab go round the sheet's own controls, never to the screen behind it.
  bool focusNextPrevChild(bool next) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // Across the window's bottom, as tall as the content asks up to 85% of the window; again
  // whenever the content grows or shrinks (a note shown, a line under a field).
  void place();
  QWidget* m_panel;
  bool m_placing = false;
  // The widgets of the window that stay live beside the sheet, found once at the first placing.
  std::optional<QList<QPointer<QWidget>>> m_live;
  QVariant m_result;
  bool m_done = false;
  bool m_dismissible = true;
};

// A picture loaded from a URL without sign-in headers; shows `fallback` while loading and on failure.
class NetworkImage final : public QLabel {
  Q_OBJECT
 public:
  explicit NetworkImage(QWidget* parent = nullptr);
  void setFallback(const QPixmap& pixmap);
  void setFallbackWidget(QWidget* w);
  void setUrl(const QString& url);
  void setRounded(double radius) { m_radius = radius; }
  void setCircle(bool c) { m_circle = c; }
  bool loaded() const { return !m_image.isNull(); }

 Q_SIGNALS:
  void loadFinished(bool ok);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QCoro::Task<> fetch(QUrl url, int generation);
  QImage m_image;
  QPixmap m_fallback;
  double m_radius = 0;
  bool m_circle = false;
  int m_generation = 0;
};

// The bar at the top of a page: back (only while the page is pushed, closing it with no result),
// title, icon actions at the end side. White with dark text unless given other colours.
class AppBar final : public QFrame {
  Q_OBJECT
 public:
  AppBar(QWidget* page, const QString& title, QWidget* parent = nullptr);
  AppBar(QWidget* page, const QString& title, const QColor& background, const QColor& foreground);
  void setTitle(const QString& title);
  // Actions sit at the end side, before the refresh action, which stays at the far end.
  void addAction(QWidget* action);
  // An icon action in the bar's text colour; the tooltip is also its accessible name.
  QToolButton* addAction(const QString& icon, const QString& tooltip);
  // Refresh action "تحديث" (also F5 on the page).
  QAbstractButton* addRefreshAction();
  QAbstractButton* backButton() const { return m_back; }

 Q_SIGNALS:
  void refreshRequested();

 protected:
  void showEvent(QShowEvent*) override;

 private:
  QWidget* m_page;
  QColor m_foreground;
  QLabel* m_title;
  QAbstractButton* m_back;
  QAbstractButton* m_refresh = nullptr;
  QHBoxLayout* m_actions;
};
