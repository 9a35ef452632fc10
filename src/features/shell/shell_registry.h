#pragma once
// Screens plug themselves into the shell's navigation table by key, one line in their own area:
//   KESTROVA_REGISTER_SCREEN("pos_sale", [] { return new PosSaleScreen; });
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

// One registration per use, with a name of its own, so several can share a file or a unity batch.
#define KESTROVA_REGISTER_SCREEN_NAME2(a, b) a##b
#define KESTROVA_REGISTER_SCREEN_NAME(a, b) KESTROVA_REGISTER_SCREEN_NAME2(a, b)
#define KESTROVA_REGISTER_SCREEN(key, ...) \
  static const ShellScreenRegistrar KESTROVA_REGISTER_SCREEN_NAME(shellScreen, __COUNTER__)(key, __VA_ARGS__)
