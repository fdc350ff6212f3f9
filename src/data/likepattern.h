#pragma once
// Bound values for "<column> like ?": the rows whose text contains what was
// typed. The server reads a backslash in a pattern as an escape, so each one
// is doubled and matches itself.
#include <QString>

namespace LikePattern {
// A typed search text: % and _ keep their wildcard meaning.
QString contains(const QString &typed);
// A text taken as it stands (a department path): % and _ match themselves too.
QString containsLiteral(const QString &text);
}
