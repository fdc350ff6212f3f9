#pragma once
// Operators as accounts of the database server. Each operator row has an
// account 'hco_<id>'@'%' whose password is a key derived from the operator's
// password (Argon2id, the salt and work factors kept in hc_login_state), so
// the server checks every login and what a stolen password table gives away
// costs an Argon2id computation per guess. Each right column X of operator is
// a role hc_X; an operator's account holds, through its default role
// hcr_<id>, the role hc_base and the roles of its rights. Accounts and roles
// are changed only by the narrow procedures made here (SQL SECURITY DEFINER,
// definer 'hcadmin'@'localhost', an account nobody logs in as).
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace OperatorAccounts {
// What the role of one right may do on the server. A right not named in
// grants() guards a screen only (the program checks it).
struct Grant {
    const char *right;       // column of operator; "base" for every operator
    const char *privileges;  // e.g. "SELECT", "UPDATE (gl, bdwgl)", "EXECUTE"
    const char *object;      // table; "*" the whole database; "PROCEDURE hc_x"
};
const QList<Grant> &grants();

QString accountName(int operatorId);  // hco_<id>
QString roleOf(const QString &right);  // hc_<right>

// The statements that make the definer, the roles, their grants, the login
// state table and the procedures; rightColumns are operator's right
// columns as the table has them now.
QStringList statements(const QStringList &rightColumns);
// The right columns of operator, in table order (admin connection).
bool rightColumns(QSqlDatabase db, QStringList *out, QString *error);

// On an admin connection: every operator gets an account (a password hash
// still kept in operator becomes the account's; it is then dropped), accounts
// of operators that are gone are dropped; full: every operator's roles are
// set again from its flags. The super user's account takes the initial
// password when no password of it is known (a new database).
bool enrol(QSqlDatabase admin, bool full, QString *error);

// Key derivation: a new salt and work factors ("$argon2id$v=19$m=..,t=..,p=1$salt"),
// and the account password for a typed password under such a prefix
// (an empty prefix: the typed password itself, for passwords kept in clear
// by older databases). Empty when it cannot be made.
QString newPrefix();
QString derive(const QString &prefix, const QString &password);
// The server's hash form of an account password (mysql_native_password).
QString nativeHash(const QString &secret);

// Server error numbers of a refused login.
constexpr int kWrongPassword = 1045;
constexpr int kBlocked = 4150;  // too many wrong passwords (max_password_errors)
constexpr int kLocked = 4151;   // ACCOUNT LOCK
}
