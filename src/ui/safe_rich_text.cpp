#include "ui/safe_rich_text.h"

#include "ui/theme.h"

#include <QResizeEvent>
#include <QTextDocument>

#include <cmath>

// The document itself would fall back to reading local files for a resource nobody served;
// this one answers every resource with nothing.
class SafeTextDocument final : public QTextDocument {
 public:
  explicit SafeTextDocument(SafeRichText* view) : QTextDocument(view), m_view(view) {}

 protected:
  QVariant loadResource(int, const QUrl& name) override {
    m_view->m_refused.append(name);
    return QVariant();
  }

 private:
  SafeRichText* m_view;
};

SafeRichText::SafeRichText(QWidget* parent) : QTextEdit(parent) {
  setObjectName(QStringLiteral("safeRichText"));
  setDocument(new SafeTextDocument(this));
  setReadOnly(true);
  // Selection only: links are neither followed nor focusable.
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QTextEdit#safeRichText { background: transparent; }"));
  document()->setDocumentMargin(2);
  applyStyle();
}

void SafeRichText::applyStyle() {
  QFont font = TextStyle::font(11, 400);
  if (m_pixelSize > 0) font.setPixelSize(m_pixelSize);
  document()->setDefaultFont(font);
  document()->setDefaultStyleSheet(
      QStringLiteral("* { font-family: 'Tajawal'; color: %1; }").arg(Palette::css(Palette::text)));
  QPalette pal = palette();
  pal.setColor(QPalette::Text, Palette::text);
  setPalette(pal);
}

void SafeRichText::setPixelSize(int pixelSize) {
  m_pixelSize = pixelSize;
  applyStyle();
}

void SafeRichText::setFragment(const QString& html) {
  m_refused.clear();
  // A previous fragment's cached resources never carry over.
  document()->clear();
  document()->setHtml(html);
  fitHeight();
}

QVariant SafeRichText::loadResource(int, const QUrl& name) {
  m_refused.append(name);
  return QVariant();
}

void SafeRichText::fitHeight() {
  // The view lays the document out at its viewport's width; it shows all of it, no inner scroll.
  document()->setTextWidth(viewport()->width());
  int h = int(std::ceil(document()->size().height())) + frameWidth() * 2;
  const bool over = m_heightCap > 0 && h > m_heightCap;
  setVerticalScrollBarPolicy(over ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  if (over) h = m_heightCap;
  if (h != minimumHeight() || h != maximumHeight()) setFixedHeight(qMax(20, h));
}

void SafeRichText::setHeightCap(int px) {
  m_heightCap = px;
  fitHeight();
}

void SafeRichText::resizeEvent(QResizeEvent* e) {
  QTextEdit::resizeEvent(e);
  if (e->size().width() != e->oldSize().width()) fitHeight();
}
