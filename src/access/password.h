#pragma once
#include <QString>

#include "ground/passwordhash.h"

// Operators' passwords are checked by the database server: each operator
// logs in as an account of its own (data/operatoraccounts.h).
namespace OperatorPasswords {
enum class Check {
    Ok,
    Wrong,    // the server refused the password (counted toward the lock)
    Locked,   // the account is locked (too many wrong passwords)
    Unknown,  // no password is known for the operator (the super user sets one)
    NoSuch,   // no operator of that name
};
// The login (and re-login): on Ok the connection goes on as the operator's
// account; a password still kept from an older database gets a key of its own.
// Throws DbError.
Check login(const QString &name, const QString &typed);
// A logged-in operator's password (leave lock, password change), tried on a
// connection of its own; a wrong one counts toward the lock. Throws DbError.
Check verify(const QString &name, const QString &typed);
// Whether typed is the operator's password, without counting (the caller is
// that operator or the super user). Throws DbError.
bool matches(const QString &name, const QString &typed);
// The operator's own new password. Throws DbError.
void store(const QString &name, const QString &password);
// The super user sets another operator's password (and unlocks it). Throws DbError.
void reset(const QString &name, const QString &password);
// Unlocks a locked operator (the super user). Throws DbError.
void unlock(const QString &name);
// Adds an operator with its password. Throws DbError.
void add(const QString &name, const QString &password);
// The message for a refusal other than Ok.
QString refusalText(Check c, const QString &name);
}
