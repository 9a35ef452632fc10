/*
 * Shows a receipt page in an embedded web view and prints it on a printer chosen in a dialog. The
 * link is checked before a view is opened, and the load's result decides whether printing is
 * allowed. A print has two stages that share m_printer: it is held while the dialog is open, let
 * go when the dialog answers, and taken again by printOn for the engine's work. No second print
 * starts while it is set; m_enginePrinting marks the second stage alone, and the leave guard asks
 * for it.
 */
#include "features/reports/invoice_print_web_view.h"

#include "ui/icons.h"
#include "ui/leave_guard.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QLabel>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPointer>

#include "platform/print_dialog.h"
#include "platform/web_page.h"

bool InvoicePrintWebView::isLoadable(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

InvoicePrintWebView::InvoicePrintWebView(const QString& printUrl, QWidget* parent)
    : QWidget(parent), m_printUrl(printUrl) {
  setLayoutDirection(Qt::RightToLeft);
  setObjectName(QStringLiteral("InvoicePrintWebView"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("طباعة السند"));
  m_printAction = new QToolButton;
  m_printAction->setObjectName(QStringLiteral("print_page_action"));
  m_printAction->setIcon(appIcon(QStringLiteral("print"), Palette::text));
  m_printAction->setIconSize(QSize(22, 22));
  m_printAction->setAutoRaise(true);
  m_printAction->setCursor(Qt::PointingHandCursor);
  m_printAction->setToolTip(QStringLiteral("طباعة"));
  m_printAction->setAccessibleName(QStringLiteral("طباعة"));
  m_printAction->setShortcut(QKeySequence::Print);
  connect(m_printAction, &QToolButton::clicked, this, &InvoicePrintWebView::printPage);
  m_bar->addAction(m_printAction);
  root->addWidget(m_bar);

  m_notice = plainLabel();
  m_notice->setObjectName(QStringLiteral("print_page_notice"));
  m_notice->setAlignment(Qt::AlignCenter);
  m_notice->setWordWrap(true);
  m_notice->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; padding: 8px;").arg(Palette::css(Palette::muted)));
  m_notice->hide();
  root->addWidget(m_notice);
  // A way out during the engine's print waits for its end: the print is the user's work out.
  m_guard = new LeaveGuard(this, QString(), [this] { return m_enginePrinting ? Held::Saving : Held::Nothing; });
  // No view exists yet, so the action starts disabled and stays so on both early returns below.
  updateAction();

  // Strict mode makes a malformed link invalid, where Qt's tolerant parsing would try to correct
  // it.
  const QUrl url(printUrl.trimmed(), QUrl::StrictMode);
  if (!isLoadable(url)) {
    m_notice->setText(QStringLiteral("رابط الطباعة غير صالح"));
    m_notice->show();
    root->addStretch(1);
    return;
  }

  // No sign-in headers: the link is the server's own public print page.
  QPointer<InvoicePrintWebView> self(this);
  m_view = webpage::open(this, url, [self](bool ok) {
    if (!self) return;
    self->m_loaded = ok;
    self->m_notice->setVisible(!ok);
    if (!ok) self->m_notice->setText(QStringLiteral("تعذر تحميل صفحة الطباعة"));
    self->updateAction();
  });
  if (!m_view) {
    m_notice->setText(QStringLiteral("تعذر تحميل صفحة الطباعة"));
    m_notice->show();
    root->addStretch(1);
    return;
  }
  m_view->setObjectName(QStringLiteral("print_page_view"));
  root->addWidget(m_view, 1);
  // The engine lives in a module, so its signals are joined by name. The page's own print button
  // (window.print()) takes the same path as the bar's action.
  connect(m_view, SIGNAL(printRequested()), this, SLOT(printPage()));
  connect(m_view, SIGNAL(printFinished(bool)), this, SLOT(printFinished(bool)));
}

InvoicePrintWebView::~InvoicePrintWebView() {
  // The dialog goes first, because its callback uses this object. If it is already gone the
  // pointer is null, and deleting null does nothing.
  delete m_dialog.data();
  webpage::release(m_view);
  m_view = nullptr;
}

void InvoicePrintWebView::updateAction() { m_printAction->setEnabled(m_view && m_loaded && !m_printer); }

void InvoicePrintWebView::printPage() {
  // The page's own print request arrives here without passing the bar's button, so the disabled
  // action alone would not stop it.
  if (!m_view || !m_loaded || m_printer) return;
  m_printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  updateAction();
  m_dialog = PrintDialog::instance().open(this, m_printer, QStringLiteral("طباعة السند"), [this](bool chosen) {
    // Taken out of the member first: printOn refuses while m_printer is set, and would turn down
    // the very print just chosen.
    std::shared_ptr<QPrinter> printer = std::move(m_printer);
    m_printer.reset();
    if (chosen && printOn(printer)) return;
    updateAction();
    if (chosen) showToast(this, QStringLiteral("❌ تعذرت طباعة السند"), false);
  });
}

bool InvoicePrintWebView::printOn(std::shared_ptr<QPrinter> printer) {
  if (!m_view || !m_loaded || m_printer || !printer) return false;
  if (!webpage::print(m_view, printer)) return false;
  // State changes only once the engine has accepted the job, so a refusal leaves nothing to undo.
  m_printer = std::move(printer);
  m_enginePrinting = true;
  updateAction();
  m_guard->notify();
  return true;
}

void InvoicePrintWebView::printFinished(bool ok) {
  m_printer.reset();
  m_enginePrinting = false;
  updateAction();
  // Must follow the clearing of the flag, which the guard's callback reads.
  m_guard->notify();
  if (!ok) showToast(this, QStringLiteral("❌ تعذرت طباعة السند"), false);
}
