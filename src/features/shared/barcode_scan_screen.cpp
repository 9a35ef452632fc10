/*
 * Shows a camera view under a black app bar and passes what it detects to onDetect, which closes
 * the page with a result. m_taken lets one batch of codes through and drops the later ones.
 */
#include "features/shared/barcode_scan_screen.h"

#include "ui/navigator.h"
#include "ui/ui_components.h"
#include "platform/barcode_scanner.h"

#include <QPainter>
#include <QVBoxLayout>

BarcodeScanScreen::BarcodeScanScreen(QWidget* parent) : QWidget(parent) {
  setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_bar = new AppBar(this, QStringLiteral("مسح الباركود"), Qt::black, Qt::white);
  layout->addWidget(m_bar);
  // The scanner view starts its camera when shown and stops it when the page leaves.
  m_scanner = BarcodeScanner::create(this);
  layout->addWidget(m_scanner, 1);
  connect(m_scanner, &BarcodeScanner::detected, this, &BarcodeScanScreen::onDetect);
}

void BarcodeScanScreen::onDetect(const QList<ScannedCode>& codes) {
  if (m_taken || codes.isEmpty()) return;
  // Set before closing, so a batch that arrives while the page is going away cannot close it
  // twice.
  m_taken = true;
  Navigator::closeScreen(this, codes.first().rawValue.value_or(QString()));
}

void BarcodeScanScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
}
