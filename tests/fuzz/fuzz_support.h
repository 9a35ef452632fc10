#pragma once
// Shared by the fuzz targets: a quiet Qt application and the property check that ends a run.

#include "core/json.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace fuzz {

// Plugins (image formats) and QObject machinery want an application; log output would only slow
// the run down.
inline void initQt(int* argc, char*** argv) {
  qputenv("KESTROVA_NO_KEYCHAIN", "1");
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  static QCoreApplication app(*argc, *argv);
}

// A broken property is a finding like a crash: report it and abort so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const QString& detail = {}) {
  std::fprintf(stderr, "fuzz property broken: %s %s\n", what, detail.toUtf8().constData());
  std::abort();
}
inline void check(bool ok, const char* what, const QString& detail = {}) {
  if (!ok) fail(what, detail);
}

// Every value of a decoded document, depth first, at most `budget` of them (deep or wide
// answers would otherwise make one input cost seconds).
inline void forEachValue(const Json& root, int budget, const std::function<void(const Json&)>& visit) {
  std::vector<const Json*> stack{&root};
  while (!stack.empty() && budget-- > 0) {
    const Json* v = stack.back();
    stack.pop_back();
    visit(*v);
    if (v->is_structured()) {
      for (const Json& child : *v) stack.push_back(&child);
    }
  }
}

}  // namespace fuzz

#define KESTROVA_FUZZ_INIT                                      \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { \
    fuzz::initQt(argc, argv);                                   \
    return 0;                                                   \
  }
