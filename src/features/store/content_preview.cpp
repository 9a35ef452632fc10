/*
 * Stacks a placeholder and a rich-text view in one frame and shows one of them at a time. It
 * starts with the placeholder, and each setContent call chooses again from the text it gets.
 */
#include "features/store/content_preview.h"

#include "ui/safe_rich_text.h"
#include "ui/theme.h"
#include "ui/ui_components.h"

#include <QLabel>
#include <QVBoxLayout>

ContentPreview::ContentPreview(int pixelSize, QWidget* parent) : QFrame(parent) {
  // The stylesheet selects by this name, which keeps the border off the child widgets; the two
  // must match.
  setObjectName(QStringLiteral("contentPreview"));
  setStyleSheet(QStringLiteral("QFrame#contentPreview { background: %1; border: 1px solid %2; border-radius: 12px; }")
                    .arg(Palette::css(Palette::page), Palette::css(Palette::border)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  m_placeholder = plainLabel(QStringLiteral("ستظهر المعاينة هنا..."));
  m_placeholder->setObjectName(QStringLiteral("previewPlaceholder"));
  m_placeholder->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(Palette::css(Palette::muted)));
  column->addWidget(m_placeholder);
  m_view = new SafeRichText;
  if (pixelSize > 0) m_view->setPixelSize(pixelSize);
  m_view->setHeightCap(320);  // a long page scrolls inside its preview; the form stays in reach
  m_view->hide();
  column->addWidget(m_view);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void ContentPreview::setContent(const QString& html) {
  // Trimming serves only this test: spaces alone are blank, but other text reaches the view with
  // its spaces kept.
  const bool blank = html.trimmed().isEmpty();
  m_placeholder->setVisible(blank);
  m_view->setVisible(!blank);
  // Blank text also empties the hidden view, so the last fragment does not stay in it.
  m_view->setFragment(blank ? QString() : html);
}
