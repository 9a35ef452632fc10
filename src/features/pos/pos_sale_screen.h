#pragma once
// The counter sale: product grid, search, filters and barcode, the cart, the buyer, payment,
// VAT, discount, shipping and driver, the totals, saving and the silent print of the sale.
// The rules live in PosSaleState and its parts; this class draws them and talks to the server.

#include "features/pos/pos_sale_state.h"
#include "ui/entry/entry_declarations.h"
#include "ui/entry/entry_fields.h"
#include "ui/entry/entry_page.h"
#include "ui/kit/fields.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class SearchablePicker;

class PosSaleScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PosSaleScreen(QWidget* parent = nullptr);

  QCoro::Task<> _loadConfig();
  // The one entry for adding a product: loads its batches and adds a line directly (no batch or
  // one) or after the batch sheet. true when a line was added or raised.
  QCoro::Task<bool> _selectBatchAndAddToCart(SaleProductRow product);
  QCoro::Task<> _scanBarcode();
  // A desk scanner's code typed while the counter shows, wherever the keyboard was (`target`).
  QCoro::Task<> _scanTyped(QString code, QPointer<QWidget> target);
  QCoro::Task<> _saveSale();
  enum class SilentPrint { Printed, Failed, NotSent };
  // Loads the saved sale and the store profile, renders the short receipt and sends it to the
  // saved printer. While an earlier job may still be printing it asks on `askOn` first; NotSent
  // when the answer was no. Never throws.
  // `read`: the sale as already read (null, or not an object: it is read here).
  static QCoro::Task<SilentPrint> _silentPrintSale(qint64 saleId, QPointer<QWidget> askOn, const Json* read = nullptr);
  QCoro::Task<> _resetAfterSuccess();
  void _clearAll();
  void _changeQty(int index, double delta);
  void _removeItem(int index);
  QCoro::Task<> _changeQtyForProductCard(int shownRow, int delta);
  void _setCustomerFromSelection(int pickerIndex);
  void _filterProducts(const QString& text);
  void _setPriceMode(PriceMode mode);

  const PosSaleState& state() const { return m_state; }
  ProductGrid* productGrid() const { return m_grid; }
  bool wideLayout() const { return m_wide; }
  // The result dialog of the last saved sale while it is open.
  QWidget* resultDialog() const { return m_resultDialog; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildUi();
  QWidget* buildTopBar();
  QFrame* buildHeaderCard();
  QWidget* buildTotalsRow();
  QWidget* buildProductsHeader();
  QFrame* buildCartCard();
  QFrame* buildPaymentCard();
  QWidget* buildActions();
  // The one-scroll column, the two panels, or the two panels with the buyer form and the totals
  // moved to the invoice side when the window is too short for them above the products.
  enum class Arrangement { OneScroll, Panels, PanelsShort };
  Arrangement arrangementFor(QSize screenSize) const;
  static bool evenSplitFor(int screenWidth);
  void applyLayout(Arrangement arrangement, bool force = false);

  // Redraws.
  void redrawLoading();
  void redrawAfterConfig();  // lists, combos, header values, fields
  void syncFieldsFromState();
  void redrawCart();
  void redrawProducts();
  void redrawTotals();
  void redrawPriceChips();
  void redrawSaving();
  void cartChanged();

  void openResultDialog(qint64 saleId, bool hasId);

  PosSaleState m_state;
  bool m_wide = false;
  bool m_evenSplit = false;  // the products and the invoice side share the width equally
  Arrangement m_arrangement = Arrangement::Panels;
  bool m_layoutBuilt = false;

  std::optional<EntryPage> m_page;
  QWidget* m_content = nullptr;
  QFrame* m_productsCard = nullptr;
  EntryPanels* m_panels = nullptr;
  QVBoxLayout* m_productsCardLayout = nullptr;

  QWidget* m_topBar = nullptr;
  QList<QPushButton*> m_modeChips;
  QLabel* m_cartSummary = nullptr;

  QFrame* m_headerCard = nullptr;
  entryui::InvoiceHead m_head;
  SearchablePicker* m_customerPicker = nullptr;
  QComboBox* m_paymentBox = nullptr;
  QLineEdit* m_nameField = nullptr;
  QLineEdit* m_phoneField = nullptr;
  QLabel* m_nameHint = nullptr;
  QLabel* m_phoneHint = nullptr;

  QWidget* m_totalsRow = nullptr;
  EntryTiles* m_tiles = nullptr;

  QWidget* m_productsHeader = nullptr;
  ProductFilters* m_filters = nullptr;
  QLineEdit* m_searchField = nullptr;
  QToolButton* m_scanButton = nullptr;
  ProductGrid* m_grid = nullptr;
  QLabel* m_noProducts = nullptr;

  QFrame* m_cartCard = nullptr;
  QScrollArea* m_cartScroll = nullptr;
  EntryCartView* m_cart = nullptr;
  int m_cartLimit = 420;

  QFrame* m_paymentCard = nullptr;
  NumberField* m_discountField = nullptr;
  QComboBox* m_discountTypeBox = nullptr;
  QComboBox* m_vatBox = nullptr;
  QComboBox* m_shippingBox = nullptr;
  NumberField* m_feeField = nullptr;
  QComboBox* m_driverBox = nullptr;
  NumberField* m_receivedField = nullptr;
  QPlainTextEdit* m_noteField = nullptr;
  EntrySummary* m_sums = nullptr;

  QWidget* m_actions = nullptr;
  QStackedWidget* m_saveSlot = nullptr;
  QPushButton* m_saveButton = nullptr;
  QPushButton* m_payAllButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
  QPointer<QWidget> m_resultDialog;
  EntrySession* m_session = nullptr;
  EntryBinder* m_bind = nullptr;
};
