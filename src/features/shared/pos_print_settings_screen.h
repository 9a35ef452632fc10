#pragma once
// The print settings: default printer, paper width, font and alignment, kept in the preference
// store. Shown in the shell's panel or pushed as a page (then it closes after a save).

#include "platform/printer_link.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class Spinner;

class PosPrintSettingsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PosPrintSettingsScreen(QWidget* parent = nullptr);
  ~PosPrintSettingsScreen() override;

  QCoro::Task<> _loadSettings();
  QCoro::Task<> _loadPrinters();
  QCoro::Task<> _pickPrinter();
  QCoro::Task<> _save();
  void _toast(const QString& message);

  // State, for tests and the gallery.
  const QString& paperSize() const { return m_paperSize; }
  const QString& fontFamily() const { return m_fontFamily; }
  const QString& alignment() const { return m_alignment; }
  const QList<PairedPrinter>& pairedPrinters() const { return m_printers; }
  // A printer search (or a pick) is under way: the pick button is busy and ignores presses.
  bool searching() const { return m_listings > 0 || m_picking; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void redraw();
  void showBusy();

  QString m_paperSize = QStringLiteral("58mm");
  QString m_fontFamily = QStringLiteral("Tajawal");
  QString m_alignment = QStringLiteral("right");
  std::optional<QString> m_printerAddress;
  std::optional<QString> m_printerName;
  QList<PairedPrinter> m_printers;
  int m_listings = 0;
  bool m_picking = false;

  QLabel* m_printerTitle = nullptr;
  QLabel* m_printerSubtitle = nullptr;
  QButtonGroup* m_sizeGroup = nullptr;
  QRadioButton* m_size58 = nullptr;
  QRadioButton* m_size80 = nullptr;
  QComboBox* m_fontBox = nullptr;
  QComboBox* m_alignBox = nullptr;
  QToolButton* m_back = nullptr;
  QPushButton* m_pick = nullptr;
  Spinner* m_busy = nullptr;
};
