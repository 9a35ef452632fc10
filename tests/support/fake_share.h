#pragma once
// Recording fakes of the share sheet and the gallery saver.

#include "platform/gallery_saver.h"
#include "platform/share_sheet.h"

#include <QList>
#include <QStringList>

class FakeShareSheet final : public ShareSheet {
 public:
  static FakeShareSheet* install();
  struct Call {
    QStringList files;
    QString text;
    QByteArray firstFile;  // read while the share runs: the file may be gone afterwards
  };
  QList<Call> calls;
  QCoro::Task<bool> shareFiles(QWidget* context, QStringList files, QString text) override;
};

class FakeGallerySaver final : public GallerySaver {
 public:
  static FakeGallerySaver* install();
  bool granted = true;
  Json answer = Json{{"isSuccess", true}, {"filePath", "/fake/gallery/poster.png"}};
  struct Call {
    QByteArray png;
    QString name;
    int quality = 0;
  };
  QList<Call> calls;
  int accessRequests = 0;
  QCoro::Task<bool> requestAccess() override;
  QCoro::Task<Json> savePng(QByteArray png, QString name, int quality) override;
};
