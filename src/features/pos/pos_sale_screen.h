#pragma once
// The counter sale: product grid, search, filters and barcode, the cart, the buyer, payment,
// VAT, discount, shipping and driver, the totals, saving and the silent print of the sale.
// The rules live in PosSaleState and its parts; this class draws them and talks to the server.

#include "features/pos/pos_sale_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QBoxLayout;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class AppBar;
class EntrySession;
class ProductGrid;
class SearchablePicker;

class PosSaleScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit PosSaleScreen(QWidget* parent = nullptr);
  ~PosSaleScreen() override;

  QCoro::Task<> _loadConfig();
  // The one entry for adding a product: loads its batches and adds a line directly (no batch or
  // one) or after the batch sheet. true when a line was added or raised.
  QCoro::Task<bool> _selectBatchAndAddToCart(SaleProductRow product);
  QCoro::Task<> _scanBarcode();
  QCoro::Task<> _saveSale();
  // Loads the saved sale and the store profile, renders the short receipt and sends it to the
  // saved printer. Never throws; touches no screen.
  static QCoro::Task<bool> _silentPrintSale(qint64 saleId);
  QCoro::Task<> _resetAfterSuccess();
  void _clearAll();
  void _changeQty(int index, double delta);
  void _removeItem(int index);
  QCoro::Task<> _changeQtyForProductCard(int shownRow, int delta);
  void _setCustomerFromSelection(int pickerIndex);
  void _filterProducts(const QString& text);
  void _setPriceMode(PriceMode mode);
  QCoro::Task<> _pickDate();

  const PosSaleState& state() const { return m_state; }
  ProductGrid* productGrid() const { return m_grid; }
  bool wideLayout() const { return m_wide; }
  // Whether the buyer form and the totals sit above the products (else on the invoice side).
  bool formAboveProducts() const { return m_arrangement == Arrangement::Panels; }
  // The result dialog of the last saved sale while it is open.
  QWidget* resultDialog() const { return m_resultDialog; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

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
  // A one-scroll column as wide as a laptop's beside the shell's sidebar keeps the totals and
  // the actions in view under it (OneScrollPinned).
  enum class Arrangement { OneScroll, OneScrollPinned, Panels, PanelsShort };
  Arrangement arrangementFor(QSize screenSize) const;
  void applyLayout(Arrangement arrangement, bool force = false);
  void setProductsHeaderCompact(bool compact);

  // Redraws.
  void redrawLoading();
  void redrawAfterConfig();  // lists, combos, header values, fields
  void syncFieldsFromState();
  void redrawCart();
  void redrawProducts();
  void redrawTotals();
  void redrawPriceChips();
  void redrawCustomerHints();
  void redrawSaving();
  void cartChanged();

  QCoro::Task<std::optional<int>> showBatchSheet(const SaleProductRow& product, const Json& rows);
  void openResultDialog(qint64 saleId, bool hasId);

  PosSaleState m_state;
  bool m_wide = false;
  Arrangement m_arrangement = Arrangement::Panels;
  bool m_layoutBuilt = false;
  bool m_syncing = false;

  AppBar* m_bar = nullptr;
  QStackedWidget* m_body = nullptr;
  QWidget* m_content = nullptr;
  QStackedWidget* m_layouts = nullptr;
  QWidget* m_widePage = nullptr;
  QVBoxLayout* m_wideLeft = nullptr;
  QVBoxLayout* m_wideRight = nullptr;
  QVBoxLayout* m_wideRightPinned = nullptr;  // under the invoice side's scroll: always in view
  QVBoxLayout* m_pinnedBelow = nullptr;      // under the one-scroll column: always in view
  QFrame* m_productsCard = nullptr;
  QVBoxLayout* m_productsCardLayout = nullptr;
  QScrollArea* m_mobileScroll = nullptr;
  QVBoxLayout* m_mobileColumn = nullptr;

  QWidget* m_topBar = nullptr;
  QBoxLayout* m_topBarLayout = nullptr;
  QList<QPushButton*> m_modeChips;
  QLabel* m_cartSummary = nullptr;

  QFrame* m_headerCard = nullptr;
  QLabel* m_dateValue = nullptr;
  QLabel* m_invoiceValue = nullptr;
  QWidget* m_dateBox = nullptr;
  SearchablePicker* m_customerPicker = nullptr;
  QComboBox* m_paymentBox = nullptr;
  QBoxLayout* m_nameRow = nullptr;
  QBoxLayout* m_pickerRow = nullptr;
  QLineEdit* m_nameField = nullptr;
  QLineEdit* m_phoneField = nullptr;
  QLabel* m_nameHint = nullptr;
  QLabel* m_phoneHint = nullptr;

  QWidget* m_totalsRow = nullptr;
  QLabel* m_tileTotal = nullptr;
  QLabel* m_tilePaid = nullptr;
  QLabel* m_tileDue = nullptr;

  QWidget* m_productsHeader = nullptr;
  QBoxLayout* m_filterRow = nullptr;
  QHBoxLayout* m_productsTitleRow = nullptr;
  QVBoxLayout* m_productsHeaderColumn = nullptr;
  QWidget* m_searchGap = nullptr;
  bool m_headerCompact = false;
  QLineEdit* m_searchField = nullptr;
  QComboBox* m_categoryBox = nullptr;
  QComboBox* m_brandBox = nullptr;
  QToolButton* m_scanButton = nullptr;
  ProductGrid* m_grid = nullptr;
  QLabel* m_noProducts = nullptr;

  QFrame* m_cartCard = nullptr;
  QScrollArea* m_cartScroll = nullptr;
  QWidget* m_cartRows = nullptr;
  QLabel* m_cartEmpty = nullptr;
  int m_cartLimit = 420;

  QFrame* m_paymentCard = nullptr;
  QList<QBoxLayout*> m_paymentRows;
  QLineEdit* m_discountField = nullptr;
  QComboBox* m_discountTypeBox = nullptr;
  QComboBox* m_vatBox = nullptr;
  QComboBox* m_shippingBox = nullptr;
  QLineEdit* m_feeField = nullptr;
  QComboBox* m_driverBox = nullptr;
  QLineEdit* m_receivedField = nullptr;
  QPlainTextEdit* m_noteField = nullptr;
  QLabel* m_sumSubtotal = nullptr;
  QLabel* m_sumVat = nullptr;
  QLabel* m_sumDiscount = nullptr;
  QLabel* m_sumShipping = nullptr;
  QLabel* m_sumTotal = nullptr;
  QLabel* m_sumPaid = nullptr;
  QLabel* m_sumDue = nullptr;
  QLabel* m_sumChange = nullptr;

  QWidget* m_actions = nullptr;
  QStackedWidget* m_saveSlot = nullptr;
  QPushButton* m_saveButton = nullptr;
  QPushButton* m_payAllButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
  QPointer<QWidget> m_resultDialog;
  EntrySession* m_session = nullptr;
};
