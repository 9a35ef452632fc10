#pragma once
// The error a print path ends with. Callers show text(): "Exception: " followed by the message.

#include <QString>
#include <stdexcept>

class PrintFailure : public std::runtime_error {
 public:
  explicit PrintFailure(const QString& message)
      : std::runtime_error(message.toStdString()), m_message(message) {}
  const QString& message() const { return m_message; }
  QString text() const { return QStringLiteral("Exception: ") + m_message; }

 private:
  QString m_message;
};
