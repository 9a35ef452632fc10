/*
 * Stores settings in QSettings and keeps the sign-in token apart, in memory with a copy in the
 * credential store. Only text(), setText(), contains(), remove() and clear() treat kToken
 * specially, so the token must go through them. Await load() before reading it: until then it
 * normally reads as empty.
 */
#include "core/preferences.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcPrefs, "kestrova.preferences")

namespace {
const QString kKeychainService = QStringLiteral("Kestrova");
}

Preferences& Preferences::instance() {
  static Preferences prefs;
  return prefs;
}

Preferences::Preferences()
    : m_settings(std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Kestrova"), QStringLiteral("Kestrova"))) {
  // Any non-empty value of the variable turns the credential store off, and the token then stays
  // in memory.
  m_keychain = qEnvironmentVariableIsEmpty("KESTROVA_NO_KEYCHAIN");
  // An older build may have left a token in the settings file: move it out of the clear.
  if (m_settings->contains(kToken)) {
    m_token = m_settings->value(kToken).toString();
    m_settings->remove(kToken);
    // Makes load() return without reading the store, so the moved token is not overwritten.
    m_tokenLoaded = true;
    if (!m_token.isEmpty()) writeToken(m_token);
  }
}

void Preferences::useFileForTests(const QString& path) {
  m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
  // Wipes whatever the file at `path` already held.
  m_settings->clear();
  m_token.clear();
  m_tokenLoaded = true;
  m_keychain = false;
}

QCoro::Task<> Preferences::load() {
  auto& self = instance();
  if (self.m_tokenLoaded) co_return;
  if (!self.m_keychain) {
    self.m_tokenLoaded = true;
    co_return;
  }
  auto* job = new QKeychain::ReadPasswordJob(kKeychainService);
  job->setAutoDelete(true);
  job->setKey(kToken);
  job->start();
  // setText(), remove() or clear() may run during this wait and set m_tokenLoaded, hence the
  // second test below. Overlapping load() calls each start a read, and the first to finish settles
  // the token.
  co_await qCoro(job, &QKeychain::Job::finished);
  if (!self.m_tokenLoaded) {  // a sign-in during the read wins
    if (job->error() == QKeychain::NoError) {
      self.m_token = job->textData();
    } else if (job->error() != QKeychain::EntryNotFound) {
      qCInfo(lcPrefs) << "credential store unavailable; the sign-in lasts for this run only";
      // Later writes then skip the store. A missing entry does not lead here: it just means no
      // token was saved, and the store stays in use.
      self.m_keychain = false;
    }
    self.m_tokenLoaded = true;
  }
}

void Preferences::writeToken(const QString& token) {
  if (!m_keychain) return;
  // An empty token deletes the entry instead of storing an empty one.
  if (token.isEmpty()) {
    auto* job = new QKeychain::DeletePasswordJob(kKeychainService);
    job->setAutoDelete(true);
    job->setKey(kToken);
    job->start();
    return;
  }
  auto* job = new QKeychain::WritePasswordJob(kKeychainService);
  job->setAutoDelete(true);
  job->setKey(kToken);
  job->setTextData(token);
  // The write is not awaited. Callers set m_token beforehand, so a refusal costs only persistence,
  // and the next write tries the store again.
  QObject::connect(job, &QKeychain::Job::finished, [](QKeychain::Job* j) {
    if (j->error() != QKeychain::NoError)
      qCInfo(lcPrefs) << "credential store refused the token; it stays in memory for this run";
  });
  job->start();
}

QString Preferences::text(const QString& key) const {
  if (key == kToken) return m_token;
  return m_settings->value(key).toString();
}

void Preferences::setText(const QString& key, const QString& value) {
  if (key == kToken) {
    m_token = value;
    m_tokenLoaded = true;
    writeToken(value);
    return;
  }
  m_settings->setValue(key, value);
  m_settings->sync();
}

int Preferences::integer(const QString& key, int fallback) const {
  bool ok = false;
  const int v = m_settings->value(key).toInt(&ok);
  // A missing key and a text that is not a number both give the fallback.
  return ok ? v : fallback;
}

void Preferences::setInteger(const QString& key, int value) {
  m_settings->setValue(key, value);
  m_settings->sync();
}

bool Preferences::flag(const QString& key, bool fallback) const {
  const QVariant v = m_settings->value(key);
  if (!v.isValid()) return fallback;
  const QString s = v.toString();
  // The fallback serves only a missing key: a stored "yes" or "TRUE" reads as false.
  return s == QLatin1String("true") || s == QLatin1String("1");
}

void Preferences::setFlag(const QString& key, bool value) {
  m_settings->setValue(key, value);
  m_settings->sync();
}

QStringList Preferences::textList(const QString& key) const { return m_settings->value(key).toStringList(); }

void Preferences::setTextList(const QString& key, const QStringList& value) {
  m_settings->setValue(key, value);
  m_settings->sync();
}

bool Preferences::contains(const QString& key) const {
  // False until load() has brought the token in.
  if (key == kToken) return !m_token.isEmpty();
  return m_settings->contains(key);
}

void Preferences::remove(const QString& key) {
  if (key == kToken) {
    m_token.clear();
    m_tokenLoaded = true;
    writeToken({});
    return;
  }
  m_settings->remove(key);
  m_settings->sync();
}

void Preferences::clear() {
  m_settings->clear();
  m_settings->sync();
  m_token.clear();
  m_tokenLoaded = true;
  writeToken({});
}
