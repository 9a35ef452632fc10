#pragma once
// A read-only view of an HTML fragment from the server or the user (page contents, answers).
// It loads nothing the fragment names (no remote or local pictures, no style sheets, no files)
// and opens no link; it grows with its text so it can sit in a form column (up to a cap, when
// given, and scrolls beyond it).

#include <QList>
#include <QTextEdit>
#include <QUrl>

class SafeRichText final : public QTextEdit {
  Q_OBJECT
 public:
  explicit SafeRichText(QWidget* parent = nullptr);

  // Shows `html`; every element in the theme's family and text colour, `pixelSize` when given.
  void setFragment(const QString& html);
  void setPixelSize(int pixelSize);
  // Past `px` high the view stops growing and scrolls inside instead (0: no cap).
  void setHeightCap(int px);
  // Every resource the fragment asked for since it was set (tests read it; nothing was loaded).
  const QList<QUrl>& refusedResources() const { return m_refused; }

  QSize minimumSizeHint() const override { return {40, 20}; }

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  friend class SafeTextDocument;
  void applyStyle();
  void fitHeight();
  QList<QUrl> m_refused;
  int m_pixelSize = 0;
  int m_heightCap = 0;
};
