#pragma once
// Sharing files with an accompanying text. The desktop has no share sheet: it puts the first
// picture and the text on the clipboard, to paste into any messenger.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  // false when nothing could be shared (an unreadable file).
  virtual QCoro::Task<bool> shareFiles(QWidget* context, QStringList files, QString text) = 0;
  // What the screen tells the user after a share, where the platform itself shows nothing.
  virtual QString doneNotice() const { return {}; }

  static ShareSheet& instance();
  static void setInstance(std::unique_ptr<ShareSheet> sheet);  // nullptr restores the desktop one
};

class ClipboardShareSheet final : public ShareSheet {
 public:
  QCoro::Task<bool> shareFiles(QWidget* context, QStringList files, QString text) override;
  QString doneNotice() const override;
};
