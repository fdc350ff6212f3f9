#pragma once
#include <QString>

#include "ground/passwordhash.h"

// The hash to store; throws DbError when none can be made.
QString storedHash(const QString &password);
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
