/*
 * Lets the user choose the default printer, paper size, font and alignment, and keeps them in the
 * preferences. The constructor builds the page, draws the defaults, reads the saved values and
 * starts a first printer listing; after that the members hold the choices and redraw() copies them
 * into the widgets. A chosen printer is stored at once by _pickPrinter(), while the other three
 * choices stay in the members until _save() writes them. The two printer coroutines can outlive
 * the page, so both hold a QPointer and test it after an await.
 */
#include "features/shared/pos_print_settings_screen.h"

#include "ui/icons.h"
#include "ui/navigator.h"
#include "core/preferences.h"
#include "ui/theme.h"
#include "ui/ui_components.h"
#include "features/shell/shell_registry.h"
#include "services/print_settings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// The registry gets a factory, so a new screen is built on each call; it starts without a parent.
KESTROVA_REGISTER_SCREEN("print_settings", [] { return new PosPrintSettingsScreen; });

namespace {
QLabel* posPrintSettingsHeading(const QString& text, int size, bool bold) {
  auto* l = new QLabel(text);
  QFont f = l->font();
  // A heading is drawn 2 pixels larger than the caller asks: 16 gives 18, and 18 gives 20.
  f.setPixelSize(size + 2);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

// One row of the printer sheet: icon, name over address; a click closes the sheet with its index.
QPushButton* printerRow(const PairedPrinter& printer, int index) {
  auto* row = new QPushButton;
  row->setObjectName(QStringLiteral("printer_row"));
  row->setProperty("printerAddress", printer.address);
  row->setFlat(true);
  row->setCursor(Qt::PointingHandCursor);
  row->setMinimumHeight(58);
  row->setStyleSheet(QStringLiteral("QPushButton#printer_row{background:transparent;border:none;border-radius:10px;"
                                    "padding:0;min-height:58px;}"
                                    "QPushButton#printer_row:hover{background:%1;}"
                                    "QPushButton#printer_row:pressed{background:%2;}")
                         .arg(Palette::css(Palette::tint(Palette::primary, 0.06)),
                              Palette::css(Palette::tint(Palette::primary, 0.12))));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(12, 6, 12, 6);
  h->setSpacing(12);
  auto* icon = new QLabel;
  icon->setPixmap(appIconPixmap(QStringLiteral("print"), 24, Palette::primary));
  // The labels let the mouse through, so a press or hover over the icon or the texts counts for
  // the whole row.
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  h->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = plainLabel(printer.name);
  QFont nf = name->font();
  nf.setBold(true);
  name->setFont(nf);
  name->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(Palette::css(Palette::text)));
  auto* address = plainLabel(printer.address);
  address->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(Palette::css(Palette::muted)));
  for (QLabel* l : {name, address}) {
    // Latin names and addresses still sit at the right edge of this right-to-left row.
    l->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(l);
  }
  h->addLayout(texts, 1);
  QObject::connect(row, &QPushButton::clicked, row, [row, index] {
    // The sheet is looked up at the click because the row is built before the sheet exists. The
    // index becomes the result of exec() in _pickPrinter(); outside a sheet the click does
    // nothing.
    if (BottomSheet* sheet = BottomSheet::of(row)) sheet->close(index);
  });
  return row;
}
}  // namespace

PosPrintSettingsScreen::PosPrintSettingsScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // App bar.
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("print_settings_bar"));
  bar->setStyleSheet(QStringLiteral("#print_settings_bar{background:%1;border-bottom:1px solid %2;}")
                         .arg(Palette::css(Palette::surface), Palette::css(Palette::border)));
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(12, 10, 12, 10);
  m_back = new QToolButton;
  m_back->setIcon(appIcon(QStringLiteral("arrow_forward"), Palette::text));
  m_back->setAutoRaise(true);
  m_back->setToolTip(QStringLiteral("رجوع"));
  m_back->setVisible(false);
  connect(m_back, &QToolButton::clicked, this, [this] { Navigator::leaveScreen(this); });
  barRow->addWidget(m_back);
  barRow->addWidget(posPrintSettingsHeading(QStringLiteral("إعدادات الطباعة"), 18, true));
  barRow->addStretch(1);
  outer->addWidget(bar);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(10);

  col->addWidget(posPrintSettingsHeading(QStringLiteral("🖨 الطابعة الافتراضية"), 16, true));

  auto* printerRowLayout = new QHBoxLayout;
  printerRowLayout->setSpacing(12);
  auto* printerIcon = new QLabel;
  printerIcon->setPixmap(appIconPixmap(QStringLiteral("print"), 28, Palette::primary));
  printerRowLayout->addWidget(printerIcon);
  auto* printerTexts = new QVBoxLayout;
  printerTexts->setSpacing(2);
  m_printerTitle = plainLabel();
  QFont tf = m_printerTitle->font();
  tf.setBold(true);
  m_printerTitle->setFont(tf);
  m_printerSubtitle = plainLabel();
  m_printerSubtitle->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(Palette::muted)));
  for (QLabel* l : {m_printerTitle, m_printerSubtitle}) l->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
  printerTexts->addWidget(m_printerTitle);
  printerTexts->addWidget(m_printerSubtitle);
  printerRowLayout->addLayout(printerTexts, 1);
  // The search takes seconds: a spinner shows while it runs.
  m_busy = new Spinner(nullptr, 20, 2.4);
  m_busy->setObjectName(QStringLiteral("printer_search_busy"));
  m_busy->setToolTip(QStringLiteral("جارٍ البحث عن الطابعات..."));
  m_busy->hide();
  printerRowLayout->addWidget(m_busy);
  m_pick = new QPushButton(appIcon(QStringLiteral("search"), Qt::white), QStringLiteral("اختيار الطابعة"));
  m_pick->setObjectName(QStringLiteral("pick_printer"));
  m_pick->setCursor(Qt::PointingHandCursor);
  connect(m_pick, &QPushButton::clicked, this, [this] {
    if (!searching()) _pickPrinter();
  });
  printerRowLayout->addWidget(m_pick);
  col->addWidget(glassCard(printerRowLayout));

  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color:%1;").arg(Palette::css(Palette::border)));
  col->addWidget(divider);

  col->addWidget(posPrintSettingsHeading(QStringLiteral("📄 حجم الورق"), 16, false));
  m_sizeGroup = new QButtonGroup(this);
  m_size58 = new QRadioButton(QStringLiteral("58mm — الأكثر استخداماً"));
  m_size80 = new QRadioButton(QStringLiteral("80mm — طباعة أعرض"));
  m_sizeGroup->addButton(m_size58);
  m_sizeGroup->addButton(m_size80);
  col->addWidget(m_size58);
  col->addWidget(m_size80);
  // Only the user's choice changes the state; redraw() checks a row without touching it.
  connect(m_size58, &QRadioButton::clicked, this, [this] { m_paperSize = QStringLiteral("58mm"); });
  connect(m_size80, &QRadioButton::clicked, this, [this] { m_paperSize = QStringLiteral("80mm"); });

  col->addWidget(posPrintSettingsHeading(QStringLiteral("🔤 نوع الخط"), 16, false));
  m_fontBox = new QComboBox;
  m_fontBox->setObjectName(QStringLiteral("print_font"));
  for (const QString& family : {QStringLiteral("Tajawal"), QStringLiteral("Roboto"), QStringLiteral("Cairo")}) {
    m_fontBox->addItem(family, family);
  }
  // activated fires only for a choice by the user, not for setCurrentIndex(), so redraw() can
  // select an entry without overwriting m_fontFamily.
  connect(m_fontBox, &QComboBox::activated, this,
          [this](int i) { m_fontFamily = m_fontBox->itemData(i).toString(); });
  col->addWidget(m_fontBox);

  col->addWidget(posPrintSettingsHeading(QStringLiteral("📐 محاذاة الطباعة"), 16, false));
  m_alignBox = new QComboBox;
  m_alignBox->setObjectName(QStringLiteral("print_align"));
  // The label is for the reader; the English key beside it is what m_alignment holds and the
  // preferences store.
  m_alignBox->addItem(QStringLiteral("يمين"), QStringLiteral("right"));
  m_alignBox->addItem(QStringLiteral("وسط"), QStringLiteral("center"));
  m_alignBox->addItem(QStringLiteral("يسار"), QStringLiteral("left"));
  connect(m_alignBox, &QComboBox::activated, this,
          [this](int i) { m_alignment = m_alignBox->itemData(i).toString(); });
  col->addWidget(m_alignBox);

  col->addSpacing(12);
  auto* save = new QPushButton(QStringLiteral("حفظ الإعدادات"));
  save->setObjectName(QStringLiteral("primary"));
  save->setMinimumHeight(44);
  save->setCursor(Qt::PointingHandCursor);
  connect(save, &QPushButton::clicked, this, [this] { _save(); });
  col->addWidget(save);
  col->addStretch(1);

  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  // Draws the member defaults first. _loadSettings() never suspends, so the saved values are in
  // place before the printer listing starts.
  redraw();
  _loadSettings();
  _loadPrinters();
}

PosPrintSettingsScreen::~PosPrintSettingsScreen() = default;

// Checked on each show, since the constructor runs before the page has a place: a pushed page gets
// the back button, one shown in the shell panel does not.
void PosPrintSettingsScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  m_back->setVisible(Navigator::isPushed(this));
}

QCoro::Task<> PosPrintSettingsScreen::_loadSettings() {
  const PrintSettings s = PrintSettings::load();
  m_paperSize = s.paperSize;
  m_fontFamily = s.fontFamily;
  m_alignment = s.alignKey;
  m_printerAddress = s.printerAddress;
  m_printerName = s.printerName;
  redraw();
  co_return;
}

// Runs from the constructor and again for a pick. m_listings is a counter so that overlapping runs
// end separately: with two running it is 2, and the first to finish leaves 1, not an idle state.
QCoro::Task<> PosPrintSettingsScreen::_loadPrinters() {
  QPointer<PosPrintSettingsScreen> self(this);
  ++m_listings;
  showBusy();
  co_await requestPrinterPermissions();
  if (!self) co_return;
  // The optional keeps two results apart: no value means the listing failed and m_printers stays,
  // while an empty list is a real answer and replaces it.
  std::optional<QList<PairedPrinter>> printers;
  // Catching here lets the code reach the decrement; otherwise a failed listing would leave
  // m_listings raised for good.
  try {
    printers = co_await PrinterLink::instance().pairedPrinters();
  } catch (const std::exception&) {
    // A failed listing keeps the last list; the picker reports an empty one.
  }
  if (!self) co_return;
  --m_listings;
  if (printers) m_printers = *printers;
  showBusy();
  redraw();
}

// Sets the spinner, the button and its text from one answer of searching(), so they cannot
// disagree. It has to be called after a change to the search state, as nothing here watches it.
void PosPrintSettingsScreen::showBusy() {
  const bool busy = searching();
  m_busy->setVisible(busy);
  m_pick->setEnabled(!busy);
  m_pick->setText(busy ? QStringLiteral("جارٍ البحث...") : QStringLiteral("اختيار الطابعة"));
}

// Lists the printers anew, so one paired since the page opened can be chosen, then shows them in a
// sheet and stores the choice.
QCoro::Task<> PosPrintSettingsScreen::_pickPrinter() {
  QPointer<PosPrintSettingsScreen> self(this);
  // A second call during the listing ends here, so one search cannot lead to two sheets.
  if (m_picking) co_return;
  m_picking = true;
  co_await _loadPrinters();
  if (!self) co_return;
  m_picking = false;
  showBusy();
  // A failed listing leaves the earlier list, so this can still offer printers found before; the
  // message comes only when none are known.
  if (m_printers.isEmpty()) {
    _toast(QStringLiteral("⚠️ لا توجد طابعات مقترنة"));
    co_return;
  }

  // The sheet shows the list held now; a listing that lands later does not change it.
  const QList<PairedPrinter> shown = m_printers;
  auto* content = new QWidget;
  content->setLayoutDirection(Qt::RightToLeft);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(8, 0, 8, 8);
  col->setSpacing(4);
  col->addWidget(posPrintSettingsHeading(QStringLiteral("اختر الطابعة الافتراضية"), 18, true));
  for (int i = 0; i < shown.size(); ++i) col->addWidget(printerRow(shown[i], i));

  auto* sheet = new BottomSheet(this, content);
  const QVariant picked = co_await sheet->exec();
  // The page may have gone while the sheet was open, and an invalid result means that no row was
  // chosen; neither changes the stored printer.
  if (!self || !picked.isValid()) co_return;
  bool ok = false;
  const int index = picked.toInt(&ok);
  // The result must be a number inside the list: with three printers only 0, 1 and 2 pass.
  if (!ok || index < 0 || index >= shown.size()) co_return;
  const PairedPrinter printer = shown[index];

  Preferences& prefs = Preferences::instance();
  // Stored right away, without waiting for the save button; the address and the name are written
  // together since redraw() shows both.
  prefs.setText(printkeys::kPrinterMac, printer.address);
  prefs.setText(printkeys::kPrinterName, printer.name);
  m_printerAddress = printer.address;
  m_printerName = printer.name;
  redraw();
  _toast(QStringLiteral("✅ تم حفظ الطابعة الافتراضية"));
}

QCoro::Task<> PosPrintSettingsScreen::_save() {
  Preferences& prefs = Preferences::instance();
  prefs.setText(printkeys::kPaperSize, m_paperSize);
  prefs.setText(printkeys::kFont, m_fontFamily);
  prefs.setText(printkeys::kAlign, m_alignment);
  // The toast is raised first, while the page is still in place; closing may remove it.
  _toast(QStringLiteral("✅ تم حفظ إعدادات الطباعة"));
  // A pushed page closes so its opener reloads the settings; in the shell panel it stays.
  Navigator::closeScreen(this);
  co_return;
}

void PosPrintSettingsScreen::_toast(const QString& message) { showPlainToast(this, message); }

void PosPrintSettingsScreen::redraw() {
  m_printerTitle->setText(m_printerName ? *m_printerName : QStringLiteral("لا توجد طابعة محددة"));
  m_printerSubtitle->setText(m_printerAddress ? *m_printerAddress : QStringLiteral("لم يتم اختيار طابعة بعد"));
  (m_paperSize == QLatin1String("80mm") ? m_size80 : m_size58)->setChecked(true);
  // A stored value outside the lists shows as the first entry.
  const int font = m_fontBox->findData(m_fontFamily);
  // findData() gives -1 for an unknown value, which would leave the box blank, so 0 is used. The
  // member keeps the stored value until the user picks another.
  m_fontBox->setCurrentIndex(font < 0 ? 0 : font);
  const int align = m_alignBox->findData(m_alignment);
  m_alignBox->setCurrentIndex(align < 0 ? 0 : align);
}
