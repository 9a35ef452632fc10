#include "features/reports/invoice_print_web_view.h"

#include "ui/theme.h"
#include "ui/ui_components.h"
#include "ui/page_app_bar.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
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
  m_bar = new PageAppBar(this, QStringLiteral("طباعة السند"));
  root->addWidget(m_bar);

  m_notice = plainLabel();
  m_notice->setObjectName(QStringLiteral("print_page_notice"));
  m_notice->setAlignment(Qt::AlignCenter);
  m_notice->setWordWrap(true);
  m_notice->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; padding: 8px;").arg(Palette::css(Palette::muted)));
  m_notice->hide();
  root->addWidget(m_notice);

  const QUrl url(printUrl.trimmed(), QUrl::StrictMode);
  if (!isLoadable(url)) {
    m_notice->setText(QStringLiteral("رابط الطباعة غير صالح"));
    m_notice->show();
    root->addStretch(1);
    return;
  }

  // No sign-in headers: the link is the server's own public print page.
  QPointer<QLabel> notice = m_notice;
  m_view = webpage::open(this, url, [notice](bool ok) {
    if (!notice) return;
    notice->setVisible(!ok);
    if (!ok) notice->setText(QStringLiteral("تعذر تحميل صفحة الطباعة"));
  });
  if (!m_view) {
    m_notice->setText(QStringLiteral("تعذر تحميل صفحة الطباعة"));
    m_notice->show();
    root->addStretch(1);
    return;
  }
  m_view->setObjectName(QStringLiteral("print_page_view"));
  root->addWidget(m_view, 1);
}
