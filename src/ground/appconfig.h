#pragma once
#include <QString>
#include <QVariant>

// Program settings: the built-in defaults (a resource) overridden by
// "hcperson.conf" in the program folder. Holds the values that must not be
// literals in the code (database password, settings passphrase, ...).
namespace AppConfig {
QVariant value(const QString &key);
QString text(const QString &key);
int number(const QString &key);
// Test hook: overrides a value for the rest of the run.
void set(const QString &key, const QVariant &value);
void reload();

// Named settings
QString databasePassword();      // password of the network account
QString settingsPassphrase();    // passphrase of the connection settings file
QString initialAdminPassword();  // initial password of the super user
int statusPauseMs();             // how long each splash status line stays
int serverStartTimeoutMs();      // how long to wait for the database server
}
