#pragma once
// One instalment: its amounts and status, the customer, the invoice summary and note, the
// payments made against it, and a payment through the pay sheet. Closes with `true` after a
// successful payment. A payment goes on the write road, which holds the screen while it is out.
// One whose answer never came is read again (the instalment loads, and a new payment of that
// amount and note in its list is the payment) and, until a load shows it, is held as sent: the pay
// sheet offers "تحقق" (the instalment loads again) and "إرسال مرة أخرى", which reads again and asks
// first, and every way out of the screen asks. A load that fails over an instalment shown keeps it
// under a notice that it is not updated. The pay sheet asks before typed amounts go by Escape, the
// backdrop or its close button.

#include "core/json.h"
#include "ui/kit/held_write.h"
#include "ui/kit/unknown_outcome.h"
#include "ui/kit/write_road.h"
#include "ui/ui_components.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>

class NumberField;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class LoadStack;
class StaleNotice;
class QVBoxLayout;

class InstallmentDetailsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit InstallmentDetailsScreen(qint64 id, QWidget* parent = nullptr);

  QCoro::Task<> _load();
  QCoro::Task<> _openPaySheet();
  QCoro::Task<> _payNow(double amount);

  const Json& record() const { return m_record; }
  bool loading() const { return m_loading; }
  bool paying() const { return m_paying; }
  bool outcomeUnknown() const { return m_unknown; }
  QPushButton* payButton() const { return m_payButton; }
  QLineEdit* amountField() const;
  NumberField* amountNumber() const { return m_amount; }
  QPlainTextEdit* noteField() const { return m_note; }
  BottomSheet* paySheet() const { return m_sheet; }
  // The target of a payment on instalment `id` on the write road.
  static QString paymentKeyOf(qint64 id);
  // "today" for the overdue rule (tests fix it).
  void setToday(std::function<QDate()> today) { m_today = std::move(today); }

 private:
  void redraw();
  void redrawPayButton();
  void redrawSheetBusy();
  QDate today() const { return m_today ? m_today() : QDate::currentDate(); }
  // How the road reads whether a payment of `amount` with `note` reached the server.
  kit::Reread paymentRead(double amount, const QString& note);
  // The payment's target on the write road.
  QString paymentKey() const;
  // Takes a payment whose outcome the app does not know (sent from here or from an earlier screen
  // of this instalment) as held: the sheet offers it as it went; else the remaining amount.
  void takeHeldPayment();
  // "تحقق" of a held payment: reads it now and says what the read shows.
  QCoro::Task<> checkHeldPayment();
  // What a read decided of the held payment: said, and the sheet freed (a payment not stored
  // keeps what was typed).
  void heldDecided(const kit::HeldWrite::Told& told);
  void finishPaid();

  qint64 m_id;
  bool m_loading = true;
  bool m_paying = false;
  bool m_loadedOk = false;  // the last load gave a record
  bool m_shown = false;     // a load gave a record, and it shows
  bool m_keepTyped = false;  // the last payment did not go or was not stored: its amount and note stay
  bool m_unknown = false;   // the last payment got no answer and no load has shown it yet
  bool m_paidHere = false;  // a payment from here is done: the screen closes and takes no more
  Json m_record = Json::object();
  std::function<QDate()> m_today;
  LoadStack* m_body;
  StaleNotice* m_stale;
  QVBoxLayout* m_column;
  QWidget* m_bottom;
  QPushButton* m_payButton;
  NumberField* m_amount;     // kept across sheets; owned by the screen
  QPlainTextEdit* m_note;
  QWidget* m_sheetContent = nullptr;
  QPointer<BottomSheet> m_sheet;
  QPushButton* m_fullButton = nullptr;
  QPushButton* m_confirmButton = nullptr;
  QWidget* m_sheetSpinner = nullptr;
  QLabel* m_unknownNote = nullptr;
  std::optional<ApiRequest> m_sent;  // the payment whose outcome is unknown, as it went
  kit::HeldWrite* m_held = nullptr;  // and what reads told of it
};
