#pragma once
// Bound values for "<column> like ?": the rows whose text contains what was
// typed, character for character. The server reads a backslash in a pattern
// as its escape, so %, _ and the backslash itself are escaped and match
// themselves: a clerk looking for "50%" finds "50%", not everything.
#include <QString>

namespace LikePattern {
QString contains(const QString &text);
}
