#pragma once
// A printable receipt page that the server builds, shown inside the app under its own bar.

#include <QUrl>
#include <QWidget>

class QLabel;
class PageAppBar;

class InvoicePrintWebView final : public QWidget {
  Q_OBJECT
 public:
  explicit InvoicePrintWebView(const QString& printUrl, QWidget* parent = nullptr);

  // Only http(s) pages with a host are opened; anything else (file:, javascript:, data:, junk)
  // is refused and the page says so.
  static bool isLoadable(const QUrl& url);

  const QString& printUrl() const { return m_printUrl; }
  QWidget* view() const { return m_view; }
  QLabel* notice() const { return m_notice; }

 private:
  const QString m_printUrl;
  PageAppBar* m_bar;
  QWidget* m_view = nullptr;
  QLabel* m_notice;
};
