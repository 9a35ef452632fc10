/*
 * Masks secret values before a body is logged. Bytes that parse to an object or array go to the
 * Json overload, which masks a copy by key and dumps it. Other text gets a pattern replace. A Json
 * string goes back to the byte overload, so JSON carried inside a string is masked too.
 */
#include "core/log_redaction.h"

#include <QRegularExpression>

namespace {

const QString kMask = QStringLiteral("***");

bool isSecretKey(QStringView key) {
  return key.contains(u"token", Qt::CaseInsensitive) || key.contains(u"password", Qt::CaseInsensitive);
}

void maskSecrets(Json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      // A null stays visible as null, and a secret key's object or list is replaced whole, without
      // descending into it.
      if (isSecretKey(QString::fromStdString(it.key())) && !it.value().is_null())
        it.value() = kMask.toStdString();
      else
        maskSecrets(it.value());
    }
  } else if (value.is_array()) {
    for (Json& item : value) maskSecrets(item);
  }
}

}  // namespace

QByteArray redactedForLog(const Json& body) {
  Json copy = body;
  maskSecrets(copy);
  return copy.is_string() ? redactedForLog(QByteArray::fromStdString(copy.get<std::string>())) : json::dump(copy);
}

QByteArray redactedForLog(const QByteArray& body) {
  const Json parsed = json::parse(body);
  if (!parsed.is_discarded() && (parsed.is_object() || parsed.is_array())) return redactedForLog(parsed);
  // Not JSON (a form, an error page, a cut answer): mask "key": "value" and key=value pairs.
  static const QRegularExpression pair(
      QStringLiteral(R"((["']?[\w.-]*(?:token|password)[\w.-]*["']?\s*[:=]\s*)("(?:[^"\\]|\\.)*"?|'[^']*'?|[^\s&,;}\]]+))"),
      QRegularExpression::CaseInsensitiveOption);
  QString text = QString::fromUtf8(body);
  text.replace(pair, QStringLiteral("\\1\"***\""));
  return text.toUtf8();
}

