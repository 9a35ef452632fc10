#pragma once
// What the sale, order and statement print screens share: the app bar, a spinner while loading,
// a scrolling column whose preview follows the column's width (never wider, so no sideways
// scroll), the floating print button with its busy state, the printer state, and the print flow
// with its notices. Every await of a screen goes through the frame: once the screen is gone the
// frame throws PrintScreenGone instead of handing back a result, and runStartUp swallows it, so a
// closed screen is never touched.

#include "core/api_client.h"
#include "ui/print_picture.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppBar;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// Thrown by PrintScreenFrame's awaits when the screen closed while they waited.
struct PrintScreenGone {};

// How a print job's write ended: written, failed, or still going to the printer when the write's
// time limit passed (the printer may still be printing it).
enum class PrintWriteEnd { Written, Failed, MayStillPrint };

// The printer side of a print screen. The services layer gives the real one (printer link and
// raster conversion); the ui layer knows no Bluetooth.
struct PrintScreenPrinter {
  // The runtime permissions a print screen asks for as it starts; the answers are not read.
  std::function<QCoro::Task<>()> askPermissions;
  std::function<QCoro::Task<bool>(QString address)> connect;
  // Before a job: whether it may go, asking on `screen` while an earlier job (from this screen or
  // any other path) may still be printing.
  std::function<QCoro::Task<bool>(QWidget* screen)> mayStart;
  // Converts the drawn picture to the printer's job at `widthDots` and writes it. May throw.
  std::function<QCoro::Task<PrintWriteEnd>(PrintPicture picture, int widthDots)> write;
  // The text a thrown failure shows after its notice's prefix.
  std::function<QString(const std::exception&)> errorText;
};

struct PrintScreenTexts {
  QString title;
  // Under the start-up's spinner while a long document is drawn, with how far it has come.
  QString drawing = QStringLiteral("جارٍ تجهيز المستند...");
  QString noPreview;  // printing before the preview exists
  QString noPrinter;  // printing without a saved printer
  bool emptyAddressIsNone = false;
  // While printing the button reads "جارٍ الطباعة..." and ignores presses (else it is disabled).
  bool busyLabel = false;
  // In place of the preview when the start-up ended without a document (a failed or refused load).
  QString loadFailed = QStringLiteral("تعذر تجهيز المستند");
};

// A chip: an icon and a text on a rounded fill; the text elides to the room it gets.
class PrintChip final : public QFrame {
  Q_OBJECT
 public:
  explicit PrintChip(const QString& objectName, QWidget* parent = nullptr);
  void set(const QString& icon, const QString& text, const QColor& fill, const QColor& border, const QColor& foreground,
           int radius);
  QString text() const;
  QSize minimumSizeHint() const override;

 private:
  QLabel* m_icon;
  QLabel* m_text;
};

// The document preview: its own size, scaled down in proportion to the width it gets; while
// there is none, a waiting text (and a spinner when asked), or after a failed load the failure
// with a retry. The picture is handed over as drawn, in its bands: no decode between, and a long
// document is painted a band at a time, never held whole.
class PrintPreview final : public QWidget {
  Q_OBJECT
 public:
  PrintPreview(const QString& waitingText, bool spinner, QColor border, int radius, QWidget* parent = nullptr);
  void setPicture(const PrintPicture& picture);
  // Shows `message` with a retry in place of the waiting text; an empty message takes it away.
  void setFailure(const QString& message);
  bool failed() const;
  bool hasImage() const { return !m_picture.isNull(); }
  QSize imageSize() const { return m_picture.size(); }
  // The rectangle the picture is painted in.
  QRect imageRect() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 Q_SIGNALS:
  void retry();

 private:
  QWidget* placeholder() const;

  QWidget* m_waiting;
  QWidget* m_failure;
  QLabel* m_failureText;
  PrintPicture m_picture;
  QImage m_scaled;  // small documents only; a tall one is scaled a strip at a time
  QColor m_border;
  int m_radius;
};

class PrintScreenFrame final : public QWidget {
  Q_OBJECT
 public:
  PrintScreenFrame(QWidget* screen, PrintScreenTexts texts, PrintScreenPrinter printer);
  ~PrintScreenFrame() override;

  AppBar* appBar() const { return m_bar; }
  // The settings icon "إعدادات الطباعة" at the bar's end.
  QToolButton* addSettingsAction();
  // The scrolling column (16 px margins, room below for the print button).
  QVBoxLayout* column() const { return m_column; }
  QWidget* content() const { return m_content; }
  // A preview to place in the column (the frame keeps it current).
  PrintPreview* makePreview(const QString& waitingText, bool spinner, QColor border, int radius);
  QPushButton* printButton() const { return m_printButton; }

  // State.
  bool loading() const { return m_loading; }
  bool printing() const { return m_printing; }
  bool connected() const { return m_connected; }
  // The drawn document's PNG: a document of one band (every receipt); a long one keeps none.
  const QByteArray& preview() const { return m_preview; }
  bool hasPreview() const { return !m_picture.isNull(); }
  const PrintPicture& picture() const { return m_picture; }
  // The start-up ended without a document: its failure shows in place of the preview.
  bool loadFailed() const { return m_failed; }
  const std::optional<QString>& printerAddress() const { return m_address; }
  const std::optional<QString>& printerName() const { return m_name; }
  int widthDots() const { return m_widthDots; }
  bool hasPrinter() const;

  void setPrinter(std::optional<QString> address, std::optional<QString> name, int widthDots);
  // The drawn document and its PNG; an empty picture clears the preview.
  void setPreview(const PrintPicture& picture, const QByteArray& png);
  // How far the document's drawing has come, 0 to 100, shown under the start-up's spinner; below 0
  // shows the spinner alone.
  void setProgress(int percent);
  int progress() const { return m_progress; }

  // Loading on, the printer permissions, `steps` (the screen's loads and drawing), the connect to
  // the saved printer, loading off. The preview of an earlier run goes first, so nothing of an
  // earlier load is ever printed. A failure thrown shows "⚠️ خطأ: " and its text and skips the
  // rest; a start-up that ends without a preview (thrown or not) shows texts.loadFailed with a
  // retry in its place. Once the screen is gone nothing more happens.
  QCoro::Task<> runStartUp(std::function<QCoro::Task<>()> steps);
  // Awaits `task` and throws PrintScreenGone when the screen closed meanwhile.
  template <typename T>
  QCoro::Task<T> guard(QCoro::Task<T> task) {
    QPointer<PrintScreenFrame> self(this);
    T value = co_await std::move(task);
    if (!self) throw PrintScreenGone{};
    co_return value;
  }
  QCoro::Task<> guard(QCoro::Task<> task);
  // GET through the shared client, guarded.
  QCoro::Task<ApiResult> get(QString path);

  // Connects to the saved printer (when there is one) and keeps the answer; the start-up's last
  // step.
  QCoro::Task<> connectSaved();
  // The print button: checks, asks while an earlier job may still be printing, connects when not
  // connected, converts and writes, notices.
  QCoro::Task<> printNow();
  // Pushes `page` and runs `then` once it closes (however it closes), while the screen lives.
  QCoro::Task<> openPage(QWidget* page, std::function<void()> then);

  void toast(const QString& message);

 Q_SIGNALS:
  // Any state changed: the screen redraws its own parts.
  void changed();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  void redraw();
  void placePrintButton();

  QWidget* m_screen;
  PrintScreenTexts m_texts;
  PrintScreenPrinter m_printer;
  bool m_loading = true;
  bool m_printing = false;
  bool m_asking = false;
  bool m_connected = false;
  QByteArray m_preview;
  PrintPicture m_picture;
  int m_progress = -1;
  bool m_failed = false;
  std::function<QCoro::Task<>()> m_startUp;
  std::optional<QString> m_address;
  std::optional<QString> m_name;
  int m_widthDots = 384;

  AppBar* m_bar;
  QStackedWidget* m_body;
  QLabel* m_progressText;
  QProgressBar* m_progressBar;
  QWidget* m_content;
  QVBoxLayout* m_column;
  QList<QPointer<PrintPreview>> m_previews;
  QPushButton* m_printButton;
  int m_spinTimer = 0;
  int m_spinAngle = 0;
};
