#pragma once
// The profile screen's picture circle and its labelled form fields.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

namespace profile {

// A circle in the primary tint showing a local picture, else a picture from a URL (loaded
// without sign-in headers), else a person icon.
class AvatarView final : public QWidget {
  Q_OBJECT
 public:
  explicit AvatarView(QWidget* parent = nullptr);
  ~AvatarView() override;
  void showFile(const QString& path);
  void showUrl(const QString& url);
  void showNone();
  // What the circle shows right now: a picture, or the person icon.
  bool showsPicture() const { return !m_image.isNull(); }
  QString source() const { return m_source; }
  QSize sizeHint() const override { return {108, 108}; }

 Q_SIGNALS:
  void pictureChanged();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QCoro::Task<> fetch(QString url, int generation);
  QImage m_image;
  QString m_source;
  int m_generation = 0;
};

// A label, a field with a leading icon, and the check's message under it.
class FormField final : public QWidget {
  Q_OBJECT
 public:
  FormField(const QString& label, const QString& icon, QWidget* parent = nullptr);
  QLineEdit* edit() const { return m_edit; }
  QString text() const;
  void setText(const QString& text);
  // Runs the check and shows its message (none when it passes); true when it passes. A marked
  // field is checked again as it is edited, so the mark goes once the value is right.
  bool validate(const std::function<QString(const QString&)>& check);
  QString error() const;
  // Shows `message` under the field (none: hides it).
  void setError(const QString& message);

 private:
  QLineEdit* m_edit;
  QLabel* m_error;
  std::function<QString(const QString&)> m_check;
};

}  // namespace profile
