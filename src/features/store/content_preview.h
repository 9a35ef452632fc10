#pragma once
// The framed live preview of an HTML fragment typed in a form (page content, answers): the
// placeholder while the text is blank, else the fragment in the safe rich-text view.

#include <QFrame>

class QLabel;
class SafeRichText;

class ContentPreview final : public QFrame {
  Q_OBJECT
 public:
  explicit ContentPreview(int pixelSize = 0, QWidget* parent = nullptr);
  void setContent(const QString& html);
  SafeRichText* view() const { return m_view; }
  QLabel* placeholder() const { return m_placeholder; }

 private:
  QLabel* m_placeholder;
  SafeRichText* m_view;
};
