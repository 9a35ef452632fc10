/*
 * Builds the path of a print fixture by name, under the source root in KESTROVA_SOURCE_DIR when
 * that is set, otherwise next to this header as compiled.
 */
#pragma once
// Small helpers shared by the printing tests.

#include "support/print_steps.h"
#include "support/widget_helpers.h"

#include <QFileInfo>
#include <QImage>
#include <QString>

namespace printtest {

using testutil::runForFailure;

inline QString fixturePath(const QString& name) {
  const QString root = qEnvironmentVariable("KESTROVA_SOURCE_DIR");
  if (!root.isEmpty()) return root + QStringLiteral("/tests/printing/fixtures/") + name;
  return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/fixtures/") + name;
}

}  // namespace printtest
