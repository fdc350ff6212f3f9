#pragma once
#include <QString>

// Operator passwords: stored as libsodium Argon2id strings, compared with
// the verify call, never kept or shown in clear.
QString hashPassword(const QString &password);
// True when typed is the password stored in stored; false for anything that
// is not a hash.
bool verifyPassword(const QString &stored, const QString &typed);
bool isHash(const QString &stored);
// Replaces every operator password still stored in clear by its hash (older
// databases, the super user's first row). Throws DbError.
void upgradeStoredPasswords();

namespace OperatorPasswords {
// Checks typed against the stored password of the operator named name.
// An operator without a row never matches. A password still stored in clear
// (written by an older program since the start) is hashed first.
// Throws DbError.
bool verify(const QString &name, const QString &typed);
// Stores the hash of password for the operator. Throws DbError.
void store(const QString &name, const QString &password);
}
