#pragma once
#include <QString>

class QWidget;

namespace Rights {
// The rights query of a guarded command: reads the operator's flag column
// anew each time. False (and the refusal shown) when the operator lacks the
// right or has no row; a failing query is shown in the standard error box.
bool check(const QString &column, QWidget *parent = nullptr);
// The flag alone, nothing shown; throws DbError when the query fails.
bool has(const QString &column);
// The refusal text.
QString refusal();
}
