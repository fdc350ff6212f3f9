#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The delivered schema and first rows of the personnel database, and the
// in-place upgrade of older databases.
namespace Schema {
QString databaseName();  // persondata41
// The staging database of a restore.
QString stagingDatabase();
// The program's tables, as the delivered schema creates them (lower case).
QStringList tables();
int currentVersion();
// Collation of every text of the personnel database.
QString collation();
// Statements of a script, split at ";" ending a line; comment lines dropped.
QStringList statements(const QString &script);
QString resourceText(const QString &name);

// On an admin connection: creates the database with schema and first rows
// when it is missing, creates the accounts, upgrades an older schema.
bool ensure(QSqlDatabase admin, QString *error);
// Drops and creates the database afresh (tests, data initialisation).
bool recreate(QSqlDatabase admin, QString *error);
// Brings persondata41 up to the current version on a connection with rights
// on it (a database restored from an older backup).
bool upgradeData(QSqlDatabase db, QString *error);
// The same for a backup loaded into the staging database, before it is swapped in.
bool upgradeStaged(QSqlDatabase db, QString *error);
// Gives the network account a new password (a connection with the rights to).
bool setNetworkPassword(QSqlDatabase db, const QString &password, QString *error);
// The local settings file persontemp.mdb with its tables and first row.
bool createLocalFile(const QString &path, QString *error);
}
