#pragma once
#include <QString>

// Operator passwords: stored as libsodium Argon2id strings, compared with
// the verify call, never kept or shown in clear.
// The hash of password; empty when the library cannot make one (no memory).
QString hashPassword(const QString &password);
// True when typed is the password stored in stored; false for anything that
// is not a hash.
bool verifyPassword(const QString &stored, const QString &typed);
bool isHash(const QString &stored);

// A key derived from a password (Argon2id): a new salt with the current work
// factors ("$argon2id$v=19$m=..,t=..,p=1$salt"), and the key of a password
// under such a prefix (the hash part crypto_pwhash_str would write). Empty
// when it cannot be made or the prefix is not of that form.
QString newKeyPrefix();
QString deriveKey(const QString &prefix, const QString &password);
