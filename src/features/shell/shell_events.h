#pragma once
// Events that screens outside the shell raise for it. The branches screen switches the working
// branch on the server; the shell then reads its profile again so its header names that branch.

#include <QObject>

class ShellEvents final : public QObject {
  Q_OBJECT
 public:
  static ShellEvents& instance();

 Q_SIGNALS:
  // The server's working branch was changed by a screen other than the shell's own switch.
  void workingBranchChanged();

 private:
  ShellEvents() = default;
};
