/*
 * Declares a widget that keeps the purchase being entered in one PurchaseEntryState and exposes it
 * read-only through state(). Loading the config, editing a line, scanning and saving are
 * coroutines, so control can return to the event loop while they wait; cart and filter changes are
 * plain calls. The widget pointers start null and the accessors hand them out unchecked, so they
 * mean something only after the interface has been built.
 */
#pragma once
// A new purchase invoice: supplier, payment type, the goods with their purchase and sale prices,
// batch and expiry, VAT, discount, other costs and what was paid. Stays open after a save and
// starts the next invoice.

#include "features/purchasing/purchase_entry.h"
#include "ui/entry/entry_declarations.h"
#include "ui/entry/entry_cart_view.h"
#include "ui/entry/entry_fields.h"
#include "ui/entry/entry_page.h"
#include "ui/kit/fields.h"
#include "ui/ui_components.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace entryui {
// A forward declaration is enough here, because the class keeps only a pointer to the row.
class BreakingRow;
}

class PosPurchaseCreateScreen final : public QWidget {
  Q_OBJECT
 public:
  // The parent may be left out: the purchases list creates the screen without one and hands it to
  // its list page to open.
  explicit PosPurchaseCreateScreen(QWidget* parent = nullptr);

  QCoro::Task<> _loadConfig();
  void _filterProducts(const QString& text);
  void _addToCart(const SaleProductRow& product);
  // step is a double, so the signature admits fractional changes as well as whole ones.
  void _changeQty(int index, double step);
  void _removeItem(int index);
  QCoro::Task<> _editItem(int index);
  QCoro::Task<> _scanBarcode();
  void _clearAll();
  QCoro::Task<> _savePurchase();

  // Returns a live reference into the screen, not a snapshot: it shows later edits and must not be
  // used after the screen is gone.
  const PurchaseEntryState& state() const { return m_state; }
  bool wideLayout() const { return m_wide; }
  // Parts the tests drive.
  ProductGrid* productGrid() const { return m_grid; }
  QComboBox* supplierBox() const { return m_supplierBox; }
  QComboBox* paymentBox() const { return m_paymentBox; }
  QComboBox* vatBox() const { return m_vatBox; }
  QComboBox* discountTypeBox() const { return m_discountTypeBox; }
  QComboBox* categoryBox() const { return m_categoryBox; }
  QLineEdit* searchField() const { return m_search; }
  // Reaches through m_discount, so that field must already exist. The accessors that return a
  // stored pointer directly would merely give null before then. The same holds for shippingField()
  // and paidField().
  QLineEdit* discountField() const { return m_discount->edit(); }
  QLineEdit* shippingField() const { return m_shipping->edit(); }
  QLineEdit* paidField() const { return m_paid->edit(); }
  QPlainTextEdit* noteField() const { return m_note; }
  QPushButton* saveButton() const { return m_saveButton; }
  QPushButton* payFullButton() const { return m_payFull; }
  QPushButton* cancelButton() const { return m_cancel; }
  QWidget* cartRows() const { return m_cartRows; }
  // Read from a QPointer, so this turns null once the sheet is destroyed; test the result each
  // time.
  BottomSheet* lineSheet() const { return m_lineSheet; }
  QWidget* resultDialog() const { return m_resultDialog; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildUi();
  QWidget* _buildHeaderCard();
  QWidget* _buildTotalsQuickRow();
  QWidget* _buildProductsCard();
  QWidget* _buildCartCard();
  QWidget* _buildPaymentCard();
  QWidget* _buildActionsRow();
  void applyLayout(bool wide);

  void redrawLoading();
  void redrawAfterConfig();
  void redrawProducts();
  void redrawCart();
  void redrawTotals();
  void redrawSaving();
  void syncFieldsFromState();
  void cartChanged();
  QCoro::Task<> _resetAfterSuccess();
  void openResultDialog(const QString& total, const QString& due);

  PurchaseEntryState m_state;
  bool m_wide = false;
  // m_wide starts as false, so by itself it cannot tell a narrow layout from one that has not been
  // chosen yet.
  bool m_layoutSet = false;

  EntryPanels* m_panels = nullptr;
  // Empty until a page is assigned, so it must hold a value before it is dereferenced.
  std::optional<EntryPage> m_page;

  QWidget* m_headerCard = nullptr;
  QWidget* m_totalsRow = nullptr;
  QWidget* m_productsCard = nullptr;
  QWidget* m_cartCard = nullptr;
  QWidget* m_paymentCard = nullptr;
  QWidget* m_actions = nullptr;

  entryui::InvoiceHead m_head;
  QComboBox* m_supplierBox = nullptr;
  QComboBox* m_paymentBox = nullptr;
  entryui::BreakingRow* m_supplierRow = nullptr;  // the supplier beside the payment type while both show whole
  EntryTiles* m_tiles = nullptr;
  QToolButton* m_scanButton = nullptr;
  QLineEdit* m_search = nullptr;
  QComboBox* m_categoryBox = nullptr;
  QComboBox* m_brandBox = nullptr;
  ProductGrid* m_grid = nullptr;
  QLabel* m_noProducts = nullptr;
  EntryCartView* m_cartRows = nullptr;
  NumberField* m_discount = nullptr;
  QComboBox* m_discountTypeBox = nullptr;
  QComboBox* m_vatBox = nullptr;
  NumberField* m_shipping = nullptr;
  NumberField* m_paid = nullptr;
  QPlainTextEdit* m_note = nullptr;
  EntrySummary* m_summary = nullptr;
  QPushButton* m_payFull = nullptr;
  QStackedWidget* m_saveSlot = nullptr;
  QPushButton* m_saveButton = nullptr;
  QPushButton* m_cancel = nullptr;
  // The sheet and the result dialog can be destroyed before this screen. QPointer then resets
  // itself to null, where a raw pointer would dangle.
  QPointer<BottomSheet> m_lineSheet;
  QPointer<QWidget> m_resultDialog;
  EntrySession* m_session = nullptr;
  EntryBinder* m_bind = nullptr;
};
