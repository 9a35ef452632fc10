#pragma once
// Primary tab 4: a sale on instalments. Customer or walk-in name, payment type, VAT, discount,
// shipping, down payment and note; products from a searchable list into a cart; the totals; the
// schedule of the financed amount; one save, after which the form clears itself and loads its
// configuration again for the next invoice number.

#include "features/instalments/installment_entry.h"
#include "ui/entry/entry_declarations.h"
#include "ui/entry/entry_cart_view.h"
#include "ui/entry/entry_page.h"
#include "ui/kit/fields.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class NumberField;
class InstallmentProductPicker;

class CreateInstallmentInvoiceScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit CreateInstallmentInvoiceScreen(QWidget* parent = nullptr);

  QCoro::Task<> _loadConfig();
  void _addProductToCart(const SaleProductRow& product);
  void _removeCartRow(int index);
  void _rebuildSchedule();
  void _onPeriodTypeChanged(const QString& type);
  QCoro::Task<> _pickFirstDueDate();
  QCoro::Task<> _submit();

  const InstallmentEntryState& state() const { return m_state; }
  // The clock the schedule and the sale date read (tests fix it).
  void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

  // Parts the tests drive.
  QComboBox* customerBox() const { return m_customerBox; }
  QComboBox* paymentBox() const { return m_paymentBox; }
  QComboBox* vatBox() const { return m_vatBox; }
  QComboBox* discountTypeBox() const { return m_discountTypeBox; }
  QComboBox* periodBox() const { return m_periodBox; }
  QComboBox* countBox() const { return m_countBox; }
  QLineEdit* intervalField() const;
  QLineEdit* walkInNameField() const { return m_walkInName; }
  QLineEdit* discountField() const { return m_discount->edit(); }
  QLineEdit* shippingField() const { return m_shipping->edit(); }
  QLineEdit* downPaymentField() const { return m_downPayment->edit(); }
  QPlainTextEdit* noteField() const { return m_note; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* firstDueButton() const { return m_firstDue; }
  InstallmentProductPicker* picker() const { return m_picker; }
  QWidget* cartRows() const { return m_cartRows; }
  QWidget* scheduleRows() const { return m_scheduleRows; }

 private:
  void buildUi();
  QWidget* buildHeaderCard();
  QWidget* buildCustomerCard();
  QWidget* buildPaymentCard();
  QWidget* buildItemsCard();
  QWidget* buildTotalsCard();
  QWidget* buildScheduleCard();
  void redrawLoading();
  void redrawLists();
  void syncFields();
  void redrawCart();
  void redrawTotals();
  void redrawSchedule();
  void redrawSaving();
  QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

  InstallmentEntryState m_state;
  std::function<QDateTime()> m_clock;

  std::optional<EntryPage> m_page;
  QWidget* m_saveBar = nullptr;
  QLabel* m_invoiceLabel = nullptr;
  QComboBox* m_customerBox = nullptr;
  QWidget* m_walkIn = nullptr;
  QLineEdit* m_walkInName = nullptr;
  QLineEdit* m_walkInPhone = nullptr;
  QComboBox* m_paymentBox = nullptr;
  QComboBox* m_vatBox = nullptr;
  NumberField* m_discount = nullptr;
  QComboBox* m_discountTypeBox = nullptr;
  NumberField* m_shipping = nullptr;
  NumberField* m_downPayment = nullptr;
  QPlainTextEdit* m_note = nullptr;
  InstallmentProductPicker* m_picker = nullptr;
  EntryCartView* m_cartRows = nullptr;
  EntrySummary* m_totals = nullptr;
  QWidget* m_scheduleNone = nullptr;
  QWidget* m_scheduleControls = nullptr;
  QComboBox* m_periodBox = nullptr;
  QLabel* m_intervalCaption = nullptr;
  NumberField* m_interval = nullptr;
  QComboBox* m_countBox = nullptr;
  QPushButton* m_firstDue = nullptr;
  QWidget* m_scheduleRows = nullptr;
  QVBoxLayout* m_scheduleLayout = nullptr;
  QPushButton* m_save = nullptr;
  QWidget* m_form = nullptr;
  EntrySession* m_session = nullptr;
  EntryBinder* m_bind = nullptr;
};

// The searchable product list of the entry: a search field over a list 240 px high; each row
// shows the name, code, stock and price and ends in an add button.
class InstallmentProductPicker final : public QWidget {
  Q_OBJECT
 public:
  explicit InstallmentProductPicker(QWidget* parent = nullptr);
  // Takes the products anew and empties the search.
  void setProducts(const std::vector<SaleProductRow>* products, const std::vector<ProductTexts>* texts);
  void _filter(const QString& text);
  int shownCount() const { return int(m_shown.size()); }
  const SaleProductRow& shownProduct(int row) const { return (*m_products)[size_t(m_shown[size_t(row)])]; }
  // "كود: … | مخزون: … | سعر: …" of shown row `row`.
  QString subtitle(int row) const;
  QLineEdit* searchField() const { return m_search; }
  ProductGrid* view() const { return m_view; }

 Q_SIGNALS:
  void addRequested(const SaleProductRow& product);

 private:
  QString subtitleOf(const SaleProductRow& product, int index) const;
  const std::vector<SaleProductRow>* m_products = nullptr;
  const std::vector<ProductTexts>* m_texts = nullptr;
  std::vector<int> m_shown;
  QLineEdit* m_search;
  ProductGrid* m_view;
};
