#pragma once
// The poster designer for one product of the products list: a live preview, the template, ratio
// and price choices, four short texts, seven content switches, and copy / share / save.

#include "core/json.h"
#include "features/products/poster_drawing.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// The drawn poster: loads the photo (no sign-in headers), shows a spinner while it arrives, and
// says once the background has settled.
class PosterView final : public QWidget {
  Q_OBJECT
 public:
  explicit PosterView(QWidget* parent = nullptr);
  void setInputs(const PosterInputs& inputs, PosterRatio ratio);
  void setPhotoUrl(const QString& url);
  PosterBackground background() const;
  // The poster as an image `pixelWidth` wide, laid out as shown.
  QImage capture(int pixelWidth) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 Q_SIGNALS:
  // The photo was shown or failed; raised after each such paint.
  void imageReady();

 protected:
  void paintEvent(QPaintEvent*) override;
  void timerEvent(QTimerEvent*) override;

 private:
  QCoro::Task<> fetch(QString url, int generation);
  PosterInputs m_inputs;
  PosterRatio m_ratio = PosterRatio::feed4x5;
  QString m_url;
  QImage m_photo;
  enum class Photo { none, loading, shown, failed } m_state = Photo::none;
  int m_generation = 0;
  int m_spinTimer = 0;
  int m_angle = 0;
};

class ProductPosterScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit ProductPosterScreen(Json product, QWidget* parent = nullptr);

  QCoro::Task<> _copyCaption();
  QCoro::Task<> _share();
  QCoro::Task<> _saveToGallery();
  QString _buildCaption() const;

  bool previewReady() const { return m_previewReady; }
  const PosterOptions& options() const { return m_options; }
  PosterView* preview() const { return m_preview; }
  QScrollArea* scroller() const { return m_scroll; }
  QLineEdit* field(int index) const { return m_fields.value(index); }  // headline, CTA, phone, extra line
  const QTemporaryDir& tempDir() const { return m_temp; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QCoro::Task<std::optional<QByteArray>> _capturePngSafe();
  std::optional<QString> _writeTemp(const QByteArray& png);
  void _onImageReady();
  void redraw();
  void layoutToggles();
  QWidget* chipRow(const QString& title, const QStringList& labels, std::function<int()> current,
                   std::function<void(int)> choose);

  PosterProduct m_product;
  PosterOptions m_options;
  bool m_readyNoted = false;
  bool m_previewReady = false;
  QTemporaryDir m_temp;  // files handed to the share sheet; removed with the screen

  QScrollArea* m_scroll = nullptr;
  PosterView* m_preview = nullptr;
  QWidget* m_previewHolder = nullptr;
  QLabel* m_statusIcon = nullptr;
  QLabel* m_statusText = nullptr;
  QList<QLineEdit*> m_fields;
  QList<QPushButton*> m_toggles;
  QGridLayout* m_toggleGrid = nullptr;
  int m_toggleColumns = 0;
  QList<std::function<void()>> m_refreshers;  // chip and toggle looks
};
