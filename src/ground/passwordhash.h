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
