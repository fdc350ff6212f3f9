#pragma once
// The add of a sub-record row, apart from the entry screen. No widgets here.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace SubStore {
// A new row as the entry screen collected it.
struct NewRow {
    QString table;           // a fixed table of the sub-record kinds, never input
    QStringList columns;     // the kind's columns
    QVariantList values;     // their values, in the same order
    bool linked = true;      // the row carries the number and the link to its active record
    QString bid;             // the number (linked rows)
    bool transaction = true; // false: the insert is the add's only statement
};
// A kind's own work around the insert (inside the transaction when there is one).
struct Work {
    std::function<bool()> before;      // false refuses the add: nothing written
    std::function<void(int id)> after; // the new row's id
};
// Inserts the row; the new id, or -1 when before refused it (rolled back).
// A conflicting commit runs the whole add again, before included.
// Throws DbError (nothing written).
int add(const NewRow &row, const Work &work = {});
}
