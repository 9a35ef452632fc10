#pragma once
// One test program per area: every test class registers itself with KESTROVA_TEST and the
// shared main runs them all (arguments after "--" go to QTest).

#include <QObject>
#include <QtTest>
#include <functional>
#include <vector>

namespace testing_registry {
using Factory = std::function<QObject*()>;
std::vector<std::pair<const char*, Factory>>& all();
struct Registrar {
  Registrar(const char* name, Factory f) { all().emplace_back(name, std::move(f)); }
};
}  // namespace testing_registry

#define KESTROVA_TEST(Class) \
  static testing_registry::Registrar kestrova_test_registrar_##Class(#Class, [] { return new Class; });
