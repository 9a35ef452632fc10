/*
 * Shares by filling the clipboard with the text and the first file's picture; further files are
 * ignored. The instance is built on first use and can be replaced.
 */
#include "platform/share_sheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace {
std::unique_ptr<ShareSheet>& sheetSlot() {
  static std::unique_ptr<ShareSheet> sheet;
  return sheet;
}
}  // namespace

ShareSheet& ShareSheet::instance() {
  if (!sheetSlot()) sheetSlot() = std::make_unique<ClipboardShareSheet>();
  return *sheetSlot();
}

void ShareSheet::setInstance(std::unique_ptr<ShareSheet> sheet) { sheetSlot() = std::move(sheet); }

QCoro::Task<bool> ClipboardShareSheet::shareFiles(QWidget*, QStringList files, QString text) {
  auto* data = new QMimeData;
  if (!files.isEmpty()) {
    const QImage image(files.front());
    if (image.isNull()) {
      // The clipboard does not own the data yet, so it is freed here, and the clipboard keeps its
      // previous content.
      delete data;
      co_return false;
    }
    // The pixels themselves: the file may be gone by the time the user pastes.
    data->setImageData(image);
  }
  data->setText(text);
  // The clipboard takes ownership of `data`.
  QGuiApplication::clipboard()->setMimeData(data);
  co_return true;
}

QString ClipboardShareSheet::doneNotice() const {
  return QStringLiteral("تم نسخ صورة المنشور والكابتشن إلى الحافظة ✅");
}
