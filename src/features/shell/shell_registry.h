#pragma once
// Screens plug themselves into the shell's navigation table by key, one line in their own area:
//   static ShellScreenRegistrar reg("pos_sale", [] { return new PosSaleScreen; });
// An entry whose key has no builder does nothing when opened; a primary tab without one shows a
// placeholder.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace ShellRegistry {
using Builder = std::function<QWidget*()>;
void registerScreen(const QString& key, Builder builder);
bool has(const QString& key);
QWidget* build(const QString& key);  // nullptr when nothing is registered
QStringList keys();
}  // namespace ShellRegistry

struct ShellScreenRegistrar {
  ShellScreenRegistrar(const QString& key, ShellRegistry::Builder builder) {
    ShellRegistry::registerScreen(key, std::move(builder));
  }
};
