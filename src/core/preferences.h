#pragma once
// The small key-value store of the app. The sign-in token never reaches the settings file:
// it lives in the OS credential store (or, where none answers, in memory for the run).

#include <QCoro/QCoroTask>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

class Preferences final {
 public:
  static Preferences& instance();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // Reads the token from the credential store once; later calls return at once.
  static QCoro::Task<> load();

  QString text(const QString& key) const;  // missing -> empty text
  void setText(const QString& key, const QString& value);
  int integer(const QString& key, int fallback = 0) const;
  void setInteger(const QString& key, int value);
  bool flag(const QString& key, bool fallback = false) const;
  void setFlag(const QString& key, bool value);
  QStringList textList(const QString& key) const;
  void setTextList(const QString& key, const QStringList& value);
  bool contains(const QString& key) const;
  void remove(const QString& key);
  void clear();  // every key, the secure token included

  // Tests point the store at a scratch file and keep the token in memory.
  void useFileForTests(const QString& path);

  static inline const QString kToken = QStringLiteral("token");

 private:
  Preferences();
  void writeToken(const QString& token);
  std::unique_ptr<QSettings> m_settings;
  QString m_token;
  bool m_tokenLoaded = false;
  bool m_keychain = true;
};
