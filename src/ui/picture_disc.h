#pragma once
// A round picture: a URL, a local file, or a grey placeholder icon on a light disc; optionally
// veiled (white at 0.85 with a red block mark) for inactive records.

#include <QWidget>

class NetworkImage;
class QLabel;

class PictureDisc final : public QWidget {
  Q_OBJECT
 public:
  PictureDisc(int size, const QString& placeholderIcon, QWidget* parent = nullptr);
  void setUrl(const QString& url);
  void setLocalFile(const QString& path);
  void setVeiled(bool veiled);
  bool veiled() const;
  QString shownSource() const { return m_source; }
  bool pictureLoaded() const;  // a URL's picture has arrived  // the URL or file shown, "" for the placeholder

 private:
  int m_size;
  NetworkImage* m_image;
  QLabel* m_veil;
  QString m_source;
};
