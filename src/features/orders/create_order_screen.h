#pragma once
// The store enters an online-store order for one of its customers: products with filters and
// barcode, the cart, customer, payment and shipping choices, totals and the save with its
// success dialog.

#include "features/orders/create_order_state.h"
#include "ui/entry/entry_declarations.h"
#include "ui/entry/entry_page.h"
#include "ui/kit/fields.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class CreateOrderScreen;

class CreateOrderScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit CreateOrderScreen(QWidget* parent = nullptr);

  // The silent order print: resolves with nothing on success, or the failure's text; throws
  // PrintNotSent when the user chose not to send it while the printer may still be printing.
  using OrderPrinter = std::function<QCoro::Task<std::optional<QString>>(qint64 orderId)>;
  static void setOrderPrinter(OrderPrinter printer);  // empty: the saved Bluetooth printer

  QCoro::Task<> _loadConfig();
  QCoro::Task<> _scanBarcode();
  QCoro::Task<> _selectBatchAndAdd(int productIndex);
  QCoro::Task<> _saveOrder();
  // Without a readable order id the dialog says the order is saved, with nothing to open or print.
  QCoro::Task<> _showSuccessDialog(std::optional<qint64> orderId);

  const CreateOrderState& state() const { return m_state; }
  ProductGrid* grid() const { return m_grid; }
  QComboBox* customerBox() const { return m_customer; }
  QComboBox* paymentBox() const { return m_payment; }
  QComboBox* companyBox() const { return m_company; }
  QComboBox* driverBox() const { return m_driver; }
  QComboBox* categoryBox() const { return m_category; }
  QComboBox* priceModeBox() const { return m_priceMode; }
  QLineEdit* feeField() const { return m_fee->edit(); }
  QLineEdit* searchField() const { return m_search; }
  QLineEdit* addressField() const { return m_address; }
  QLineEdit* cityField() const { return m_city; }
  QLineEdit* provinceField() const { return m_province; }
  QPlainTextEdit* notesField() const { return m_notes; }
  QPushButton* saveButton() const { return m_save; }
  bool twoColumns() const { return m_twoColumns; }

  // The product card's controls, by row of the shown list.
  void productPlus(int row);
  void productMinus(int row);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildBlocks();
  void arrange(bool force);
  void productStep(int row, double delta);
  void redraw();            // everything that follows the state
  void renderCart();
  void renderTotals();

  CreateOrderState m_state;
  bool m_twoColumns = false;
  bool m_arranged = false;
  std::optional<EntryPage> m_page;
  EntryPanels* m_panels = nullptr;
  QWidget* m_customerCard;
  QWidget* m_shippingCard;
  QWidget* m_productsCard;
  QWidget* m_cartCard;
  EntrySession* m_session = nullptr;
  EntryBinder* m_bind = nullptr;
  EntryCartView* m_cartRows;
  ProductGrid* m_grid;
  QLabel* m_noProducts;
  QComboBox* m_customer;
  QComboBox* m_payment;
  QComboBox* m_company;
  QComboBox* m_driver;
  QComboBox* m_category;
  QComboBox* m_priceMode;
  NumberField* m_fee;
  QLineEdit* m_address;
  QLineEdit* m_city;
  QLineEdit* m_province;
  QLineEdit* m_country;
  QPlainTextEdit* m_notes;
  QLineEdit* m_search;
  QLabel* m_total;
  QLabel* m_subline;
  QPushButton* m_save;
};
