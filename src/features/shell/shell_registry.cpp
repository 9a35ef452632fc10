/*
 * Keeps one process-wide hash from screen key to builder; registering a key again replaces its
 * builder.
 */
#include "features/shell/shell_registry.h"

#include <QHash>

namespace {
// Created on first use, because registrars in other files run during static initialisation, in no
// fixed order.
QHash<QString, ShellRegistry::Builder>& table() {
  static QHash<QString, ShellRegistry::Builder> t;
  return t;
}
}  // namespace

void ShellRegistry::registerScreen(const QString& key, Builder builder) { table().insert(key, std::move(builder)); }
bool ShellRegistry::has(const QString& key) { return table().contains(key); }
QWidget* ShellRegistry::build(const QString& key) {
  auto it = table().constFind(key);
  return it == table().constEnd() ? nullptr : (*it)();
}
QStringList ShellRegistry::keys() {
  // QHash has no stable order, so the keys are sorted.
  QStringList k = table().keys();
  k.sort();
  return k;
}
