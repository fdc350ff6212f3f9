#pragma once
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The change log kept by the server: triggers on every program table write
// each inserted, changed and deleted row into an append-only table of a
// database of its own; the program adds what only it knows (logins, exports,
// prints, imports, restores, data initialisation) through a procedure.
namespace Audit {
QString logDatabase();  // persondata41_log
// The log table, its settings and the triggers' statements (the restore's
// swap recreates the triggers from them).
QString logTable();      // changelog
QString triggerTable();  // hc_triggers
// The log as readers read it: the operator's name for an operator's account.
QString readView();  // oplog
// The role that may read the log.
QString readerRole();  // hc_oplog

// On an admin connection: the log database and tables, and the triggers of
// every program table of the personnel database (made again only where they
// differ from what the code writes).
bool ensure(QSqlDatabase admin, QString *error);
// Statements setting the log's accounts, procedures and rights; run with the
// program's other account statements.
QStringList accountStatements();
// Run by every schema upgrade of database (live or staged): the right column
// of the log's screen.
bool upgrade(QSqlDatabase db, const QString &database, QString *error);

// Drops the change log's triggers of database (an upgrade that changes
// columns runs without them; ensure() makes them again).
bool dropTriggers(QSqlDatabase db, const QString &database, QString *error);

// The CREATE TRIGGER statements of the personnel database's triggers, built
// from the columns the server reports for each program table.
QStringList triggerStatements(QSqlDatabase db, QString *error);

// While alive, rows inserted on the data module's connection are logged by
// their keys (record id, number, name) rather than with every value: for the
// Excel import, whose rows stay in the table. Throws DbError.
class BulkInsert {
public:
    BulkInsert();
    ~BulkInsert();
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;
};

// Kinds of what the program itself records.
enum class Kind { Login, Logout, Export, Print, Import, Restore, Init };
QString kindName(Kind k);
// Writes one entry through the data module's connection; false (error set)
// when the server refused. person: baseinfo.id, or 0 for none.
bool event(Kind kind, const QJsonObject &detail, int person = 0, QString *error = nullptr);
// Same on a given connection (the login, before the data module connects).
bool event(QSqlDatabase db, Kind kind, const QJsonObject &detail, int person = 0, QString *error = nullptr);
// A failed login for username; any connection, also the bootstrap account's.
bool loginFailed(QSqlDatabase db, const QString &username, QString *error = nullptr);
// Deletes entries older than the retention setting (never less than three
// years); the purge is itself logged. Rows deleted, or -1 with error set.
int purge(QSqlDatabase db, QString *error = nullptr);
}
