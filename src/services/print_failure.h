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

// A job that was not sent: the printer may still be printing an earlier one and the user chose
// not to send another (or no screen was left to ask on). Nothing reached the printer.
class PrintNotSent : public PrintFailure {
 public:
  PrintNotSent() : PrintFailure(QStringLiteral("لم تُرسل الطباعة: قد تكون الطابعة ما زالت تطبع المستند السابق")) {}
};
