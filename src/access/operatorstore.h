#pragma once
// Database work of the operator and rights screens, apart from the screens.
// No widgets here.
#include <QList>
#include <QString>

namespace OperatorRights {
// The flags of the operator with this id, in the order of the rights list;
// empty when the row is gone. Throws DbError.
QList<bool> read(int id);
// Writes the flags in one transaction; false when the row is gone.
// Throws DbError.
bool write(int id, const QList<bool> &flags);
}

namespace OperatorStore {
enum class AddResult { Added, Duplicate };
// Adds an operator (its account is made by the server together with its row)
// unless the name is taken. Throws DbError.
AddResult add(const QString &name, const QString &password);
// Deletes the operator and its account; the server refuses the super user
// and the operator logged in. Throws DbError.
void remove(const QString &name);
// Whether the operator's account is locked (too many wrong passwords). Throws DbError.
bool isLocked(const QString &name);
}
