#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The account a restore loads a backup with. Its rights end at the staging
// database: no right on the personnel database, on `mysql`, no account
// statements, no server files. It is locked and has a password nobody knows,
// except between hc_restore_begin() (a fresh random password, unlocked; the
// password is the procedure's one result) and hc_restore_end() (a new random
// password, locked again). Both run with the rights of a locked definer
// account that only they use.
namespace RestoreAccess {
// The loader's account name; 'localhost' serves this computer's socket, '%'
// the workstations over TLS.
QString loaderUser();
// The procedures, in the personnel database.
QString beginProcedure();
QString endProcedure();
// The statements that make the accounts, their rights and the procedures
// (run with the accounts of the program at every start that finds them changed).
// The loader's lock and password are left as they are: a start must not
// lock out a restore that another workstation is running.
QStringList statements();

// The named lock a restore holds on its connection for the whole restore, so
// two workstations never share the staging database.
QString lockName();
// Takes the lock on db at once; false when another connection holds it. A
// cluster node has no named locks: true without it. Throws DbError.
bool lock(QSqlDatabase db);
// The message when another workstation is restoring.
QString busyText();
// The statement that calls a procedure of the personnel database.
QString callText(const QString &procedure);

// What a stopped restore left behind: the staging database (half a copy,
// or the replaced data as "hcold_" tables) dropped, the loader account locked
// when it was left open.
// admin: a connection with the rights for both (the start's). False when
// another workstation is restoring now or the server refused.
bool clearLeftovers(QSqlDatabase admin, QString *error = nullptr);
}
