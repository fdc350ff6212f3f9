/*
 * Serves settings from one process-wide store: built-in defaults read from a resource INI, then
 * keys from the local hcperson.conf laid over them, with values set at run time winning over both.
 * The files are read on the first value() lookup that no override answers, and again on reload().
 * Every typed and named getter goes through value(), so a missing key gives an empty text or 0.
 */
#include "ground/appconfig.h"
#include "ground/paths.h"
#include "ground/resources.h"
#include <QFile>
#include <QHash>
#include <QSettings>

namespace {
struct Store {
    QHash<QString, QVariant> values;
    // Filled only by set() and never cleared, so they outlast reload().
    QHash<QString, QVariant> overrides;
    bool loaded = false;
};

Store &store()
{
    static Store s;
    return s;
}

void load()
{
    ensureResources();
    Store &s = store();
    // Cleared first so that a key dropped from either file does not linger after reload().
    s.values.clear();
    QSettings defaults(QStringLiteral(":/config/defaults.conf"), QSettings::IniFormat);
    for (const QString &k : defaults.allKeys())
        s.values.insert(k, defaults.value(k));
    const QString local = AppPaths::file(QStringLiteral("hcperson.conf"));
    if (QFile::exists(local)) {
        QSettings user(local, QSettings::IniFormat);
        for (const QString &k : user.allKeys())
            s.values.insert(k, user.value(k));
    }
    s.loaded = true;
}
}

QVariant AppConfig::value(const QString &key)
{
    Store &s = store();
    if (s.overrides.contains(key))
        return s.overrides.value(key);
    if (!s.loaded)
        load();
    return s.values.value(key);
}

QString AppConfig::text(const QString &key) { return value(key).toString(); }
int AppConfig::number(const QString &key) { return value(key).toInt(); }

void AppConfig::set(const QString &key, const QVariant &v) { store().overrides.insert(key, v); }
void AppConfig::reload() { load(); }

QString AppConfig::databasePassword() { return text(QStringLiteral("Security/DatabasePassword")); }
QString AppConfig::settingsPassphrase() { return text(QStringLiteral("Security/SettingsPassphrase")); }
QString AppConfig::initialAdminPassword() { return text(QStringLiteral("Security/InitialAdminPassword")); }
int AppConfig::statusPauseMs() { return number(QStringLiteral("Startup/StatusPauseMs")); }
int AppConfig::serverStartTimeoutMs() { return number(QStringLiteral("Startup/ServerStartTimeoutMs")); }
