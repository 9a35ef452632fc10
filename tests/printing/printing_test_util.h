#pragma once
// Small helpers shared by the printing tests.

#include "services/print_failure.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QImage>
#include <QString>

namespace printtest {

// Runs a print step to its end; the message of the PrintFailure it ended with, or empty.
inline QCoro::Task<QString> failureOf(QCoro::Task<> step) {
  try {
    co_await step;
  } catch (const PrintFailure& e) {
    co_return e.message();
  }
  co_return QString();
}

inline QString runForFailure(QCoro::Task<> step) { return QCoro::waitFor(failureOf(std::move(step))); }

inline QByteArray toPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

inline QString fixturePath(const QString& name) {
  const QString root = qEnvironmentVariable("KESTROVA_SOURCE_DIR");
  if (!root.isEmpty()) return root + QStringLiteral("/tests/printing/fixtures/") + name;
  return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/fixtures/") + name;
}

}  // namespace printtest
