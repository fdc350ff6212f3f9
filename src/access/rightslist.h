#pragma once
#include <QString>
#include <QStringList>
#include <span>

// The right columns of the operator table, in the order of the rights tree
// (which is also the column order of the table).
namespace RightsList {
struct Right {
    const char *group;    // group node of the rights tree
    const char *caption;  // item caption in the rights tree
    const char *column;   // flag column of operator
};

std::span<const Right> all();
// The seven group captions in tree order.
QStringList groups();
// The column names in order.
QStringList columns();
// Index of a column in all(), -1 when it is not a right column.
int indexOf(const QString &column);
}
